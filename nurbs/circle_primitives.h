#pragma once
// Closed rational circles and simple surfaces built from them or from a few corner points:
// a circle of three 120 degree arcs, a circle (or ellipse) of four quarter arcs, the full
// surface of revolution of a profile, a sphere, a planar square, a bilinear patch and the ruled
// surface of a curve moved along a direction.  Every result is a new NurbsSurf (a curve is one
// without v knots) owned by the caller.

class NurbsSurf;
class Vector;

// The circle of radius r about `centre` in the plane normal to `axis` (three doubles each): six
// control points on the cyclic knots -1 0 0 1 1 2 2 3 3 (range [0, 3]), every integer
// parameter a double knot, so each unit span is an exact 120 degree arc.  With b the unit
// perpendicular of the axis, the circle passes centre + r b turned by 60, 180 and 300 degrees
// about the axis; the middle points lie at 2r, weight 1/2.
NurbsSurf *threeArcCircle(const double *centre, const double *axis, double r);

// The closed curve of four quarter arcs about O (range [0, 4], eight control points, corner
// weights 1/sqrt 2): half axis a along M^ = M / |M| and x a along L^ = unit(N x M).  It starts at
// O + a M^ and passes O + x a L^ at parameter 1; with x = 1 the circle of radius a.  N need not
// be of unit length; M parallel to N leaves L^ zero and the curve flat on the M^ axis.
NurbsSurf *periodicCircle(const double *O, const double *N, const double *M, double x, double a);

// The full revolution of the profile about the line through `origin` along `direction` (which
// is normalised in place): u runs around the axis on [0, 4] (the knots of periodicCircle), v
// along the profile with the profile's knots; control point (i, j) is the i-th point of the
// ring of profile point j, weighted by the circle weight times the profile weight.
NurbsSurf *surfaceOfRevolution(NurbsSurf *profile, const Vector &origin, Vector &direction);

// The sphere of radius r about `centre`: the meridian from near (0, -r, 0) over (r, 0, 0) to
// near (0, r, 0) (a circle's parameters [0.01, 1.99]) turned about the y axis, so both poles
// stay open by that small gap.  Null when r <= 0.
NurbsSurf *sphereSurface(const Vector &centre, double r);

// The bilinear square of side 2h about `centre` in the plane normal to `normal`: e1 the unit
// perpendicular of the unit normal, e2 = n x e1; corners (0, 0) = c - h e1 - h e2,
// (1, 0) = c + h e1 - h e2, (0, 1) = c - h e1 + h e2, (1, 1) = c + h e1 + h e2.
NurbsSurf *planarSquarePatch(const Vector &centre, const Vector &normal, double h);

// The bilinear patch through P00, P10, P11, P01 with nu and nv interior knots inserted evenly
// in u and v; a degree other than 1 then takes a uniform clamped knot vector of that degree
// (at most the control-point count less one) over the same net, which only approximates the
// bilinear surface.
NurbsSurf *bilinearPatch(const Vector &P00, const Vector &P10, const Vector &P11, const Vector &P01, int nu, int nv,
                         int degreeU, int degreeV);

// The ruled surface between the curve moved by s1 D (row v = 0) and by s0 D (row v = 1), on
// the curve's u knots and the linear v knots over [0, max(|s1 - s0|, 1e-6)].  Null for a null
// curve.
NurbsSurf *extrudeCurve(NurbsSurf *curve, const Vector &D, double s0, double s1);
