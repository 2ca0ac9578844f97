#pragma once
// The fall-off of control-point dragging (NurbsSurf::dragControlPoint): the factor by
// which a control point at the relative index s follows a control point dragged at s0.

// s and s0 clamped to [0, 1], negative exponents taken as 0.  1 for s = s0 = 0; on the
// near side (s <= s0) (1 - ((s0 - s) / s0)^2)^before, on the far side
// (1 - ((s - s0) / (1 - s0))^2)^after: 1 at s0, 0 at the ends other than s0 for a
// positive exponent, 1 everywhere on a side whose exponent is 0.
double dragFalloff(double s, double s0, double before, double after);

// With p' = max(p, 0): 1 when p' < 1e-12, else 0 when x < 1e-12, else |x|^p'.
double falloffPower(double x, double p);
