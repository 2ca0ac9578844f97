#pragma once
// Searches over an unordered set of curves (the curve through a point, the curve end nearest
// to a point, the curve that continues a chain at one of its ends) and the assembly of such
// sets into chains held as composite curves.
//
// Candidate lists belong to the caller.  Searches answer an index into the list, or -1, and an
// orientation: +1 when the found curve runs with the chain (or away from the point), -1 when it
// runs against it.  The chaining operations remove the curves they use from the caller's list
// (order of the rest kept) and never delete a curve; the composites they make borrow their
// members, which must outlive them.

#include "containers/list.h"
#include "containers/vector.h"

class CCompositeCurve;
class CParametricGeometry;
class CPointOnCurve;
class NurbsSurf;

// The first curve, in list order among those whose bounding box (computed when it was never
// made) contains the point within 5 tol, whose projection of the point lies within tol; t
// receives the parameter of the foot.  Null when there is none.
CParametricGeometry *findCurveThroughPoint(ZQ::List<CParametricGeometry *> &curves, Vector point, double &t,
                                           double tol);

// The curve end nearest to the point as a new point on curve (curve, domain end, position),
// owned by the caller; null when no end lies within tol.  Ties keep the earlier end (start
// before end, lower index first).
CPointOnCurve *nearestCurveEndPoint(ZQ::List<CParametricGeometry *> &curves, Vector point, double tol);

// The curve whose start (orientation +1) or end (-1) lies nearest to the point and within
// tol; -1 (orientation +1) when none does.  Ties keep the earlier test.
int findNearestCurveEnd(const Vector *point, ZQ::List<CParametricGeometry *> &curves, int &orientation, double tol);

// The candidate with the end nearest to one of the chain's ends, within tol: the chain's end is
// tried before its start, lower indices first, the candidate's start before its end, and ties
// keep the earlier test.  reversesDirection tells whether, joined in the reported orientation,
// the candidate would turn back by more than about 154 degrees (unit tangents' dot product
// beyond 0.9).
int findContinuingCurveWithCusp(CParametricGeometry *chain, ZQ::List<CParametricGeometry *> &curves,
                                int &orientation, double tol, bool &reversesDirection);
// The same search without the turn-back report.
int findContinuingCurve(CParametricGeometry *chain, ZQ::List<CParametricGeometry *> &curves, int &orientation,
                        double tol);

// Whether the lines along a and b (their senses ignored) meet at less than maxAngle degrees; a
// zero direction measures 90 degrees.
bool withinLineAngle(const Vector *a, const Vector *b, double maxAngle);

// The last candidate in list order (not `exclude`) with an end within tol of the point whose
// end tangent lies within maxAngle of the direction (line angle); for one candidate its end
// wins over its start.  -1 when none does.
int findContinuingCurveByAngle(const Vector *point, const Vector *direction, ZQ::List<CParametricGeometry *> &curves,
                               int &orientation, double tol, double maxAngle, CParametricGeometry *exclude);

// Every closed curve alone, then chains grown from the first remaining curve at both ends by
// findContinuingCurveByAngle, each as a new composite (members sorted) owned by the caller.
// The list ends empty.
ZQ::List<CParametricGeometry *> chainCurves(ZQ::List<CParametricGeometry *> &curves, double tol, double maxAngle);

// One composite grown from the longest curve (20-chord estimate) by findContinuingCurveWithCusp;
// curves shorter than minLength, and without keepReversals candidates that would turn back,
// are dropped from the list.  Finally sorted, with bridgeGaps the gaps above 0.01 closed by
// cubic bridges (which belong to the caller too).  Every curve used or dropped leaves the
// list.  Never null: at worst an empty composite.
CCompositeCurve *growCompositeCurve(ZQ::List<CParametricGeometry *> &curves, double minLength, double tol,
                                    bool bridgeGaps, bool keepReversals);

// The longest chain (by length; the first among equals) of the curves, duplicates (coinciding
// within tol / 2) left out, chained by end proximity; null for an empty list or when every chain
// has length 0.  The list is unchanged.
CCompositeCurve *longestCurveChain(ZQ::List<CParametricGeometry *> &curves, double tol);

// The longest chain refitted as one curve within tol (degree 5, adaptive); a periodic fit is
// returned as its open sub-curve over the whole range (layer 3; the fit itself layer 1 when no
// sub-curve can be made).  Null when there is no chain or the fit fails.
NurbsSurf *curveFromLongestChain(ZQ::List<CParametricGeometry *> &curves, double tol);
