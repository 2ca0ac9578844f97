/*
 * Builds sorted parameter lists for curve sampling: the Greville abscissae of a curve's u knots,
 * clipped to a range, then evenly subdivided.
 */
#include "nurbs/refined_parameters.h"

#include <cmath>

#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"

int subdivideParameters(ZQ::List<double> &list, int count) {
    const int size = list.count;
    if (size < 2 || count < 1) return 0;
    const int inserted = count * (size - 1);
    ZQ::List<double> refined;
    refined.reserve(size + inserted, false);
    refined.append(list[0]);
    // For example, {0, 1} with count 2 becomes {0, 1/3, 2/3, 1}. The last step of each interval
    // appends list[j] itself, so the original values survive without rounding.
    for (int j = 1; j < size; ++j) {
        for (int k = 1; k <= count + 1; ++k) {
            const double x = static_cast<double>(k) / (count + 1);
            refined.append(k == count + 1 ? list[j] : x * list[j] + (1.0 - x) * list[j - 1]);
        }
    }
    list.clear();
    list.reserve(refined.count, false);
    for (int i = 0; i < refined.count; ++i) list.append(refined[i]);
    return inserted;
}

int grevilleParameterList(NurbsSurf *curve, double start, double end, ZQ::List<double> &list, int count) {
    list.clear();
    Vector g;
    curve->uKnots->greville(g);
    const bool degenerate = end - start < 2.2e-15;
    auto inRange = [&](double x) {
        return degenerate ? std::fabs(x - start) < 1.1e-15 : (start <= x && x <= end);
    };
    for (int i = 0; i < g.n; ++i) {
        // For example, abscissae {0, 0.25, 0.75, 1} over [0.1, 0.9] give the following: 0.25
        // becomes 0.1, then 0.75, whose successor 1 is out of range, becomes 0.9 and the scan
        // stops.
        const bool last = i == g.n - 1 || !inRange(g[i + 1]);
        if (inRange(g[i])) list.append(list.count == 0 ? start : (last ? end : g[i]));
        if (last) break;
    }
    if (list.count == 1) list.append(end);
    if (list.count == 0) {
        list.append(start);
        list.append(end);
    }
    subdivideParameters(list, count);
    return list.count;
}
