#pragma once
// Tolerance-driven fitting of a NURBS curve to a target curve: the curve passed in is
// the start approximation and the result, refined in place by refits of its control
// points and by knots inserted in the spans where it deviates too far.  The target is
// any parametric curve (a NURBS curve, a curve on a surface, a composite curve).
//
// Deviations are measured by projecting points of the curve onto the target, each
// projection warm-started at the previous foot parameter; the first start comes from
// the target's facet point nearest to the curve's start.  The least-squares method
// checks that the curve's tangent and the target's agree in direction at every foot
// point and searches the target afresh where they do not.
//
// The knot log, when given, lists every knot the returned curve has gained, in the
// order of insertion.  The fits use the process-wide sparse solver: one at a time.

#include "containers/list.h"
#include "numerics/interval.h"
#include "containers/messpunkt.h"
#include "containers/set.h"
#include "containers/vector.h"

class CParametricGeometry;
class knots;
class NurbsSurf;

// approximating: tierToCurveApproximating (every caller of the system uses it);
// otherwise tierToCurveInterpolatory (iterate, uniformKnots, fixEnds and nuMax have no
// effect).  With checkLength the curve's length must lie within 15 % of the target's
// length over the parameter range the last projections reached, otherwise
// "Length of Curves (tier to Curve) do not match." L0 " " L1 is printed and the answer
// is false (a range shorter than 2.2e-15 skips the check).
bool tierToCurve(NurbsSurf **curve, CParametricGeometry *target, double tol, ZQ::List<double> *knotLog,
                 bool approximating, bool iterate, bool uniformKnots, bool fixEnds, bool checkLength, int nuMax);

// Least squares in at most seven passes: sample the curve (breakpoints refined by 4p),
// accept when every test point lies within 1.2 tol; otherwise correct the parameters,
// refit the control points by the constrained Newton fit (step limit on, factor 5;
// end points fixed with fixEnds on an open curve) and insert the midpoints of the spans
// whose points lie farther than 2 tol (tol when none does).  The best curve seen (lowest
// largest distance) is kept and restored, with its knot log, on every failure but that
// of iterate false (one refit, then false).  More than nuMax control points stops with
// "nuMax reached. terminating."; a refit whose largest and mean distance both grow by
// more than half stops with "emergency break in tear to Curve, error is increasing .".
// Both stops dump the samples and the curves into the debug folder.  `range` receives
// the target parameters the last sampling pass reached.
bool tierToCurveApproximating(NurbsSurf **curve, CParametricGeometry *target, double tol, Interval &range,
                              ZQ::List<double> *knotLog, bool iterate, bool uniformKnots, bool fixEnds, int nuMax);

// Interpolation at the Greville abscissae in at most eleven passes, knots inserted in the
// spans whose samples lie farther than 1.2 tol (from the second pass on).  True, after a
// three-line report, when the largest distance is below tol or no span was marked.
bool tierToCurveInterpolatory(NurbsSurf **curve, CParametricGeometry *target, double tol, ZQ::List<double> *knotLog);

// True when the five points at 1/6 .. 5/6 between every two consecutive records'
// parameters lie within tol of the target (fewer than two records: true).
bool curveWithinTolerance(CParametricGeometry *target, NurbsSurf *curve, double tol, CMessPunktArray &records);

// --- pieces shared by the knot-inserting fits ----------------------------------------

// A uniform knot vector with last control-point index n (wrapped points included when
// cyclic) and degree p over [start, end].  Owned by the caller.
knots *uniformKnots(int n, int p, double start, double end, int endCondition);

// A uniform knot vector for the same control points, degree and end condition over
// [start, end] (a cyclic vector keeps its period on that range).  Owned by the caller.
knots *uniformKnotsLike(const knots &kv, double start, double end);

// The distinct knot values of the curve's active range (both ends), each interval refined
// by k evenly spaced values.
Vector refinedBreakpoints(NurbsSurf *curve, int k);

// Adds the knot span of u (knots::findSpan) to the set.
void markKnotSpan(ZQ::Set<int> &spans, NurbsSurf *curve, double u);

// The midpoints of the marked spans, all computed before the first goes in, inserted in
// ascending span order with multiplicity 1; each is appended to the log when one is given.
void insertSpanMidpoints(NurbsSurf *curve, const ZQ::Set<int> &spans, ZQ::List<double> *knotLog);
