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
#include "support/gauss_jordan.h"
#include "nurbs/line_curve.h"
#include "numerics/matrix.h"
#include "numerics/rotation.h"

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

namespace {

// Closed runs round the unit circle in the xy plane with unevenly spaced points.
std::vector<Vector> unevenCircleRun(const std::vector<double> &turns) {
    std::vector<Vector> run;
    for (const double a : turns)
        run.push_back(Vector(std::cos(2 * M_PI * a), std::sin(2 * M_PI * a), 0.0));
    return run;
}

struct UnevenRun {
    const char *name;
    std::vector<double> turns;  // fractions of a full turn, increasing in [0, 1)
};

std::vector<UnevenRun> unevenRuns() {
    std::vector<UnevenRun> runs;
    UnevenRun quarter{"40 points on a quarter, 8 on the rest", {}};
    for (int i = 0; i < 40; ++i)
        quarter.turns.push_back(0.25 * i / 40);
    for (int i = 0; i < 8; ++i)
        quarter.turns.push_back(0.25 + 0.75 * i / 8);
    runs.push_back(quarter);
    UnevenRun fourfold{"12 points on a twelfth, 12 on the rest", {}};
    for (int i = 0; i < 12; ++i)
        fourfold.turns.push_back(i / 144.0);
    for (int i = 0; i < 12; ++i)
        fourfold.turns.push_back(1.0 / 12 + (11.0 / 12) * i / 12);
    runs.push_back(fourfold);
    UnevenRun growing{"30 gaps growing by 15 % each", {}};
    double gap = 1.0, sum = 0.0;
    std::vector<double> gaps;
    for (int i = 0; i < 30; ++i, gap *= 1.15) {
        gaps.push_back(gap);
        sum += gap;
    }
    double at = 0.0;
    for (const double g : gaps) {
        growing.turns.push_back(at / sum);
        at += g;
    }
    runs.push_back(growing);
    return runs;
}

// The parameters of the closed run (the chord back to the first point included) on [0, 1]:
// accumulated chords (method 1) or their square roots (method 2); the last entry is 1.
std::vector<double> closedRunParameters(const std::vector<Vector> &run, int method) {
    const int n = int(run.size());
    std::vector<double> t(n + 1, 0.0);
    for (int i = 0; i < n; ++i) {
        const double chord = norm(vectorDifference(run[(i + 1) % n], run[i]));
        t[i + 1] = t[i] + (method == 2 ? std::sqrt(chord) : chord);
    }
    for (double &v : t)
        v /= t[n];
    return t;
}

// The classical periodic cubic spline through the closed run with its knots at the given
// parameters, written with its second derivatives M_i at the points: the cyclic system
// h_(i-1) M_(i-1) + 2 (h_(i-1) + h_i) M_i + h_i M_(i+1) = 6 (d_i - d_(i-1)) per coordinate,
// d_i the divided difference over the span from point i, solved densely.  Returns
// perSpan samples of every span.
std::vector<Vector> periodicCubicSplineSamples(const std::vector<Vector> &run, const std::vector<double> &t,
                                               int perSpan) {
    const int n = int(run.size());
    std::vector<double> h(n);
    for (int i = 0; i < n; ++i)
        h[i] = t[i + 1] - t[i];
    std::vector<std::vector<double>> M(3, std::vector<double>(n));
    for (int c = 0; c < 3; ++c) {
        std::vector<std::vector<double>> A(n, std::vector<double>(n + 1, 0.0));
        for (int i = 0; i < n; ++i) {
            const int before = (i + n - 1) % n, after = (i + 1) % n;
            A[i][before] += h[before];
            A[i][i] += 2 * (h[before] + h[i]);
            A[i][after] += h[i];
            A[i][n] = 6 * ((run[after][c] - run[i][c]) / h[i] - (run[i][c] - run[before][c]) / h[before]);
        }
        testsupport::gaussJordan(A, n);
        for (int i = 0; i < n; ++i)
            M[c][i] = A[i][n] / A[i][i];
    }
    std::vector<Vector> samples;
    for (int i = 0; i < n; ++i) {
        const int after = (i + 1) % n;
        for (int k = 0; k < perSpan; ++k) {
            const double s = h[i] * k / perSpan, r = h[i] - s;
            Vector q(0.0, 0.0, 0.0);
            for (int c = 0; c < 3; ++c)
                q[c] = (M[c][i] * r * r * r + M[c][after] * s * s * s) / (6 * h[i]) +
                       (run[i][c] / h[i] - M[c][i] * h[i] / 6) * r + (run[after][c] / h[i] - M[c][after] * h[i] / 6) * s;
            samples.push_back(q);
        }
    }
    return samples;
}

// The distance of p from the unit circle in the xy plane.
double unitCircleMiss(const Vector &p) { return std::hypot(std::hypot(p[0], p[1]) - 1.0, p[2]); }

// Where users' data differs from the unit circle: size, place and turn.
struct Placement {
    double scale;
    Vector shift;
    Vector axis;
    double angle;
    Vector apply(const Vector &p) const {
        const Vector turned = matrixTimesVector(CRotation(axis, angle), p);
        return Vector(scale * turned[0] + shift[0], scale * turned[1] + shift[1], scale * turned[2] + shift[2]);
    }
    Vector undo(const Vector &q) const {
        const Vector back((q[0] - shift[0]) / scale, (q[1] - shift[1]) / scale, (q[2] - shift[2]) / scale);
        return matrixTimesVector(CRotation(axis, -angle), back);
    }
};

}  // namespace

TEST(InterpolateCurve, ClosedCurveThroughUnevenPointsStaysNearThePeriodicSpline) {
    // Unevenly spaced points round a circle, interpolated closed: the curve stays as close to
    // the circle as the periodic cubic spline with its knots at the same parameters (within
    // 3x), for odd and even degree, chord and centripetal parameters, at any size, place and
    // turn of the data.
    const Placement placements[] = {
        {1.0, Vector(0.0, 0.0, 0.0), Vector(0.0, 0.0, 1.0), 0.0},
        {1e-3, Vector(5e-3, -3e-3, 2e-3), Vector(1.0, 2.0, 3.0), 0.7},
        {1e5, Vector(3e5, 1e5, -2e5), Vector(0.0, 1.0, 0.0), M_PI / 2},
        {1.0, Vector(100.0, 200.0, -50.0), Vector(-2.0, 1.0, 0.5), 2.1},
    };
    for (const UnevenRun &run : unevenRuns()) {
        const std::vector<Vector> circle = unevenCircleRun(run.turns);
        for (const int method : {1, 2}) {
            double reference = 0.0;
            for (const Vector &q : periodicCubicSplineSamples(circle, closedRunParameters(circle, method), 100))
                reference = std::max(reference, unitCircleMiss(q));
            for (const Placement &place : placements) {
                std::vector<Vector> placed;
                for (const Vector &p : circle)
                    placed.push_back(place.apply(p));
                for (const int degree : {2, 3, 4, 5}) {
                    const std::string what = std::string(run.name) + ", method " + std::to_string(method) +
                                             ", degree " + std::to_string(degree) + ", scale " +
                                             std::to_string(place.scale);
                    Points p(placed);
                    std::unique_ptr<NurbsSurf> curve(interpolateCurve(p.subset, method, degree, false, true));
                    ASSERT_TRUE(curve) << what;
                    EXPECT_EQ(curve->uKnots->p, degree) << what;
                    EXPECT_EQ(curve->uKnots->endCondition, knots::CyclicEnd) << what;
                    EXPECT_LT(largestMiss(curve.get(), p.subset), 1e-9 * place.scale) << what;
                    const double u0 = curve->startU(), u1 = curve->endU();
                    const int samples = 100 * int(circle.size());
                    double worst = 0.0;
                    for (int k = 0; k <= samples; ++k)
                        worst = std::max(worst,
                                         unitCircleMiss(place.undo(curve->evalPoint(u0 + (u1 - u0) * k / samples, 0))));
                    EXPECT_LT(worst, 3.0 * reference) << what << ": reference " << reference;
                }
            }
        }
    }
}

TEST(InterpolateCurve, ClosedCurveIsTheSameWhicheverPointComesFirst) {
    // A closed run has no first point: started at any of its points it gives the same curve,
    // its parameters moved by the parameter of the new first point.  The seam is no
    // different from any other place, for odd and even degree, evenly or unevenly spaced.
    std::vector<double> even;
    for (int i = 0; i < 48; ++i)
        even.push_back(i / 48.0);
    std::vector<std::vector<double>> spacings = {even};
    for (const UnevenRun &run : unevenRuns())
        spacings.push_back(run.turns);
    for (const std::vector<double> &turns : spacings) {
        const std::vector<Vector> circle = unevenCircleRun(turns);
        const int n = int(circle.size());
        for (const int method : {1, 2})
            for (const int degree : {2, 3, 4, 5}) {
                Points first(circle);
                std::unique_ptr<NurbsSurf> a(interpolateCurve(first.subset, method, degree, false, true));
                ASSERT_TRUE(a);
                for (const int start : {1, n / 3, n - 5, n - 1}) {
                    std::vector<Vector> turned;
                    for (int i = 0; i < n; ++i)
                        turned.push_back(circle[(i + start) % n]);
                    Points other(turned);
                    std::unique_ptr<NurbsSurf> b(interpolateCurve(other.subset, method, degree, false, true));
                    ASSERT_TRUE(b);
                    const double moved = first.u(start);
                    double worst = 0.0;
                    for (int k = 0; k < 20 * n; ++k) {
                        const double u = a->startU() + (a->endU() - a->startU()) * k / (20.0 * n);
                        worst = std::max(worst, norm(vectorDifference(a->evalPoint(u, 0), b->evalPoint(u - moved, 0))));
                    }
                    EXPECT_LT(worst, 1e-9) << n << " points, method " << method << ", degree " << degree
                                           << ", starting at " << start;
                }
            }
    }
}
