#include "nurbs/surface_offsets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "containers/vector.h"
#include "nurbs/analytic_geometry.h"
#include "nurbs/curve_fixtures.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/nurbs_surf.h"
#include "support/capture_output.h"

using curve_fixtures::segment;

// On the plane (u, v, 0) heading along +u: the projected estimate lies 0.1 away, the line
// parameter 0.5 reaches 0.05; from t = 0.9 the line is tripled over [0, 3] at the same
// speed and the answer is the same.
TEST(OffsetConsPoints, PlaneReachesTheDistance)
{
    std::unique_ptr<NurbsSurf> plane(curve_fixtures::plane());
    for (double tIn : {0.3, 0.9}) {
        SCOPED_TRACE(tIn);
        double u = 0.3, v = 0.4, t = tIn, error = 1.0;
        EXPECT_TRUE(offsetConsPoints(plane.get(), 0.3, 0.4, 1.0, 0.0, 0.05, u, v, t, error, true));
        EXPECT_NEAR(t, 0.5, 1e-3);
        EXPECT_NEAR(u, 0.35, 1e-4);
        EXPECT_NEAR(v, 0.4, 1e-12);
        EXPECT_LT(error, 1e-4);
    }
}

// A parameter line that ends before the distance: t stops at the line's end and the
// answer is false with the missing length as the error, also when only 0.01 is missing.
TEST(OffsetConsPoints, DistanceBeyondTheLineIsAFailure)
{
    std::unique_ptr<NurbsSurf> plane(curve_fixtures::plane());
    struct Case {
        double reach, distance;
    };
    for (const Case c : {Case{0.04, 0.05}, Case{0.1, 0.6}}) {
        SCOPED_TRACE(c.distance);
        double u = 0.2 + c.reach, v = 0.5, t = 0.3, error = 0.0;
        EXPECT_FALSE(offsetConsPoints(plane.get(), 0.2, 0.5, 1.0, 0.0, c.distance, u, v, t, error, false));
        EXPECT_NEAR(t, 1.0, 1e-9);
        EXPECT_NEAR(u, 0.2 + c.reach, 1e-9);
        EXPECT_NEAR(error, c.distance - c.reach, 1e-6);
    }
}

// On the cylinder of radius 1 a parameter line is a helix: the point found lies at helix
// length 0.05 from the start.
TEST(OffsetPointAlongSurface, CylinderHelixLength)
{
    std::unique_ptr<NurbsSurf> cylinder(curve_fixtures::quarterCylinder());
    const Vector P = cylinder->evalPoint(0.4, 0.3);
    const Vector direction = normalizedVector(Vector(-P[1], P[0], 1.0));  // up and round the axis
    double u = 0.0, v = 0.0, uEnd = 0.0, vEnd = 0.0, t = 0.0;
    EXPECT_TRUE(offsetPointAlongSurface(cylinder.get(), P, direction, 0.05, u, v, uEnd, vEnd, t, true, 1e-4));
    EXPECT_NEAR(u, 0.4, 1e-6);
    EXPECT_NEAR(v, 0.3, 1e-6);
    const Vector Q = cylinder->evalPoint(uEnd, vEnd);
    const double turn = std::atan2(Q[1], Q[0]) - std::atan2(P[1], P[0]);
    EXPECT_GT(turn, 0.0);
    EXPECT_NEAR(std::hypot(turn, Q[2] - P[2]), 0.05, 1e-4);
}

// Offsets of a curve on a surface: the stations are counted, the length solves run and the
// uv curve through the offset points makes the result, which runs 0.05 beside the curve.
// A surface that is not a NURBS surface gives null before any output.
TEST(OffsetCons, StationsAndUvCurve)
{
    std::unique_ptr<NurbsSurf> plane(curve_fixtures::plane());
    std::unique_ptr<NurbsSurf> uv(segment(Vector(0.2, 0.5, 0), Vector(0.8, 0.5, 0)));
    CCONS cons(uv.get(), plane.get());
    CCONS *result = nullptr;
    const std::string out = testsupport::captureStdout([&] { result = offsetCons(&cons, 0.05, false); });
    std::unique_ptr<CCONS> owned(result);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->surfaceRef, plane.get());
    const Vector s = result->pointAt(result->startU(), 0.0), e = result->pointAt(result->endU(), 0.0);
    EXPECT_NEAR(std::fabs(s[1] - 0.5), 0.05, 1e-3);
    EXPECT_NEAR(std::fabs(e[1] - 0.5), 0.05, 1e-3);
    EXPECT_EQ(out.rfind("using 2 points.\nprob.nf=", 0), 0u) << out;
    EXPECT_EQ(out.find("no uvCurve could be generated."), std::string::npos) << out;
    EXPECT_NE(out.find("marching: elapsed"), std::string::npos) << out;
    EXPECT_LT(out.find("marching: elapsed"), out.find("offsetCons: elapsed")) << out;

    std::unique_ptr<nurbs_test::AnalyticSurface> analytic(nurbs_test::scaledPlane(1.0, 1.0));
    CCONS other(uv.get(), analytic.get());
    const std::string none = testsupport::captureStdout([&] { result = offsetCons(&other, 0.05, false); });
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(none, "");
}
