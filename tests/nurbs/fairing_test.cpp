// Fairing of control polygons by knot removal and reinsertion.
#include <gtest/gtest.h>

#include <memory>

#include "nurbs/fairing.h"
#include "nurbs_test_support.h"

using nurbs_test::makeCurve;

namespace {

// A cubic whose control point i lies at s G_i along a line: a straight curve with
// linear parametrisation.
std::unique_ptr<NurbsSurf> straightCubic(const std::vector<double> &U, const std::vector<double> &w = {}) {
    const knots k = nurbs_test::makeKnots(U, 3);
    Vector G;
    k.greville(G);
    std::vector<Vector> pts;
    for (int i = 0; i < G.n; ++i) pts.push_back(Vector(2.0 * G[i], -G[i], 0.5 * G[i]));
    std::vector<double> weights = w;
    return std::unique_ptr<NurbsSurf>(makeCurve(U, 3, pts, weights));
}

}  // namespace

TEST(FairCurveControlPoints, StraightLinearCubicStaysAndWeightsBecomeOne) {
    const std::vector<double> U = {0, 0, 0, 0, 0.1, 0.35, 0.5, 0.8, 1, 1, 1, 1};
    auto c = straightCubic(U);
    auto before = std::unique_ptr<NurbsSurf>(new NurbsSurf(*c));
    fairCurveControlPoints(c.get(), 0, c->uKnots->n);
    for (int i = 0; i < c->nuCtrlPts(); ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(c->cartesianControlPointValue(i, 0)[k], before->cartesianControlPointValue(i, 0)[k], 1e-12);

    // A rational curve comes back with weight 1 everywhere, also where nothing moves (b <= p).
    std::vector<double> w = {1, 2, 0.5, 1.5, 3, 1, 0.7, 1};
    auto r = straightCubic(U, w);
    const Vector p5 = r->cartesianControlPointValue(5, 0);
    fairCurveControlPoints(r.get(), 0, 3);
    for (int i = 0; i < r->nuCtrlPts(); ++i) EXPECT_EQ(r->controlPointRef(i, 0)[3], 1.0);
    EXPECT_FALSE(r->rational);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(r->cartesianControlPointValue(5, 0)[k], p5[k], 1e-12);
}

TEST(FairCurveControlPoints, KinkedPolygonMovesInnerPointsOnly) {
    const std::vector<double> U = {0, 0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1, 1};
    std::vector<Vector> pts;
    for (int i = 0; i < 7; ++i) pts.push_back(Vector(i, i == 3 ? 1.0 : 0.0, 0));
    std::unique_ptr<NurbsSurf> c(makeCurve(U, 3, pts));
    fairCurveControlPoints(c.get(), 0, c->uKnots->n);
    for (int i : {0, 1, 5, 6}) EXPECT_EQ(c->cartesianControlPointValue(i, 0)[1], pts[i][1]) << i;
    EXPECT_LT(c->cartesianControlPointValue(3, 0)[1], 0.5);  // the kink is pulled towards the line

    // A quadratic is left exactly as it is.
    std::unique_ptr<NurbsSurf> q(makeCurve({0, 0, 0, 0.5, 1, 1, 1}, 2, {pts[0], pts[3], pts[4], pts[6]}, {1, 2, 1, 1}));
    fairCurveControlPoints(q.get(), 0, 3);
    EXPECT_EQ(q->controlPointRef(1, 0)[3], 2.0);
    EXPECT_EQ(q->cartesianControlPointValue(1, 0)[1], 1.0);
}

TEST(FairCurveControlPoints, QuadrupleKnotSkipsTheDivision) {
    // Multiplicity 4 inside: some divisors vanish; the result must stay finite.
    const std::vector<double> U = {0, 0, 0, 0, 0.5, 0.5, 0.5, 0.5, 1, 1, 1, 1};
    std::vector<Vector> pts;
    for (int i = 0; i < 8; ++i) pts.push_back(Vector(i, (i % 2) * 0.3, 0));
    std::unique_ptr<NurbsSurf> c(makeCurve(U, 3, pts));
    fairCurveControlPoints(c.get(), 0, c->uKnots->n);
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(c->cartesianControlPointValue(i, 0)[k]));
}

TEST(FairSurfaceControlNet, InnerRowsOnly) {
    const std::vector<double> U = {0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1};
    std::unique_ptr<NurbsSurf> s(nurbs_test::makeRandomSurface(U, 3, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3, 7));
    std::unique_ptr<NurbsSurf> before(new NurbsSurf(*s));
    fairSurfaceControlNet(s.get(), true);
    const int nu = s->nuCtrlPts(), nv = s->nvCtrlPts();
    for (int i = 0; i < nu; ++i) {
        EXPECT_EQ(s->controlPointRef(i, 0), before->controlPointRef(i, 0));
        EXPECT_EQ(s->controlPointRef(i, nv - 1), before->controlPointRef(i, nv - 1));
        EXPECT_EQ(s->controlPointRef(i, 1)[3], 1.0);
    }
    // Inner rows: the row faired as a curve by itself.
    const knots deg(0, 0, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf row(before->uKnots, &deg);
    for (int i = 0; i < nu; ++i) row.controlPointRef(i, 0) = before->controlPointRef(i, 2);
    fairCurveControlPoints(&row, 0, nu - 1);
    for (int i = 0; i < nu; ++i) EXPECT_EQ(s->controlPointRef(i, 2), row.controlPointRef(i, 0));

    // Two columns: no inner column, nothing changes, weights included.
    std::unique_ptr<NurbsSurf> two(nurbs_test::makeRandomSurface({0, 0, 1, 1}, 1, {0, 0, 0, 0, 1, 1, 1, 1}, 3, 9));
    std::unique_ptr<NurbsSurf> twoBefore(new NurbsSurf(*two));
    fairSurfaceControlNet(two.get(), false);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(two->controlPointRef(i, j), twoBefore->controlPointRef(i, j));
}
