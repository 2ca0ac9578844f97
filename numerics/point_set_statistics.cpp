/*
 * Picks the best or worst fraction of a point set: the subset's dist2 values are index-sorted, and
 * the chosen positions are mapped back to array indices.
 */
#include "numerics/point_set_statistics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "containers/vector.h"

CMessPunktSubset *selectBestPoints(const CMessPunktSubset &points, double q) {
    CMessPunktSubset *best = new CMessPunktSubset(*points.base);
    const int n = points.size();
    if (n == 0) return best;
    std::vector<double> d2(n);
    for (int i = 0; i < n; ++i) d2[i] = points[i].dist2;
    int *order = nullptr;
    sortIndicesByComponent(d2.data(), &order, n, 1, true);
    const double wanted = std::ceil(std::fabs(q) * n);
    const int m = wanted <= 0.0 ? 0 : (wanted >= n ? n : static_cast<int>(wanted));
    // With q = -0.25 and n = 8, m = 2, so sorted positions 7 and then 6 are taken.
    for (int k = 0; k < m; ++k) best->append(points.indices.items[order[q >= 0.0 ? k : n - 1 - k]]);
    delete[] order;
    return best;
}
