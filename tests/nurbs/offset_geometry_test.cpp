// Offsets of surfaces and curves, and the least-squares plane of a surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "../support/capture_output.h"
#include "nurbs/offset_geometry.h"
#include "nurbs_test_support.h"

namespace {

// A quarter of the cylinder x^2 + y^2 = 4, z in [0, 3]: rational quadratic in u, linear in v.
NurbsSurf *radiusTwoQuarterCylinder() {
    const knots u = nurbs_test::makeKnots({0, 0, 0, 1, 1, 1}, 2);
    const knots v = nurbs_test::makeKnots({0, 0, 1, 1}, 1);
    NurbsSurf *s = new NurbsSurf(&u, &v);
    const double xy[3][2] = {{2, 0}, {2, 2}, {0, 2}};
    const double w[3] = {1, std::sqrt(0.5), 1};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) s->setControlPointWeighted(i, j, Vector(xy[i][0], xy[i][1], 3.0 * j), w[i]);
    s->rational = true;
    return s;
}

}  // namespace

TEST(OffsetGeometry, SurfaceCopiesAndMovesAlongNormals) {
    std::unique_ptr<NurbsSurf> s(radiusTwoQuarterCylinder());
    std::unique_ptr<NurbsSurf> copy(offsetGeometry(s.get(), 0.0));
    ASSERT_TRUE(copy);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 4; ++k) EXPECT_EQ(copy->controlPointRef(i, j)[k], s->controlPointRef(i, j)[k]);

    // d = 0.5: each control point moves radially by 0.5 (the normal at u = 0, 1/2, 1 is
    // radial at 0, 45 and 90 degrees); all to the same side.
    std::unique_ptr<NurbsSurf> off(offsetGeometry(s.get(), 0.5));
    const double h = std::sqrt(0.5);
    const double radial[3][2] = {{1, 0}, {h, h}, {0, 1}};
    double side = 0.0;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(off->controlPointRef(i, j)[3], s->controlPointRef(i, j)[3]);
            const Vector move = vectorDifference(off->cartesianControlPointValue(i, j), s->cartesianControlPointValue(i, j));
            const double along = move[0] * radial[i][0] + move[1] * radial[i][1];
            EXPECT_NEAR(std::fabs(along), 0.5, 1e-12);
            EXPECT_NEAR(move[2], 0.0, 1e-12);
            if (side == 0.0) side = along;
            EXPECT_GT(along * side, 0.0);
        }
}

TEST(OffsetGeometry, CurvesStayInTheirPlane) {
    // A planar cubic in z = 0.
    std::unique_ptr<NurbsSurf> c(nurbs_test::makeCurve({0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3,
                                                       {Vector(0, 0, 0), Vector(1, 2, 0), Vector(2, -1, 0),
                                                        Vector(3, 1, 0), Vector(4, 0, 0)}));
    NurbsSurf *raw = nullptr;
    const std::string out = testsupport::captureStdout([&] { raw = offsetGeometry(c.get(), 0.3); });
    std::unique_ptr<NurbsSurf> off(raw);
    ASSERT_TRUE(off);
    EXPECT_EQ(out.find("plNormal=["), 0u);
    EXPECT_EQ(off->uKnots->p, 3);
    EXPECT_EQ(off->nuCtrlPts(), 5);  // one sample per basis maximum
    for (int i = 0; i < off->nuCtrlPts(); ++i) EXPECT_NEAR(off->cartesianControlPointValue(i, 0)[2], 0.0, 1e-12);
    // The end points moved by 0.3 across the end tangents.
    EXPECT_NEAR(norm(vectorDifference(off->evalPoint(off->startU(), 0), c->evalPoint(0, 0))), 0.3, 1e-12);

    // A rational curve: 3 (count - 1) + 1 samples, so as many control points.
    std::unique_ptr<NurbsSurf> circle(nurbs_test::makeCircle(2.0));
    std::unique_ptr<NurbsSurf> ring;
    testsupport::captureStdout([&] { ring.reset(offsetGeometry(circle.get(), 0.5)); });
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->nuCtrlPts(), 3 * (9 - 1) + 1);
    for (double t : {0.1, 0.3, 0.55, 0.9}) {
        const double r = norm(ring->evalPoint(t, 0));
        EXPECT_TRUE(std::fabs(r - 2.5) < 1e-2 || std::fabs(r - 1.5) < 1e-2) << r;
    }
}

TEST(FitPlane, PlanarSurfaceGivesItsPlane) {
    // The plane x + 2y - z = 1 over a 3 x 3 control net.
    const knots q = nurbs_test::makeKnots({0, 0, 0, 1, 1, 1}, 2);
    NurbsSurf s(&q, &q);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) s.setControlPoint(i, j, Vector(i, j + 0.3 * i * i, i + 2.0 * (j + 0.3 * i * i) - 1.0));
    Vector normal, point;
    Vector &answer = s.fitPlane(normal, point);
    EXPECT_EQ(&answer, &normal);
    const double n6 = std::sqrt(6.0);
    EXPECT_NEAR(std::fabs(normal[0] / n6 * 1 + normal[1] * 2 / n6 - normal[2] / n6), 1.0, 1e-12);
    EXPECT_NEAR(point[0] + 2 * point[1] - point[2], 1.0, 1e-12);
}

TEST(OffsetGeometry, SurfaceControlPointsMoveAlongTheNormalWhereTheirBasisFunctionPeaks) {
    // Uneven inner knots: the peaks of the inner basis functions lie away from their Greville
    // abscissae, and the normal there differs.
    const std::vector<double> uk = {0, 0, 0, 0, 0.1, 0.7, 1, 1, 1, 1}, vk = {0, 0, 0, 0.8, 1, 1, 1};
    std::unique_ptr<NurbsSurf> s(nurbs_test::makeRandomSurface(uk, 3, vk, 2, 20261214u));
    const nurbs_test::RefSurface ref = nurbs_test::referenceOf(*s, uk, 3, vk, 2);
    const double d = 0.25;
    std::unique_ptr<NurbsSurf> off(offsetGeometry(s.get(), d));
    ASSERT_TRUE(off);

    // Where basis function i of degree p peaks, by a fine search of its support, then by halving
    // the bracket around the best sample.
    auto peak = [](const std::vector<double> &U, int i, int p) {
        const double a = U[i], b = U[i + p + 1];
        double best = a;
        for (int k = 0; k <= 2000; ++k) {
            const double t = a + (b - a) * k / 2000.0;
            if (nurbs_test::refBasis(U, i, p, t, 0) > nurbs_test::refBasis(U, i, p, best, 0)) best = t;
        }
        double lo = std::max(a, best - (b - a) / 2000.0), hi = std::min(b, best + (b - a) / 2000.0);
        for (int k = 0; k < 60; ++k) {
            const double m1 = lo + (hi - lo) / 3.0, m2 = hi - (hi - lo) / 3.0;
            if (nurbs_test::refBasis(U, i, p, m1, 0) < nurbs_test::refBasis(U, i, p, m2, 0))
                lo = m1;
            else
                hi = m2;
        }
        return 0.5 * (lo + hi);
    };
    auto unitNormal = [&ref](double u, double v) {
        double S[3][3][3];
        ref.derivatives(u, v, S);
        const double *su = S[1][0], *sv = S[0][1];
        Vector n(su[1] * sv[2] - su[2] * sv[1], su[2] * sv[0] - su[0] * sv[2], su[0] * sv[1] - su[1] * sv[0]);
        const double l = nurbs_test::len(n);
        for (int c = 0; c < 3; ++c) n[c] /= l;
        return n;
    };
    auto greville = [](const std::vector<double> &U, int i, int p) {
        double g = 0.0;
        for (int k = 1; k <= p; ++k) g += U[i + k];
        return g / p;
    };
    double farthestGreville = 0.0;
    for (int j = 0; j < s->nvCtrlPts(); ++j)
        for (int i = 0; i < s->nuCtrlPts(); ++i) {
            const Vector move =
                vectorDifference(off->cartesianControlPointValue(i, j), s->cartesianControlPointValue(i, j));
            const Vector n = unitNormal(peak(uk, i, 3), peak(vk, j, 2));
            EXPECT_NEAR(nurbs_test::len(move), d, 1e-9) << i << "," << j;
            EXPECT_NEAR(std::fabs(dotProduct(move, n)), d, d * 1e-7) << i << "," << j;
            const Vector g = unitNormal(greville(uk, i, 3), greville(vk, j, 2));
            farthestGreville = std::max(farthestGreville, std::acos(std::min(1.0, std::fabs(dotProduct(g, n)))));
        }
    // The fixture tells the two apart: at some control point the normals differ by over a degree.
    EXPECT_GT(farthestGreville, M_PI / 180.0);
}
