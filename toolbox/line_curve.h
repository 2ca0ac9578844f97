#pragma once
// The straight segment as a curve: a degree-1 NurbsSurf without v knots.

class NurbsSurf;
class Vector;

// A new curve from a (u = 0) to b (u = 1): knots n = 1, p = 1, ClampedEnd, Uniform on [0, 1],
// control point 0 = a, control point 1 = b (the first three components of each). The caller owns
// the curve.
NurbsSurf *makeLineCurve(const Vector &a, const Vector &b);
