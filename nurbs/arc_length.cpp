/*
 * Builds the arc-length table of a curve by summing chords over sub-steps of its facet intervals,
 * and answers lookups on it in both directions. The constructor builds the table once.
 * parameterAtFraction and parameterAtLength use parameterAtMeasure's binary search, while
 * fractionAtParameter scans the pairs in order. The free length estimates split the domain into
 * equal parameter intervals and add chords or Hermite segment lengths; the table build uses one to
 * size its sub-steps.
 */
#include "nurbs/arc_length.h"

#include <cmath>
#include <iostream>
#include <memory>

#include "containers/list.h"
#include "numerics/interval.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/parametric_geometry.h"
#include "nurbs/refined_parameters.h"
#include "nurbs/line_curve.h"

namespace {

// A zero or NaN sum gives 0, so sqrt only sees positive values.
double distanceBetween(const Vector &a, const Vector &b) {
    double s = 0.0;
    for (int k = 0; k < a.n && k < b.n; ++k) s += (a[k] - b[k]) * (a[k] - b[k]);
    return s > 0.0 ? std::sqrt(s) : 0.0;
}

// Length of the cubic Hermite segment between the curve points at t0 and t1 with the unit
// tangents there.  A curve measuring many spans in turn hands in one segment curve (four control
// points), which each span rewrites; without it a segment is made for the span.
double hermiteSpanLength(CParametricGeometry *curve, double t0, double t1, std::unique_ptr<NurbsSurf> &segment) {
    const Vector p0 = curve->pointAt(t0, 0.0), p1 = curve->pointAt(t1, 0.0);
    const Vector d0 = normalizedVector(curve->tangentAt(t0)), d1 = normalizedVector(curve->tangentAt(t1));
    if (segment)
        placeHermiteControlPoints(*segment, p0, d0, p1, d1, 3, 0.353552, 0.35355);
    else
        segment.reset(hermiteCurve(p0, d0, p1, d1, 3, 0.353552, 0.35355));
    return segment->length();
}

}  // namespace

CArcLengthParametrisation::CArcLengthParametrisation(CParametricGeometry *c) : curve(c), total(0.0) {
    buildArcLengthTable();
}

CArcLengthParametrisation::~CArcLengthParametrisation() { pairs.clear(true, false); }

void CArcLengthParametrisation::buildArcLengthTable() {
    // Starting empty means a null curve or a failed sampling leaves an empty table with total 0.
    pairs.clear(true, false);
    total = 0.0;
    if (!curve) return;

    ZQ::List<double> list;
    curve->facetCurve(list, 0.01, true, 2000, false, false, -1);
    // With fewer than two facet parameters, four evenly spaced ones are used instead: lo, lo + (hi
    // - lo)/3, lo + 2(hi - lo)/3 and hi.
    if (list.count < 2) {
        list.clear();
        const Interval range = *curve->domain(0);
        for (int k = 0; k < 4; ++k) list.append(range.lo + (k / 3.0) * (range.hi - range.lo));
        if (list.count < 2) {
            std::cout << "Error second level, even nFacetCurve 3 failed." << std::endl;
            return;
        }
    }
    subdivideParameters(list, 1);

    // The sub-step is 5% of the smooth estimate over 100 intervals, but at least 0.001, so a tiny
    // or degenerate curve still gets a positive step.
    const double estimate = 0.05 * estimatedCurveLength(curve, 100, true);
    const double step = estimate <= 0.001 ? 0.001 : estimate;

    pairs.insert(CLengthParameterPair(0.0, list[0]));
    for (int i = 1; i < list.count; ++i) {
        const double ta = list[i - 1], tb = list[i];
        Vector previous = curve->pointAt(ta, 0.0);
        // Each facet interval is cut into ceil(chord / step) equal parameter steps. For example, a
        // chord of 0.25 with a step of 0.1 gives 3 steps at ta + (1/3, 2/3, 1)(tb - ta). A zero
        // chord gives no steps and adds no pair.
        const int n = static_cast<int>(std::ceil(distanceBetween(curve->pointAt(tb, 0.0), previous) / step));
        for (int j = 1; j <= n; ++j) {
            const double t = ta + (static_cast<double>(j) / n) * (tb - ta);
            const Vector p = curve->pointAt(t, 0.0);
            total += distanceBetween(p, previous);
            pairs.insert(CLengthParameterPair(total, t));
            previous = p;
        }
    }
}

double CArcLengthParametrisation::parameterAtFraction(double f) {
    if (f < 0.0) f = 0.0;
    if (f > 1.0) f = 1.0;
    return parameterAtLength(f * total);
}

double CArcLengthParametrisation::parameterAtLength(double s) { return parameterAtMeasure(pairs, s); }

double parameterAtMeasure(const ZQ::Set<CLengthParameterPair> &pairs, double s) {
    const int count = pairs.count;
    if (count == 0) return 0.0;
    // Binary search: lo and hi close in on s without crossing, and an exact hit stops at once with
    // r = mid.
    int lo = 0, hi = count - 1, r = -2;
    do {
        const int mid = (lo + hi) / 2;
        const double length = pairs[mid]->length;
        if (length < s) {
            lo = mid + 1 < hi ? mid + 1 : hi;
        } else if (s < length) {
            hi = mid - 1 > lo ? mid - 1 : lo;
        } else {
            r = mid;
            break;
        }
    } while (lo != hi);
    // Without an exact hit, r is hi, or hi - 1 when s lies below hi's length; r = -1 means s comes
    // before the first entry.
    if (r == -2) r = s < pairs[hi]->length ? hi - 1 : hi;

    if (r == -1) return pairs[0]->parameter;
    if (r == count - 1) return pairs[count - 1]->parameter;
    const CLengthParameterPair &a = *pairs[r], &b = *pairs[r + 1];
    // x is 1 at a and 0 at b. For example, a = (length 2, t 0.4), b = (length 4, t 0.6) and s = 3
    // give x = 0.5 and t = 0.5.
    const double x = (b.length - s) / (b.length - a.length);
    return x * a.parameter + (1.0 - x) * b.parameter;
}

double CArcLengthParametrisation::fractionAtParameter(double t) {
    const int count = pairs.count;
    if (count == 0) return 0.0;
    // Outside the table's parameter range the fraction clamps to 0 or 1.
    if (t <= pairs[0]->parameter) return 0.0;
    if (t >= pairs[count - 1]->parameter) return 1.0;
    // A linear scan finds the pair interval holding t; the length is interpolated there and
    // divided by total.
    for (int i = 1; i < count; ++i) {
        const CLengthParameterPair &a = *pairs[i - 1], &b = *pairs[i];
        if (a.parameter <= t && t <= b.parameter) {
            const double w = (b.parameter - t) / (b.parameter - a.parameter);
            return (w * a.length + (1.0 - w) * b.length) / total;
        }
    }
    return 1.0;
}

double estimatedCurveLength(CParametricGeometry *curve, int n, bool smooth) {
    const Interval range = *curve->domain(0);
    double sum = 0.0;
    // One segment curve is shared by all smooth spans of this call.
    std::unique_ptr<NurbsSurf> segment;
    for (int j = 1; j <= n; ++j) {
        const double a = range.lo + (static_cast<double>(j - 1) / n) * (range.hi - range.lo);
        const double b = range.lo + (static_cast<double>(j) / n) * (range.hi - range.lo);
        sum += smooth ? hermiteSpanLength(curve, a, b, segment) : estimatedSpanLength(curve, a, b, false);
    }
    return sum;
}

double estimatedSpanLength(CParametricGeometry *curve, double t0, double t1, bool smooth) {
    std::unique_ptr<NurbsSurf> segment;
    if (smooth) return hermiteSpanLength(curve, t0, t1, segment);
    return distanceBetween(curve->pointAt(t0, 0.0), curve->pointAt(t1, 0.0));
}
