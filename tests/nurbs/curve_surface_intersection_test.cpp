/*
 * Tests the Newton search for the point where a curve crosses a surface. The fixtures are a plane
 * patch, a unit sphere, a tube and straight segments, so every expected crossing has a closed
 * form. Each test calls findCurveSurfaceIntersection with a start guess (u, v, t), then checks the
 * result array and, when one is passed, the caller's CCurveSurfaceIntersection record, which the
 * call also makes the current global record. The tests always fill that record with a find call
 * before using refineCurveSurfacePoint, curveSurfaceNewton, curveSurfaceCorrector or
 * curveSurfaceObjective on it. Covered cases are clamping to the domains, crossing a cyclic seam,
 * an evaluation budget, a singular Jacobian and a residual that is NaN.
 */
#include "nurbs/curve_surface_intersection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "intersection_fixtures.h"
#include "nurbs/parametric_geometry.h"

using namespace intersection_test;

namespace {

// A curve or surface that counts its derivative evaluations.
class Counting : public NurbsSurf {
public:
    explicit Counting(const NurbsSurf &source) : NurbsSurf(source) {}
    // Every call through this override bumps the counter before delegating, so a test can bound
    // how many curve evaluations one search spends.
    Vector **derivatives(int order, double u, double v) override {
        ++calls;
        return NurbsSurf::derivatives(order, u, v);
    }
    int calls = 0;
};

// Each test builds its own instance, so the owned geometry is freed when the test ends.
struct Geometry {
    // Corner (-2, -2, 0.5) with edges of length 4 along x and y, so u = (x + 2) / 4 and v = (y +
    // 2) / 4; for example x = 0.3 gives u = 0.575.
    std::unique_ptr<NurbsSurf> plane{makePlanePatch(Vector(-2.0, -2.0, 0.5), Vector(4.0, 0.0, 0.0), Vector(0.0, 4.0, 0.0))};
    std::unique_ptr<NurbsSurf> sphere{makeSphere(1.0, Vector(0.0, 0.0, 0.0))};
    // At y = 0.3 and z = 0.2 this line meets the unit sphere at x = ±sqrt(1 - 0.09 - 0.04), the xs
    // below.
    std::unique_ptr<NurbsSurf> line{makeSegment(Vector(-2.0, 0.3, 0.2), Vector(2.0, 0.3, 0.2))};
    // z runs from -1 to 2, so z = 0.5 at t = 0.5, where x = 0.1 + 0.5·0.4 = 0.3 and y = 0.2 -
    // 0.5·0.4 = 0.
    std::unique_ptr<NurbsSurf> slanted{makeSegment(Vector(0.1, 0.2, -1.0), Vector(0.5, -0.2, 2.0))};
    // x = 3 crosses the plane's extension at u = 1.25, outside the patch.
    std::unique_ptr<NurbsSurf> outside{makeSegment(Vector(3.0, 0.0, 0.0), Vector(3.0, 0.0, 1.0))};
};

}  // namespace

TEST(CurveSurfaceIntersection, LineThroughPlaneAndSphereReachesTheAnalyticPoint) {
    Geometry g;
    // xs = sqrt(0.87), about 0.933.
    const double xs = std::sqrt(1.0 - 0.09 - 0.04);
    const struct {
        NurbsSurf *surface, *curve;
        double u, v, t;   // start guess
        Vector expected;  // the crossing
    } cases[] = {
        // z = 0.5 on the slanted line: t = 0.5, (0.3, 0, 0.5), plane parameters (0.575, 0.5).
        {g.plane.get(), g.slanted.get(), 0.1, 0.9, 0.95, Vector(0.3, 0.0, 0.5)},
        {g.plane.get(), g.slanted.get(), -5.0, 7.0, 3.0, Vector(0.3, 0.0, 0.5)},  // start outside the domains
        {g.sphere.get(), g.line.get(), 0.05, 0.55, 0.7, Vector(xs, 0.3, 0.2)},
        {g.sphere.get(), g.line.get(), 0.45, 0.55, 0.3, Vector(-xs, 0.3, 0.2)},
    };
    // The two sphere cases differ only in the start: t = 0.7 puts the line at x = 0.8, near +xs,
    // and t = 0.3 at x = -0.8, near -xs, so the start picks the crossing.
    for (const auto &c : cases) {
        CMessPunktArray results;
        // A count of exactly 1 afterwards shows that the call empties the array before appending.
        results.append(MessPunkt(Vector(9.0, 9.0, 9.0), Vector(0.0, 0.0)));  // dropped by the call
        findCurveSurfaceIntersection(c.surface, c.curve, c.u, c.v, c.t, &results, 1e-9, nullptr);
        ASSERT_EQ(results.count, 1) << c.u;
        const MessPunkt &hit = results.items[0];
        EXPECT_LT(distance(hit.Point, c.expected), 1e-9);
        // The stored parameters are the surface's (u, v) only, not the curve parameter.
        ASSERT_EQ(hit.uv.n, 2);
        EXPECT_LT(distance(c.surface->evalPoint(hit.uv[0], hit.uv[1]), c.expected), 1e-9);
    }
}

TEST(CurveSurfaceIntersection, CallerRecordKeepsTheLastIterateAlsoAfterAMiss) {
    Geometry g;
    CCurveSurfaceIntersection record;
    CMessPunktArray results;
    // The crossing would need u = 1.25, so this search must fail while still leaving its last
    // iterate in the record.
    findCurveSurfaceIntersection(g.plane.get(), g.outside.get(), 0.5, 0.5, 0.2, &results, 1e-6, &record);
    EXPECT_EQ(results.count, 0);
    EXPECT_EQ(currentCurveSurfaceIntersection, &record);
    // The record's params are ordered (u, v, t): v = (0 + 2) / 4 = 0.5, and t = 0.5 where the
    // segment reaches z = 0.5.
    EXPECT_EQ(record.params[0], 1.0);  // clamped at the patch's edge
    EXPECT_NEAR(record.params[1], 0.5, 1e-12);
    EXPECT_NEAR(record.params[2], 0.5, 1e-12);

    // The same record serves the next refinement.
    record.curve = g.slanted.get();
    record.params = Vector(0.2, 0.2, 0.2);
    EXPECT_TRUE(refineCurveSurfacePoint(&record, 1e-9));
    // (0.575, 0.5, 0.5) is the slanted line's crossing, worked out at the fixture.
    EXPECT_NEAR(record.params[0], 0.575, 1e-12);
    EXPECT_NEAR(record.params[1], 0.5, 1e-12);
    EXPECT_NEAR(record.params[2], 0.5, 1e-12);
}

TEST(CurveSurfaceIntersection, EveryUpdateStaysInTheDomains) {
    Geometry g;
    CCurveSurfaceIntersection record;
    CMessPunktArray results;
    // Run only to set up the record's surface, curve and lower/upper bounds; the miss itself is
    // ignored.
    findCurveSurfaceIntersection(g.plane.get(), g.outside.get(), 0.5, 0.5, 0.5, &results, 1e-9, &record);
    // Starts beyond the domains on both sides in every coordinate, plus one inside.
    const double starts[][3] = {{-5.0, 7.0, 3.0}, {2.0, -1.0, -4.0}, {0.5, 0.5, 0.5}};
    for (const auto &s : starts) {
        record.params = Vector(s[0], s[1], s[2]);
        // An iteration count of 0 gives one update; each coordinate must then lie within [lower,
        // upper].
        curveSurfaceNewton(curveSurfaceResidual, record.params, 0, 1e-9);  // a single update
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(record.params[i], record.lower[i]) << i;
            EXPECT_LE(record.params[i], record.upper[i]) << i;
        }
        // The crossing lies beyond u = 1: further updates hold u at the edge.
        curveSurfaceNewton(curveSurfaceResidual, record.params, 22, 1e-9);
        EXPECT_EQ(record.params[0], 1.0);
        EXPECT_NEAR(record.params[1], 0.5, 1e-12);
        EXPECT_NEAR(record.params[2], 0.5, 1e-12);
    }
}

TEST(CurveSurfaceIntersection, CyclicSurfaceWrapsAtItsSeam) {
    std::unique_ptr<NurbsSurf> tube(makeTube());
    const double u0 = tube->startU(), u1 = tube->endU();
    // Q lies 0.02 past the start of the u period.
    const Vector Q = tube->evalPoint(u0 + 0.02, 0.5);
    std::unique_ptr<NurbsSurf> radial(
        makeSegment(Vector(0.5 * Q[0], 0.5 * Q[1], Q[2]), Vector(1.5 * Q[0], 1.5 * Q[1], Q[2])));
    CMessPunktArray results;
    // Started just before the end of the period: the step crosses the seam.
    findCurveSurfaceIntersection(tube.get(), radial.get(), u1 - 0.01, 0.45, 0.4, &results, 1e-9, nullptr);
    ASSERT_EQ(results.count, 1);
    EXPECT_NEAR(results.items[0].uv[0], u0 + 0.02, 1e-9);
    EXPECT_NEAR(results.items[0].uv[1], 0.5, 1e-9);
    EXPECT_LT(distance(results.items[0].Point, Q), 1e-9);
}

TEST(CurveSurfaceIntersection, UnreachableToleranceFailsWithinTheEvaluationBudget) {
    Geometry g;
    Counting line(*g.line);
    CCurveSurfaceIntersection record;
    CMessPunktArray results;
    // Tolerance 0 can never be met, so the search runs until its budget ends and reports nothing.
    findCurveSurfaceIntersection(g.sphere.get(), &line, 0.05, 0.55, 0.7, &results, 0.0, &record);
    EXPECT_EQ(results.count, 0);
    EXPECT_GE(line.calls, 2);
    // Upper bound on the derivative calls on the curve, which caps the work of a search that does
    // not converge.
    EXPECT_LE(line.calls, 46);
    // The last iterate is the crossing all the same.
    const Vector p = g.sphere->evalPoint(record.params[0], record.params[1]);
    EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 1.0, 1e-12);
}

TEST(CurveSurfaceIntersection, SingularJacobianStopsWithoutMoving) {
    Geometry g;
    // Parallel to the plane z = 0.5, one unit above it.
    Counting parallel(*std::unique_ptr<NurbsSurf>(makeSegment(Vector(-1.0, 0.0, 1.5), Vector(1.0, 0.0, 1.5))));
    CCurveSurfaceIntersection record;
    CMessPunktArray results;
    // A used record: its last Newton step is not zero.
    findCurveSurfaceIntersection(g.plane.get(), g.slanted.get(), 0.1, 0.9, 0.95, &results, 1e-9, &record);
    ASSERT_EQ(results.count, 1);
    // The plane's normal is z and the curve moves only along x, so the Jacobian is singular.
    findCurveSurfaceIntersection(g.plane.get(), &parallel, 0.3, 0.6, 0.25, &results, 1e-9, &record);
    EXPECT_EQ(results.count, 0);
    EXPECT_EQ(parallel.calls, 2);  // one evaluation per Newton run
    // The params equal the start exactly, so the stale step from the earlier run was not applied.
    EXPECT_EQ(record.params[0], 0.3);
    EXPECT_EQ(record.params[1], 0.6);
    EXPECT_EQ(record.params[2], 0.25);
    // The matrix is usable again afterwards.
    findCurveSurfaceIntersection(g.plane.get(), g.slanted.get(), 0.1, 0.9, 0.95, &results, 1e-9, &record);
    EXPECT_EQ(results.count, 1);
}

TEST(CurveSurfaceIntersection, MinimiserFormReachesTheCrossing) {
    Geometry g;
    CCurveSurfaceIntersection record;
    CMessPunktArray results;
    findCurveSurfaceIntersection(g.sphere.get(), g.line.get(), 0.05, 0.55, 0.7, &results, 1e-9, &record);
    ASSERT_EQ(results.count, 1);
    const Vector solution = record.params;
    Vector x(0.06, 0.53, 0.72);
    // From a start near the solution the corrector gets within 1e-6 at tolerance 1e-16, but
    // reports failure when the tolerance is 0.
    EXPECT_TRUE(curveSurfaceCorrector(x, 1e-16));
    EXPECT_LT(distance(x, solution), 1e-6);
    EXPECT_FALSE(curveSurfaceCorrector(x, 0.0));
    // The objective's gradient against differences.
    Vector grad(3), zero(3);
    const Vector y(0.1, 0.4, 0.6);
    // Order 1 writes the gradient at y, here with step 0 along a zero direction.
    curveSurfaceObjective(1, grad, y, 0.0, zero);
    for (int i = 0; i < 3; ++i) {
        Vector e(3);
        e[i] = 1.0;
        // Central difference: the value is taken at y ± 1e-7 along unit vector e, divided by 2e-7.
        const double fd = (curveSurfaceObjective(0, zero, y, 1e-7, e) - curveSurfaceObjective(0, zero, y, -1e-7, e)) / 2e-7;
        EXPECT_NEAR(grad[i], fd, 1e-6) << i;
    }
}

TEST(CurveSurfaceIntersection, ResidualThatIsNoNumberFails) {
    Geometry g;
    // A surface with a corner that is no number, and a start parameter that is none.
    std::unique_ptr<NurbsSurf> broken(makePlanePatch(Vector(-2.0, -2.0, 0.5), Vector(4.0, 0.0, 0.0), Vector(0.0, 4.0, 0.0)));
    // One corner gets a NaN x, so every residual that involves it is NaN.
    broken->setControlPoint(1, 1, Vector(NAN, 2.0, 0.5));
    const struct {
        const char *name;
        NurbsSurf *surface;
        double u, v, t;
    } cases[] = {
        {"surface", broken.get(), 0.1, 0.9, 0.95},
        {"start", g.plane.get(), NAN, 0.9, 0.95},
    };
    for (const auto &c : cases) {
        CCurveSurfaceIntersection record;
        CMessPunktArray results;
        findCurveSurfaceIntersection(c.surface, g.slanted.get(), c.u, c.v, c.t, &results, 1e-9, &record);
        EXPECT_EQ(results.count, 0) << c.name;
        // The refinement, started from the same point, must also report failure.
        record.params = Vector(c.u, c.v, c.t);
        EXPECT_FALSE(refineCurveSurfacePoint(&record, 1e-9)) << c.name;
        // The minimiser form as well.
        Vector x(c.u, c.v, c.t);
        EXPECT_FALSE(curveSurfaceCorrector(x, 1e-16)) << c.name;
    }
}
