#pragma once
// Small curve tools: a polyline through points placed by a curvature rule, the
// interpolation through it, and the meeting point of a straight line and a surface.

class CLine;
class NurbsSurf;

// The degree-1 curve (uniform knots on [0, 1]) through the curve's points at parameters
// stepped from the middle of its domain towards both ends: each step is the length after
// which the osculating circle leaves its tangent by tolerance, sqrt(2 tolerance / k +
// tolerance^2), turned into a parameter step by the speed (at least 1/1000 of the
// domain); the last step of each direction ends on the domain end.
NurbsSurf *curvatureStepPolyline(NurbsSurf *curve, double tolerance);

// The interpolation of degree `degree` through the points of curvatureStepPolyline; prints
// "polyToNurbs2 tol=" with the tolerance, the input's and the result's control-point
// counts (" new=0" when the interpolation fails, which gives null).
NurbsSurf *polyToNurbs2(NurbsSurf *curve, double tolerance, int degree);

// Where the line meets the surface, refined from the surface parameters (u, v) given:
// the line is taken as a segment reaching 100 times the distance of S(u, v) from the
// origin either side of it.  (u, v) receive the parameters found; the answer is the
// remaining gap between the surface point and the line point (the last iterate's when
// the refinement does not converge).
double intersectLineWithSurface(NurbsSurf *surface, const CLine &line, double &u, double &v);
