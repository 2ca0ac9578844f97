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

// --- parameter grids ------------------------------------------------------------------------

namespace {

// A biquadratic 6 x 5 net over [0, 1]^2 (spans 2..5 in u, 2..4 in v).
NurbsSurf *makeNet6x5() {
    const knots u(5, 2, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    const knots v(4, 2, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *s = new NurbsSurf(&u, &v);
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 6; ++i) s->setControlPoint(i, j, Vector(i, j, 0.1 * i * j));
    return s;
}

void addPoint(CMessPunktArray &a, double u, double v) { a.append(MessPunkt(Vector(u, v, 0.0), Vector(u, v))); }

}  // namespace

TEST(ParameterGrids, SpanFixingFreesTheControlPointsOfTheDataCorner) {
    std::unique_ptr<NurbsSurf> s(makeNet6x5());
    CMessPunktArray data;
    addPoint(data, 0.05, 0.1);
    addPoint(data, 0.1, 0.02);
    addPoint(data, -0.5, 0.1);  // clamped into the domain
    CMessPunktSubset subset(data);
    subset.selectAll();
    const int constraintsBefore = s->constraints.count;
    fixControlPointsOutsideDataSpans(s.get(), subset, 0);
    EXPECT_EQ(data.items[2].uv[0], 0.0);
    // The corner span is carried by control points (0..2) x (0..2); all others are fixed.
    for (int pass = 0; pass < 2; ++pass) {
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 6; ++i) EXPECT_EQ(s->isControlPointFixed(i, j), i > 2 || j > 2) << i << "," << j;
        // The fixing constraints themselves say the same once the equations are collected.
        CSparseEquationList equations;
        s->collectConstraintEquations(equations);
    }
    EXPECT_EQ(s->constraints.count - constraintsBefore, 30 - 9);
}

TEST(ParameterGrids, GrevilleNodeFixingAndSelection) {
    std::unique_ptr<NurbsSurf> s(makeNet6x5());
    CMessPunktArray empty;
    CMessPunktSubset none(empty);
    fixControlPointsWithoutNearbyData(s.get(), none, 1);
    EXPECT_EQ(s->fixedControlPoints.count, 30);  // no data: everything fixed

    // A point at the Greville node (0, 0) frees only its neighbours inside the net.
    std::unique_ptr<NurbsSurf> t(makeNet6x5());
    CMessPunktArray data;
    addPoint(data, 0.0, 0.01);
    CMessPunktSubset one(data);
    one.selectAll();
    fixControlPointsWithoutNearbyData(t.get(), one, 1);
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 6; ++i) EXPECT_EQ(t->isControlPointFixed(i, j), i > 1 || j > 1);

    // One point per Greville node: the nearest in parameters, nodes u-outer.
    CMessPunktArray pts;
    // Nodes: u 0, 1/8, 3/8, 5/8, 7/8, 1 and v 0, 1/6, 1/2, 5/6, 1.
    addPoint(pts, 0.6, 0.5);     // node (5/8, 1/2)
    addPoint(pts, 0.62, 0.501);  // the same node, nearer
    addPoint(pts, 2.0, -1.0);   // clamped onto the corner node (1, 0)
    CMessPunktSubset sel(pts);
    sel.append(0);
    selectDataPointPerGrevilleNode(sel, t.get(), -1);
    EXPECT_EQ(sel.size(), 1);  // negative refinement: untouched
    selectDataPointPerGrevilleNode(sel, t.get(), 0);
    ASSERT_EQ(sel.size(), 2);
    EXPECT_EQ(sel.indices.items[0], 1);
    EXPECT_EQ(sel.indices.items[1], 2);
    EXPECT_EQ(pts.items[2].uv[0], 1.0);
    EXPECT_EQ(pts.items[2].uv[1], 0.0);
}

TEST(ParameterGrids, SamplingAndThinningCounts) {
    struct Case {
        int nu, nv, expected;
    };
    // 80 x 80 Greville nodes are not refined; 4 x 4 nodes get floor(sqrt(5000 / 16)) = 17 values
    // between neighbours, 2 x 2 nodes 35.
    const Case cases[] = {{80, 80, 6400}, {4, 4, 55 * 55}, {2, 2, 37 * 37}};
    for (const Case &c : cases) {
        const knots u(c.nu - 1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
        const knots v(c.nv - 1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
        NurbsSurf s(&u, &v);
        for (int j = 0; j < c.nv; ++j)
            for (int i = 0; i < c.nu; ++i) s.setControlPoint(i, j, Vector(i, j, 0));
        CMessPunktArray points;
        points.append(MessPunkt());  // never cleared
        sampleSurfaceAtGreville(points, &s);
        EXPECT_EQ(points.count, 1 + c.expected) << c.nu;
        EXPECT_EQ(points.items[1].Normal.n, 3);
    }

    // Thinning: 20 points in one of the nine cells of a bilinear patch.
    const knots lin(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf bil(&lin, &lin);
    struct Thin {
        int perControl, kept;
    };
    for (const Thin &c : {Thin{1, 4}, Thin{0, 20}, Thin{2, 7}}) {
        CMessPunktArray data;
        for (int k = 0; k < 20; ++k) addPoint(data, 0.4 + 0.01 * k, 0.5);
        CMessPunktSubset subset(data);
        subset.selectAll();
        thinDataPointsPerCell(subset, &bil, c.perControl);
        EXPECT_EQ(subset.size(), c.kept) << c.perControl;
        EXPECT_EQ(subset.indices.items[0], 0);
    }
}
