#pragma once
// The simplest curves of the system, all NurbsSurf curves (no v knots) that the caller owns:
// straight segments, poly-lines through points (open or closed), and cubic Hermite segments.

#include "containers/vertex.h"
#include "containers/messpunkt.h"

class NurbsSurf;
class Vector;

// A new curve from a (u = 0) to b (u = 1): knots n = 1, p = 1, ClampedEnd, Uniform on [0, 1],
// control point 0 = a, control point 1 = b (the first three components of each). The caller owns
// the curve.
NurbsSurf *makeLineCurve(const Vector &a, const Vector &b);
// The same from two float points.
NurbsSurf *makeLineCurveF(const CVector<float, 3> &a, const CVector<float, 3> &b);

// A new closed degree-1 curve through points[0 .. count-1] in order and back to points[0]:
// knots with count - 1 as the index of the last control point, p = 1, CyclicEnd, Uniform, from 0;
// the cyclic rule adds the wrapped copy of the first point itself, so the points are the count
// distinct control points and every span runs from one point to the next (no span of length 0).
// Point k lies at knot k + 1, i.e. at the start of span k; the domain end returns to points[0].
// Null for count < 2 or null points. The caller owns the curve.
NurbsSurf *makeClosedPolylineCurve(const Vector *points, int count);

// The degree-1 curve on [0, 1] with uniform knots through the points of the subset, in subset
// order (first three coordinates).  Open (cyclic 0): one control point per point, ClampedEnd.
// Closed (cyclic != 0): the subset repeats its first point at its end; the curve has one
// control point less than the subset has points, the last point lands on control point 0, and
// the ring runs once round [0, 1] (CyclicEnd).  Null for fewer than 2 points, and for a closed
// subset of fewer than 3 (a ring needs two distinct points).
NurbsSurf *polylineThroughSubset(CMessPunktSubset &subset, int cyclic);
// polylineThroughSubset over every point of the array in index order.
NurbsSurf *polylineThroughArray(CMessPunktArray &points, int cyclic);

// A cubic from p0 to p1 leaving p0 along t0 and arriving at p1 along t1: control points p0,
// p0 + s0 d unit(t0), p1 - s1 d unit(t1), p1 with d = |p1 - p0| (a tangent of length at most
// 1e-9 counts as zero).  With n = 3 (and n below 3, which counts as 3) a factor whose inner
// point would pass the other end's projection is limited: when d s0 exceeds the component g0 of
// p1 - p0 along t0, s0 becomes g0 / (3 d) (likewise s1).  With n > 3 the knots k / (n - 2),
// k = 1 .. n - 3, are inserted: n + 1 control points on n - 2 equal spans, the same shape.
NurbsSurf *hermiteCurve(const Vector &p0, const Vector &t0, const Vector &p1, const Vector &t1, int n, double s0,
                        double s1);
// The four control points of hermiteCurve's cubic (before its knot insertions) written into a
// curve of four control points, so that one curve can measure many segments in turn.
void placeHermiteControlPoints(NurbsSurf &curve, const Vector &p0, const Vector &t0, const Vector &p1,
                               const Vector &t1, int n, double s0, double s1);
