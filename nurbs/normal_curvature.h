#pragma once
// The normal curvature of a surface in a parameter direction: with the first
// fundamental form E, F, G and the second L, M, N (taken against the unit normal
// Su x Sv / |Su x Sv|, its length floored at 2.2e-16),
//
//   kappa = (du^2 L + 2 du dv M + dv^2 N) / (du^2 E + 2 du dv F + dv^2 G),
//
// signed: positive where the surface bends towards its normal.  A direction in which
// the first fundamental form vanishes (du = dv = 0, or a collapsed edge) gives a
// quotient that is no finite number; callers that may meet one test the value.

class CParametricGeometry;
class Vector;

// Evaluates the surface to second order at (u, v) and writes the curvature in the
// direction (du, dv) and the unit normal (three components).  Answers the surface's
// own derivative table (valid until the surface is evaluated again).  Geometry that is
// no surface writes neither output.
Vector **normalCurvatureWithNormal(CParametricGeometry *surface, double u, double v, double du, double dv,
                                   double &curvature, Vector &normal);

// The same without the normal.
Vector **normalCurvature(CParametricGeometry *surface, double u, double v, double du, double dv, double &curvature);
