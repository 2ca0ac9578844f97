#pragma once
// Curves made from polygons: a curve re-spaced along its own control polygon, a curve
// reduced to the vertices of a polyline through its samples, the polygon of a curve's
// tangent-line corners, a cubic refitted from a cut polygon, and a list of curves resampled
// into compatible interpolants.  New curves belong to the caller; the given curves are not
// changed unless said otherwise.  The refit and the resampling use the constrained Newton
// fit and the process-wide sparse solver: one at a time.

#include "containers/array.h"

class CParametricGeometry;
class NurbsSurf;

// The curve with control points 0 .. a and degree b (clamped uniform knots on [0, 1]) whose
// control points lie evenly by length along the control polygon of `curve`, weight 1.  Null
// for a surface and outside 1 <= b <= a.
NurbsSurf *resampleControlPolygon(NurbsSurf *curve, int a, int b);

// The curve whose control points are the vertices of a polyline through samples of `curve`:
// min(len / 2, 10 n) samples (n the last control-point index, len the curve length), the
// segment between the first and the last refined towards them until it has a + 1 vertices
// or every sample lies within tol; degree min(vertices - 1, b), clamped uniform knots on
// [0, 1], weight 1.  Null when the curve gives fewer than two samples.
NurbsSurf *reduceCurveByPolyline(NurbsSurf *curve, int a, int b, double tol);

// The degree-1 curve through the start of `curve`, the corners of its tangent lines and its
// end: from the start tangent on, samples (10 per knot span, 1 for a degree-1 NurbsSurf) are
// walked and a corner is set where the intersections of their tangents with the current
// anchor tangent stop advancing (or settle within `tolerance` along it after a turn of more
// than 1 degree); vertices that turn by less than 0.1 degree are dropped.
NurbsSurf *tangentPolygon(CParametricGeometry *curve, double tolerance);

// A clamped uniform cubic on [0, 1] whose control polygon is `polygon`'s vertices with every
// inner corner cut at a quarter of its legs, fitted to samples of `curve` (10 per span and the
// ends) by the constrained Newton fit with both end control points held.  Null, after
// "length did no match " Lfit " " Lref, when its length leaves 0.8 .. 1.2 of the length of
// the sample polyline.
NurbsSurf *refitCubicFromPolygon(CParametricGeometry *curve, NurbsSurf *polygon);

// Replaces every curve of the list by the interpolant of the given degree through n + 1 of
// its points at equal arc length (parameters by index), n = 3 maxN / 2 within 1 .. 100 for
// the largest last control-point index maxN, so all new curves share one knot vector; with
// refit each is also fitted to 2n + 2 such points of its old curve (ends held) and its
// distance statistics printed.  A curve whose interpolation fails stays as it is.  The
// curves replaced are taken out of the list, not deleted (they are the caller's).  False,
// the list unchanged, when it is empty or maxN < 1.
bool resampleCurvesCompatible(ZQ::Array<NurbsSurf *> &curves, int degree, bool refit);
