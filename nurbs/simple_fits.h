#pragma once
// Simple fits of a control net to data points: alternating point inversion and a linear
// least-squares solve (conjugate gradients) for the control points, with only the interior
// control points written back.
//
// Both keep a dense design matrix of (number of data points) x (nu nv) doubles, nu nv the
// control-point count, rebuilt in every pass: 8 bytes times points times control points.
// Point inversion works in the surface's evaluation caches: one fit per surface at a time.

#include "containers/array.h"
#include "containers/messpunkt.h"

class NurbsSurf;

// Fits the surface (or curve) to the points: pass k rebuilds the design matrix at the points'
// parameters, prints "res=" with half the sum of the squared distances, and solves x, y and
// z for the interior control points (weight 1) with floor(nu nv / max(divisor, 1)) iterations
// each; a pass whose residual is larger than the last accepted one restores the net it
// started from and ends the fit ("simple newton terminated prematurely with res=" res
// " oldres=" oldres).  Stops after iterationLimit + 1 passes or when the 95 % quantile of the
// distances is within tolerance; prints "simpleNewton terminated with quant=" quant.
// Interior: u indices 1 .. nu - 2 unless cyclic; v likewise on a surface, every v on a curve.
void simpleNewton(NurbsSurf *surface, CMessPunktSubset &points, double tolerance, int divisor, int iterationLimit);

// Fits the surface to curves 0 .. nv - 1 of the list, each sampled with max(factor, 1) nu
// samples (parameter mode, breakpoints only): exactly `passes` passes of point inversion and
// the three solves, without a residual check.  The design matrix has one row per point
// sampled.  Only the interior control points move (1 .. nu - 2 and 1 .. nv - 2 unless a
// direction is cyclic; nothing on a curve).
void simpleApprox(ZQ::Array<NurbsSurf *> &curves, NurbsSurf *surface, int factor, int divisor, int passes);
