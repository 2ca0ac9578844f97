/*
 * Checks traceSurfaceIntersection, which marches along the intersection of two NURBS surfaces and
 * records space points and each surface's parameters. Also checks the helpers it is built from:
 * the step fraction to a parameter bound, the derivative of a unit vector, inverse derivative
 * lengths, the step length, and the objective whose gradient corrects each point. Trace runs one
 * call with its three output arrays and captures the console output. The results seen are 0 for no
 * intersection, 1 for a closed curve and 2 for a curve running between edges. The objective checks
 * set the shared currentSurfSurfData before calling surfSurfObjective and clear it afterwards.
 */
#include "toolbox/surface_intersection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "nurbs/nurbs_test_support.h"
#include "tests/nurbs/intersection_fixtures.h"
#include "support/capture_output.h"

using intersection_test::makePlanePatch;
using intersection_test::makeSphere;
using intersection_test::makeTube;
using nurbs_test::dist;

using testsupport::countOf;

namespace {

struct Trace {
    CMessPunktArray points, uv1, uv2;
    // Stays -1 until run has been called.
    int result = -1;
    std::string out;

    // eps is the tolerance, start an optional starting guess, offset an optional pointer to the
    // offset distance and n the step budget; the step hint is always passed as 0.
    void run(NurbsSurf *a, NurbsSurf *b, double eps, const Vector *start, double *offset, int n) {
        testing::internal::CaptureStdout();
        result = traceSurfaceIntersection(a, b, &points, eps, 0.0, start, &uv1, &uv2, offset, n);
        out = testing::internal::GetCapturedStdout();
    }
};

bool finite(const Vector &v) {
    // Every one of the v.n components must be finite, not only the first three.
    for (int i = 0; i < v.n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

}  // namespace

TEST(TraceSurfaceIntersection, PlaneAcrossCyclicTubeCloses) {
    std::unique_ptr<NurbsSurf> tube(makeTube());
    std::unique_ptr<NurbsSurf> plane(makePlanePatch(Vector(-2.0, -2.0, 1.0), Vector(4.0, 0.0, 0.0), Vector(0.0, 4.0, 0.0)));
    const double eps = 1e-12;
    Trace t;
    t.run(tube.get(), plane.get(), eps, nullptr, nullptr, 2000);
    // A plane across a tube gives a closed loop, reported as 1.
    EXPECT_EQ(t.result, 1);
    ASSERT_GT(t.points.count, 20);
    // The parameter arrays run parallel to the points, one entry per point.
    ASSERT_EQ(t.uv1.count, t.points.count);
    ASSERT_EQ(t.uv2.count, t.points.count);
    for (int i = 0; i < t.points.count; ++i) {
        const Vector S1 = tube->evalPoint(t.uv1.items[i].uv[0], t.uv1.items[i].uv[1]);
        const Vector S2 = plane->evalPoint(t.uv2.items[i].uv[0], t.uv2.items[i].uv[1]);
        // The objective is half the squared residual, so a value below eps bounds the gap by
        // sqrt(2 eps), about 1.4e-6 for eps = 1e-12.
        EXPECT_LT(dist(S1, S2), std::sqrt(2.0 * eps)) << i;
        // Each recorded point is the first surface's point at its parameters.
        EXPECT_LT(dist(t.points.items[i].Point, S1), 1e-15);
        EXPECT_NEAR(S1[2], 1.0, std::sqrt(2.0 * eps));
        // On the cyclic tube u is kept inside the domain rather than running past its end.
        EXPECT_GE(t.uv1.items[i].uv[0], tube->startU());
        EXPECT_LE(t.uv1.items[i].uv[0], tube->endU());
    }
    // Around once: the last point comes back near the first.
    const double gap = dist(t.points.items[0].Point, t.points.items[t.points.count - 1].Point);
    // A loose bound: the last point only has to come back near the first.
    EXPECT_LT(gap, 0.5);
}

TEST(TraceSurfaceIntersection, CrossingPlanesRunEdgeToEdgeWithTheStartTwice) {
    std::unique_ptr<NurbsSurf> a(makePlanePatch(Vector(0.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0), Vector(0.0, 1.0, 0.0)));
    std::unique_ptr<NurbsSurf> b(makePlanePatch(Vector(0.5, -0.5, -0.5), Vector(0.0, 2.0, 0.0), Vector(0.0, 0.0, 1.0)));
    Trace t;
    t.run(a.get(), b.get(), 1e-14, nullptr, nullptr, 1000);
    // An open curve across both patches is reported as 2.
    EXPECT_EQ(t.result, 2);
    // Marching goes both ways from the start and each direction stops once at an edge, so the
    // message appears twice.
    EXPECT_EQ(countOf(t.out, "breaking do, because of breaknextTime.\n"), 2);
    ASSERT_GT(t.points.count, 4);
    const double first = t.points.items[0].Point[1], last = t.points.items[t.points.count - 1].Point[1];
    const double direction = last > first ? 1.0 : -1.0;
    int twice = 0;
    for (int i = 0; i < t.points.count; ++i) {
        const Vector &p = t.points.items[i].Point;
        EXPECT_NEAR(p[0], 0.5, 1e-7);
        EXPECT_NEAR(p[2], 0.0, 1e-7);
        if (i > 0) {
            // The start is recorded twice where the two directions join; all other steps move y
            // the same way.
            if (dist(p, t.points.items[i - 1].Point) < 1e-12)
                ++twice;
            else
                EXPECT_GT(direction * (p[1] - t.points.items[i - 1].Point[1]), 0.0);  // one way throughout
        }
    }
    EXPECT_EQ(twice, 1);
    // From one edge of the first patch (y = 0 or 1) to the other.
    EXPECT_NEAR(std::fmin(first, last), 0.0, 1e-12);
    EXPECT_NEAR(std::fmax(first, last), 1.0, 1e-12);
}

TEST(TraceSurfaceIntersection, StepLandingExactlyOnTheLowerBoundStaysThere) {
    // The middle of both patches lies a whole number of steps from the domain edges, so
    // a parameter step lands exactly on the lower bound of a parameter; it must stay
    // there and not be moved to the upper bound.
    std::unique_ptr<NurbsSurf> a(makePlanePatch(Vector(0.0, 0.0, 0.0), Vector(2.0, 0.0, 0.0), Vector(0.0, 2.0, 0.0)));
    std::unique_ptr<NurbsSurf> b(makePlanePatch(Vector(1.0, 0.0, -1.0), Vector(0.0, 2.0, 0.0), Vector(0.0, 0.0, 2.0)));
    Trace t;
    t.run(a.get(), b.get(), 1e-12, nullptr, nullptr, 2000);
    // Each patch is 2 wide, so the midpoint where marching starts sits half a parameter range from
    // the lower bound.
    EXPECT_EQ(t.result, 2);
    EXPECT_EQ(countOf(t.out, "breaking do, because of breaknextTime.\n"), 2);
    ASSERT_GT(t.points.count, 4);
    const double first = t.points.items[0].Point[1], last = t.points.items[t.points.count - 1].Point[1];
    EXPECT_NEAR(std::fmin(first, last), 0.0, 1e-12);
    EXPECT_NEAR(std::fmax(first, last), 2.0, 1e-12);
    for (int i = 0; i < t.points.count; ++i) {
        EXPECT_NEAR(t.points.items[i].Point[0], 1.0, 1e-6) << i;
        for (int k = 0; k < 2; ++k) {
            // Every parameter stays in [0, 1]; a step ending exactly on 0 must not be moved to 1.
            EXPECT_GE(t.uv1.items[i].uv[k], 0.0);
            EXPECT_LE(t.uv1.items[i].uv[k], 1.0);
            EXPECT_GE(t.uv2.items[i].uv[k], 0.0);
            EXPECT_LE(t.uv2.items[i].uv[k], 1.0);
        }
    }
}

TEST(TraceSurfaceIntersection, DisjointSurfacesGiveNothing) {
    std::unique_ptr<NurbsSurf> a(makePlanePatch(Vector(0.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0), Vector(0.0, 1.0, 0.0)));
    std::unique_ptr<NurbsSurf> b(makePlanePatch(Vector(0.0, 0.0, 1.0), Vector(1.0, 0.0, 0.0), Vector(0.0, 1.0, 0.0)));
    Trace t;
    t.run(a.get(), b.get(), 1e-12, nullptr, nullptr, 1000);
    // Parallel planes one apart: result 0, no message and all three arrays empty.
    EXPECT_EQ(t.result, 0);
    EXPECT_EQ(t.out, "");
    EXPECT_EQ(t.points.count, 0);
    EXPECT_EQ(t.uv1.count, 0);
    EXPECT_EQ(t.uv2.count, 0);
}

TEST(TraceSurfaceIntersection, OffsetTracesTheBallCentres) {
    std::unique_ptr<NurbsSurf> a(makePlanePatch(Vector(0.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0), Vector(0.0, 1.0, 0.0)));
    std::unique_ptr<NurbsSurf> b(makePlanePatch(Vector(0.5, -0.5, -0.5), Vector(0.0, 2.0, 0.0), Vector(0.0, 0.0, 1.0)));
    // Normals: +z on a, +x on b.
    for (double d : {0.0, 0.1, -0.2}) {
        Trace t;
        // Passed by pointer; 0 is checked as well as a positive and a negative offset.
        double offset = d;
        t.run(a.get(), b.get(), 1e-14, nullptr, &offset, 1000);
        EXPECT_EQ(t.result, 2) << d;
        ASSERT_GT(t.points.count, 4);
        for (int i = 0; i < t.points.count; ++i) {
            const Vector &p = t.points.items[i].Point;
            // The traced point lies at d along a's normal +z and d along b's normal +x.
            EXPECT_NEAR(p[2], d, 1e-7) << d;        // at distance d from a
            EXPECT_NEAR(p[0] - 0.5, d, 1e-7) << d;  // and from b
            // uv1 keeps the point on a itself, in z = 0, not the offset one.
            EXPECT_NEAR(t.uv1.items[i].Point[2], 0.0, 1e-12);
        }
    }
}

TEST(TraceSurfaceIntersection, StepBudgetAndStepHint) {
    // Two long strips crossing along y: the parameter range along the line (0 to 100)
    // is long against the minimum step 3 / N of the narrow direction.
    std::unique_ptr<NurbsSurf> a(makePlanePatch(Vector(0.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0), Vector(0.0, 100.0, 0.0)));
    std::unique_ptr<NurbsSurf> b(makePlanePatch(Vector(0.5, -1.0, -0.5), Vector(0.0, 102.0, 0.0), Vector(0.0, 0.0, 1.0)));
    for (NurbsSurf *s : {a.get(), b.get()}) {
        // a gets parameter ranges [0, 1] by [0, 100] and b [0, 100] by [0, 1], so the long
        // direction of each strip spans 100.
        s->uKnots->setRange(0.0, s == a.get() ? 1.0 : 100.0);
        s->vKnots->setRange(0.0, s == a.get() ? 100.0 : 1.0);
    }
    CMessPunktArray points;
    testing::internal::CaptureStdout();
    const int result =
        traceSurfaceIntersection(a.get(), b.get(), &points, 1e-14, 0.0, nullptr, nullptr, nullptr, nullptr, 10);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 2);
    // The budget ends the forward march after 10 points, and the backward march adds only the
    // start again.
    EXPECT_EQ(points.count, 11);  // 10 forward, the start again backward
    // The hint has no effect.
    CMessPunktArray again;
    testing::internal::CaptureStdout();
    // A step hint of 123 gives the same points exactly.
    traceSurfaceIntersection(a.get(), b.get(), &again, 1e-14, 123.0, nullptr, nullptr, nullptr, nullptr, 10);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(again.count, points.count);
    for (int i = 0; i < points.count; ++i)
        EXPECT_EQ(dist(again.items[i].Point, points.items[i].Point), 0.0);
}

TEST(TraceSurfaceIntersection, TangentialContactEndsWithoutNonFiniteValues) {
    std::unique_ptr<NurbsSurf> sphere(makeSphere(1.0, Vector(0.0, 1.0, 0.0)));
    std::unique_ptr<NurbsSurf> plane(makePlanePatch(Vector(-2.0, 0.0, -2.0), Vector(4.0, 0.0, 0.0), Vector(0.0, 0.0, 4.0)));
    // Four parameters, two for each surface, chosen near the single contact point of sphere and
    // plane.
    const double near[4] = {0.74, 0.52, 0.5, 0.5};  // close to the contact point (0, 0, 0)
    const Vector start(near, 4);
    Trace t;
    t.run(sphere.get(), plane.get(), 1e-16, &start, nullptr, 1000);
    // Tangential contact stops the march at once, with at most two points.
    EXPECT_LE(t.points.count, 2);
    for (int i = 0; i < t.points.count; ++i) {
        EXPECT_TRUE(finite(t.points.items[i].Point));
        EXPECT_TRUE(finite(t.uv1.items[i].uv));
        EXPECT_TRUE(finite(t.uv2.items[i].uv));
        EXPECT_LT(dist(t.points.items[i].Point, Vector(0.0, 0.0, 0.0)), 1e-3);
    }
}

TEST(SurfaceIntersectionHelpers, StepFractionsAndNormalDerivative) {
    const Interval range(0.0, 2.0);
    const struct {
        double x, a, expected;
    } cases[] = {{0.5, 1.0, 1.5}, {0.5, -0.25, 2.0}, {1.0, 0.0, 1.0 / 2.2e-16}, {1.0, -0.0, 1.0 / 2.2e-16}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(stepFractionToBound(range, c.x, c.a), c.expected) << c.x << " " << c.a;
    // A step of -1e-17 gives the same 1 / 2.2e-16, about 4.5e15, where the plain quotient (0 - 1)
    // / -1e-17 would be 1e17.
    EXPECT_DOUBLE_EQ(stepFractionToBound(range, 1.0, -1e-17), 1.0 / 2.2e-16);  // towards lo

    // d/ds (v / |v|) against differences.
    const Vector v(1.0, 2.0, -0.5), dv(0.3, -0.1, 0.7);
    // The exact derivative of v / |v| along dv, given the length of v, is compared with central
    // differences below.
    const Vector exact = unitVectorDerivative(v, dv, std::sqrt(dotProduct(v, v)));
    const double h = 1e-7;
    const Vector plus = normalizedVector(Vector(v[0] + h * dv[0], v[1] + h * dv[1], v[2] + h * dv[2]));
    const Vector minus = normalizedVector(Vector(v[0] - h * dv[0], v[1] - h * dv[1], v[2] - h * dv[2]));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(exact[i], (plus[i] - minus[i]) / (2 * h), 1e-7);

    std::unique_ptr<NurbsSurf> plane(makePlanePatch(Vector(0.0, 0.0, 0.0), Vector(4.0, 0.0, 0.0), Vector(0.0, 0.5, 0.0)));
    // Edges of length 4 and 0.5 over unit parameter ranges give inverse derivative lengths 1/4 and
    // 1/0.5 = 2.
    const Vector inv = inverseDerivativeLengths(plane.get(), 0.3, 0.3);
    EXPECT_DOUBLE_EQ(inv[0], 0.25);
    EXPECT_DOUBLE_EQ(inv[1], 2.0);
}

TEST(SurfaceIntersectionHelpers, StepLengthOfSquaresAndNarrowStrips) {
    // A 4 x 4 square: (4 + 4) / (2 + 2 + 1 + 1).
    std::unique_ptr<NurbsSurf> square(makePlanePatch(Vector(0.0, 0.0, 0.0), Vector(4.0, 0.0, 0.0), Vector(0.0, 4.0, 0.0)));
    // Square rule: (4 + 4) / (2 + 2 + 1 + 1) = 8 / 6.
    EXPECT_NEAR(surfaceStepLength(square.get()), 8.0 / 6.0, 1e-12);
    // A 10 x 0.5 strip: the narrow rule, min(0.5 / 2, 10 / 2).
    std::unique_ptr<NurbsSurf> strip(makePlanePatch(Vector(0.0, 0.0, 0.0), Vector(10.0, 0.0, 0.0), Vector(0.0, 0.5, 0.0)));
    // The 10 x 0.5 strip takes the narrow rule: min(0.5 / 2, 10 / 2) = 0.25.
    EXPECT_NEAR(surfaceStepLength(strip.get()), 0.25, 1e-12);
}

TEST(SurfaceIntersectionHelpers, ObjectiveGradientWithAndWithoutOffsetOnCurvedSurfaces) {
    std::unique_ptr<NurbsSurf> sphere(makeSphere(1.5, Vector(0.2, 0.0, 0.0)));
    std::unique_ptr<NurbsSurf> tube(makeTube());
    double offset = 0.3;
    // Once without an offset and once with offset 0.3.
    for (double *d : {static_cast<double *>(nullptr), &offset}) {
        traceSurfSurfData record(sphere.get(), tube.get(), d);
        // surfSurfObjective and offsetSurfacePoint read the surfaces and offset through this
        // shared pointer, so it must be set first.
        currentSurfSurfData = &record;
        const Vector x(std::vector<double>{0.3, 0.4, 0.7, 0.6}.data(), 4);
        Vector g(4), probe(4), zero(4);
        // Called as (flag, gradient, x, step, direction) at x + step * direction; flag 1 is used
        // when the gradient is wanted and 0 when only the value is.
        const double f = surfSurfObjective(1, g, x, 0.0, zero);
        // P1 lies at distance d from the sphere.
        const Vector P1 = offsetSurfacePoint(0.3, 0.4);
        // Sphere of radius 1.5 centred at (0.2, 0, 0): the offset point lies at 1.5 + d from the
        // centre, d being 0 without an offset.
        EXPECT_NEAR(dist(P1, Vector(0.2, 0.0, 0.0)), 1.5 + (d ? *d : 0.0), 1e-12);
        EXPECT_NEAR(f, 0.5 * dotProduct(record.residual, record.residual), 1e-15);
        for (int i = 0; i < 4; ++i) {
            Vector e(4);
            e[i] = 1.0;
            // Central difference along the unit vector e_i with step 1e-7, compared with the
            // analytic gradient component i.
            const double fd =
                (surfSurfObjective(0, probe, x, 1e-7, e) - surfSurfObjective(0, probe, x, -1e-7, e)) / 2e-7;
            EXPECT_NEAR(g[i], fd, 1e-6 * (1.0 + std::fabs(fd))) << (d ? "offset " : "plain ") << i;
        }
        // A frozen parameter has no gradient.
        record.frozen[2] = true;
        // With parameter 2 frozen, its gradient component is exactly 0.
        surfSurfObjective(1, g, x, 0.0, zero);
        EXPECT_EQ(g[2], 0.0);
        // Cleared so the record is not reached after it goes out of scope.
        currentSurfSurfData = nullptr;
    }
}
