#pragma once
// Closest points of two curves, the crossing of a curve with a plane, and the split
// of two crossing curves at their crossing.
//
// Both searches compare samples and refine the best one with minimizeCG; their
// objectives read the curves, the bounds and the plane from process-wide slots that
// the drivers write at every call.  Neither driver is re-entrant or thread-safe:
// one search at a time, on one thread.

#include "containers/array.h"
#include "containers/vector.h"

class CParametricGeometry;
class NurbsSurf;

// The parameters t1, t2 of the closest points of two curves: the nearest pair of
// samples (15 asked for by sampleCurve, the two end samples left out; a given start
// parameter is the only sample of its curve), refined inside the box of the two
// domains (at most 40 iterations).
void closestPointsOfCurves(NurbsSurf *curve1, NurbsSurf *curve2, double &t1, double &t2, const double *start1,
                           const double *start2);
// |c1(t1) - c2(t2)|^2 / 2 at (t1, t2) = x + alpha d clamped into the bounds; mode 1
// also the gradient (D.c1', -D.c2').
double curveCurveObjective(int mode, Vector &gradient, const Vector &x, double alpha, const Vector &d);

// The parameter t where the curve meets the plane through Q with normal n, or comes
// closest to it: from the sample nearest to the plane (10 asked for, a degree-1
// curve sampled at its breakpoints), refined without bounds (at most 20 iterations;
// t may leave the domain where only the curve's extension meets the plane).
// Answers n.(c(t) - Q): positive on the side n points to.
double curvePlaneCrossing(NurbsSurf *curve, const Vector &normal, const Vector &point, double &t);
// (n.(c(t) - Q))^2 / 2 at t = x[0] + alpha d[0]; mode 1 also the derivative.
double curvePlaneObjective(int mode, Vector &gradient, const Vector &x, double alpha, const Vector &d);

// Cuts both curves at their closest points and redirects each pointer to the kept
// piece: the longer one with keepLonger (on equal lengths the piece after the
// crossing), the shorter one otherwise (on equal lengths the piece before).  Answers
// every piece made, in the order first curve before, after, second curve before,
// after (a piece of length zero, at a curve's end, is not made; the other one is
// kept then).  The pieces are new and the caller's; the curves passed in stay as
// they were.  Prints "imperfect intersection !, curves are not compatible., dist="
// with the distance when the closest points are more than 0.01 apart, and splits
// all the same.
ZQ::Array<CParametricGeometry *> splitCrossingCurves(NurbsSurf *&curve1, NurbsSurf *&curve2, bool keepLonger);
