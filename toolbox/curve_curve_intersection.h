#pragma once
// Where two curves meet: the distance corrector that moves one parameter on each
// curve to where the curve points come together, and the intersection of two curves
// into crossing points and overlaps.
//
// Any curves work (NurbsSurf curves, curves on surfaces): only their virtual
// derivative, domain, point and length operations are used.  Evaluation writes the
// curves' own derivative caches, so everything here runs on one thread, and nothing
// else may evaluate the same curves while a computation runs.

#include "containers/list.h"
#include "containers/pair.h"
#include "numerics/conjugate_gradient.h"
#include "numerics/interval.h"
#include "containers/vector.h"

class CParametricGeometry;

// The minimisation problem over x = (t1, t2): |c1(t1) - c2(t2)|^2 / 2, or with an
// offset d above 1e-6 ((|D|^2 - d^2)^+)^2 / 2, which is 0 for every pair of points
// closer than d.  Goldstein search, analytic gradient; both bounds are installed
// (first component t1, second t2) and the step clamps to them.
class CCurveCurveCorrector : public CConjugateGradient {
public:
    CParametricGeometry *firstCurve;   // not owned
    CParametricGeometry *secondCurve;  // not owned
    Vector difference;                 // D = c1(t1) - c2(t2) of the last evaluation
    Vector point;                      // the point x + alpha dir of the last evaluation
    Vector firstTangent;               // c1'(t1) of the last evaluation
    Vector secondTangent;              // c2'(t2) of the last evaluation
    Vector **firstTable;               // the curves' own derivative tables, refreshed by
    Vector **secondTable;              // every evaluation
    double offset;                     // d, 1e-8 after construction
    double offsetSquared;
    bool offsetFlag;                   // d > 1e-6

    // Bounds: the two curves' domains.
    CCurveCurveCorrector(CParametricGeometry *first, CParametricGeometry *second);
    ~CCurveCurveCorrector() override;

    void setOffset(double d);
    // The objective at x + alpha dir; mode 1 also writes the gradient.
    double evaluate(int mode, Vector &g, Vector &x, double alpha, Vector &dir) override;
    // x += a dir, then t1 and t2 clamped into their bounds.
    void step(Vector &x, double a, Vector &dir) override;
    // The objective at (t1, t2).
    double valueAt(double t1, double t2);
    // The objective at x is below 2.2e-13 (points about 6.6e-7 apart without offset).
    bool isConverged(const Vector &x);
};

// Refines t1, t2 (start values in, results out; at most 50 iterations) to the nearest
// pair of points, or with an offset d above 1e-6 to a pair closer than d; answers the
// distance of the pair, max(|D|, d) with an offset.  A NurbsSurf curve with a cyclic u
// knot vector is not bounded in its parameter; any other curve stays in its domain.
double curveCurveDistance(CParametricGeometry *curve1, CParametricGeometry *curve2, double &t1, double &t2,
                          double offset);

// The pieces where the curves meet within eps, into result (empty on entry; what it
// holds takes part in the merging): pairs of parameter intervals, the interval on
// curve1 first, ascending and unique in the lower end of the first interval.  An
// isolated crossing is a point interval [t - 4.4e-16, t + 4.4e-16]; a stretch where
// the curves run together is a piece spanning it (unless pointsOnly, which collapses
// every piece to one refined point and drops duplicates closer than eps).  Above
// 1e-6, eps also counts points closer than eps as touching while candidates are
// sought and grown.  steps (positive; callers pass 2500): the longer curve's length /
// steps is the walking step along an overlap, and steps + 1 the most tries per
// direction.  *opposite: whether the curves run in opposite directions at the first
// piece.  True when result holds a piece; false, result untouched and *opposite
// false, when the curves do not meet.
bool intersectCurves(CParametricGeometry *curve1, CParametricGeometry *curve2,
                     ZQ::List<c_pair<Interval, Interval>> &result, bool *opposite, double eps, bool pointsOnly,
                     int steps);

// Appends the converged refinements (t1, t2) of the nearest pairs of curve samples
// (hashed samples of curve1 looked up from every sample of curve2).  True.
bool findCurveCurveCandidates(CParametricGeometry *curve1, CParametricGeometry *curve2,
                              ZQ::List<c_pair<double, double>> &candidates, CCurveCurveCorrector &corrector);

// Widens the two intervals of a piece in place, walking along both curves in steps
// of the given length while the corrector converges (at most maxSteps + 1 tries in
// each direction).  True.
bool extendCurveOverlap(CCurveCurveCorrector &corrector, c_pair<Interval, Interval> &piece, double step,
                        int maxSteps);
