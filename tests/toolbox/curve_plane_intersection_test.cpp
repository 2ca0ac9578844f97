/*
 * Tests curve-plane intersection. intersectCurvePlane looks for crossings in each span between
 * consecutive given parameters and appends what it finds to the result list.
 * findCurvePlaneIntersection refines a single crossing, with or without a start parameter, and
 * intersectCurvePlaneFaceted finds every crossing without given samples. The gradient of the
 * CIntersectCurvePlane objective is compared with a central difference. Curves are a unit circle
 * and a straight segment; planes are mostly x = constant.
 */
#include "toolbox/curve_plane_intersection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "nurbs/nurbs_test_support.h"
#include "tests/nurbs/intersection_fixtures.h"

using intersection_test::makeCircleAt;
using intersection_test::makeSegment;
using nurbs_test::dist;

namespace {

// n parameters evenly spread over [0, 1], both ends included, e.g. n = 5 gives 0, 0.25, 0.5, 0.75,
// 1. It needs n of at least 2, since n - 1 is the divisor.
ZQ::List<double> evenParameters(int n) {
    ZQ::List<double> t;
    for (int i = 0; i < n; ++i)
        t.append(double(i) / (n - 1));
    return t;
}

// The plane x = const; the normal is given with length 2, not 1, and the expected crossings do not
// change with it.
CPlane planeX(double x) { return CPlane(Vector(x, 0.0, 0.0), Vector(2.0, 0.0, 0.0)); }

}  // namespace

TEST(CurvePlaneIntersection, CircleCrossesAPlaneAtItsTwoAnalyticPoints) {
    std::unique_ptr<NurbsSurf> circle(makeCircleAt(1.0, Vector(0.0, 0.0, 0.0)));
    ZQ::List<double> result;
    // The unit circle meets x = 0.5 at (0.5, ±√3/2), two crossings among the eight spans.
    EXPECT_TRUE(intersectCurvePlane(circle.get(), planeX(0.5), evenParameters(9), result, 0.01));
    ASSERT_EQ(result.count, 2);
    // The results come back in increasing parameter order, the upper crossing first.
    EXPECT_LT(result[0], result[1]);
    const double y = std::sqrt(3.0) / 2.0;
    EXPECT_LT(dist(circle->evalPoint(result[0], 0.0), Vector(0.5, y, 0.0)), 1e-7);
    EXPECT_LT(dist(circle->evalPoint(result[1], 0.0), Vector(0.5, -y, 0.0)), 1e-7);
}

TEST(CurvePlaneIntersection, CandidateSpansTable) {
    // The segment has x = 2t - 1, so x = 0.2 sits at t = 0.6 and x = 0 at t = 0.5, a sample of
    // evenParameters(5).
    std::unique_ptr<NurbsSurf> line(makeSegment(Vector(-1.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0)));
    std::unique_ptr<NurbsSurf> circle(makeCircleAt(1.0, Vector(0.0, 0.0, 0.0)));
    const struct {
        const char *name;
        NurbsSurf *curve;
        CPlane plane;
        ZQ::List<double> params;
        std::vector<double> expected;
    } cases[] = {
        // The crossing at a sample: both neighbouring spans find it.
        {"at a sample", line.get(), planeX(0.0), evenParameters(5), {0.5, 0.5}},
        {"inside a span", line.get(), planeX(0.2), evenParameters(5), {0.6}},
        // Both crossings inside one span whose ends are far on the same side: not seen.
        {"hidden pair", circle.get(), planeX(0.5), evenParameters(2), {}},
        {"missed plane", line.get(), planeX(3.0), evenParameters(5), {}},
    };
    for (const auto &c : cases) {
        ZQ::List<double> result;
        // Each case starts with an empty list, so the return value equals whether anything was
        // found.
        EXPECT_EQ(intersectCurvePlane(c.curve, c.plane, c.params, result, 0.01), !c.expected.empty()) << c.name;
        ASSERT_EQ(result.count, int(c.expected.size())) << c.name;
        for (int i = 0; i < result.count; ++i)
            EXPECT_NEAR(result[i], c.expected[i], 1e-8) << c.name;
    }
}

TEST(CurvePlaneIntersection, ResultListIsAppendedToAndTooFewParametersAreRefused) {
    std::unique_ptr<NurbsSurf> line(makeSegment(Vector(-1.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0)));
    ZQ::List<double> result;
    // This pre-existing entry shows that the call appends and that the return value reflects the
    // whole list.
    result.append(42.0);
    // Nothing new, but the list is not empty: true.
    EXPECT_TRUE(intersectCurvePlane(line.get(), planeX(3.0), evenParameters(5), result, 0.01));
    // The new crossing goes after 42, not in place of it.
    EXPECT_TRUE(intersectCurvePlane(line.get(), planeX(0.2), evenParameters(5), result, 0.01));
    ASSERT_EQ(result.count, 2);
    EXPECT_EQ(result[0], 42.0);
    EXPECT_NEAR(result[1], 0.6, 1e-8);

    ZQ::List<double> one;
    one.append(0.5);
    ZQ::List<double> empty;
    // One parameter forms no span: the call refuses and appends nothing.
    EXPECT_FALSE(intersectCurvePlane(line.get(), planeX(0.0), one, empty, 0.01));
    EXPECT_EQ(empty.count, 0);
}

TEST(CurvePlaneIntersection, SingleCrossingAcceptsBelowTheSquaredTolerance) {
    std::unique_ptr<NurbsSurf> circle(makeCircleAt(1.0, Vector(0.0, 0.0, 0.0)));
    const struct {
        double planeX;
        bool accepted;
    } cases[] = {
        {0.5, true},
        {1.1, true},   // never reached: s = 0.1 at the closest point, s^2 / 2 = 0.005 < 0.01
        {1.2, false},  // s^2 / 2 = 0.02
    };
    for (const auto &c : cases) {
        const double start = 0.1;
        double t = -1.0;
        // t is set even when the crossing is refused: for planes beyond the circle it ends at the
        // circle's closest point x = 1, which the check below reads.
        EXPECT_EQ(findCurvePlaneIntersection(circle.get(), planeX(c.planeX), t, &start, 0.01), c.accepted)
            << c.planeX;
        const Vector p = circle->evalPoint(t, 0.0);
        EXPECT_NEAR(p[0], c.planeX < 1.0 ? c.planeX : 1.0, 1e-6) << c.planeX;
    }
}

TEST(CurvePlaneIntersection, FacetedSearchFindsBothCrossingsOfACircle) {
    std::unique_ptr<NurbsSurf> circle(makeCircleAt(1.0, Vector(0.0, 0.0, 0.0)));
    ZQ::List<double> result;
    EXPECT_TRUE(intersectCurvePlaneFaceted(circle.get(), planeX(0.5), result, 1e-6, 0.01));
    ASSERT_EQ(result.count, 2);
    const double y = std::sqrt(3.0) / 2.0;
    EXPECT_LT(dist(circle->evalPoint(result[0], 0.0), Vector(0.5, y, 0.0)), 1e-7);
    EXPECT_LT(dist(circle->evalPoint(result[1], 0.0), Vector(0.5, -y, 0.0)), 1e-7);
    // A plane the circle does not reach.
    ZQ::List<double> none;
    // x = 2 lies outside the unit circle, so nothing is found.
    EXPECT_FALSE(intersectCurvePlaneFaceted(circle.get(), planeX(2.0), none, 1e-6, 0.01));
}

TEST(CurvePlaneIntersection, SearchWithoutStartBeginsAtTheFacetNearestThePlanePoint) {
    std::unique_ptr<NurbsSurf> circle(makeCircleAt(1.0, Vector(0.0, 0.0, 0.0)));
    const double y = std::sqrt(3.0) / 2.0;
    for (double side : {1.0, -1.0}) {
        // Both planes are x = 0.5; only the point given for each differs. (0.5, 0.8) lies nearer
        // the upper crossing (0.5, 0.866) and (0.5, -0.8) nearer the lower, and the expected
        // result follows that point.
        const CPlane plane(Vector(0.5, 0.8 * side, 0.0), Vector(1.0, 0.0, 0.0));
        double t = -1.0;
        EXPECT_TRUE(findCurvePlaneIntersection(circle.get(), plane, t, nullptr, 1e-12));
        EXPECT_LT(dist(circle->evalPoint(t, 0.0), Vector(0.5, y * side, 0.0)), 1e-6) << side;
    }
}

TEST(CurvePlaneIntersection, ObjectiveGradientMatchesDifferences) {
    std::unique_ptr<NurbsSurf> circle(makeCircleAt(1.0, Vector(0.0, 0.0, 0.0)));
    // A plane slanted at 45 degrees, through (0.3, 0.1, 0), so the objective varies with the
    // parameter along the whole circle.
    CIntersectCurvePlane problem(circle.get(), CPlane(Vector(0.3, 0.1, 0.0), Vector(1.0, 1.0, 0.0)));
    Vector x(1), d(1), g(1);
    x[0] = 0.3;
    d[0] = 1.0;
    problem.evaluate(1, g, x, 0.0, d);
    // Central difference with steps of ±1e-7 along d, divided by their total spread of 2e-7.
    const double fd = (problem.evaluate(0, g, x, 1e-7, d) - problem.evaluate(0, g, x, -1e-7, d)) / 2e-7;
    // The gradient is computed again at step 0, so the g being compared belongs to x itself,
    // whatever the difference evaluations left in it.
    problem.evaluate(1, g, x, 0.0, d);
    EXPECT_NEAR(g[0], fd, 1e-6);
}
