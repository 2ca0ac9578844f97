#include "nurbs/curve_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "containers/vector.h"
#include "nurbs/analytic_geometry.h"
#include "nurbs/curve_fixtures.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"
#include "nurbs/projection_problems.h"
#include "support/capture_output.h"

using curve_fixtures::largestDeviation;
using nurbs_test::dist;

namespace {


// A zig-zag polyline along x over [0, length] with teeth of height 2 a every h: 20 %
// longer than its straight core.
std::unique_ptr<NurbsSurf> zigZag(double length, double a)
{
    const double h = 2.0 * a / std::sqrt(1.2 * 1.2 - 1.0);
    std::vector<Vector> pts;
    for (int i = 0; i * h <= length + 1e-12; ++i)
        pts.push_back(Vector(i * h, i % 2 == 0 ? -a : a, 0.0));
    std::vector<double> k = {0.0};
    for (size_t i = 0; i < pts.size(); ++i)
        k.push_back(double(i) / (pts.size() - 1));
    k.push_back(1.0);
    return std::unique_ptr<NurbsSurf>(nurbs_test::makeCurve(k, 1, pts));
}

}  // namespace

// The exact rational circle becomes a polynomial curve within the tolerance whose length
// agrees within half a per cent.
TEST(ToNurbsLengthChecked, RationalCircleGivesPolynomialCurveOfItsLength)
{
    std::unique_ptr<NurbsSurf> circle(nurbs_test::makeCircle(1.0));
    bool ok = false;
    std::unique_ptr<NurbsSurf> c(toNurbsLengthChecked(circle.get(), 0.01, 3, true, true, false, false, &ok));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(NurbsSurf::isRational(c.get()));
    EXPECT_EQ(c->uKnots->p, 3);
    EXPECT_LT(largestDeviation(circle.get(), c.get(), 400), 0.01);
    EXPECT_NEAR(c->length(), 2.0 * M_PI, 0.005 * 2.0 * M_PI);
}

// Wiggles below a fifth of the tolerance are smoothed away at both tolerances, so the
// length stays 20 % short: one retry, both lines, null.  Without refinement there is no
// length test.
TEST(ToNurbsLengthChecked, LengthOffTwiceGivesNull)
{
    std::unique_ptr<NurbsSurf> wiggly = zigZag(0.3, 0.0008);
    NurbsSurf *raw = nullptr;
    bool ok = true;
    const std::string out = testsupport::captureStdout(
        [&] { raw = toNurbsLengthChecked(wiggly.get(), 0.01, 3, true, true, true, false, &ok); });
    EXPECT_EQ(raw, nullptr);
    delete raw;
    EXPECT_EQ(testsupport::countOf(out, "Length of Curves do not match. "), 1) << out;
    EXPECT_EQ(testsupport::countOf(out, " lNew not Reached at second stage, returning NULL lNew="), 1) << out;

    const std::string quiet = testsupport::captureStdout(
        [&] { raw = toNurbsLengthChecked(wiggly.get(), 0.01, 3, false, true, true, false, &ok); });
    std::unique_ptr<NurbsSurf> plain(raw);
    EXPECT_NE(plain, nullptr);
    EXPECT_EQ(quiet, "");
    EXPECT_EQ(toNurbsLengthChecked(nullptr, 0.01, 3, true, true, true, false, &ok), nullptr);
    EXPECT_FALSE(ok);
}

// A polyline is approximated through its control points; a straight two-point result
// comes back with the requested degree.
TEST(ToNurbsWithinTolerance, PolylineThroughItsControlPoints)
{
    std::unique_ptr<NurbsSurf> seg(nurbs_test::makeCurve({0, 0, 1, 1}, 1, {Vector(0, 0, 0), Vector(2, 1, 0)}));
    bool ok = false;
    std::unique_ptr<NurbsSurf> c(toNurbsWithinTolerance(seg.get(), 0.01, 3, true, false, false, false, &ok));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(ok);
    EXPECT_EQ(c->uKnots->p, 3);
    EXPECT_LT(dist(c->startPoint(), Vector(0, 0, 0)), 1e-6);
    EXPECT_LT(dist(c->endPoint(), Vector(2, 1, 0)), 1e-6);

    // A bent polyline: approximated from its three control points, then fitted onto it.
    std::unique_ptr<NurbsSurf> bent(nurbs_test::makeCurve({0, 0, 0.5, 1, 1}, 1,
                                                          {Vector(0, 0, 0), Vector(1, 0.2, 0), Vector(2, 0, 0)}));
    std::unique_ptr<NurbsSurf> d(toNurbsWithinTolerance(bent.get(), 0.01, 3, true, false, false, false, nullptr));
    ASSERT_NE(d, nullptr);
    for (int i = 0; i < 3; ++i) {
        const Vector P = bent->cartesianControlPointValue(i, 0);
        double s = d->startU() + 0.5 * i * (d->endU() - d->startU());
        projectPointOnCurve(d.get(), P, s);
        EXPECT_LT(dist(P, d->pointAt(s, 0.0)), 0.012) << i;  // the fit accepts 1.2 tol
    }
}

// fixEnds holds the ends of the first approximation, which lie on the curve's ends,
// and leaves the result untrimmed; without it the ends are free within the tolerance.
TEST(ToNurbsWithinTolerance, FixEndsHoldsTheEnds)
{
    std::unique_ptr<nurbs_test::AnalyticCurve> arc(nurbs_test::arc(0.3, 2.0));
    bool ok = false;
    std::unique_ptr<NurbsSurf> fixed(toNurbsWithinTolerance(arc.get(), 0.01, 3, true, true, true, true, &ok));
    ASSERT_NE(fixed, nullptr);
    EXPECT_TRUE(ok);
    EXPECT_LT(dist(fixed->startPoint(), arc->startPoint()), 1e-6);
    EXPECT_LT(dist(fixed->endPoint(), arc->endPoint()), 1e-6);
    EXPECT_LT(largestDeviation(arc.get(), fixed.get(), 200), 0.01);
    std::unique_ptr<NurbsSurf> free(toNurbsWithinTolerance(arc.get(), 0.01, 3, true, true, false, true, &ok));
    ASSERT_NE(free, nullptr);
    EXPECT_TRUE(ok);
    EXPECT_LT(largestDeviation(arc.get(), free.get(), 200), 0.01);
    EXPECT_LT(dist(free->startPoint(), arc->startPoint()), 0.01);
    EXPECT_LT(dist(free->endPoint(), arc->endPoint()), 0.01);
}

// The polyline road: an open arc keeps its ends; a closed circle gives a cyclic curve.
TEST(ToNurbsByPolyline, OpenAndClosedCurves)
{
    std::unique_ptr<nurbs_test::AnalyticCurve> arc(nurbs_test::arc(0.3, 2.0));
    std::unique_ptr<NurbsSurf> open(toNurbsByPolyline(arc.get(), 0.01, 3));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->uKnots->p, 3);
    EXPECT_LT(dist(open->startPoint(), arc->startPoint()), 1e-6);
    EXPECT_LT(dist(open->endPoint(), arc->endPoint()), 1e-6);
    EXPECT_LT(largestDeviation(arc.get(), open.get(), 200), 0.01);

    std::unique_ptr<NurbsSurf> circle(nurbs_test::makeCircle(1.0));
    std::unique_ptr<NurbsSurf> ring(toNurbsByPolyline(circle.get(), 0.01, 3));
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->uKnots->endCondition, knots::CyclicEnd);
    EXPECT_LT(largestDeviation(circle.get(), ring.get(), 200), 0.01);
    EXPECT_EQ(toNurbsByPolyline(nullptr, 0.01, 3), nullptr);
}

namespace conversion_scales {

// A cubic Bezier curve through the control points, turned about the axis (1, 2, 2) by
// 0.7 rad, scaled by s and moved by s (3, -7, 11).
NurbsSurf *turnedCubic(const std::vector<Vector> &points, double s)
{
    const double a[3] = {1.0 / 3, 2.0 / 3, 2.0 / 3}, c = std::cos(0.7), sn = std::sin(0.7);
    std::vector<Vector> moved;
    for (const Vector &P : points) {
        const double d = a[0] * P[0] + a[1] * P[1] + a[2] * P[2];
        const double x[3] = {a[1] * P[2] - a[2] * P[1], a[2] * P[0] - a[0] * P[2], a[0] * P[1] - a[1] * P[0]};
        Vector Q(3);
        const double shift[3] = {3, -7, 11};
        for (int k = 0; k < 3; ++k) Q[k] = s * (c * P[k] + sn * x[k] + (1 - c) * d * a[k] + shift[k]);
        moved.push_back(Q);
    }
    return nurbs_test::makeCurve({0, 0, 0, 0, 1, 1, 1, 1}, 3, moved);
}

}  // namespace conversion_scales

// Smooth cubics, turned, moved and scaled 1e-3 to 1e5, converted at tolerances of 1e-3
// and 1e-2 of their size: every conversion that says ok lies within its tolerance of
// the cubic, measured densely both ways (most do).  The fit onto the curve accepts up
// to 1.2 times its tolerance, and its samples may miss more: the answer was true at up
// to 4.4 times the tolerance.
TEST(ToNurbsWithinTolerance, TrueOnlyWithinTheToleranceAtEveryScale)
{
    const std::vector<std::vector<Vector>> shapes = {
        {Vector(0, 0, 0), Vector(0.3, 1, 0.2), Vector(1.5, 0.8, -0.4), Vector(2, 0, 0.1)},
        {Vector(0, 0, 0), Vector(2, 3, 1), Vector(-1, 3, 0), Vector(1, 0, 2)},
    };
    struct Case {
        int shape;
        double scale, relTol;
    };
    std::vector<Case> cases;
    for (int shape = 0; shape < 2; ++shape)
        for (double scale : {1e-3, 0.1, 1.0, 10.0})
            for (double relTol : {1e-3, 1e-2}) cases.push_back({shape, scale, relTol});
    cases.push_back({0, 1e3, 1e-2});
    cases.push_back({0, 1e5, 1e-2});
    int held = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE("shape " + std::to_string(c.shape) + ", scale " + std::to_string(c.scale) + ", tolerance " +
                     std::to_string(c.relTol));
        std::unique_ptr<NurbsSurf> cubic(conversion_scales::turnedCubic(shapes[c.shape], c.scale));
        const double tol = c.relTol * c.scale;
        bool ok = false;
        NurbsSurf *raw = nullptr;
        testsupport::captureStdout(
            [&] { raw = toNurbsWithinTolerance(cubic.get(), tol, 3, true, true, false, false, &ok); });
        std::unique_ptr<NurbsSurf> r(raw);
        ASSERT_NE(r, nullptr);
        if (!ok) continue;
        ++held;
        EXPECT_LE(largestDeviation(cubic.get(), r.get(), 2000), tol);
        EXPECT_LE(largestDeviation(r.get(), cubic.get(), 2000), tol);
    }
    EXPECT_GE(held, int(cases.size()) / 2);
}
