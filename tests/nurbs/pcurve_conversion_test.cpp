#include "nurbs/pcurve_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "containers/vector.h"
#include "nurbs/analytic_geometry.h"
#include "nurbs/curve_fixtures.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/projection_problems.h"
#include "support/capture_output.h"

using curve_fixtures::distance;

namespace {

// The circle of radius r about (cx, cy, 0) from angle a0 through `turn` radians.
nurbs_test::AnalyticCurve *circleArc(double cx, double cy, double r, double a0, double turn)
{
    return new nurbs_test::AnalyticCurve([=](double t, Vector &p, Vector &d1, Vector &d2) {
        const double a = a0 + turn * t;
        p[0] = cx + r * std::cos(a);
        p[1] = cy + r * std::sin(a);
        p[2] = 0.0;
        d1[0] = -r * turn * std::sin(a);
        d1[1] = r * turn * std::cos(a);
        d1[2] = 0.0;
        d2[0] = -r * turn * turn * std::cos(a);
        d2[1] = -r * turn * turn * std::sin(a);
        d2[2] = 0.0;
    });
}

// Largest distance of the 3D curve from the surface image of the parameter curve.
double imageDeviation(CParametricGeometry *curve, NurbsSurf *surface, NurbsSurf *pcurve)
{
    double worst = 0.0;
    for (int k = 0; k <= 200; ++k) {
        const Vector uv = pcurve->pointAt(pcurve->startU() + (pcurve->endU() - pcurve->startU()) * k / 200.0, 0.0);
        const Vector S = surface->evalPoint(uv[0], uv[1]);
        double t = 0.0, best = 1e300;
        for (int j = 0; j <= 400; ++j) {
            t = j / 400.0;
            best = std::min(best, distance(S, curve->pointAt(t, 0.0)));
        }
        worst = std::max(worst, best);
    }
    return worst;
}

}  // namespace

// Curves on a skewed plane and on the sphere octant: the parameter curve's image follows
// the 3D curve, approximated or interpolated; an open result runs like the curve.
TEST(ConsToPCurve, ImageFollowsTheCurve)
{
    std::unique_ptr<NurbsSurf> plane(curve_fixtures::plane(0.25));
    std::unique_ptr<nurbs_test::AnalyticCurve> arc(circleArc(0.6, 0.5, 0.3, 0.2, 2.0));
    for (bool interpolate : {false, true}) {
        SCOPED_TRACE(interpolate);
        std::unique_ptr<NurbsSurf> p(ConsToPCurve(arc.get(), plane.get(), interpolate, 3, 1e-4));
        ASSERT_NE(p, nullptr);
        EXPECT_LT(imageDeviation(arc.get(), plane.get(), p.get()), 2e-3);
        const Vector s = p->startPoint();
        EXPECT_LT(distance(plane->evalPoint(s[0], s[1]), arc->startPoint()), 1e-3);
        EXPECT_EQ(s[2], 0.0);
    }

    std::unique_ptr<NurbsSurf> sphere(curve_fixtures::sphereOctant());
    // The parallel at height 0.5 of the unit sphere, inside the octant.
    const double r = std::sqrt(0.75);
    std::unique_ptr<nurbs_test::AnalyticCurve> parallel(new nurbs_test::AnalyticCurve(
        [r](double t, Vector &p, Vector &d1, Vector &d2) {
            const double a = 0.2 + 1.0 * t;
            p[0] = r * std::cos(a), p[1] = r * std::sin(a), p[2] = 0.5;
            d1[0] = -r * std::sin(a), d1[1] = r * std::cos(a), d1[2] = 0.0;
            d2[0] = -r * std::cos(a), d2[1] = -r * std::sin(a), d2[2] = 0.0;
        }));
    std::unique_ptr<NurbsSurf> q(euclidianToPCurve(parallel.get(), sphere.get(), 3, 1e-4));
    ASSERT_NE(q, nullptr);
    EXPECT_LT(imageDeviation(parallel.get(), sphere.get(), q.get()), 2e-3);
}

// A closed curve whose parameter curve comes out cyclic starts where the 3D curve starts.
TEST(ConsToPCurve, ClosedResultStartsAtTheCurveStart)
{
    std::unique_ptr<NurbsSurf> plane(curve_fixtures::plane());
    std::unique_ptr<nurbs_test::AnalyticCurve> circle(circleArc(0.5, 0.5, 0.3, 1.0, 2.0 * M_PI));
    std::unique_ptr<NurbsSurf> p(ConsToPCurve(circle.get(), plane.get(), false, 3, 1e-4));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->uKnots->endCondition, knots::CyclicEnd);
    EXPECT_LT(distance(p->startPoint(), Vector(0.5 + 0.3 * std::cos(1.0), 0.5 + 0.3 * std::sin(1.0), 0.0)), 2e-3);
    EXPECT_LT(imageDeviation(circle.get(), plane.get(), p.get()), 5e-3);
}

// Only NURBS surfaces are admitted.
TEST(EuclidianToPCurve, NonNurbsSurfaceIsRefused)
{
    std::unique_ptr<nurbs_test::AnalyticSurface> analytic(nurbs_test::scaledPlane(1.0, 1.0));
    std::unique_ptr<nurbs_test::AnalyticCurve> arc(circleArc(0.5, 0.5, 0.3, 0.0, 1.0));
    NurbsSurf *raw = nullptr;
    const std::string out =
        testsupport::captureStdout([&] { raw = euclidianToPCurve(arc.get(), analytic.get(), 3, 1e-8); });
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(out, "Euclidian to PCurve must fail on Non-Nurbs-Surfaces, sorry\n");
}
