#include "nurbs/curve_rebuilding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "numerics/interval.h"
#include "containers/vector.h"
#include "nurbs/curve_fixtures.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"
#include "support/capture_output.h"

using curve_fixtures::distance;

// A straight curve has no curvature: one step each way, cut back to the ends.
TEST(CurvatureStepPolyline, LineGivesStartMiddleEnd)
{
    std::unique_ptr<NurbsSurf> line(nurbs_test::makeCurve({0, 0, 0, 0, 1, 1, 1, 1}, 3,
                                                          {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 2, 0),
                                                           Vector(3, 3, 0)}));
    std::unique_ptr<NurbsSurf> poly(curvatureStepPolyline(line.get(), 0.01));
    ASSERT_NE(poly, nullptr);
    ASSERT_EQ(poly->nuCtrlPts(), 3);
    EXPECT_EQ(poly->uKnots->p, 1);
    EXPECT_LT(distance(poly->cartesianControlPointValue(0, 0), Vector(0, 0, 0)), 1e-12);
    EXPECT_LT(distance(poly->cartesianControlPointValue(1, 0), Vector(1.5, 1.5, 0)), 1e-12);
    EXPECT_LT(distance(poly->cartesianControlPointValue(2, 0), Vector(3, 3, 0)), 1e-12);
}

// On a circle of radius 10 at tolerance 0.01 the steps are sqrt(0.2001) long along the
// curve (chords a little shorter), except the two cut back at the ends.
TEST(CurvatureStepPolyline, CircleStepsBySagitta)
{
    std::unique_ptr<NurbsSurf> circle(nurbs_test::makeCircle(10.0));
    std::unique_ptr<NurbsSurf> poly(curvatureStepPolyline(circle.get(), 0.01));
    ASSERT_NE(poly, nullptr);
    const int m = poly->nuCtrlPts();
    EXPECT_NEAR(m, 2.0 * M_PI * 10.0 / std::sqrt(0.2001), 4.0);
    for (int i = 2; i + 2 < m; ++i) {
        const double chord =
            distance(poly->cartesianControlPointValue(i, 0), poly->cartesianControlPointValue(i - 1, 0));
        EXPECT_NEAR(chord, std::sqrt(0.2001), 0.02 * std::sqrt(0.2001)) << i;
    }
    EXPECT_LT(distance(poly->cartesianControlPointValue(0, 0), circle->startPoint()), 1e-12);
    EXPECT_LT(distance(poly->cartesianControlPointValue(m - 1, 0), circle->endPoint()), 1e-12);
}

// The interpolation through the stepped points reports its counts.
TEST(PolyToNurbs2, InterpolatesAndReports)
{
    std::unique_ptr<NurbsSurf> circle(nurbs_test::makeCircle(10.0));
    NurbsSurf *raw = nullptr;
    const std::string out = testsupport::captureStdout([&] { raw = polyToNurbs2(circle.get(), 0.5, 3); });
    std::unique_ptr<NurbsSurf> c(raw);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(out, "polyToNurbs2 tol=0.5 poly.getp()=9 new=" + std::to_string(c->nuCtrlPts()) + "\n");
    EXPECT_LT(distance(c->startPoint(), circle->startPoint()), 1e-9);
    for (int k = 0; k <= 20; ++k)
        EXPECT_NEAR(norm(c->evalPoint(k / 20.0, 0.0)), 10.0, 0.1);
}

// Lines meeting a plane and the sphere octant: the analytic point, a gap below 0.001.
TEST(IntersectLineWithSurface, MeetsAtTheAnalyticPoint)
{
    std::unique_ptr<NurbsSurf> plane(curve_fixtures::plane());
    double u = 0.5, v = 0.5;
    double gap = intersectLineWithSurface(plane.get(), CLine(Vector(0.3, 0.4, 1.0), Vector(0, 0, -1)), u, v);
    EXPECT_LT(gap, 1e-3);
    EXPECT_NEAR(u, 0.3, 1e-3);
    EXPECT_NEAR(v, 0.4, 1e-3);

    std::unique_ptr<NurbsSurf> sphere(curve_fixtures::sphereOctant());
    const Vector d = normalizedVector(Vector(1, 2, 2));
    u = 0.5, v = 0.5;
    gap = intersectLineWithSurface(sphere.get(), CLine(Vector(0, 0, 0), d), u, v);
    EXPECT_LT(gap, 1e-3);
    EXPECT_LT(distance(sphere->evalPoint(u, v), d), 1e-3);
}
