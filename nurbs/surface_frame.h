#pragma once
// The local frame of a NurbsSurf at one parameter point: its two first partial derivatives and
// its unit normal.  A curve (v knot vector with n = 0) gets only the first vector; the other
// two outputs then keep what the caller had in them.  Parameters are passed to the evaluator
// as they are.

class NurbsSurf;
class Vector;

// su = dS/du, sv = dS/dv, normal = su x sv normalised (the zero vector where su and sv are
// parallel or vanish).
void surfaceFrame(NurbsSurf *surface, double u, double v, Vector &su, Vector &sv, Vector &normal);
// The same with su and sv normalised and normal = unit(su) x unit(sv), normalised.
void surfaceUnitFrame(NurbsSurf *surface, double u, double v, Vector &su, Vector &sv, Vector &normal);
