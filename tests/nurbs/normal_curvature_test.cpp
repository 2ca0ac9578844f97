// Normal curvature of surfaces in parameter directions.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "curve_fixtures.h"
#include "nurbs/normal_curvature.h"
#include "nurbs_test_support.h"
#include "offset_fixtures.h"

TEST(NormalCurvature, CylinderAcrossAndAlongTheAxis) {
    const double R = 3.0;
    std::unique_ptr<NurbsSurf> s(offset_fixtures::bicubicQuarterCylinder(R, 12, 2.0));
    ASSERT_TRUE(s);
    for (double u : {0.1, 0.5, 0.83})
        for (double v : {0.0, 0.4, 1.0}) {
            double across = 0.0, along = 0.0;
            Vector normal;
            normalCurvatureWithNormal(s.get(), u, v, 1.0, 0.0, across, normal);
            normalCurvature(s.get(), u, v, 0.0, 1.0, along);
            // The normal points away from the axis, the surface bends away from it.
            const Vector p = s->evalPoint(u, v);
            EXPECT_NEAR(normal[0], p[0] / R, 1e-4);
            EXPECT_NEAR(normal[1], p[1] / R, 1e-4);
            EXPECT_NEAR(normal[2], 0.0, 1e-9);
            // The interpolating patch is a cylinder to about 1e-3 in curvature.
            EXPECT_NEAR(across, -1.0 / R, 3e-3 / R) << u << " " << v;
            EXPECT_NEAR(along, 0.0, 1e-9) << u << " " << v;
            // Between the two, by Euler's formula with the principal directions on the parameter lines.
            double mixed = 0.0;
            normalCurvature(s.get(), u, v, 1.0, 1.0, mixed);
            const Vector su = s->derivativeU(u, v), sv = s->derivativeV(u, v);
            const double E = dotProduct(su, su), G = dotProduct(sv, sv);
            EXPECT_NEAR(mixed, across * E / (E + G), 1e-9);
        }
}

TEST(NormalCurvature, SphereIsUmbilicAndTheScaleOfTheDirectionDoesNotCount) {
    std::unique_ptr<NurbsSurf> s(curve_fixtures::sphereOctant());
    const double directions[3][2] = {{1, 0}, {0, 1}, {1, -2}};
    for (const auto &d : directions) {
        double k1 = 0.0, k2 = 0.0;
        Vector **table = normalCurvature(s.get(), 0.3, 0.6, d[0], d[1], k1);
        EXPECT_EQ(table, s->derivTable);
        normalCurvature(s.get(), 0.3, 0.6, 3.0 * d[0], 3.0 * d[1], k2);
        EXPECT_NEAR(std::fabs(k1), 1.0, 1e-9);
        EXPECT_NEAR(k2, k1, 1e-12);
    }
}

TEST(NormalCurvature, CurvesWriteNothing) {
    std::unique_ptr<NurbsSurf> c(nurbs_test::makeCircle(2.0));
    double kappa = 42.0;
    Vector normal(Vector(1, 2, 3));
    normalCurvatureWithNormal(c.get(), 0.3, 0.0, 1.0, 0.0, kappa, normal);
    EXPECT_EQ(kappa, 42.0);
    EXPECT_EQ(normal, Vector(1, 2, 3));
}
