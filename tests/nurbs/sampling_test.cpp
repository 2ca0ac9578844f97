#include "nurbs/sampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"

using namespace nurbs_test;

namespace {

// The cubic Bezier curve from (0, 0, 0) to (3, 0, 0) bulging in y.
NurbsSurf *makeBezier() {
    return makeCurve({0, 0, 0, 0, 1, 1, 1, 1}, 3,
                     {Vector(0.0, 0.0, 0.0), Vector(1.0, 1.0, 0.0), Vector(2.0, 1.0, 0.0), Vector(3.0, 0.0, 0.0)});
}

// A degree-1 curve through 12 points on [0, 11] (breakpoints 0, 1, ..., 11).
NurbsSurf *makePolyline12() {
    std::vector<double> k = {0};
    std::vector<Vector> pts;
    for (int i = 0; i < 12; ++i) {
        k.push_back(i);
        pts.push_back(Vector(double(i), double(i % 2), 0.0));
    }
    k.push_back(11);
    return makeCurve(k, 1, pts);
}

std::vector<double> parameters(const CMessPunktArray &a) {
    std::vector<double> t;
    for (int i = 0; i < a.count; ++i)
        t.push_back(a.items[i].uv[0]);
    return t;
}

}  // namespace

TEST(SampleCurve, ParameterModeCountsAndPlaces) {
    std::unique_ptr<NurbsSurf> bezier(makeBezier()), poly(makePolyline12());
    const struct {
        NurbsSurf *curve;
        int n;
        bool breakpointsOnly;
        std::vector<double> expected;  // empty: only the count is checked
        int count;
    } cases[] = {
        {bezier.get(), 15, false, {0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1}, 9},
        {bezier.get(), 2, false, {0, 1}, 2},
        {bezier.get(), 3, false, {0, 0.5, 1}, 3},  // two breakpoints, n = 3: 3 / 2 + 1 = 2 per span
        {bezier.get(), 1, false, {0}, 1},
        {bezier.get(), 0, false, {}, 0},
        {bezier.get(), -4, false, {}, 0},
        {poly.get(), 15, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 12},
        {poly.get(), 15, false, {}, 23},
        {poly.get(), 12, false, {}, 12},  // m = n: evenly spaced over the domain
    };
    for (const auto &c : cases) {
        CMessPunktArray points;
        sampleCurve(points, c.n, c.curve, false, c.breakpointsOnly);
        ASSERT_EQ(points.count, c.count) << c.n;
        const std::vector<double> t = parameters(points);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(t[i], c.expected[i], 1e-15) << c.n << " sample " << i;
        for (size_t i = 1; i < t.size(); ++i)
            EXPECT_LT(t[i - 1], t[i]);
    }
}

TEST(SampleCurve, RecordsCarryPointTangentAndNoNormalAndAreAppended) {
    std::unique_ptr<NurbsSurf> bezier(makeBezier());
    CMessPunktArray points;
    points.append(MessPunkt(Vector(9.0, 9.0, 9.0), Vector(0.0, 0.0)));
    sampleCurve(points, 15, bezier.get(), false, false);
    sampleCurve(points, 2, bezier.get(), false, false);
    ASSERT_EQ(points.count, 1 + 9 + 2);
    EXPECT_EQ(points.items[0].Point[0], 9.0);  // what was there stays first
    for (int i = 1; i < points.count; ++i) {
        const MessPunkt &r = points.items[i];
        const double u = r.uv[0];
        ASSERT_EQ(r.uv.n, 2);
        EXPECT_EQ(r.uv[1], 0.0);
        EXPECT_LT(dist(r.Point, bezier->evalPoint(u, 0.0)), 1e-15);
        ASSERT_EQ(r.Tangent.n, 3);
        EXPECT_NEAR(len(r.Tangent), 1.0, 1e-12);
        EXPECT_EQ(r.Normal.n, 0);
        EXPECT_EQ(r.boundaryCode, 9);
    }
    // At the start the tangent of this curve points along (1, 1, 0).
    EXPECT_NEAR(points.items[1].Tangent[0], std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(points.items[1].Tangent[1], std::sqrt(0.5), 1e-12);
}

TEST(SampleCurve, SurfaceObjectGetsItsNormalAtVZero) {
    std::unique_ptr<NurbsSurf> s(makeRandomSurface({0, 0, 0, 1, 1, 1}, 2, {0, 0, 1, 1}, 1, 3u, 1.0, 1.0));
    CMessPunktArray points;
    sampleCurve(points, 5, s.get(), false, false);
    ASSERT_GT(points.count, 0);
    for (int i = 0; i < points.count; ++i) {
        const double u = points.items[i].uv[0];
        const Vector n = s->unitNormalAt(u, 0.0);
        ASSERT_EQ(points.items[i].Normal.n, 3);
        EXPECT_LT(dist(points.items[i].Normal, n), 1e-14);
        EXPECT_LT(dist(points.items[i].Point, s->evalPoint(u, 0.0)), 1e-14);
    }
}

TEST(SampleCurve, WalkingStepsEqualArcLengthsAlongTheCurve) {
    // A straight line whose parameter runs unevenly: the walk still steps by length.
    std::unique_ptr<NurbsSurf> line(
        makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(0.0, 0.0, 0.0), Vector(0.2, 0.0, 0.0), Vector(2.0, 0.0, 0.0)}));
    CMessPunktArray points;
    sampleCurve(points, 10, line.get(), true, false);
    ASSERT_EQ(points.count, 10);
    for (int k = 0; k < 10; ++k) {
        EXPECT_NEAR(points.items[k].Point[0], 0.2 * k, 1e-5) << k;
        EXPECT_LT(dist(points.items[k].Point, line->evalPoint(points.items[k].uv[0], 0.0)), 1e-12);
    }
    // The parameters are the projections, not evenly spaced.
    EXPECT_GT(points.items[1].uv[0] - points.items[0].uv[0], 0.2);

    CMessPunktArray single;
    sampleCurve(single, 1, line.get(), true, false);
    ASSERT_EQ(single.count, 1);
    EXPECT_EQ(single.items[0].uv[0], 0.0);
}
