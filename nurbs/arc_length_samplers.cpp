/*
 * Turns an arc-length table into lists of curve parameters at equal length fractions, and builds a
 * polyline through a curve's facet points. The table is built for each call unless one is handed
 * in. Every fraction goes through parameterAtFraction, so each parameter is interpolated in the
 * table. The two CParametricGeometry sample methods at the end only delegate to these functions.
 */
#include "nurbs/arc_length_samplers.h"

#include <cmath>

#include "numerics/interval.h"
#include "nurbs/arc_length.h"
#include "nurbs/curve_operations.h"
#include "nurbs/parametric_geometry.h"

namespace {

// i / (m + e) for i = 0 .. m, e = 1 on a closed curve.
void appendFractions(CParametricGeometry *curve, CArcLengthParametrisation &table, int m, ZQ::List<double> &params) {
    // On a closed curve the denominator is m + 1, so the last fraction stays below 1 and the start
    // is not repeated: m = 4 gives 0, 0.2, 0.4, 0.6, 0.8.
    const int e = curve->isClosed() ? 1 : 0;
    for (int i = 0; i <= m; ++i) params.append(table.parameterAtFraction(static_cast<double>(i) / (m + e)));
}

}  // namespace

bool equalArcLengthParameters(CParametricGeometry *curve, int n, ZQ::List<double> &params, int maxCount) {
    if (!curve) return false;
    // The table lives for this call only.
    CArcLengthParametrisation table(curve);
    return equalArcLengthParameters(table, n, params, maxCount);
}

bool equalArcLengthParameters(CArcLengthParametrisation &table, int n, ZQ::List<double> &params, int maxCount) {
    if (!table.curve) return false;
    int m = n < 1 ? 1 : n;
    // For example, n = 10 with maxCount 5 gives m = 5 and six parameters on an open curve.
    if (m > maxCount) m = maxCount < 1 ? 1 : maxCount;
    appendFractions(table.curve, table, m, params);
    return true;
}

bool spacedArcLengthParameters(CParametricGeometry *curve, double spacing, ZQ::List<double> &params, int maxCount) {
    if (!curve) return false;
    CArcLengthParametrisation table(curve);
    if (spacing < 1e-8) spacing = 1e-8;
    // A length of 10 with spacing 3 asks for ceil(3.33) = 4 intervals, which maxCount may then
    // cap.
    const double wanted = std::ceil(table.totalLength() / spacing);
    const int cap = maxCount < 1 ? 1 : maxCount;
    const int m = wanted < cap ? static_cast<int>(wanted) : cap;
    appendFractions(curve, table, m, params);
    return true;
}

bool appendFractionParameters(int n, ZQ::List<double> &params, CArcLengthParametrisation &table) {
    if (n < 1) n = 1;
    const double step = 1.0 / n;
    for (int i = 0; i <= n; ++i) params.append(table.parameterAtFraction(i * step));
    // The result counts everything the list holds, including values appended before the call.
    return params.count > 0;
}

bool arcLengthParameterGrid(CParametricGeometry *curve, int n, ZQ::List<double> &params) {
    // A null curve gives an empty table, so each of the n + 1 appended values is 0.
    CArcLengthParametrisation table(curve);
    return appendFractionParameters(n, params, table);
}

bool spacedParameterGrid(CParametricGeometry *curve, double spacing, ZQ::List<double> &params) {
    CArcLengthParametrisation table(curve);
    if (spacing < 1e-6) spacing = 1e-6;
    double n = std::ceil(table.totalLength() / spacing);
    if (n < 2.0) n = 2.0;
    if (n > 10000.0) n = 10000.0;
    return appendFractionParameters(static_cast<int>(n), params, table);
}

NurbsSurf *polylineFromFacets(CParametricGeometry *curve, double dTol) {
    if (!curve) return nullptr;
    ZQ::List<double> list;
    curve->facetCurve(list, dTol, true, 2000, false, false, -1);
    // Duplicate facet parameters are dropped before the check that falls back to the two domain
    // ends.
    list.sortUnique(nullptr);
    if (list.count < 2) {
        list.clear();
        const Interval range = *curve->domain(0);
        list.append(range.lo);
        list.append(range.hi);
    }
    return polylineAtParameters(curve, list);
}

bool CParametricGeometry::arcLengthSamples(ZQ::List<double> &parameters, int n, int maxCount) {
    // n counts samples, so there are n - 1 intervals: n = 5 gives the fractions 0, 0.25, 0.5,
    // 0.75, 1 on an open curve.
    return equalArcLengthParameters(this, n - 1, parameters, maxCount);
}

bool CParametricGeometry::arcLengthSamplesBySpacing(ZQ::List<double> &parameters, double spacing, int maxCount) {
    return spacedArcLengthParameters(this, spacing, parameters, maxCount);
}
