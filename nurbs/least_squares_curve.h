#pragma once
// Least-squares curves with a knot at every data parameter, and the interpolation
// contract: a data point whose Normal has exactly three components (a contract point)
// must be met by the curve with a tangent orthogonal to that normal.
//
// The parameters (uv[0], increasing) must be set before the call; every curve has
// weight 1 at its control points.  The solves go through the process-wide sparse
// solver: no two of these may run at the same time, nor overlap another sparse solve.

#include "containers/messpunkt.h"
#include "numerics/statistics.h"

class NurbsSurf;

// The curve of degree p through the points with the knots t_0 (p + 1 times), t_1 ..
// t_(count-2), t_(count-1) (p + 1 times): count + p - 1 control points, solved from the
// control points of the polyline through the points.  Interior points lose a normal
// (made empty, paramMode 2); when both end points carry one, the answer is
// interpolateWithContract.  Null for fewer than 2 points, unhealthy knots (equal
// parameters) and failed solves ("resx too large:" ...).
NurbsSurf *leastSquaresCurve(CMessPunktSubset &subset, int p, int unused);

// The curve on the same knots fitted to the points by the Newton curve fit (ends fixed,
// contract points paramMode 2, others 1), then held to the contract: met within 0.001
// with tangents within 0.5 degrees of orthogonal to the normals, repaired once by
// enforceInterpolationContract.  A contract still broken after the repair is reported
// ("!!**** interpolation-contract not fulfilled", " position failure ", " tangent  failure "
// with the statistics) and the curve is answered all the same; a failed repair gives null.
NurbsSurf *interpolateWithContract(CMessPunktSubset &subset, int p, int unused);

// Moves the control points of K (refined first when there are at least half as many
// contract points as control points) so that K meets the contract points and its
// tangent there is orthogonal to their normals, in one sparse least-squares solve.
// Answers K (unchanged without contract points), or null after "res too large:" and the
// objective when the solve ends above 1.0 (K keeps the refinement).
NurbsSurf *enforceInterpolationContract(NurbsSurf *K, CMessPunktSubset &subset);

// The least-squares curve with the normal conditions of every contract point in the same
// system (two more knots when there are at least two); prints "aStat=" with the angle
// statistics and "dStat=" with the distance statistics.  Null as leastSquaresCurve, or
// after "res too large:".
NurbsSurf *leastSquaresCurveWithNormals(CMessPunktSubset &subset, int p);

// The angle in degrees between the curve's tangent at the point's parameter and the plane
// orthogonal to its normal: acos(1 - |n . tau|) with unit n and tau (0 when orthogonal).
double contractAngle(NurbsSurf *curve, const MessPunkt &point);
