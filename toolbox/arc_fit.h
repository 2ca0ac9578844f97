#pragma once
// A circular arc through an ordered point set: a rational quadratic Bezier curve (weights
// 1, w, 1) from the first point to the last, in the least-squares plane of the points,
// bulging toward the side of the chord where their centroid lies.

class CMessPunktSubset;
class NurbsSurf;

// radius > 0: the exact arc of that radius through both ends.  Otherwise the weight is
// fitted to all the points in passes (the middle control point moving only across the
// chord), the curve put back on an exact circle after every pass: five, and more (at most
// 400) until the weight settles within 1e-10; the fit of the last pass is printed after
// "last result(not a circle) ".  Writes the points' parameters.
// A new curve owned by the caller; null with one line for a zero chord or a radius below
// half the chord.  A weight of 1 gives the straight segment.
NurbsSurf *fitCircularArc(CMessPunktSubset &points, double radius);
