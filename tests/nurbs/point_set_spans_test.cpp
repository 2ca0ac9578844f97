// Selections of data points by the knot windows of control points.
#include <gtest/gtest.h>

#include <vector>

#include "containers/messpunkt.h"
#include "containers/vector.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_set_spans.h"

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
