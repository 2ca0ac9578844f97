#pragma once
// Small operations around the curve conversions: one Gauss-Newton step of the
// projection onto a surface, arc length summed over short pieces, the degree-1
// curve through the points at given parameters, and snapping a value onto a
// target.

#include "containers/list.h"
#include "containers/vector.h"

class CParametricGeometry;
class NurbsSurf;

// One Gauss-Newton step of the projection onto the surface at uv = (u, v):
// duv (2 components) solves [Su.Su Su.Sv; Su.Sv Sv.Sv] duv = (r.Su, r.Sv), r the
// residual the caller formed (point minus surface point).  A singular system
// (Su, Sv parallel or vanishing) gives the zero step after the factorisation's
// console line.
void surfaceProjectionNewtonStep(CParametricGeometry *surface, const Vector &r, const Vector &uv, Vector &duv);

// Arc length between t0 and t1 (either order; negative for t1 < t0) as the sum of
// 5-point Gauss-Legendre lengths over pieces split at the curve's Greville
// values, refined by 5 (and by 3 more when fewer than 10).
double arcLengthByBreakpoints(CParametricGeometry *curve, double t0, double t1);

// The degree-1 curve on uniform knots over [0, 1] whose control point i is the
// curve's point at parameters[i] (cartesian, weight 1), owned by the caller; null
// for fewer than two parameters.
NurbsSurf *polylineAtParameters(CParametricGeometry *curve, const ZQ::List<double> &parameters);

// Moves value onto target when |value - target| < tol, writing
// "snap-dist=<distance> to target=<target>"; true when it moved.
bool snapToTarget(double &value, const double &target, double tol);
