#pragma once
// Approximation of ordered data points by a curve that follows them within a tolerance
// without passing through each: a polyline reduction picks the control points, end
// constraints hold the ends, and an optional refinement moves the parameters and the
// control points by point inversion and the Newton curve fit.

#include "containers/messpunkt.h"

class NurbsSurf;

// A new curve (owned by the caller) of degree min(nSel - 1, max(degree, 1)) on uniform
// knots over [0, 1] (cyclic when closed) whose control points are the points that
// reducePolyline keeps with tolerance 25 tol (open, refined), 0 first (at least the two
// ends).  Open: C0Fix at both ends, and with four control points or more an end tangent
// longer than 1e-6 at the first (last selected) point puts the next control point on the
// tangent line and holds the end with epsG1Fix instead.  Every point's uv[0] is written:
// from the curve's sample grid when the curve closes on itself, otherwise spread by
// index between the Greville abscissae of the selected points.  refine: point inversion
// (20 steps), then the Newton curve fit.  Null for fewer than 2 points.
NurbsSurf *approximatePoints(CMessPunktArray &points, bool closed, double tol, int degree, bool refine);

// approximatePoints (refined) of the curve's own control polygon, the control points at
// parameters i / (M - 1); closed when the curve's knots are cyclic.  Null for a null
// curve or fewer than 2 control points.
NurbsSurf *approximateControlPoints(NurbsSurf *curve, double tol, int degree, int, int, int);
