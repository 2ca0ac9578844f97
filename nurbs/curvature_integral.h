#pragma once
// Curvature of a curve from its derivatives, and its integral by Gauss-Legendre
// quadrature.

class CParametricGeometry;
class Vector;

// |d1 x d2| / |d1|^3: the cross product over the first three components, |d1| over
// all of them.  Not a finite number where d1 vanishes.
double curvatureFromDerivatives(const Vector &d1, const Vector &d2);

// The integral of the curvature over [a, b] by the n-point Gauss-Legendre rule;
// n is kept within 3 .. 10, where the rules are tabulated.
double curvatureIntegral(CParametricGeometry *curve, double a, double b, int n);

// The curvature integrated over the whole domain in pieces + 1 equal pieces
// (5 points each).
double totalCurvature(CParametricGeometry *curve, int pieces);
