#pragma once
// Global interpolation of ordered data points by a NURBS curve (weights 1, domain
// [0, 1] unless said otherwise), with its companions: interpolation on a given knot
// vector, knot vectors from a control polygon, and the control-polygon
// reparametrisation.
//
// The points are addressed through a subset, in subset order; a point's curve parameter
// is uv[0], which these operations rewrite.  The collocation solves go through the
// process-wide sparse solver: no two interpolations may overlap.  New curves and knot
// vectors belong to the caller.

#include "containers/messpunkt.h"
#include "containers/vector.h"

class knots;
class NurbsSurf;

// The curve of degree max(1, min(degree, N - 1)) through the N points of the subset.
// method: the parametrisation of parametrizePoints (0 index, 1 chord, 2 centripetal,
// ...) on [0, 1]; 5 keeps the parameters the points carry (increasing, the last 1.0).
// Knots by averaging the parameters: clamped; or when closed periodic over one round
// (the first p points count again at the end while the knots are made, the array and
// subset are back at their counts afterwards): for odd degree the knots are the points'
// parameters, on the domain [0, 1] from the first point, for even degree the averages of
// the p parameters around each knot, the domain starting half a span before the first
// point.  Degree 1 gives the polyline
// through the points.  With reparametrise (degree above 1) the parameters are first
// moved onto the curve that has the points as its control points (closed: from the
// nearest facet point of point 0 and a projection of every point from the parameter of
// the one before, then Newton, 30 steps).
// Null for fewer than 2 points, for closed with method 5 (one line), and when the solve
// fails ("resx too large:" ...).  When the knots come out unhealthy (coinciding points)
// "emergency case in Interpolation of N points encountered." is printed with "mp=" lines
// of the first and the last five points, and the open polyline through the points is
// the answer.
NurbsSurf *interpolateCurve(CMessPunktSubset &subset, int method, int degree, bool reparametrise, bool closed);
// The same over every point of the array, in index order.
NurbsSurf *interpolateCurve(CMessPunktArray &points, int method, int degree, bool reparametrise, bool closed);

// The curve on kv (which must describe as many control points as there are points)
// through the points; mode 1 first writes chord-length parameters from 0 to the end of
// kv's domain, any other mode keeps the points' parameters.
NurbsSurf *interpolateWithKnots(knots *kv, CMessPunktSubset &subset, int mode);

// Twice the area of the triangle halved: 0.5 |(a - b) x (c - b)|, 0 when not positive.
double triangleArea(const Vector &a, const Vector &b, const Vector &c);

// A clamped knot vector of degree p for the control polygon of curve (n + 1 points):
// the flattest corners (smallest triangle area, the first of equal ones) are removed
// until n - p + 2 points are left, whose accumulated chord lengths are the interior
// knots, domain [0, S] (S the reduced polygon's length).  n = p gives one uniform Bezier
// span on [0, 1]; null for n < p.
knots *knotsFromPoints(NurbsSurf *curve, int p);

// The curve through the points on the knots of the polyline through them: uniform
// clamped knots on [0, 1], or knotsFromPoints of the polyline; the points' parameters
// are used as they stand.  Null when there is no polyline or no usable knot vector.
NurbsSurf *interpolateWithPolygonKnots(CMessPunktSubset &subset, int p, bool uniform);

// The control-polygon reparametrisation of interpolateCurve on kv: the parameters of the
// points moved onto the curve on kv whose control points are the points, each started
// from its nearest facet point and projected in order, then refined by Newton.
bool parametrizeByControlPolygon(CMessPunktSubset &subset, knots *kv, int unused);
