// Planar base patches over point sets.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "nurbs/planar_base_patch.h"
#include "nurbs/nurbs_surf.h"

namespace {

// Points on a rectangle [-5, 5] x [-2, 2] (or [x0, x1] x [-2, 2]) in the plane through
// (1, 2, 3) spanned by the unit vectors e1 and e2 below.
struct TiltedRectangle {
    // Holds the 21 x 9 = 189 sample points; it is declared before subset so that it is built
    // first, since subset is constructed from it.
    CMessPunktArray array;
    CMessPunktSubset subset{array};
    Vector origin{1.0, 2.0, 3.0};
    Vector e1, e2, n;
    TiltedRectangle(double x0 = -5.0, double x1 = 5.0) {
        e1 = normalizedVector(Vector(1.0, 0.5, 0.3));
        // n is perpendicular to e1 and to the z axis, so e2 = n x e1 is a unit vector in the plane
        // perpendicular to e1, and e1, e2, n form an orthonormal frame.
        n = normalizedVector(crossProduct(e1, Vector(0.0, 0.0, 1.0)));
        e2 = crossProduct(n, e1);
        // i runs 0..20 and j 0..8, so with the defaults the grid steps by 0.5 in both a (from -5
        // to 5) and b (from -2 to 2).
        for (int i = 0; i <= 20; ++i)
            for (int j = 0; j <= 8; ++j) {
                const double a = x0 + (x1 - x0) * i / 20.0, b = -2.0 + 4.0 * j / 8.0;
                Vector p(origin);
                for (int k = 0; k < 3; ++k) p[k] += a * e1[k] + b * e2[k];
                array.append(MessPunkt(p, Vector(0.0, 0.0)));
            }
        // Selects every point appended above.
        subset.selectAll();
    }
};

// Equals norm(d) only when d is parallel to the unit axis.
double along(const Vector &d, const Vector &axis) { return std::fabs(dotProduct(d, axis)); }

}  // namespace

TEST(PlanarBasePatch, FlatRegularGridOverTheScaledExtents) {
    TiltedRectangle points;
    // 5 x 4 control points of degrees 3 and 2, both extents grown by 1.1: the 10 x 4 rectangle
    // becomes 11 x 4.4, split into 4 equal u gaps of 2.75 and 3 equal v gaps of about 1.467.
    std::unique_ptr<NurbsSurf> S(planarBasePatch(points.subset, 5, 4, 3, 2, 1.1, 1.1));
    ASSERT_NE(S, nullptr);
    ASSERT_EQ(S->nuCtrlPts(), 5);
    ASSERT_EQ(S->nvCtrlPts(), 4);
    EXPECT_EQ(S->uKnots->p, 3);
    EXPECT_EQ(S->vKnots->p, 2);
    EXPECT_EQ(S->startU(), 0.0);
    EXPECT_EQ(S->endV(), 1.0);
    const Vector P00 = S->cartesianControlPointValue(0, 0);
    const Vector du = vectorDifference(S->cartesianControlPointValue(1, 0), P00);
    const Vector dv = vectorDifference(S->cartesianControlPointValue(0, 1), P00);
    // 11 along the long side, 4.4 along the short one (the frame's axes come from an iteration).
    EXPECT_NEAR(norm(du) * 4, 11.0, 1e-7);
    EXPECT_NEAR(norm(dv) * 3, 4.4, 1e-7);
    // The u step runs along e1, the long side of the rectangle.
    EXPECT_NEAR(along(du, points.e1), norm(du), 1e-7);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) {
            const Vector P = S->cartesianControlPointValue(i, j);
            // Every control point has zero offset along n from a point of the plane.
            EXPECT_LT(std::fabs(dotProduct(vectorDifference(P, points.origin), points.n)), 1e-12);
            Vector expected(P00);
            for (int k = 0; k < 3; ++k) expected[k] += i * du[k] + j * dv[k];
            EXPECT_LT(norm(vectorDifference(P, expected)), 1e-12);
            // All weights stay 1, so the patch is non-rational.
            double w = 0.0;
            S->pointAndWeight(i, j, w);
            EXPECT_EQ(w, 1.0);
        }
    // The surface itself is flat too.
    for (double u : {0.1, 0.5, 0.77})
        for (double v : {0.0, 0.3, 0.9})
            EXPECT_LT(std::fabs(dotProduct(vectorDifference(S->evalPoint(u, v), points.origin), points.n)), 1e-12);
}

TEST(PlanarBasePatch, EdgeCases) {
    {
        // Factors scale about the plane's centre: [-2, 6] grows to [-2.2, 6.6] about the centroid 2.
        TiltedRectangle points(-2.0, 6.0);
        // Only 2 control points per direction, so the requested degree 3 comes out as 1; the v
        // factor 1.0 leaves the short side unscaled.
        std::unique_ptr<NurbsSurf> S(planarBasePatch(points.subset, 2, 2, 3, 3, 1.1, 1.0));
        EXPECT_EQ(S->uKnots->p, 1);
        EXPECT_EQ(S->vKnots->p, 1);
        const double side = norm(vectorDifference(S->cartesianControlPointValue(1, 0), S->cartesianControlPointValue(0, 0)));
        EXPECT_NEAR(side, 8.8, 1e-7);
    }
    {
        TiltedRectangle points;
        // 4 and 6 control points with degree limit 5: u gets degree 3 and v degree 5, and factor
        // 1.0 keeps the long side at exactly 10.
        std::unique_ptr<NurbsSurf> S(planarBasePatchOfDegree(points.subset, 4, 6, 1.0, 1.0, 5));
        EXPECT_EQ(S->uKnots->p, 3);
        EXPECT_EQ(S->vKnots->p, 5);
        const double side = norm(vectorDifference(S->cartesianControlPointValue(3, 0), S->cartesianControlPointValue(0, 0)));
        EXPECT_NEAR(side, 10.0, 1e-7);
    }
}
