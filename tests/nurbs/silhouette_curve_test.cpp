// The silhouette direction of a curve on a surface and the fan surface along it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "curve_fixtures.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/silhouette_curve.h"
#include "offset_fixtures.h"

TEST(GetSilhouette, ObjectiveIsHalfTheSumOfSquaredCosines) {
    ZQ::List<Vector> normals;
    normals.append(Vector(1, 0, 0));
    normals.append(Vector(0, 1, 0));
    normals.append(normalizedVector(Vector(1, 1, 0)));
    CGetSilhouette problem(&normals);
    Vector g(Vector(7, 7)), x(2), d(2);
    struct Case {
        double x0, x1, alpha, d0, d1, value;
        Vector n;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0.0, Vector(0, 0, -1)},        // the pole's opposite: perpendicular to all
        {1, 0, 0, 0, 0, 0.5 * (1 + 0 + 0.5), Vector(1, 0, 0)},
        {0, 0, 0.5, 2, 0, 0.5 * (1 + 0 + 0.5), Vector(1, 0, 0)},  // x + alpha d
    };
    for (const Case &c : cases) {
        x[0] = c.x0;
        x[1] = c.x1;
        d[0] = c.d0;
        d[1] = c.d1;
        EXPECT_NEAR(problem.evaluate(1, g, x, c.alpha, d), c.value, 1e-15);
        EXPECT_NEAR(norm(vectorDifference(problem.n, c.n)), 0.0, 1e-15);
        EXPECT_EQ(g, Vector(7, 7));  // no gradient
        EXPECT_EQ(x, Vector(c.x0, c.x1));
    }
    // Minimised with finite differences from (1, 0): the axis perpendicular to all normals.
    problem.m_bFiniteDifferences = true;
    x[0] = 1.0;
    x[1] = 0.0;
    EXPECT_LT(problem.minimize(x, 100, 0), 1e-5);
    EXPECT_NEAR(std::fabs(problem.n[2]), 1.0, 1e-3);
}

TEST(QuadraticBezierCurve, ControlPointsAndDomain) {
    std::unique_ptr<NurbsSurf> c(quadraticBezierCurve(Vector(0, 0, 0), Vector(1, 1, 1), Vector(2, 2, 2)));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->uKnots->p, 2);
    EXPECT_EQ(c->nuCtrlPts(), 3);
    EXPECT_DOUBLE_EQ(c->startU(), 0.0);
    EXPECT_DOUBLE_EQ(c->endU(), 1.0);
    EXPECT_FALSE(c->rational);
    EXPECT_EQ(c->evalPoint(0.0, 0), Vector(0, 0, 0));
    EXPECT_EQ(c->evalPoint(1.0, 0), Vector(2, 2, 2));
    EXPECT_EQ(c->evalPoint(0.3, 0), Vector(0.6, 0.6, 0.6));  // collinear points: a straight line

    std::unique_ptr<NurbsSurf> bent(quadraticBezierCurve(Vector(0, 0, 0), Vector(1, 2, 0), Vector(2, 0, 0)));
    EXPECT_EQ(bent->evalPoint(0.5, 0), Vector(1, 1, 0));
}

TEST(SilhouetteCurve, IsoCircleOnACylinderLeavesAlongTheAxis) {
    const double R = 1.0, z1 = 4.0;
    std::unique_ptr<NurbsSurf> cylinder(offset_fixtures::cylinder(R, 0.0, z1));
    // The side vector of the iso-circle points along +z above the middle of its domain and along
    // -z below it; the fan must follow g.
    for (double v : {0.5, 0.25}) {
        CIsoParametricCurve circle(cylinder.get(), v, 3);
        const double gz = circle.sideVector(0.3, true)[2];
        ASSERT_NEAR(std::fabs(gz), 1.0, 1e-12);
        const double half = 0.5 * circle.length();
        EXPECT_NEAR(half, M_PI * R, 2e-3 * M_PI * R);
        std::unique_ptr<NurbsSurf> s(silhouetteCurve(&circle));
        ASSERT_TRUE(s) << v;
        const double z0 = v * z1;
        for (int k = 0; k <= 8; ++k) {
            const double t = s->startV() + (s->endV() - s->startV()) * k / 8.0;
            const Vector near = s->evalPoint(s->startU(), t), far = s->evalPoint(s->endU(), t);
            EXPECT_NEAR(near[2], z0, 1e-9) << v << " " << t;
            EXPECT_NEAR(far[2], z0 + gz * half, 1e-3) << v << " " << t;
            // The loft through the thinned fan follows the circle loosely.
            EXPECT_NEAR(std::hypot(far[0], far[1]), R, 0.03) << v << " " << t;
            EXPECT_NEAR(std::hypot(near[0], near[1]), R, 0.03) << v << " " << t;
        }
    }
}

TEST(SilhouetteCurve, PlanarCurveOnAPlaneLeavesWithinThePlaneOnTheSideOfG) {
    std::unique_ptr<NurbsSurf> plane(curve_fixtures::plane());
    std::unique_ptr<NurbsSurf> uv(curve_fixtures::segment(Vector(0.2, 0.5, 0), Vector(0.8, 0.5, 0)));
    CCONS line(uv.get(), plane.get());
    const Vector g = line.sideVector(0.5, true);
    ASSERT_NEAR(norm(vectorDifference(g, Vector(0, -1, 0))), 0.0, 1e-12);
    std::unique_ptr<NurbsSurf> s(silhouetteCurve(&line));
    ASSERT_TRUE(s);
    const double half = 0.5 * line.length();
    for (int a = 0; a <= 4; ++a)
        for (int b = 0; b <= 4; ++b) {
            const Vector p = s->evalPoint(s->startU() + (s->endU() - s->startU()) * a / 4.0,
                                          s->startV() + (s->endV() - s->startV()) * b / 4.0);
            // The direction is that of the minimiser's last (finite-difference) evaluation.
            EXPECT_NEAR(p[2], 0.0, 1e-6);
            if (a == 4) {
                EXPECT_NEAR(p[1], 0.5 - half, 1e-6);
            }
        }
}

TEST(SilhouetteCurve, FanLeavesTheSurfaceTangentiallyWhereTheDirectionLeavesTheTangentPlane) {
    // A steep cone whose normals lean 20 degrees out of the horizontal: the best direction is the
    // axis, 20 degrees out of every tangent plane, so every fan curve starts in the tangent plane.
    const double beta = 20.0 * M_PI / 180.0;
    std::unique_ptr<NurbsSurf> cone(offset_fixtures::cylinder(1.0, 0.0, 2.0));
    for (int i = 0; i < cone->nuCtrlPts(); ++i) {
        double w = 1.0;
        Vector p = cone->pointAndWeight(i, 1, w);
        const double scale = 1.0 + 2.0 * std::tan(beta);
        p[0] *= scale;
        p[1] *= scale;
        cone->setControlPointWeighted(i, 1, p, w);
    }
    CIsoParametricCurve circle(cone.get(), 0.5, 3);  // at z = 1
    const double gz = circle.sideVector(0.2, true)[2] > 0.0 ? 1.0 : -1.0;
    const double half = 0.5 * circle.length();
    std::unique_ptr<NurbsSurf> s(silhouetteCurve(&circle));
    ASSERT_TRUE(s);
    for (int k = 0; k <= 10; ++k) {
        const double v = s->startV() + (s->endV() - s->startV()) * k / 10.0;
        const Vector m = s->evalPoint(s->startU(), v);
        const Vector d = normalizedVector(s->derivativeU(s->startU(), v));
        const double lambda = std::atan2(m[1], m[0]);
        const Vector N(std::cos(beta) * std::cos(lambda), std::cos(beta) * std::sin(lambda), -std::sin(beta));
        EXPECT_NEAR(dotProduct(d, N), 0.0, 0.01) << v;  // 0.34 straight along the axis
        EXPECT_GT(d[2] * gz, 0.9) << v;
        EXPECT_NEAR(s->evalPoint(s->endU(), v)[2], 1.0 + gz * half, 1e-3) << v;
    }
}
