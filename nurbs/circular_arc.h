#pragma once
// Exact arcs of the unit circle as rational quadratic curves, built from their text form.

class NurbsSurf;

// The arc of the unit circle in the xy plane from (1, 0, 0), counter-clockwise through
// (0, 1, 0) first, for exactly 90, 180 or 360 degrees, as a new curve owned by the caller.
// The full circle has two spans: the quarter to (0, 1, 0) on [0, 0.5] and the remaining three
// quarters, through a corner weight of -1/sqrt(2), on [0.5, 1].  Any other angle prints
// "circarc with angle=<angle> not yet implemented" on the error stream and answers null.
NurbsSurf *circularArc(double angle);

// A surface of revolution of the profile is not built: the call prints
// "revolute has to be done !!" on the error stream and answers 0.
int revolveCurve(NurbsSurf &profile);

class Vector;

// The angle in radians, in [0, 2 pi], from direction a to direction b turning about
// the axis (counter-clockwise seen from the axis tip): both are projected into the
// plane normal to the axis (which need not be of unit length), the angle between the
// projections is taken from their cosine (0 when one of them has length 1e-8 or
// less), and replaced by 2 pi minus it when (a' x b') . axis is negative or not a
// number.  Parallel directions give 0.  A zero axis gives no defined angle.
double angleAroundAxis(const Vector &a, const Vector &b, const Vector &axis);

// The arc from `start` to `end` about `centre` (three doubles each), the shorter way round in
// the plane of the three points: with `rational` the rational quadratic on the knots 0 0 0 1 1 1
// with the corner of the end tangents as middle control point and the weight cos(sweep / 2),
// otherwise a polynomial cubic fitted to it.  Near a half turn the corner is placed on the
// chord's perpendicular bisector and the weight taken from the sweep's sine and cosine, so the
// arc keeps to its circle up to a half turn less a rounding.  A new curve owned by the caller;
// null when a pointer is null, or when the two radii lie on one line (a half turn to the last
// bit, an end on the start or on the centre): they span no plane.
NurbsSurf *arcFromCentre(const double *start, const double *end, const double *centre, bool rational);

class MessPunkt;

// The rational arc from `start` to `end` (three doubles each) of radius r in the plane whose
// normal is the first three of the four `plane` values (the fourth, the offset, has no
// effect): of the two centres at distance sqrt(r^2 - h^2) from the chord's midpoint (h half
// the chord) the one whose circle passes nearest `reference` (| |c - R|^2 - r^2 | smallest, a
// tie to the centre on the side of -(n x chord)).  Null when r is not above half the chord.
NurbsSurf *arcFromRadius(const double *start, const double *end, double r, const double *plane,
                         const double *reference);

// The arc from P about the centre Q = P + r t (t as given, not normalised) through `degrees`,
// turning unit(P - Q) about u x t by -degrees: arcFromCentre of P, Q + r d and Q.
NurbsSurf *arcFromAngle(const Vector &P, const Vector &u, const Vector &t, double r, double degrees, bool rational);

// The rational arc that leaves the data point's Point along its Tangent and ends at `end`: the
// short arc when `end` lies ahead of the plane through the point normal to the tangent,
// otherwise the complementary long arc (a negative middle weight).  The data point is not
// changed.  Null when end - Point is perpendicular to the tangent (also when they coincide):
// no corner point exists then.
NurbsSurf *arcFromTangent(const MessPunkt &start, const Vector &end);
