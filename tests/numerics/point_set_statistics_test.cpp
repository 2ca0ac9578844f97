// Selections of data points by their squared distances.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "numerics/point_set_statistics.h"
#include "containers/messpunkt.h"

namespace {

// Ten points whose dist2 are a shuffle of 0..9 (index k has dist2 order[k]).
const double shuffled[10] = {4, 9, 0, 7, 2, 5, 1, 8, 3, 6};

std::vector<double> distancesOf(const CMessPunktSubset &s) {
    std::vector<double> d;
    for (int k = 0; k < s.size(); ++k) d.push_back(s[k].dist2);
    return d;
}

}  // namespace

TEST(PointSetStatistics, SelectBestPoints) {
    CMessPunktArray data;
    for (double d : shuffled) {
        MessPunkt p(Vector(3), Vector(0.0, 0.0));
        p.dist2 = d;
        data.append(p);
    }
    CMessPunktSubset all(data);
    all.selectAll();
    struct Case {
        double q;
        std::vector<double> expected;
    } cases[] = {
        {0.0, {}},
        {0.5, {0, 1, 2, 3, 4}},
        {0.21, {0, 1, 2}},
        {-0.2, {9, 8}},
        {1.0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {3.0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case &c : cases) {
        std::unique_ptr<CMessPunktSubset> best(selectBestPoints(all, c.q));
        EXPECT_EQ(best->base, &data);
        EXPECT_EQ(distancesOf(*best), c.expected) << c.q;
    }
    // A subset selects among its own points only.
    CMessPunktSubset some(data);
    some.append(1);
    some.append(3);
    some.append(5);
    std::unique_ptr<CMessPunktSubset> best(selectBestPoints(some, 0.5));
    EXPECT_EQ(distancesOf(*best), (std::vector<double>{5, 7}));
    CMessPunktSubset none(data);
    best.reset(selectBestPoints(none, 0.5));
    EXPECT_EQ(best->size(), 0);
}
