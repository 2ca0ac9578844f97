// Global curve interpolation, interpolation on given knots, knots from control polygons.

#include "nurbs/curve_interpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "nurbs/point_parametrisation.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "support/capture_output.h"
#include "support/data_points.h"
#include "nurbs/line_curve.h"

namespace {

using Points = testsupport::DataPoints;
using testsupport::largestMiss;

std::vector<double> knotList(knots &k) {
    std::vector<double> v;
    for (int i = 0; i <= k.n + k.p + 1; ++i)
        v.push_back(k.value(i));
    return v;
}

std::vector<Vector> circlePoints(int n) {
    std::vector<Vector> v;
    for (int i = 0; i < n; ++i)
        v.push_back(Vector(std::cos(2 * M_PI * i / n), std::sin(2 * M_PI * i / n), 0.0));
    return v;
}

}  // namespace

TEST(InterpolateCurve, BookExampleWithChordLengths) {
    Points p({Vector(0, 0, 0), Vector(3, 4, 0), Vector(-1, 4, 0), Vector(-4, 0, 0), Vector(-4, -3, 0)});
    std::unique_ptr<NurbsSurf> c(interpolateCurve(p.subset, 1, 3, false, false));
    ASSERT_TRUE(c);
    const double u[5] = {0, 5.0 / 17, 9.0 / 17, 14.0 / 17, 1};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(p.u(i), u[i], 1e-15) << i;
    const std::vector<double> expected = {0, 0, 0, 0, 28.0 / 51, 1, 1, 1, 1};
    const std::vector<double> got = knotList(*c->uKnots);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-15) << i;
    EXPECT_EQ(c->uKnots->endCondition, knots::ClampedEnd);
    EXPECT_LT(largestMiss(c.get(), p.subset), 1e-7);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(c->controlPointAt(i, 0)[3], 1.0);
}

TEST(InterpolateCurve, DegreeFollowsThePointCount) {
    const struct {
        std::vector<Vector> points;
        int method, degree, expectedDegree;
    } cases[] = {
        {{Vector(0, 0, 0), Vector(2, 1, 0)}, 1, 3, 1},
        {{Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 1)}, 2, 3, 2},
        {{Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 1), Vector(4, 0, 1)}, 0, 0, 1},
        {{Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 1), Vector(4, 0, 1)}, 2, 5, 3},
    };
    for (const auto &c : cases) {
        Points p(c.points);
        std::unique_ptr<NurbsSurf> curve(interpolateCurve(p.subset, c.method, c.degree, true, false));
        ASSERT_TRUE(curve);
        EXPECT_EQ(curve->uKnots->p, c.expectedDegree);
        EXPECT_EQ(curve->nuCtrlPts(), int(c.points.size()));
        EXPECT_EQ(p.u(p.subset.size() - 1), 1.0);  // parameters written also for degree 1
        EXPECT_LT(largestMiss(curve.get(), p.subset), 1e-7);
    }
    // Two points: the control points are the points.
    Points two({Vector(0, 0, 0), Vector(2, 1, 0)});
    std::unique_ptr<NurbsSurf> line(interpolateCurve(two.subset, 1, 3, false, false));
    EXPECT_TRUE(nearlyEqual(line->cartesianControlPointValue(1, 0), Vector(2, 1, 0)));
    Points one({Vector(0, 0, 0)});
    EXPECT_EQ(interpolateCurve(one.subset, 1, 3, false, false), nullptr);
}

TEST(InterpolateCurve, CoincidentPointsGiveTheEmergencyPolyline) {
    for (int method : {1, 2}) {
        Points p(std::vector<Vector>(6, Vector(1, 2, 3)));
        NurbsSurf *curve = nullptr;
        const std::string said =
            testsupport::captureStdout([&] { curve = interpolateCurve(p.subset, method, 3, false, false); });
        std::string expected = "emergency case in Interpolation of 6 points encountered.\n";
        for (int i = 0; i < 10; ++i)
            expected += "mp=[1,2,3]\n";
        EXPECT_EQ(said.substr(said.find("emergency")), expected);
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(curve->uKnots->p, 1);
        EXPECT_EQ(curve->uKnots->endCondition, knots::ClampedEnd);
        EXPECT_EQ(curve->nuCtrlPts(), 6);
        delete curve;
    }
}

TEST(InterpolateCurve, ClosedCurveLeavesArrayAndSubsetAtTheirCounts) {
    Points p(circlePoints(8));
    std::unique_ptr<NurbsSurf> c(interpolateCurve(p.subset, 2, 3, true, true));
    ASSERT_TRUE(c);
    EXPECT_EQ(p.array.count, 8);
    EXPECT_EQ(p.subset.size(), 8);
    EXPECT_EQ(c->uKnots->endCondition, knots::CyclicEnd);
    EXPECT_EQ(c->nuCtrlPts(), 8);
    EXPECT_DOUBLE_EQ(c->uKnots->uend, 1.0);
    EXPECT_LT(largestMiss(c.get(), p.subset), 1e-6);
    // The curve closes on itself smoothly: the end meets the start.
    EXPECT_LT(norm(vectorDifference(c->evalPoint(c->uKnots->ustart, 0), c->evalPoint(c->uKnots->uend, 0))), 1e-9);

    Points q(circlePoints(8), {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 1.0});
    std::string said = testsupport::captureStdout([&] { EXPECT_EQ(interpolateCurve(q.subset, 5, 3, false, true), nullptr); });
    EXPECT_EQ(testsupport::countOf(said, "\n"), 1);
    EXPECT_EQ(q.array.count, 8);
}

TEST(InterpolateCurve, StoredParametersAndReparametrisation) {
    const std::vector<Vector> wave = {Vector(0, 0, 0), Vector(1, 0.5, 0), Vector(2, 0, 0.2), Vector(3, -0.4, 0),
                                      Vector(4, 0.1, 0.3), Vector(5, 0, 0)};
    // Method 5 keeps the parameters the points carry.
    const std::vector<double> u = {0, 0.1, 0.3, 0.55, 0.8, 1.0};
    Points kept(wave, u);
    std::unique_ptr<NurbsSurf> c(interpolateCurve(kept.subset, 5, 3, false, false));
    ASSERT_TRUE(c);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(kept.u(i), u[i]);
    EXPECT_LT(largestMiss(c.get(), kept.subset), 1e-7);

    // The open reparametrisation moves the parameters onto the control-polygon curve and
    // the result meets the points at the moved parameters.
    Points moved(wave);
    std::unique_ptr<NurbsSurf> r(interpolateCurve(moved.subset, 2, 3, true, false));
    ASSERT_TRUE(r);
    Points plain(wave);
    parametrizePoints(plain.subset, 1.0, 2, 3);
    bool differs = false;
    for (int i = 1; i < 5; ++i)
        differs = differs || std::fabs(moved.u(i) - plain.u(i)) > 1e-6;
    EXPECT_TRUE(differs);
    for (int i = 1; i < 6; ++i)
        EXPECT_GT(moved.u(i), moved.u(i - 1));
    EXPECT_LT(largestMiss(r.get(), moved.subset), 1e-7);
}

TEST(InterpolateCurve, WholeArrayFormSelectsEveryPoint) {
    CMessPunktArray array;
    for (int i = 0; i < 5; ++i)
        array.append(MessPunkt(Vector(i, i * i, 0), Vector(0.0, 0.0)));
    std::unique_ptr<NurbsSurf> c(interpolateCurve(array, 0, 3, false, false));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->nuCtrlPts(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(array.items[i].uv[0], i / 4.0);  // every record was parametrised
}

TEST(InterpolateWithKnots, ChordParametersOverTheKnotDomain) {
    Points p({Vector(0, 0, 0), Vector(3, 0, 0), Vector(3, 4, 0), Vector(3, 4, 2)}, {9, 9, 9, 9});
    knots kv(3, 3, 0.0, 2.0, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<NurbsSurf> c(interpolateWithKnots(&kv, p.subset, 1));
    ASSERT_TRUE(c);
    const double u[4] = {0, 2 * 3.0 / 9, 2 * 7.0 / 9, 2};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(p.u(i), u[i], 1e-15);
    EXPECT_LT(largestMiss(c.get(), p.subset), 1e-7);

    // Any other mode keeps the parameters; too few points for the knots give null.
    Points q({Vector(0, 0, 0), Vector(1, 1, 0)}, {0, 2});
    std::string said = testsupport::captureStdout([&] { EXPECT_EQ(interpolateWithKnots(&kv, q.subset, 0), nullptr); });
    EXPECT_NE(said.find("2 points for 4 control points"), std::string::npos);
}

TEST(KnotsFromPoints, Cases) {
    const auto curveOf = [](const std::vector<Vector> &pts) {
        knots kv(int(pts.size()) - 1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
        NurbsSurf *c = new NurbsSurf(&kv, nullptr);
        for (std::size_t i = 0; i < pts.size(); ++i)
            c->setControlPointWeighted(int(i), 0, pts[i], 1.0);
        return std::unique_ptr<NurbsSurf>(c);
    };
    // n = p: one uniform span on [0, 1]; n < p: none.
    auto four = curveOf({Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 1, 0), Vector(3, 0, 0)});
    std::unique_ptr<knots> bezier(knotsFromPoints(four.get(), 3));
    ASSERT_TRUE(bezier);
    EXPECT_EQ(knotList(*bezier), std::vector<double>({0, 0, 0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(knotsFromPoints(four.get(), 4), nullptr);

    // Two equally flat corners (1 and 2, triangle area 1 each; 3 and 4 are sharper): the
    // first goes, the chords of 0 2 3 4 5 make the knots.
    auto zigzag = curveOf({Vector(0, 0, 0), Vector(1, 1, 0), Vector(3, 1, 0), Vector(4, 0, 0), Vector(4, -3, 0),
                           Vector(0, -3, 0)});
    std::unique_ptr<knots> k2(knotsFromPoints(zigzag.get(), 2));
    ASSERT_TRUE(k2);
    const double c1 = std::sqrt(10.0), c2 = c1 + std::sqrt(2.0), c3 = c2 + 3, total = c3 + 4;
    const std::vector<double> expected = {0, 0, 0, c1, c2, c3, total, total, total};
    const std::vector<double> got = knotList(*k2);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-12) << i;

    EXPECT_DOUBLE_EQ(triangleArea(Vector(0, 0, 0), Vector(2, 0, 0), Vector(0, 3, 0)), 3.0);
    EXPECT_EQ(triangleArea(Vector(0, 0, 0), Vector(1, 1, 1), Vector(2, 2, 2)), 0.0);
}

TEST(InterpolateWithPolygonKnots, UniformOrFromThePolygon) {
    const std::vector<Vector> pts = {Vector(0, 0, 0), Vector(1, 2, 0), Vector(3, 2, 0), Vector(4, 0, 0),
                                     Vector(6, 1, 0)};
    Points uniform(pts, {0, 0.25, 0.5, 0.75, 1});
    std::unique_ptr<NurbsSurf> a(interpolateWithPolygonKnots(uniform.subset, 3, true));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->uKnots->uniformity, knots::Uniform);
    EXPECT_LT(largestMiss(a.get(), uniform.subset), 1e-7);

    // The polygon's knots run over its reduced length: the points carry parameters there.
    Points fromPolygon(pts);
    std::unique_ptr<NurbsSurf> polyline(polylineThroughSubset(fromPolygon.subset, 0));
    std::unique_ptr<knots> polygonKnots(knotsFromPoints(polyline.get(), 3));
    const double S = polygonKnots->uend;
    EXPECT_GT(S, 1.0);
    parametrizePoints(fromPolygon.subset, S, 1, 3);
    std::unique_ptr<NurbsSurf> b(interpolateWithPolygonKnots(fromPolygon.subset, 3, false));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->uKnots->uend, S);
    EXPECT_LT(largestMiss(b.get(), fromPolygon.subset), 1e-7);

    Points tooFew({Vector(0, 0, 0), Vector(1, 0, 0)}, {0, 1});
    EXPECT_EQ(interpolateWithPolygonKnots(tooFew.subset, 3, false), nullptr);
    Points single({Vector(0, 0, 0)});
    EXPECT_EQ(interpolateWithPolygonKnots(single.subset, 3, true), nullptr);
}

TEST(ParametrizeByControlPolygon, ParametersAreFootPointsOnThePolygonCurve) {
    // The curve on the knots with the points as control points: every parameter ends at
    // a foot point, where the chord to the point is orthogonal to the curve's tangent.
    const std::vector<Vector> wave = {Vector(0, 0, 0), Vector(1, 0.8, 0), Vector(2, 0, 0.2), Vector(3, -0.6, 0),
                                      Vector(4, 0.1, 0.3), Vector(5, 0, 0)};
    Points p(wave);
    knots kv(5, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    EXPECT_TRUE(parametrizeByControlPolygon(p.subset, &kv, 0));
    NurbsSurf polygonCurve(&kv, nullptr);
    for (int i = 0; i < 6; ++i)
        polygonCurve.setControlPointWeighted(i, 0, wave[i], 1.0);
    EXPECT_EQ(p.u(0), 0.0);
    EXPECT_EQ(p.u(5), 1.0);
    for (int i = 1; i < 5; ++i) {
        EXPECT_GT(p.u(i), p.u(i - 1));
        Vector **d = polygonCurve.derivatives(1, p.u(i), 0.0);
        const Vector chord = vectorDifference(wave[i], d[0][0]);
        EXPECT_LT(std::fabs(dotProduct(chord, normalizedVector(d[1][0]))), 1e-9) << i;
    }
}

TEST(InterpolateCurve, ClosedCurveFollowsACircleBetweenItsPoints) {
    // Points on a circle of radius 1.5, evenly spaced or bunched (the angles of point i move by
    // up to a third of a step), interpolated closed.  Between the points a periodic interpolant
    // stays on the circle to a small part of (2 pi / N)^4 r; the span by the seam is no different.
    struct Case {
        int points;
        int degree;
        int method;
        double bunching;
        double largest;
    };
    const Case cases[] = {
        {8, 3, 1, 0.0, 6e-3},   {24, 3, 1, 0.0, 7e-5},  {48, 3, 1, 0.0, 5e-6},  {96, 3, 1, 0.0, 3e-7},
        {48, 3, 2, 0.0, 5e-6},  {48, 3, 1, 0.3, 5e-5},  {25, 3, 1, 0.3, 8e-4},  {48, 2, 1, 0.0, 2e-4},
        {47, 2, 1, 0.0, 2e-4},  {48, 5, 1, 0.0, 5e-6},
    };
    for (const Case &c : cases) {
        std::vector<Vector> round;
        for (int i = 0; i < c.points; ++i) {
            const double step = 2 * M_PI / c.points;
            const double a = step * (i + c.bunching * std::sin(3.0 * step * i));
            round.push_back(Vector(1.5 * std::cos(a), 1.5 * std::sin(a), 0.0));
        }
        Points p(round);
        std::unique_ptr<NurbsSurf> curve(interpolateCurve(p.subset, c.method, c.degree, false, true));
        ASSERT_TRUE(curve) << c.points << " points, degree " << c.degree;
        EXPECT_EQ(curve->uKnots->endCondition, knots::CyclicEnd);
        EXPECT_LT(largestMiss(curve.get(), p.subset), 1e-7) << c.points << " points, degree " << c.degree;
        const double u0 = curve->startU(), u1 = curve->endU();
        double worst = 0.0;
        for (int k = 0; k <= 100 * c.points; ++k) {
            const Vector q = curve->evalPoint(u0 + (u1 - u0) * k / (100.0 * c.points), 0);
            worst = std::max(worst, std::fabs(std::hypot(q[0], q[1]) - 1.5));
        }
        EXPECT_LT(worst, c.largest) << c.points << " points, degree " << c.degree << ", method " << c.method
                                    << ", bunching " << c.bunching;
    }
}
