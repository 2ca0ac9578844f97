#pragma once
// Straight segments and closed poly-lines as curves: degree-1 NurbsSurf objects without v knots.

class NurbsSurf;
class Vector;

// A new curve from a (u = 0) to b (u = 1): knots n = 1, p = 1, ClampedEnd, Uniform on [0, 1],
// control point 0 = a, control point 1 = b (the first three components of each). The caller owns
// the curve.
NurbsSurf *makeLineCurve(const Vector &a, const Vector &b);

// A new closed degree-1 curve through points[0 .. count-1] in order and back to points[0]:
// knots with count - 1 as the index of the last control point, p = 1, CyclicEnd, Uniform, from 0;
// the cyclic rule adds the wrapped copy of the first point itself, so the points are the count
// distinct control points and every span runs from one point to the next (no span of length 0).
// Point k lies at knot k + 1, i.e. at the start of span k; the domain end returns to points[0].
// Null for count < 2 or null points. The caller owns the curve.
NurbsSurf *makeClosedPolylineCurve(const Vector *points, int count);
