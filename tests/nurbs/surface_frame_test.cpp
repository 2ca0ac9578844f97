/*
 * Checks surfaceFrame and surfaceUnitFrame against finite differences of evalPoint on a random
 * bicubic, then on a curve and on a patch with a collapsed row. The frame gives the u and v
 * derivatives and a unit normal orthogonal to both, and the unit frame normalizes the tangents.
 * For a curve, sv and normal keep whatever they held, and at a degenerate point the normal comes
 * out as a zero 3-vector.
 */
#include "nurbs/surface_frame.h"

#include <gtest/gtest.h>

#include <cmath>

#include "containers/vector.h"
#include "nurbs/nurbs_edit_support.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"

using edit_test::distance;

namespace {

// Symmetric difference quotient; dividing by 2(du + dv) is right only when one step is zero, so
// (h, 0) approximates the u derivative and (0, h) the v derivative.
Vector centralDifference(NurbsSurf *s, double u, double v, double du, double dv)
{
    Vector d = vectorDifference(s->evalPoint(u + du, v + dv), s->evalPoint(u - du, v - dv));
    d.scaleBy(1.0 / (2.0 * (du + dv)));
    return d;
}

}  // namespace

TEST(SurfaceFrame, MatchesCentralDifferences)
{
    NurbsSurf *s = edit_test::randomBicubic(9);
    const double h = 1e-5;
    const double params[][2] = {{0.1, 0.1}, {0.3, 0.5}, {0.47, 1.2}, {0.8, 1.9}, {0.5, 0.65}};  // away from the double v knot 0.7
    for (const auto &p : params) {
        const double u = p[0], v = p[1];
        Vector su, sv, normal;
        surfaceFrame(s, u, v, su, sv, normal);
        EXPECT_LT(distance(su, centralDifference(s, u, v, h, 0)), 1e-7) << u << " " << v;
        EXPECT_LT(distance(sv, centralDifference(s, u, v, 0, h)), 1e-7) << u << " " << v;
        EXPECT_NEAR(norm(normal), 1.0, 1e-14);
        EXPECT_NEAR(dotProduct(normal, su), 0.0, 1e-12);
        EXPECT_NEAR(dotProduct(normal, sv), 0.0, 1e-12);

        Vector usu, usv, unormal;
        surfaceUnitFrame(s, u, v, usu, usv, unormal);
        EXPECT_NEAR(norm(usu), 1.0, 1e-14);
        EXPECT_NEAR(norm(usv), 1.0, 1e-14);
        // A cosine of 1 means the unit tangent points the same way as su, not merely along the
        // same line.
        EXPECT_NEAR(cosAngle(usu, su), 1.0, 1e-14);
        EXPECT_LT(distance(unormal, normal), 1e-12);
    }
    delete s;
}

TEST(SurfaceFrame, CurvesAndDegeneratePoints)
{
    NurbsSurf *c = nurbs_test::makeCurve({0, 0, 0, 0.5, 1, 1, 1}, 2,
                                         {Vector(0, 0, 0), Vector(1, 2, 0), Vector(2, 2, 1), Vector(3, 0, 0)});
    // sv and normal are seeded with recognisable values so the checks below show that a curve
    // leaves them unwritten.
    Vector su, sv(1.0, 2.0, 3.0), normal(4.0, 5.0, 6.0);
    surfaceFrame(c, 0.25, 0.0, su, sv, normal);
    EXPECT_LT(distance(su, centralDifference(c, 0.25, 0, 1e-5, 0)), 1e-7);
    EXPECT_TRUE(nearlyEqual(sv, Vector(1, 2, 3)));
    EXPECT_TRUE(nearlyEqual(normal, Vector(4, 5, 6)));
    surfaceUnitFrame(c, 0.25, 0.0, su, sv, normal);
    EXPECT_NEAR(norm(su), 1.0, 1e-14);
    EXPECT_TRUE(nearlyEqual(normal, Vector(4, 5, 6)));
    delete c;

    // A patch whose row v = 0 collapses to a point: no normal, no unit u tangent there.
    const knots k = nurbs_test::makeKnots({0, 0, 0, 1, 1, 1}, 2);
    NurbsSurf s(&k, &k);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            s.setControlPoint(i, j, j == 0 ? Vector(0, 0, 0) : Vector(i, j, 0.1 * i * j));
    surfaceFrame(&s, 0.5, 0.0, su, sv, normal);
    // Every point of row v = 0 is the origin, so su vanishes there and the normal has zero length,
    // yet it stays a 3-vector.
    EXPECT_EQ(norm(normal), 0.0);
    EXPECT_EQ(normal.n, 3);
    surfaceUnitFrame(&s, 0.5, 0.0, su, sv, normal);
    EXPECT_EQ(norm(su), 0.0);
    EXPECT_EQ(norm(normal), 0.0);
}
