// Start values of the projections onto curves and surfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "analytic_geometry.h"
#include "containers/messpunkt.h"
#include "nurbs/boundary_curves.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/nearest_parameters.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"
#include "nurbs_test_support.h"

using namespace nurbs_test;

namespace {

// A gently curved bicubic over [0, 1] x [0, 1], about 9 x 9 wide and 0.3 high.
NurbsSurf *gentleBicubic() {
    const knots k = makeKnots({0, 0, 0, 0, 1, 1, 1, 1}, 3);
    NurbsSurf *s = new NurbsSurf(&k, &k);
    const double z[4][4] = {{0, 0.1, 0.1, 0}, {0.1, 0.3, 0.2, 0.1}, {0.1, 0.2, 0.3, 0.1}, {0, 0.1, 0.1, 0}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) s->setControlPoint(i, j, Vector(3.0 * i, 3.0 * j, z[i][j]));
    return s;
}

// The closest point by brute force: the nearest node of a 101 x 101 grid, refined
// by Newton iterations from there.
class BruteForce {
public:
    explicit BruteForce(NurbsSurf &s) : s(s) {
        for (int i = 0; i <= 100; ++i)
            for (int j = 0; j <= 100; ++j) {
                const Vector p = s.evalPoint(i / 100.0, j / 100.0);
                nodes.push_back({p[0], p[1], p[2], i / 100.0, j / 100.0});
            }
    }
    Vector closest(const Vector &q) {
        double best = 1e300, bu = 0, bv = 0;
        for (const Node &n : nodes) {
            const double d = (n.x - q[0]) * (n.x - q[0]) + (n.y - q[1]) * (n.y - q[1]) + (n.z - q[2]) * (n.z - q[2]);
            if (d < best) {
                best = d;
                bu = n.u;
                bv = n.v;
            }
        }
        CMessPunktArray one;
        one.append(MessPunkt(q, Vector(bu, bv)));
        CMessPunktSubset all(one);
        all.selectAll();
        PointInversion(&s, &all, 50);
        return s.evalPoint(one.items[0].uv[0], one.items[0].uv[1]);
    }

private:
    struct Node {
        double x, y, z, u, v;
    };
    NurbsSurf &s;
    std::vector<Node> nodes;
};

}  // namespace

TEST(NearestCurveParameter, MidParameterOfTheNearestSegment) {
    struct Case {
        const char *what;
        std::vector<double> knots;
        std::vector<Vector> points;
        Vector query;
        double expected;
    };
    const Case cases[] = {
        // A bare chord is faceted again with verification: still one segment.
        {"two-point line", {0, 0, 1, 1}, {Vector(0, 0, 0), Vector(4, 0, 0)}, Vector(3.9, 1, 0), 0.5},
        // Equal distances from both segments (at their shared corner): the earlier wins.
        {"tie", {0, 0, 0.5, 1, 1}, {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0)}, Vector(1, 5, 0), 0.25},
        // Beyond the start the first segment is nearest; its mid-parameter is answered.
        {"before the start",
         {0, 0, 0.25, 0.5, 1, 1},
         {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(2, 1, 0)},
         Vector(-5, 0, 0),
         0.125},
        {"last segment",
         {0, 0, 0.25, 0.5, 1, 1},
         {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(2, 1, 0)},
         Vector(1.9, 1.2, 0),
         0.75},
    };
    for (const Case &c : cases) {
        std::unique_ptr<NurbsSurf> curve(polyline(c.knots, c.points));
        double t = -1;
        EXPECT_TRUE(nearestCurveParameter(curve.get(), c.query, t));
        EXPECT_DOUBLE_EQ(t, c.expected) << c.what;
    }
}

TEST(NearestCurveParameter, CircleStartLiesInTheNearestFacet) {
    std::unique_ptr<NurbsSurf> circle(makeCircle(10.0));
    ZQ::List<double> facets;
    circle->facetCurve(facets, 1.0, false, 2000, false, false, -1);
    for (double angle : {0.3, 1.7, 3.0, 4.4, 6.1}) {
        double t = -1;
        nearestCurveParameter(circle.get(), Vector(12 * std::cos(angle), 12 * std::sin(angle), 0.5), t);
        // The answer is the middle of the facet whose chord passes nearest.
        int segment = -1;
        for (int i = 1; i < facets.count; ++i)
            if (t == 0.5 * facets[i] + 0.5 * facets[i - 1]) segment = i;
        ASSERT_GE(segment, 1) << angle;
        const Vector p = circle->pointAt(t, 0);
        EXPECT_LT(std::fabs(std::remainder(std::atan2(p[1], p[0]) - angle, 2 * M_PI)), 0.5) << angle;
    }
}

TEST(NearestCurveParameter, SurfaceIsSearchedAlongItsSouthSide) {
    // The tube's v = 0 side is its bottom circle; the answer is a mid-parameter of
    // the facets of that side as a curve on the tube, which is freed again.
    std::unique_ptr<NurbsSurf> tube(makeTube());
    std::unique_ptr<CCONS> south(boundaryCons(tube.get(), 1));
    ZQ::List<double> facets;
    south->facetCurve(facets, 1.0, false, 2000, false, false, -1);
    ASSERT_GT(facets.count, 3);
    for (double angle : {0.4, 2.0, 3.5, 5.5}) {
        double t = -1;
        const Vector query(1.5 * std::cos(angle), 1.5 * std::sin(angle), -0.5);
        EXPECT_TRUE(nearestCurveParameter(tube.get(), query, t));
        int segment = -1;
        for (int i = 1; i < facets.count; ++i)
            if (t == 0.5 * facets[i] + 0.5 * facets[i - 1]) segment = i;
        ASSERT_GE(segment, 1) << angle;
        // No chord of the side passes nearer to the query than the answer's.
        auto chordDistance = [&](int i) {
            const Vector a = south->pointAt(facets[i - 1], 0), b = south->pointAt(facets[i], 0);
            const Vector ab = vectorDifference(b, a), aq = vectorDifference(query, a);
            const double s = std::clamp(dotProduct(aq, ab) / dotProduct(ab, ab), 0.0, 1.0);
            return dist(lerp(a, b, s), query);
        };
        for (int i = 1; i < facets.count; ++i) EXPECT_LE(chordDistance(segment), chordDistance(i) + 1e-12) << angle;
        EXPECT_NEAR(south->pointAt(t, 0)[2], 0.0, 1e-12);
    }
}

TEST(NearestSurfaceParameters, StartsReachTheClosestPoint) {
    std::unique_ptr<NurbsSurf> s(gentleBicubic());
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> param(0.0, 1.0), offset(-0.1, 0.1);
    CMessPunktArray points;
    for (int k = 0; k < 1000; ++k) {
        const double u = param(gen), v = param(gen);
        Vector q = s->evalPoint(u, v);
        for (int c = 0; c < 3; ++c) q[c] += offset(gen) / std::sqrt(3.0);
        double su = -1, sv = -1;
        ASSERT_TRUE(nearestSurfaceParameters(s.get(), su, sv, q, 10));
        points.append(MessPunkt(q, Vector(su, sv)));
    }
    CMessPunktSubset all(points);
    all.selectAll();
    PointInversion(s.get(), &all, 20);
    BruteForce reference(*s);
    int misses = 0;
    for (int k = 0; k < points.count; ++k) {
        const MessPunkt &p = points.items[k];
        const Vector reached = s->evalPoint(p.uv[0], p.uv[1]);
        if (dist(reached, reference.closest(p.Point)) > 1e-8) ++misses;
    }
    EXPECT_EQ(misses, 0);
}

TEST(NearestSurfaceParameters, FirstOfEqualDistancesWins) {
    // A cone whose v = 0 edge collapses to its apex: every grid node on that edge
    // reaches the apex exactly; the first of them, u = 0, is answered.
    std::unique_ptr<NurbsSurf> owned(makeBilinear(Vector(0, 0, 1), Vector(0, 0, 1), Vector(1, 0, 0), Vector(0, 1, 0)));
    NurbsSurf &cone = *owned;
    double u = -1, v = -1;
    nearestSurfaceParameters(&cone, u, v, Vector(0, 0, 1), 10);
    EXPECT_EQ(u, 0.0);
    EXPECT_EQ(v, 0.0);
    // n below 1 counts as 1.
    u = v = -1;
    nearestSurfaceParameters(&cone, u, v, Vector(0, 0, 1), 0);
    EXPECT_EQ(u, 0.0);
    EXPECT_EQ(v, 0.0);
}

TEST(NearestSurfaceParameters, OtherSurfacesAreSubdivided) {
    std::unique_ptr<AnalyticSurface> plane(scaledPlane(2.0, 1.0));
    struct Case {
        Vector query;
        int n;
        double u, v;
    };
    const Case cases[] = {
        {Vector(2, 1, 0), 5, 1.0, 1.0},        // a corner keeps winning
        {Vector(0, 0, 3), 20, 0.0, 0.0},
        {Vector(1.9, 0.1, 0), 0, 1.0, 0.0},  // one round: the nearest corner
        // Round one takes (1, 0) (the tie with (1, 1) goes to the first); the box
        // [0.5, 1] x [0, 0.5] then offers (0.5, 0.5), the box [0.5, 0.75] x
        // [0.25, 0.5] its corner (0.75, 0.5).
        {Vector(1.3, 0.5, 0), 2, 0.75, 0.5},
    };
    for (const Case &c : cases) {
        double u = -1, v = -1;
        EXPECT_TRUE(nearestSurfaceParameters(plane.get(), u, v, c.query, c.n));
        EXPECT_DOUBLE_EQ(u, c.u);
        EXPECT_DOUBLE_EQ(v, c.v);
    }
}

TEST(NearestParameterBySampling, RefinesTheNearestSample) {
    // a quarter of the unit circle: the point nearest to (2, 2) lies at 45 degrees
    std::unique_ptr<NurbsSurf> arc(nurbs_test::makeCurve({0, 0, 0, 1, 1, 1}, 2,
                                                         {Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)},
                                                         {1.0, std::sqrt(0.5), 1.0}));
    double t = -1, dist = -1;
    ASSERT_TRUE(nearestParameterBySampling(Vector(2, 2, 0), arc.get(), &t, &dist));
    const Vector p = arc->pointAt(t, 0);
    EXPECT_NEAR(p[0], std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(p[1], std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(dist, 2 * std::sqrt(2.0) - 1, 1e-6);
    double t2 = -1;
    EXPECT_TRUE(nearestParameterBySampling(Vector(1, -3, 0), arc.get(), &t2, nullptr));
    EXPECT_NEAR(t2, 0.0, 1e-6);
    EXPECT_FALSE(nearestParameterBySampling(Vector(0, 0, 0), nullptr, &t, &dist));
}
