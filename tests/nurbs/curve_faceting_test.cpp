// Chord-tolerance faceting of curves and of curves on surfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../support/capture_output.h"
#include "analytic_geometry.h"
#include "containers/messpunkt.h"
#include "nurbs/curve_faceting.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs_test_support.h"

using namespace nurbs_test;

namespace {

std::vector<double> facets(CParametricGeometry &curve, double dTol, bool verify, int maxPoints = 2000,
                           bool exact = false, bool ignoreBreaks = false, double maxChord = -1) {
    ZQ::List<double> params;
    const int n = curve.facetCurve(params, dTol, verify, maxPoints, exact, ignoreBreaks, maxChord);
    EXPECT_EQ(n, params.count);
    return std::vector<double>(params.items, params.items + params.count);
}

// Distance of p from the segment a..b over three coordinates.
double segmentDistance(const Vector &a, const Vector &b, const Vector &p) {
    double ab2 = 0, ap = 0;
    for (int k = 0; k < 3; ++k) {
        ab2 += (b[k] - a[k]) * (b[k] - a[k]);
        ap += (b[k] - a[k]) * (p[k] - a[k]);
    }
    const double s = ab2 > 0 ? std::clamp(ap / ab2, 0.0, 1.0) : 0.0;
    double d2 = 0;
    for (int k = 0; k < 3; ++k) d2 += (a[k] + s * (b[k] - a[k]) - p[k]) * (a[k] + s * (b[k] - a[k]) - p[k]);
    return std::sqrt(d2);
}

// The largest distance of the curve from its chords, sampled 40 times per chord.
double worstChordDeviation(CParametricGeometry &curve, const std::vector<double> &t) {
    double worst = 0;
    for (size_t i = 1; i < t.size(); ++i) {
        const Vector a = curve.pointAt(t[i - 1], 0), b = curve.pointAt(t[i], 0);
        for (int j = 1; j < 40; ++j)
            worst = std::max(worst, segmentDistance(a, b, curve.pointAt(t[i - 1] + (t[i] - t[i - 1]) * j / 40.0, 0)));
    }
    return worst;
}

bool strictlyRising(const std::vector<double> &t) {
    for (size_t i = 1; i < t.size(); ++i)
        if (!(t[i] > t[i - 1])) return false;
    return true;
}

}  // namespace

TEST(FacetCurve, CircleChordsStayWithinTolerance) {
    std::unique_ptr<NurbsSurf> circle(makeCircle(10.0));
    const std::vector<double> t = facets(*circle, 0.01, true);
    ASSERT_GT(t.size(), 10u);
    EXPECT_EQ(t.front(), 0.0);
    EXPECT_EQ(t.back(), 1.0);
    EXPECT_TRUE(strictlyRising(t));
    EXPECT_LE(worstChordDeviation(*circle, t), 0.01);
}

TEST(FacetCurve, CircleStepFollowsCurvatureWithoutVerification) {
    const double R = 10.0, dTol = 0.01;
    std::unique_ptr<NurbsSurf> circle(makeCircle(R));
    const std::vector<double> t = facets(*circle, dTol, false);
    const double expected = 2 * M_PI * R / std::sqrt(2 * R * dTol + dTol * dTol);
    EXPECT_NEAR(double(t.size()), expected, 0.1 * expected);
    EXPECT_TRUE(strictlyRising(t));
}

TEST(FacetCurve, BreakValuesAppearOnce) {
    // The rational circle has C0 knots at the quarters; a polyline at every knot.
    std::unique_ptr<NurbsSurf> circle(makeCircle(10.0));
    const std::vector<double> t = facets(*circle, 0.01, true);
    for (double b : {0.0, 0.25, 0.5, 0.75, 1.0}) EXPECT_EQ(std::count(t.begin(), t.end(), b), 1) << b;

    std::unique_ptr<NurbsSurf> poly(
        polyline({0, 0, 0.2, 0.7, 1, 1}, {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 2, 0), Vector(3, 2, 1)}));
    EXPECT_EQ(facets(*poly, 0.01, true), (std::vector<double>{0, 0.2, 0.7, 1}));
    // Without breaks the walk runs straight over the corners.
    const std::vector<double> whole = facets(*poly, 0.01, false, 2000, false, true);
    EXPECT_EQ(whole.front(), 0.0);
    EXPECT_EQ(whole.back(), 1.0);
    EXPECT_EQ(std::count(whole.begin(), whole.end(), 0.2), 0);
}

TEST(FacetCurve, StraightLineTakesOneStep) {
    std::unique_ptr<AnalyticCurve> straight(line(Vector(1, 1, 1), Vector(3, 4, 0)));
    EXPECT_EQ(facets(*straight, 0.01, true), (std::vector<double>{0, 1}));
}

TEST(FacetCurve, LongChordsAreSplit) {
    struct Case {
        std::vector<double> knots;
        std::vector<Vector> points;
        std::vector<double> expected;
    };
    const std::vector<Case> cases = {
        // One chord of 2.5 in thirds.
        {{0, 0, 1, 1}, {Vector(0, 0, 0), Vector(2.5, 0, 0)}, {0, 1 / 3.0, 2 / 3.0, 1}},
        // A chord of exactly maxChord gets its midpoint.
        {{0, 0, 1, 1}, {Vector(0, 0, 0), Vector(1, 0, 0)}, {0, 0.5, 1}},
        // Later chords land behind the parameters inserted before them.
        {{0, 0, 0.5, 1, 1},
         {Vector(0, 0, 0), Vector(1.5, 0, 0), Vector(1.5, 2.5, 0)},
         {0, 0.25, 0.5, 0.5 + 0.5 / 3, 0.5 + 1 / 3.0, 1}},
    };
    for (const Case &c : cases) {
        std::unique_ptr<NurbsSurf> poly(polyline(c.knots, c.points));
        const std::vector<double> t = facets(*poly, 0.01, true, 2000, false, false, 1.0);
        ASSERT_EQ(t.size(), c.expected.size());
        for (size_t i = 0; i < t.size(); ++i) EXPECT_NEAR(t[i], c.expected[i], 1e-15);
    }
}

TEST(FacetCurve, StandingStillAtTheStartDoesNotEndTheWalk) {
    // A clamped cubic with P0 = P1: c'(0) = 0.
    std::unique_ptr<NurbsSurf> cubic(
        makeCurve({0, 0, 0, 0, 1, 1, 1, 1}, 3, {Vector(0, 0, 0), Vector(0, 0, 0), Vector(1, 2, 0), Vector(3, 0, 0)}));
    const std::vector<double> t = facets(*cubic, 0.01, true);
    EXPECT_GT(t.size(), 10u);
    EXPECT_TRUE(strictlyRising(t));
    EXPECT_LE(worstChordDeviation(*cubic, t), 0.01);
    // The same at the end of a span: P2 = P3.
    std::unique_ptr<NurbsSurf> ending(
        makeCurve({0, 0, 0, 0, 1, 1, 1, 1}, 3, {Vector(0, 0, 0), Vector(1, 2, 0), Vector(3, 0, 0), Vector(3, 0, 0)}));
    EXPECT_LE(worstChordDeviation(*ending, facets(*ending, 0.01, true)), 0.01);
}

TEST(FacetCurve, SpanStandingStillThroughoutKeepsTheMaxPointsBound) {
    // Cubics with a span of four coincident control points next to a C0 break: c'
    // vanishes all along that span, and maxPoints still bounds its steps.
    const Vector corner(0, 0, 0);
    const std::vector<double> knotValues = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2};
    struct Case {
        const char *name;
        std::vector<Vector> points;
        double stillLo, stillHi;
    };
    const std::vector<Case> cases = {
        {"still first", {corner, corner, corner, corner, Vector(1, 2, 0), Vector(2, 2, 0), Vector(3, 0, 0)}, 0, 1},
        {"still last", {Vector(3, 0, 0), Vector(2, 2, 0), Vector(1, 2, 0), corner, corner, corner, corner}, 1, 2},
    };
    for (const Case &c : cases) {
        std::unique_ptr<NurbsSurf> cubic(makeCurve(knotValues, 3, c.points));
        for (bool verify : {false, true})
            for (int maxPoints : {10, 2000}) {
                SCOPED_TRACE(std::string(c.name) + (verify ? " verified " : " ") + std::to_string(maxPoints));
                const std::vector<double> t = facets(*cubic, 0.01, verify, maxPoints);
                EXPECT_TRUE(strictlyRising(t));
                EXPECT_EQ(t.front(), 0.0);
                EXPECT_EQ(t.back(), 2.0);
                EXPECT_EQ(std::count(t.begin(), t.end(), 1.0), 1);
                const auto still =
                    std::count_if(t.begin(), t.end(), [&](double v) { return v > c.stillLo && v < c.stillHi; });
                ASSERT_LT(still, maxPoints);  // a walk of 5e-7 steps would take two million
                if (verify) {
                    EXPECT_LE(worstChordDeviation(*cubic, t), 0.01);
                }
            }
    }
}

TEST(FacetCurve, SurfacesAndDegenerateCurves) {
    std::unique_ptr<NurbsSurf> surface(makeRandomSurface({0, 0, 1, 1}, 1, {0, 0, 1, 1}, 1, 3));
    ZQ::List<double> params;
    params.append(7.0);
    EXPECT_EQ(surface->facetCurve(params, 0.01, true, 2000, false, false, -1), 0);
    ASSERT_EQ(params.count, 1);

    // A curve of length 0 appends its domain ends to whatever the list holds.
    std::unique_ptr<NurbsSurf> point(polyline({0, 0, 2, 2}, {Vector(1, 1, 1), Vector(1, 1, 1)}));
    EXPECT_EQ(point->facetCurve(params, 0.01, true, 2000, false, false, -1), 3);
    EXPECT_EQ(params[0], 7.0);
    EXPECT_EQ(params[1], 0.0);
    EXPECT_EQ(params[2], 2.0);
}

TEST(FacetCurve, MaxPointsBoundsTheStepsPerSpan) {
    std::unique_ptr<NurbsSurf> circle(makeCircle(10.0));
    const std::vector<double> t = facets(*circle, 1e-6, false, 10);
    EXPECT_LE(t.size(), 41u);  // four spans of at most ten steps
    EXPECT_TRUE(strictlyRising(t));
}

TEST(FacetCurve, ExactStepFindsTheLongestChord) {
    // The curvature step leaves a sagitta of about dTol / 4 on a circle; the exact
    // step lengthens the chord until its deviation meets dTol.
    std::unique_ptr<AnalyticCurve> circle(arc(1.0, 10.0));
    const std::vector<double> plain = facets(*circle, 0.01, false);
    const std::vector<double> exact = facets(*circle, 0.01, false, 2000, true);
    EXPECT_LT(double(exact.size()), 0.75 * plain.size());
    // The acceptance test lets the points between the probes pass dTol a little.
    EXPECT_LE(worstChordDeviation(*circle, exact), 1.2 * 0.01);
    EXPECT_TRUE(strictlyRising(exact));
    const std::vector<double> verified = facets(*circle, 0.01, true, 2000, true);
    EXPECT_LE(worstChordDeviation(*circle, verified), 0.01);
}

TEST(FacetCurve, UnreachableToleranceIsReported) {
    // A unit jump at t = 0.5 that the derivatives do not show, on a line so fast
    // (speed 1e6) that every chord over the jump that verification can test
    // deviates far beyond dTol.
    std::unique_ptr<AnalyticCurve> jump(new AnalyticCurve([](double t, Vector &p, Vector &d1, Vector &d2) {
        p[0] = 1e6 * t;
        p[1] = t < 0.5 ? 0.0 : 1.0;
        p[2] = 0;
        d1[0] = 1e6;
        d1[1] = d1[2] = 0;
        d2[0] = d2[1] = d2[2] = 0;
    }));
    std::vector<double> t;
    const std::string out = testsupport::captureStdout([&] { t = facets(*jump, 0.01, true); });
    EXPECT_EQ(out.rfind("dTol=0.01  not reached actTol=", 0), 0u) << out;
    EXPECT_EQ(t.back(), 1.0);
    EXPECT_TRUE(strictlyRising(t));
}

TEST(FacetCurve, PointsTooFarOutToMeasureEndTheVerification) {
    // A line to x = 1e308: its points are finite, the squares of their distances are not, so
    // no chord can pass the verification however short.  The walk goes on unverified at the
    // maxPoints step and says so once.
    std::unique_ptr<NurbsSurf> line(makeLineCurve(Vector(0.0, 0.0, 0.0), Vector(1e308, 0.0, 0.0)));
    std::vector<double> t;
    const std::string out = testsupport::captureStdout([&] { t = facets(*line, 0.1, true, 2000); });
    EXPECT_EQ(out, "curve points too far out to measure: chords not verified\n");
    EXPECT_LE(t.size(), 2002u);
    EXPECT_EQ(t.front(), 0.0);
    EXPECT_EQ(t.back(), 1.0);
    EXPECT_TRUE(strictlyRising(t));
}

TEST(FacetCurve, RemoveComponentAlong) {
    Vector v(1, 2, 3);
    const Vector &r = removeComponentAlong(v, Vector(0, 0, 2));
    EXPECT_EQ(&r, &v);
    EXPECT_EQ(v[0], 1.0);
    EXPECT_EQ(v[1], 2.0);
    EXPECT_EQ(v[2], 0.0);
    Vector w(1, 1, 0);
    removeComponentAlong(w, Vector(1, 0, 0));
    EXPECT_NEAR(w[0], 0.0, 1e-15);
    EXPECT_NEAR(w[1], 1.0, 1e-15);
}

TEST(FacetCons, IsoLineOfAPlaneGivesItsEnds) {
    std::unique_ptr<NurbsSurf> plane(makeBilinear(Vector(0, 0, 0), Vector(2, 0, 0), Vector(0, 1, 0), Vector(2, 1, 0)));
    std::unique_ptr<NurbsSurf> uv(makeCurve({0.5, 0.5, 3, 3}, 1, {Vector(0, 0.5, 0), Vector(1, 0.5, 0)}));

    CMessPunktArray points;
    EXPECT_EQ(facetCons(plane.get(), uv.get(), points, 0.01, true), 2);
    EXPECT_EQ(points.items[0].AbsErr, 0.5);
    EXPECT_EQ(points.items[1].AbsErr, 3.0);
    EXPECT_NEAR(points.items[1].Point[0], 2.0, 1e-15);
    EXPECT_NEAR(points.items[1].uv[0], 1.0, 1e-15);
    EXPECT_NEAR(points.items[1].uv[1], 0.5, 1e-15);
    // The array is appended to.
    EXPECT_EQ(facetCons(plane.get(), uv.get(), points, 0.01, true), 4);
    EXPECT_EQ(points.items[2].AbsErr, 0.5);
}

TEST(FacetCons, CircleOnACylinderStaysWithinTolerance) {
    const double R = 5.0, dTol = 0.01;
    std::unique_ptr<NurbsSurf> ring(makeCircle(R));
    const knots v = makeKnots({0, 0, 1, 1}, 1);
    NurbsSurf cylinder(ring->uKnots, &v);
    for (int i = 0; i < ring->nuCtrlPts(); ++i)
        for (int j = 0; j < 2; ++j) {
            double w = 0;
            Vector p = ring->pointAndWeight(i, 0, w);
            p[2] = j;
            cylinder.setControlPointWeighted(i, j, p, w);
        }
    cylinder.rational = true;
    std::unique_ptr<NurbsSurf> uv(makeCurve({0, 0, 1, 1}, 1, {Vector(0, 0.5, 0), Vector(1, 0.5, 0)}));

    for (bool verify : {false, true}) {
        CMessPunktArray points;
        const int n = facetCons(&cylinder, uv.get(), points, dTol, verify);
        ASSERT_GT(n, 20);
        EXPECT_EQ(points.items[0].AbsErr, 0.0);
        EXPECT_EQ(points.items[n - 1].AbsErr, 1.0);
        for (int k = 0; k < n; ++k) {
            const Vector &p = points.items[k].Point;
            EXPECT_NEAR(std::hypot(p[0], p[1]), R, 1e-12);
            EXPECT_NEAR(p[2], 0.5, 1e-12);
            if (k == 0) continue;
            EXPECT_GT(points.items[k].AbsErr, points.items[k - 1].AbsErr);
            const double half = 0.5 * dist(p, points.items[k - 1].Point);
            EXPECT_LE(R - std::sqrt(R * R - half * half), dTol) << k;  // the sagitta of the chord
        }
    }
}
