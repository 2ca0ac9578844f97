// Curves from control polygons, polylines and tangent lines; compatible resampling.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../support/capture_output.h"
#include "nurbs/polygon_curves.h"
#include "nurbs_test_support.h"

using nurbs_test::makeCurve;
using nurbs_test::quarterCircle;

namespace {

std::vector<Vector> controlPoints(NurbsSurf *c) {
    std::vector<Vector> v;
    for (int i = 0; i < c->nuCtrlPts(); ++i)
        v.push_back(c->cartesianControlPointValue(i, 0));
    return v;
}

void expectPoints(NurbsSurf *c, const std::vector<Vector> &expected, double tol) {
    const std::vector<Vector> got = controlPoints(c);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_LT(norm(vectorDifference(got[i], expected[i])), tol) << "vertex " << i;
}

// A cubic wave over [0, 10] along x with the given number of control points.
NurbsSurf *wave(int count) {
    const knots kv(count - 1, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *c = new NurbsSurf(&kv, nullptr);
    for (int i = 0; i < count; ++i)
        c->setCartesianControlPoint(i, 0, Vector(10.0 * i / (count - 1), std::sin(1.3 * i), 0.1 * i));
    return c;
}

}  // namespace

TEST(TangentPolygon, Cases) {
    {
        std::unique_ptr<NurbsSurf> arc(quarterCircle());
        std::unique_ptr<NurbsSurf> P(tangentPolygon(arc.get(), 0.0021816615649929));
        ASSERT_NE(P, nullptr);
        EXPECT_EQ(P->uKnots->p, 1);
        expectPoints(P.get(), {Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)}, 1e-9);
    }
    {
        // A straight cubic: the closing corner lies on the line (or on the end point) and is
        // dropped by the straightening.
        std::unique_ptr<NurbsSurf> line(
            makeCurve({0, 0, 0, 0, 1, 1, 1, 1}, 3, {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 2, 0), Vector(3, 3, 0)}));
        std::unique_ptr<NurbsSurf> P(tangentPolygon(line.get(), 1e-3));
        ASSERT_NE(P, nullptr);
        expectPoints(P.get(), {Vector(0, 0, 0), Vector(3, 3, 0)}, 1e-12);
    }
    {
        // A polyline of two spans is its own tangent polygon.
        std::unique_ptr<NurbsSurf> poly(
            makeCurve({0, 0, 0.5, 1, 1}, 1, {Vector(0, 0, 0), Vector(2, 0, 0), Vector(2, 1, 0)}));
        std::unique_ptr<NurbsSurf> P(tangentPolygon(poly.get(), 1e-3));
        ASSERT_NE(P, nullptr);
        expectPoints(P.get(), {Vector(0, 0, 0), Vector(2, 0, 0), Vector(2, 1, 0)}, 1e-12);
    }
}

TEST(ResampleControlPolygon, Cases) {
    // Equal legs: the polygon comes back.
    std::unique_ptr<NurbsSurf> c(
        makeCurve({0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3,
                  {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(2, 1, 0), Vector(2, 2, 0)}));
    std::unique_ptr<NurbsSurf> same(resampleControlPolygon(c.get(), 4, 1));
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->uKnots->p, 1);
    expectPoints(same.get(), controlPoints(c.get()), 1e-12);
    // Three points at the thirds of a length-4 polygon: a corner is cut.
    std::unique_ptr<NurbsSurf> cut(resampleControlPolygon(c.get(), 2, 2));
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->uKnots->p, 2);
    expectPoints(cut.get(), {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 2, 0)}, 1e-12);
    // Outside 1 <= b <= a, and a surface: nothing.
    EXPECT_EQ(resampleControlPolygon(c.get(), 2, 3), nullptr);
    EXPECT_EQ(resampleControlPolygon(c.get(), 2, 0), nullptr);
    const knots u(1, 1, 0, 1, knots::ClampedEnd, knots::Uniform);
    NurbsSurf surface(&u, &u);
    EXPECT_EQ(resampleControlPolygon(&surface, 2, 1), nullptr);
}

TEST(ReduceCurveByPolyline, Cases) {
    // A straight cubic of length 30: two control points, degree min(1, b).
    std::unique_ptr<NurbsSurf> line(makeCurve({0, 0, 0, 0, 1, 1, 1, 1}, 3,
                                              {Vector(0, 0, 0), Vector(10, 0, 0), Vector(20, 0, 0), Vector(30, 0, 0)}));
    std::unique_ptr<NurbsSurf> R(reduceCurveByPolyline(line.get(), 6, 3, 1e-3));
    ASSERT_NE(R, nullptr);
    EXPECT_EQ(R->uKnots->p, 1);
    expectPoints(R.get(), {Vector(0, 0, 0), Vector(30, 0, 0)}, 1e-9);
    // A bent curve keeps more vertices, all on the curve, at most a + 1.
    std::unique_ptr<NurbsSurf> arc(quarterCircle(40.0));
    std::unique_ptr<NurbsSurf> A(reduceCurveByPolyline(arc.get(), 5, 3, 1e-3));
    ASSERT_NE(A, nullptr);
    EXPECT_LE(A->nuCtrlPts(), 6);
    EXPECT_GE(A->nuCtrlPts(), 3);
    for (const Vector &v : controlPoints(A.get()))
        EXPECT_NEAR(norm(v), 40.0, 1e-6);
    // Too short for two samples: nothing.
    std::unique_ptr<NurbsSurf> tiny(makeCurve({0, 0, 1, 1}, 1, {Vector(0, 0, 0), Vector(1, 0, 0)}));
    EXPECT_EQ(reduceCurveByPolyline(tiny.get(), 3, 1, 1e-3), nullptr);
}

TEST(RefitCubicFromPolygon, Cases) {
    // A 30 degree arc of radius 10 and its tangent polygon of three vertices: a cubic of 5
    // control points from the arc's start to its end, near the arc (the line search that
    // refuses sharply turning control polygons keeps the fit from going all the way).
    const double c = std::cos(M_PI / 12), h = 10 * std::tan(M_PI / 12);
    std::unique_ptr<NurbsSurf> arc(makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(10, 0, 0), Vector(10, h, 0), Vector(10 * std::cos(M_PI / 6), 5, 0)},
                                             {1, c, 1}));
    std::unique_ptr<NurbsSurf> polygon(tangentPolygon(arc.get(), 1e-3));
    ASSERT_EQ(polygon->nuCtrlPts(), 3);
    NurbsSurf *K = nullptr;
    testsupport::captureStdout([&] { K = refitCubicFromPolygon(arc.get(), polygon.get()); });
    ASSERT_NE(K, nullptr);
    std::unique_ptr<NurbsSurf> owned(K);
    EXPECT_EQ(K->nuCtrlPts(), 5);
    EXPECT_EQ(K->uKnots->p, 3);
    EXPECT_LT(norm(vectorDifference(K->evalPoint(0.0, 0), Vector(10, 0, 0))), 1e-12);
    EXPECT_LT(norm(vectorDifference(K->evalPoint(1.0, 0), Vector(10 * std::cos(M_PI / 6), 5, 0))), 1e-12);
    for (int k = 0; k <= 20; ++k)
        EXPECT_NEAR(norm(K->evalPoint(k / 20.0, 0)), 10.0, 0.2);
    std::unique_ptr<NurbsSurf> quarter(quarterCircle(10.0));
    // Two vertices: the fixed straight segment, rejected by the length test.
    std::unique_ptr<NurbsSurf> chord(makeCurve({0, 0, 1, 1}, 1, {Vector(10, 0, 0), Vector(0, 10, 0)}));
    std::unique_ptr<NurbsSurf> far(makeCurve({0, 0, 1, 1}, 1, {Vector(0, 0, 0), Vector(0, 1, 0)}));
    NurbsSurf *rejected = nullptr;
    const std::string out = testsupport::captureStdout([&] { rejected = refitCubicFromPolygon(quarter.get(), far.get()); });
    EXPECT_EQ(rejected, nullptr);
    EXPECT_NE(out.find("length did no match "), std::string::npos);
    NurbsSurf *segment = nullptr;
    testsupport::captureStdout([&] { segment = refitCubicFromPolygon(quarter.get(), chord.get()); });
    ASSERT_NE(segment, nullptr);  // the chord is 0.9 of the arc
    std::unique_ptr<NurbsSurf> ownedSegment(segment);
    EXPECT_EQ(segment->uKnots->p, 1);
}

TEST(ResampleCurvesCompatible, Cases) {
    std::vector<std::unique_ptr<NurbsSurf>> old;
    ZQ::Array<NurbsSurf *> list;
    for (int count : {4, 6, 9}) {
        old.emplace_back(wave(count));
        list.append(old.back().get());
    }
    std::string out = testsupport::captureStdout([&] { EXPECT_TRUE(resampleCurvesCompatible(list, 3, true)); });
    ASSERT_EQ(list.count, 3);
    std::vector<std::unique_ptr<NurbsSurf>> fresh;
    for (int i = 0; i < 3; ++i) {
        fresh.emplace_back(list[i]);
        EXPECT_NE(list[i], old[i].get());
        EXPECT_EQ(list[i]->nuCtrlPts(), 13);
        EXPECT_EQ(list[i]->uKnots->p, 3);
        for (int k = 0; k <= list[0]->uKnots->n + 4; ++k)
            EXPECT_EQ(list[i]->uKnots->value(k), list[0]->uKnots->value(k));
        // Each new curve runs from its old curve's start to its end.
        EXPECT_LT(norm(vectorDifference(list[i]->startPoint(), old[i]->startPoint())), 1e-6);
    }
    EXPECT_EQ(testsupport::countOf(out, " in ["), 3) << out;

    // Curves of one control point: false, unchanged.
    const knots single(0, 0, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf a(&single, nullptr);
    ZQ::Array<NurbsSurf *> points;
    points.append(&a);
    EXPECT_FALSE(resampleCurvesCompatible(points, 3, false));
    ASSERT_EQ(points.count, 1);
    EXPECT_EQ(points[0], &a);
}
