#include "nurbs/projection_problems.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs_test_support.h"
#include "support/bounded_wait.h"

using nurbs_test::dist3;

namespace {

// The rational sphere of radius R about the origin: the 9-point circle in u times
// the 5-point meridian half circle in v (south pole at v = 0).
NurbsSurf *makeSphere(double R) {
    const double h = std::sqrt(0.5);
    const knots u = nurbs_test::makeKnots({0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1}, 2);
    const knots v = nurbs_test::makeKnots({0, 0, 0, 0.5, 0.5, 1, 1, 1}, 2);
    NurbsSurf *s = new NurbsSurf(&u, &v);
    const double xy[9][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
    const double rz[5][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}};
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 9; ++i) {
            const double w = (i % 2 == 0 ? 1.0 : h) * (j % 2 == 0 ? 1.0 : h);
            s->setControlPointWeighted(i, j, Vector(R * xy[i][0] * rz[j][0], R * xy[i][1] * rz[j][0], R * rz[j][1]), w);
        }
    s->rational = NurbsSurf::isRational(s);
    return s;
}

// The nearest of n x m samples as start parameters.
void nearestSample(NurbsSurf *s, const Vector &P, int n, int m, double &u, double &v) {
    double best = 1e300;
    for (int j = 0; j <= m; ++j)
        for (int i = 0; i <= n; ++i) {
            const double uu = s->startU() + (s->endU() - s->startU()) * i / n;
            const double vv = m == 0 ? 0.0 : s->startV() + (s->endV() - s->startV()) * j / m;
            const double d = dist3(s->evalPoint(uu, vv), P);
            if (d < best) {
                best = d;
                u = uu;
                v = vv;
            }
        }
}

// x = u, y = k (v - u^2) on [-2, 2] x [-1, 3]: the distance to (1, 0, z) is
// Rosenbrock's valley, which the conjugate gradients need many iterations for.
NurbsSurf *makeValley(double k) {
    const knots u(2, 2, -2.0, 2.0, knots::ClampedEnd, knots::Uniform);
    const knots v(1, 1, -1.0, 3.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *s = new NurbsSurf(&u, &v);
    const double x[3] = {-2, 0, 2}, square[3] = {4, -4, 4}, vj[2] = {-1, 3};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i)
            s->setControlPoint(i, j, Vector(x[i], k * (vj[j] - square[i]), 0.0));
    return s;
}

// Counts the iterations of all minimisation runs of a query (one extra call per run).
class CountingSurfaceProjection : public CSimpleSurfacePointProjection {
public:
    int calls = 0;
    void onIteration(Vector &, Vector &) override { ++calls; }
};

}  // namespace

TEST(ProjectionTest, WrapIntoIntervalTable) {
    const Interval r(1.0, 3.0);
    const struct {
        double x, expected;
    } cases[] = {{1.5, 1.5}, {3.5, 1.5}, {0.5, 2.5}, {3.0, 1.0}, {1.0, 1.0}, {5.0 + 1e-9, 1.0}, {-2.5, 1.5}};
    for (const auto &c : cases)
        EXPECT_NEAR(wrapIntoInterval(c.x, r), c.expected, 1e-15) << c.x;
}

// Points off the exact rational circle reach the radial foot point.
TEST(ProjectionTest, CircleRadialFoot) {
    std::unique_ptr<NurbsSurf> circle(nurbs_test::makeCircle(2.0));
    for (double angle : {0.3, 1.2, 2.0, 3.5, 4.4, 5.9})
        for (double offset : {0.5, -0.7, 1.3}) {
            const Vector foot(2.0 * std::cos(angle), 2.0 * std::sin(angle), 0.0);
            const Vector P((2.0 + offset) * std::cos(angle), (2.0 + offset) * std::sin(angle), 0.25);
            double t = 0.0, unused = 0.0;
            nearestSample(circle.get(), P, 16, 0, t, unused);
            const float d = projectPointOnCurve(circle.get(), P, t);
            EXPECT_NEAR(d, std::sqrt(offset * offset + 0.0625), 1e-6) << angle << " " << offset;
            EXPECT_LT(dist3(circle->evalPoint(t, 0.0), foot), 1e-6) << angle << " " << offset;
        }
}

// Points off the exact rational sphere reach the radial foot point.
TEST(ProjectionTest, SphereRadialFoot) {
    std::unique_ptr<NurbsSurf> sphere(makeSphere(1.5));
    for (double theta : {0.4, 1.9, 3.3, 5.1})
        for (double phi : {-0.9, 0.2, 1.1})
            for (double offset : {0.4, -0.6}) {
                const Vector n(std::cos(phi) * std::cos(theta), std::cos(phi) * std::sin(theta), std::sin(phi));
                const Vector foot(1.5 * n[0], 1.5 * n[1], 1.5 * n[2]);
                const Vector P((1.5 + offset) * n[0], (1.5 + offset) * n[1], (1.5 + offset) * n[2]);
                double u = 0.0, v = 0.0;
                nearestSample(sphere.get(), P, 16, 8, u, v);
                const float d = projectPointOnSurface(sphere.get(), P, u, v);
                EXPECT_NEAR(d, std::fabs(offset), 1e-6);
                EXPECT_LT(dist3(sphere->evalPoint(u, v), foot), 1e-6);
            }
}

// A point exactly on an open curve, started at its parameter, stays there at distance 0;
// a range of the open curve is honoured.
TEST(ProjectionTest, OpenCurveKeepsItsParameterAndRange) {
    // A cubic Bezier with small integer points: C(0.5) = (2, 1.5, 0.375) exactly.
    std::unique_ptr<NurbsSurf> cubic(nurbs_test::makeCurve(
        {0, 0, 0, 0, 1, 1, 1, 1}, 3, {Vector(0, 0, 0), Vector(1, 2, 0), Vector(3, 2, 1), Vector(4, 0, 0)}));
    ASSERT_FALSE(cubic->isClosed());
    double t = 0.5;
    EXPECT_EQ(projectPointOnCurve(cubic.get(), Vector(2.0, 1.5, 0.375), t), 0.0f);
    EXPECT_EQ(t, 0.5);

    // the foot of C(0.8) lies beyond the range [0.1, 0.6]: the search stops at its end
    const Vector P = cubic->evalPoint(0.8, 0.0);
    t = 0.3;
    const float d = projectPointOnCurveInRange(cubic.get(), P, t, 0.6, 0.1);
    EXPECT_NEAR(t, 0.6, 1e-12);
    EXPECT_NEAR(d, dist3(cubic->evalPoint(0.6, 0.0), P), 1e-6);
}

// On a closed curve the range is ignored and the search wraps across the seam.
TEST(ProjectionTest, ClosedCurveConvergesAcrossTheSeam) {
    std::unique_ptr<NurbsSurf> circle(nurbs_test::makeCircle(2.0));
    ASSERT_TRUE(circle->isClosed());
    const Vector onCurve = circle->evalPoint(0.02, 0.0);
    const Vector P(1.1 * onCurve[0], 1.1 * onCurve[1], 0.0);
    const CVertex<float, 3> vertex(P);
    double t = 0.97;
    const float d = projectVertexOnCurveInRange(circle.get(), vertex, t, 0.5, 1.0);
    EXPECT_NEAR(t, 0.02, 1e-6);
    EXPECT_NEAR(d, 0.2, 1e-6);

    t = 0.97;
    EXPECT_NEAR(projectVertexOnCurve(circle.get(), vertex, t), 0.2, 1e-6);
    EXPECT_NEAR(t, 0.02, 1e-6);
}

// A cyclic u direction queried over its whole domain is unbounded: the search runs
// across the seam and may answer a u outside the domain; a sub-range bounds it.
TEST(ProjectionTest, CyclicSurfaceDirectionIsUnboundedOverTheFullDomain) {
    std::unique_ptr<NurbsSurf> tube(nurbs_test::makeTube());
    const double lo = tube->startU(), hi = tube->endU();
    const Vector target = tube->evalPoint(lo + 0.05, 0.5);
    const CVertex<float, 3> P(target);

    CSimpleSurfacePointProjection problem;
    double u = hi - 0.03, v = 0.4;
    const float d = problem.project(tube.get(), P, u, v, *tube->domain(0), *tube->domain(1));
    EXPECT_EQ((*problem.m_lower)[0], -static_cast<double>(FLT_MAX));
    EXPECT_EQ((*problem.m_upper)[0], static_cast<double>(FLT_MAX));
    EXPECT_EQ((*problem.m_lower)[1], 0.0);  // v is not cyclic
    EXPECT_EQ((*problem.m_upper)[1], 1.0);
    EXPECT_LT(d, 1e-6);
    EXPECT_NEAR(u, hi + 0.05, 1e-6);  // beyond the domain; its point is the wrapped one
    EXPECT_NEAR(v, 0.5, 1e-6);

    u = hi - 0.03;
    v = 0.4;
    const float bounded = problem.project(tube.get(), P, u, v, Interval(lo + 0.5, hi - 0.01), *tube->domain(1));
    EXPECT_EQ((*problem.m_lower)[0], lo + 0.5);
    EXPECT_EQ((*problem.m_upper)[0], hi - 0.01);
    EXPECT_NEAR(u, hi - 0.01, 1e-12);
    EXPECT_GT(bounded, 0.01f);
}

// A query that needs more than 50 iterations runs on (50 + 50 + 100 at most).
TEST(ProjectionTest, SurfaceQueryContinuesBeyondFiftyIterations) {
    std::unique_ptr<NurbsSurf> valley(makeValley(100.0));
    const CVertex<float, 3> P(1.0f, 0.0f, 1.0f);

    CountingSurfaceProjection problem;
    double u = -1.2, v = 1.0;
    const float d = problem.project(valley.get(), P, u, v, *valley->domain(0), *valley->domain(1));
    const int iterations = problem.calls - 3;  // three runs
    EXPECT_GT(iterations, 100);
    EXPECT_LE(iterations, 200);
    EXPECT_NEAR(u, 1.0, 1e-6);
    EXPECT_NEAR(v, 1.0, 1e-6);
    EXPECT_NEAR(d, 1.0, 1e-6);

    // one run of 50 alone stops short of the minimum
    CSimpleSurfacePointProjection single;
    single.surface = valley.get();
    single.target = &P;
    single.setLowerBounds(Vector(-2.0, -1.0));
    single.setUpperBounds(Vector(2.0, 3.0));
    Vector x(-1.2, 1.0);
    single.minimize(x, 50, 0);
    EXPECT_EQ(single.m_iter, 50);
    EXPECT_GT(std::fabs(x[0] - 1.0) + std::fabs(x[1] - 1.0), 1e-3);
}

// The distance from a curve to a line: y = x^2 against the line through (0, -0.5, 0)
// along (1, 0, 1) / sqrt(2) is 0.5, at the vertex t = 0.5.
TEST(ProjectionTest, LineOnCurveGivesTheDistanceToTheLine) {
    std::unique_ptr<NurbsSurf> parabola(
        nurbs_test::makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(-1, 1, 0), Vector(0, -1, 0), Vector(1, 1, 0)}));
    const float h = static_cast<float>(std::sqrt(0.5));
    const CVertex<float, 3> A(0.0f, -0.5f, 0.0f), D(h, 0.0f, h);
    double t = 0.8;
    const float d = projectLineOnCurve(parabola.get(), A, D, t);
    EXPECT_NEAR(t, 0.5, 1e-6);
    EXPECT_NEAR(d, 0.5, 1e-6);
}

// Each thread has its own problem instances: two threads projecting onto different
// surfaces get exactly the results of a serial run.
TEST(ProjectionTest, TwoThreadsMatchASerialRun) {
    const std::vector<double> uk = {0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1};
    std::unique_ptr<NurbsSurf> a(nurbs_test::makeRandomSurface(uk, 3, uk, 3, 11));
    std::unique_ptr<NurbsSurf> b(nurbs_test::makeRandomSurface(uk, 3, uk, 3, 12));
    struct Query {
        double u, v;
        float d;
    };
    auto run = [](NurbsSurf *s, std::vector<Query> &out) {
        out.clear();
        for (int k = 0; k < 150; ++k) {
            const double u0 = (k % 10 + 0.5) / 10.0, v0 = (k / 10 + 0.5) / 15.0;
            const Vector S = s->evalPoint(u0, v0);
            const Vector P(S[0] + 0.2, S[1] - 0.1, S[2] + 0.3);
            Query q = {0.5, 0.5, 0.0f};
            q.d = projectPointOnSurface(s, P, q.u, q.v);
            out.push_back(q);
        }
    };
    std::vector<Query> serialA, serialB, threadA, threadB;
    run(a.get(), serialA);
    run(b.get(), serialB);
    testwait::BoundedThread first([&] { run(a.get(), threadA); }, "first projection");
    testwait::BoundedThread second([&] { run(b.get(), threadB); }, "second projection");
    first.join();
    second.join();
    ASSERT_EQ(threadA.size(), serialA.size());
    ASSERT_EQ(threadB.size(), serialB.size());
    for (size_t k = 0; k < serialA.size(); ++k) {
        EXPECT_EQ(threadA[k].u, serialA[k].u);
        EXPECT_EQ(threadA[k].v, serialA[k].v);
        EXPECT_EQ(threadA[k].d, serialA[k].d);
        EXPECT_EQ(threadB[k].u, serialB[k].u);
        EXPECT_EQ(threadB[k].v, serialB[k].v);
        EXPECT_EQ(threadB[k].d, serialB[k].d);
    }
}
