/*
 * Checks the plane–surface intersection tracer, the Gauss curvature objective and the
 * parabolic-line tracer. tracePlaneSurfaceIntersection appends MessPunkt records that lie on both
 * the plane and the surface, and reports whether the trace closed. It leaves the global
 * currentPlaneSurfData null afterwards. gaussCurvatureFunction reads that global record, so its
 * test sets and resets the record around the call. traceParabolicLines appends curve objects that
 * the caller frees with deleteAll.
 */
#include "toolbox/implicit_trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "nurbs/nurbs_test_support.h"
#include "tests/nurbs/intersection_fixtures.h"

using intersection_test::makePlanePatch;
using intersection_test::makeSphere;
using nurbs_test::dist;

TEST(TracePlaneSurfaceIntersection, FlatPatchCutEdgeToEdge) {
    std::unique_ptr<NurbsSurf> patch(makePlanePatch(Vector(0.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0), Vector(0.0, 1.0, 0.0)));
    // On z = 0 this plane is x + y = 0.8, since 0.4 + 0.4 = 0.8. The cut therefore runs from (0.8,
    // 0) to (0, 0.8) across the patch.
    const CPlane plane(Vector(0.4, 0.4, 0.0), Vector(1.0, 1.0, 0.3));
    CMessPunktArray results;
    bool closed = true;
    Vector start(0.5, 0.3, 99.0);  // three components: the third is dropped
    testing::internal::CaptureStdout();
    // A tolerance of 1e-20 is passed, and the trace must print nothing.
    EXPECT_TRUE(tracePlaneSurfaceIntersection(patch.get(), &plane, &results, &closed, 1e-20, &start));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(start.n, 2);
    EXPECT_FALSE(closed);
    // The global record is cleared when the trace ends, so no pointer to the call's locals
    // survives.
    EXPECT_EQ(currentPlaneSurfData, nullptr);
    ASSERT_GT(results.count, 10);
    for (int i = 0; i < results.count; ++i) {
        const MessPunkt &r = results.items[i];
        EXPECT_LT(std::fabs(plane.signedDistance(r.Point)), 1e-9) << i;
        // Each record's uv, evaluated on the patch, must reproduce its Point.
        EXPECT_LT(dist(r.Point, patch->evalPoint(r.uv[0], r.uv[1])), 1e-15);
        EXPECT_NEAR(r.Point[2], 0.0, 1e-15);
    }
    // From one edge of the patch to another: (0.8, 0) and (0, 0.8).
    const Vector &first = results.items[0].Point, &last = results.items[results.count - 1].Point;
    // fmin(x, y) = 0 means the point lies on the x = 0 or the y = 0 edge.
    EXPECT_NEAR(std::fmin(first[0], first[1]), 0.0, 1e-12);
    EXPECT_NEAR(std::fmin(last[0], last[1]), 0.0, 1e-12);
    // The distance from (0.8, 0) to (0, 0.8) is 0.8 * sqrt(2) ≈ 1.131.
    EXPECT_NEAR(dist(first, last), 0.8 * std::sqrt(2.0), 1e-9);
}

TEST(TracePlaneSurfaceIntersection, MissedPlaneAppendsNothing) {
    std::unique_ptr<NurbsSurf> patch(makePlanePatch(Vector(0.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0), Vector(0.0, 1.0, 0.0)));
    const CPlane plane(Vector(5.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0));
    CMessPunktArray results;
    bool closed = true;
    // The plane x = 5 misses the patch, so nothing is found and the call returns false.
    EXPECT_FALSE(tracePlaneSurfaceIntersection(patch.get(), &plane, &results, &closed, 1e-20, nullptr));
    EXPECT_EQ(results.count, 0);
    results.append(MessPunkt(Vector(1.0, 2.0, 3.0), Vector(0.0, 0.0)));
    // With one record already present, the same missed plane returns true and adds nothing. The
    // return value follows whether the array holds any record, not whether this call added one.
    EXPECT_TRUE(tracePlaneSurfaceIntersection(patch.get(), &plane, &results, &closed, 1e-20, nullptr));
    EXPECT_EQ(results.count, 1);
}

TEST(TracePlaneSurfaceIntersection, SphereSectionLiesOnBoth) {
    std::unique_ptr<NurbsSurf> sphere(makeSphere(1.0, Vector(0.0, 0.0, 0.0)));
    const CPlane plane(Vector(0.0, 0.0, 0.5), Vector(0.0, 0.0, 1.0));
    CMessPunktArray results;
    bool closed = true;
    EXPECT_TRUE(tracePlaneSurfaceIntersection(sphere.get(), &plane, &results, &closed, 1e-20, nullptr));
    ASSERT_GT(results.count, 10);
    for (int i = 0; i < results.count; ++i) {
        const Vector &p = results.items[i].Point;
        EXPECT_NEAR(p[2], 0.5, 1e-9);
        // The section of the unit sphere at z = 0.5 is a circle of radius sqrt(1 - 0.25) =
        // sqrt(0.75) ≈ 0.866.
        EXPECT_NEAR(std::hypot(p[0], p[1]), std::sqrt(0.75), 1e-9);
    }
}

TEST(GaussCurvatureFunction, ScaledProductAndItsDifferences) {
    std::unique_ptr<NurbsSurf> sphere(makeSphere(2.0, Vector(0.0, 0.0, 0.0)));
    tracePlaneSurfData record(sphere.get(), nullptr);
    // The record is a local, so the global pointer is reset to null once the call is done.
    currentPlaneSurfData = &record;
    Vector g(2);
    const double f = gaussCurvatureFunction(1, Vector(0.3, 0.4), g);
    // For radius 2, k1 k2 = 1/4, so the scaled value is 2.5e9. Against that scale, the gradient
    // bounds of 1.0 below are tight.
    EXPECT_NEAR(f, 1e10 * 0.25, 1e-2);  // k1 k2 = 1 / r^2 everywhere
    EXPECT_NEAR(record.k1 * record.k2, 0.25, 1e-12);
    EXPECT_NEAR(g[0], 0.0, 1.0);
    EXPECT_NEAR(g[1], 0.0, 1.0);
    currentPlaneSurfData = nullptr;
}

namespace {

// The Bezier patch (u, v, u^3 + v^2) over [-1, 1]^2: its Gaussian curvature changes
// sign on u = 0.
NurbsSurf *makeCubicSaddle() {
    // In u the patch is a cubic Bezier with evenly spaced x control points, so x = u. The
    // Bernstein values -1, 1, -1, 1 give u^3, and 1, -1, 1 in v give v^2. The Gaussian curvature
    // has the sign of 6u * 2, which changes on u = 0.
    const knots u(3, 3, -1.0, 1.0, knots::ClampedEnd, knots::Uniform);
    const knots v(2, 2, -1.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *s = new NurbsSurf(&u, &v);
    const double x[4] = {-1.0, -1.0 / 3.0, 1.0 / 3.0, 1.0}, cubic[4] = {-1.0, 1.0, -1.0, 1.0};
    const double y[3] = {-1.0, 0.0, 1.0}, square[3] = {1.0, -1.0, 1.0};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i)
            s->setControlPoint(i, j, Vector(x[i], y[j], cubic[i] + square[j]));
    return s;
}

}  // namespace

TEST(TraceParabolicLines, CubicSaddleHasItsLineOnUZero) {
    std::unique_ptr<NurbsSurf> s(makeCubicSaddle());
    const Vector p = s->evalPoint(0.5, -0.3);
    // At (0.5, -0.3) the height is 0.5^3 + 0.3^2 = 0.125 + 0.09.
    EXPECT_NEAR(p[2], 0.125 + 0.09, 1e-14);
    ZQ::Array<CParametricGeometry *> curves;
    // From the centre of the domain, which lies on the line.
    EXPECT_TRUE(traceParabolicLines(s.get(), curves, 1e6, nullptr));
    ASSERT_EQ(curves.count, 1);
    NurbsSurf *line = dynamic_cast<NurbsSurf *>(curves[0]);
    ASSERT_NE(line, nullptr);
    ASSERT_GT(line->nuCtrlPts(), 2);
    for (int i = 0; i < line->nuCtrlPts(); ++i) {
        Vector q;
        line->cartesianControlPoint(i, 0, q);
        EXPECT_NEAR(q[0], 0.0, 1e-6) << i;
        // z is exactly 0, while the surface's height there is v^2, so the traced control points
        // lie in the (u, v) parameter plane.
        EXPECT_EQ(q[2], 0.0);
    }
    // From edge to edge of the domain.
    EXPECT_NEAR(std::fabs(line->startPoint()[1]), 1.0, 1e-9);
    EXPECT_NEAR(std::fabs(line->endPoint()[1]), 1.0, 1e-9);
    curves.deleteAll();
}

TEST(TraceParabolicLines, SphereHasNone) {
    std::unique_ptr<NurbsSurf> sphere(makeSphere(1.0, Vector(0.0, 0.0, 0.0)));
    ZQ::Array<CParametricGeometry *> curves;
    testing::internal::CaptureStdout();
    // A sphere's Gaussian curvature is positive everywhere, so no parabolic line exists and
    // nothing is appended. The printed output is captured only to keep it off the console.
    EXPECT_FALSE(traceParabolicLines(sphere.get(), curves, 1e-4, nullptr));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(curves.count, 0);
}
