#pragma once
// The parameter at an arc length along a curve, and knots inserted at distances along the legs of
// a curve's control polygon.

class NurbsSurf;
class Vector;

// The parameter in [a, b] at which the arc length from a reaches L (Gauss quadrature with
// min(degree, 10) points): b when the whole interval is shorter than L, a when L <= 0, otherwise
// at most ten trials, the first at t0 and the others halving [a, b], ending at the first within a
// relative 1e-5 of L.
double parameterAtArcLength(NurbsSurf *curve, double t0, double a, double b, double L);

// For leg i = 0, 1, ... of the (refined) control polygon while i and the last control index stay
// below d's count: one knot where the point at distance d[i] from P_i maps into the leg's knot
// interval (u_(i+1), u_(i+p+1)), reported as "inserting at: ..." on standard output.  Stops at a
// leg of zero length, answering false; true otherwise.
bool insertKnotsAtLegDistances(NurbsSurf *curve, const Vector &d);
