// Selections of data points by their squared distances and by the knot windows
// of control points.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "formats/point_set_geometry.h"
#include "formats/point_set_statistics.h"
#include "numerics/messpunkt.h"
#include "nurbs/nurbs_surf.h"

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

TEST(PointSetGeometry, PointsInTheKnotWindowOfControlPoints) {
    // Cubic clamped 0 0 0 0 1 2 3 4 5 6 6 6 6 in u and v: control point 0 sees [0, 2]
    // (span 3 - 2, not below index 3, to span 3 + 2), the last one (8) [3, 6].
    const double values[] = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 6, 6, 6};
    const knots k(Vector(values, 13), 8, 3);
    NurbsSurf s(&k, &k);
    CMessPunktArray data;
    const double params[][2] = {{0.0, 0.0}, {2.0, 1.0}, {2.01, 1.0}, {3.5, 4.0}, {1.0, 4.0}, {6.0, 6.0}};
    for (const auto &p : params) data.append(MessPunkt(Vector(3), Vector(p[0], p[1])));
    CMessPunktSubset all(data), out(data);
    all.selectAll();
    auto selected = [&] { return std::vector<int>(out.indices.items, out.indices.items + out.size()); };
    out.append(4);  // emptied first
    selectPointsInSpan(all, out, 0, 0, &s);
    EXPECT_EQ(selected(), (std::vector<int>{0, 1}));
    selectPointsInSpan(all, out, 0, 8, &s);
    EXPECT_EQ(selected(), (std::vector<int>{4}));
    selectPointsInSpan(all, out, 8, 8, &s);
    EXPECT_EQ(selected(), (std::vector<int>{3, 5}));
    selectPointsInSpans(all, out, 0, 8, 0, 8, &s);
    EXPECT_EQ(out.size(), 6);

    // A curve has no v window.
    NurbsSurf curve(&k, nullptr);
    CMessPunktArray onCurve;
    onCurve.append(MessPunkt(Vector(3), Vector(0.5, 7.0)));
    onCurve.append(MessPunkt(Vector(3), Vector(2.5, 0.0)));
    CMessPunktSubset c(onCurve), hit(onCurve);
    c.selectAll();
    selectPointsInSpan(c, hit, 0, 0, &curve);
    EXPECT_EQ(std::vector<int>(hit.indices.items, hit.indices.items + hit.size()), (std::vector<int>{0}));
}
