#pragma once
// Fairing of control polygons by knot removal and reinsertion: each inner control
// point moves nine tenths of the way towards the point that removing one knot and
// inserting it again would put there.  The rule is made for cubic (and higher)
// curves; curves of lower degree are left as they are.  The faired points are
// written back as cartesian points, so every weight of a faired curve is 1.

class NurbsSurf;

// Moves the control points P(c - 1) for c = max(a, p) .. min(b, n) - 1 in ascending
// order, each step seeing the points moved before it.  A cubic over its whole range
// (a = 0, b = n) keeps P0, P1, P(n-1) and Pn.  A divisor 0 (a knot of multiplicity 4
// or more) leaves its combination undivided.
void fairCurveControlPoints(NurbsSurf *curve, int a, int b);

// Fairs every inner row (alongU: rows of constant v, running in u) or every inner
// column of the control net in place; the first and last rows (columns) stay.
void fairSurfaceControlNet(NurbsSurf *surface, bool alongU);
