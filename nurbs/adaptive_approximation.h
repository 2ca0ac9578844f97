#pragma once
// Adaptive approximation of ordered data points within a tolerance: a start curve from the
// constrained approximation, then passes of measurement, knot insertion in the spans whose
// points lie too far away, uniform re-spacing of the knots, parameter correction and a
// constrained Newton refit, each refit checked against the length of the point polygon.
//
// The refits use the constrained Newton fit and the process-wide sparse solver behind it:
// one fit at a time in the process.

#include "containers/messpunkt.h"

class NurbsSurf;

// A curve of the given degree within tol of every point (uv[0] and dist2 of the points are
// rewritten).  *curve receives the curve (owned by the caller): none when the start
// approximation fails, the curve before a refit whose length left 0.75 .. 1.25 of the
// polygon length ("approximation failure in length=" L " " Lc), otherwise the last refit.
// True when a measurement finds every point within tol; false after six passes or at
// 10000 control points.  A closed run is started with 0.1 tol and never length-tested.
bool approximatePointsAdaptive(CMessPunktArray &points, double tol, int degree, NurbsSurf **curve, bool closed);

// approximatePointsAdaptive, then the curve trimmed to the parameters of the first and the
// last point, raised to degree 3 when it is lower, and held to the interpolation contract
// (points whose Normal has three components are met with a tangent orthogonal to it).
// False when the adaptive fit fails (the curve as it left it) or the contract step gives
// no curve (the trimmed, raised curve stays in *curve).  The two unnamed doubles have no
// effect.
bool tierToPoints(CMessPunktArray &points, double, double tol, double, int degree, NurbsSurf **curve, bool closed);
