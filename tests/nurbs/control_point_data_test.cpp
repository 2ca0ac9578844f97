// Data points from control nets, nearest knots and control-row removal.
#include <gtest/gtest.h>

#include <memory>

#include "nurbs/control_point_data.h"
#include "nurbs_test_support.h"

using nurbs_test::makeCurve;

TEST(ControlPointParameters, CurveRecordsAndNearestKnots) {
    // A cubic arc-like curve; records at the control points, projected onto the curve.
    std::unique_ptr<NurbsSurf> c(makeCurve({0, 0, 0, 0, 0.4, 1, 1, 1, 1}, 3,
                                           {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 1.5, 0), Vector(3, 1, 0),
                                            Vector(4, 0, 0)}));
    CMessPunktArray points;
    controlPointParameters(c.get(), points);
    ASSERT_EQ(points.count, 5);
    for (int i = 0; i < 5; ++i) {
        const MessPunkt &r = points.items[i];
        EXPECT_EQ(r.spanU, i);
        EXPECT_EQ(r.spanV, 0);
        EXPECT_EQ(r.uv[1], 0.0);
        EXPECT_EQ(r.Normal.n, 0);
        EXPECT_EQ(r.Point, c->cartesianControlPointValue(i, 0));
        // The foot point is the nearest curve point: no sample does better.
        const Vector foot = c->evalPoint(r.uv[0], 0);
        const double d = norm(vectorDifference(foot, r.Point));
        for (int k = 0; k <= 200; ++k)
            EXPECT_LE(d, norm(vectorDifference(c->evalPoint(k / 200.0, 0), r.Point)) + 1e-9);
    }
    EXPECT_EQ(points.items[0].uv[0], 0.0);
    int ku = -1, kv = -1;
    nearestKnotOfControlPoint(c.get(), 0, 0, &ku, &kv, false);
    EXPECT_EQ(ku, 3);  // the search starts at p
    EXPECT_EQ(kv, 0);
    nearestKnotOfControlPoint(c.get(), 0, 0, &ku, &kv, true);
    EXPECT_EQ(ku, 4);
    nearestKnotOfControlPoint(c.get(), 4, 0, &ku, &kv, true);
    EXPECT_EQ(ku, 4);  // n + 1 = 5 moves to n
}

TEST(ControlPointParameters, SurfaceRecordsCarryNormals) {
    std::unique_ptr<NurbsSurf> s(
        nurbs_test::makeRandomSurface({0, 0, 0, 1, 1, 1}, 2, {0, 0, 0.5, 1, 1}, 1, 4, 1.0, 1.0));
    CMessPunktArray points;
    controlPointParameters(s.get(), points);
    ASSERT_EQ(points.count, 9);
    for (int i = 0, k = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j, ++k) {
            const MessPunkt &r = points.items[k];
            EXPECT_EQ(r.spanU, i);
            EXPECT_EQ(r.spanV, j);
            ASSERT_EQ(r.Normal.n, 3);
            EXPECT_NEAR(norm(r.Normal), 1.0, 1e-12);
        }
}

TEST(RemoveControlRow, BezierKnotAndDirectionCases) {
    // Single cubic Bezier span: one degree lower, rows 0, 2, 3 kept.
    {
        std::vector<Vector> pts = {Vector(0, 0, 0), Vector(1, 2, 0), Vector(2, 2, 0), Vector(3, 0, 0)};
        std::unique_ptr<NurbsSurf> c(makeCurve({0, 0, 0, 0, 1, 1, 1, 1}, 3, pts, {1, 2, 1, 1}));
        removeControlRow(c.get(), 1, 0);
        ASSERT_EQ(c->uKnots->p, 2);
        ASSERT_EQ(c->nuCtrlPts(), 3);
        EXPECT_EQ(c->cartesianControlPointValue(0, 0), pts[0]);
        EXPECT_EQ(c->cartesianControlPointValue(1, 0), pts[2]);
        EXPECT_EQ(c->cartesianControlPointValue(2, 0), pts[3]);
    }
    // p = n = 1: unchanged.
    {
        std::unique_ptr<NurbsSurf> c(makeCurve({0, 0, 1, 1}, 1, {Vector(0, 0, 0), Vector(1, 0, 0)}));
        removeControlRow(c.get(), 0, 0);
        EXPECT_EQ(c->uKnots->p, 1);
        EXPECT_EQ(c->nuCtrlPts(), 2);
    }
    // A knot goes with the row; weights of the other rows stay.
    {
        std::vector<Vector> pts;
        for (int i = 0; i < 6; ++i) pts.push_back(Vector(i, i % 2, 0));
        std::unique_ptr<NurbsSurf> c(
            makeCurve({0, 0, 0, 0, 0.25, 0.5, 1, 1, 1, 1}, 3, pts, {1, 1.5, 1, 2, 1, 1}));
        removeControlRow(c.get(), 3, 0);
        ASSERT_EQ(c->nuCtrlPts(), 5);
        EXPECT_EQ(c->uKnots->n, 4);
        EXPECT_EQ(c->controlPointRef(1, 0)[3], 1.5);
        EXPECT_EQ(c->cartesianControlPointValue(3, 0), pts[4]);
    }
    // Direction 2 removes a v column and leaves u as it was.
    {
        std::unique_ptr<NurbsSurf> s(nurbs_test::makeRandomSurface({0, 0, 0, 0.5, 1, 1, 1}, 2,
                                                                   {0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1}, 3, 8));
        std::unique_ptr<NurbsSurf> before(new NurbsSurf(*s));
        removeControlRow(s.get(), 2, 2);
        EXPECT_EQ(s->nuCtrlPts(), 4);
        EXPECT_EQ(s->uKnots->p, 2);
        ASSERT_EQ(s->nvCtrlPts(), 5);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(s->controlPointRef(i, 1), before->controlPointRef(i, 1));
            EXPECT_EQ(s->controlPointRef(i, 2), before->controlPointRef(i, 3));
        }
    }
}
