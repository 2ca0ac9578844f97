#include "toolbox/highlight_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "nurbs/nurbs_surf.h"
#include "nurbs/parametric_geometry.h"
#include "toolbox/implicit_trace.h"
#include <algorithm>
#include <string>
#include <vector>
#include "tests/nurbs/curve_fixtures.h"
#include "nurbs/nurbs_test_support.h"
#include "tests/nurbs/intersection_fixtures.h"

using intersection_test::makePlanePatch;
using intersection_test::makeSphere;
using nurbs_test::dist;

namespace {

// The control points of a polyline curve (its traced points).
std::vector<Vector> polylinePoints(NurbsSurf *curve) {
    std::vector<Vector> out;
    for (int i = 0; i < curve->nuCtrlPts(); ++i) {
        double w = 1.0;
        out.push_back(curve->pointAndWeight(i, 0, w));
    }
    return out;
}

}  // namespace

TEST(TraceIsophote, SphereLatitudeCircleAndItsLimits) {
    std::unique_ptr<NurbsSurf> sphere(makeSphere(2.0, Vector(0.0, 0.0, 0.0)));
    const Vector light(0.0, 0.0, 3.0);  // any length
    testing::internal::CaptureStdout();
    std::unique_ptr<NurbsSurf> iso(traceIsophote(sphere.get(), light, 0.5, nullptr, false));
    testing::internal::GetCapturedStdout();
    ASSERT_NE(iso, nullptr);
    EXPECT_EQ(currentIsophoteData, nullptr);
    const std::vector<Vector> pts = polylinePoints(iso.get());
    ASSERT_GT(pts.size(), 20u);
    // One hemisphere's latitude circle at n.L = 0.5 (|z| = R / 2), all round.
    const double z0 = pts[0][2];
    std::vector<double> angles;
    for (const Vector &p : pts) {
        EXPECT_NEAR(p[2], z0, 1e-6);
        EXPECT_NEAR(std::fabs(p[2]), 1.0, 2e-6);
        EXPECT_NEAR(std::hypot(p[0], p[1]), std::sqrt(3.0), 2e-6);
        angles.push_back(std::atan2(p[1], p[0]));
    }
    std::sort(angles.begin(), angles.end());
    double gap = angles.front() + 2.0 * M_PI - angles.back();
    for (size_t i = 1; i < angles.size(); ++i)
        gap = std::fmax(gap, angles[i] - angles[i - 1]);
    EXPECT_LT(gap, 0.05);

    // As a parameter curve: in the parameter plane, inside the domain, through
    // parameters where n.L = 0.5.
    testing::internal::CaptureStdout();
    std::unique_ptr<NurbsSurf> uvCurve(traceIsophote(sphere.get(), light, 0.5, nullptr, true));
    testing::internal::GetCapturedStdout();
    ASSERT_NE(uvCurve, nullptr);
    for (int i = 0; i <= 20; ++i) {
        const double t = uvCurve->startU() + (uvCurve->endU() - uvCurve->startU()) * i / 20.0;
        const Vector uv = uvCurve->evalPoint(t, 0.0);
        EXPECT_NEAR(uv[2], 0.0, 1e-12);
        EXPECT_GE(uv[0], -1e-9);
        EXPECT_LE(uv[0], 1.0 + 1e-9);
        EXPECT_NEAR(std::fabs(sphere->evalPoint(uv[0], uv[1])[2]), 1.0, 1e-3);
    }

    // Level 0: the equator; above 1 no normal reaches it.
    testing::internal::CaptureStdout();
    std::unique_ptr<NurbsSurf> equator(traceIsophote(sphere.get(), light, 0.0, nullptr, false));
    std::unique_ptr<NurbsSurf> none(traceIsophote(sphere.get(), light, 1.5, nullptr, false));
    testing::internal::GetCapturedStdout();
    ASSERT_NE(equator, nullptr);
    for (const Vector &p : polylinePoints(equator.get()))
        EXPECT_NEAR(p[2], 0.0, 1e-6);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(currentIsophoteData, nullptr);
}

// Both traced functions: gradients against central differences on a rational bicubic.
TEST(HighlightFunctions, GradientsAgreeWithCentralDifferences) {
    std::unique_ptr<NurbsSurf> s(nurbs_test::makeRandomSurface({0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3,
                                                               {0, 0, 0, 0, 1, 1, 1, 1}, 3, 7));
    const CLine line(Vector(0.3, -0.2, 2.0), Vector(0.2, 1.0, 0.1));
    const Vector light(0.3, -0.4, 1.0);
    traceHighlightData highlight(s.get(), &line);
    traceIsophoteData isophote(s.get(), light, 0.2);
    currentHighlightData = &highlight;
    currentIsophoteData = &isophote;
    const double probes[][2] = {{0.2, 0.3}, {0.55, 0.7}, {0.8, 0.15}, {0.45, 0.9}};
    const double step = 1e-6;
    for (const auto &p : probes) {
        for (int which = 0; which < 2; ++which) {
            IsoLineFunction f = which == 0 ? highlightLineFunction : isophoteFunction;
            Vector g(2), scratch(2);
            f(1, Vector(p[0], p[1]), g);
            for (int k = 0; k < 2; ++k) {
                Vector a(p[0], p[1]), b(p[0], p[1]);
                a[k] += step;
                b[k] -= step;
                const double numeric = (f(0, a, scratch) - f(0, b, scratch)) / (2.0 * step);
                EXPECT_NEAR(g[k], numeric, 1e-6 * std::fmax(1.0, std::fabs(numeric)))
                    << which << " " << k << " at " << p[0] << "," << p[1];
            }
        }
    }
    currentHighlightData = nullptr;
    currentIsophoteData = nullptr;
}

TEST(HighlightFunctions, CollapsedNormalGivesMinusLevelAndNoGradient) {
    // A patch whose edge v = 0 is collapsed to one point: Su = 0 there.
    std::unique_ptr<NurbsSurf> s(nurbs_test::makeBilinear(Vector(0.0, 0.0, 0.0), Vector(0.0, 0.0, 0.0),
                                                          Vector(0.0, 1.0, 0.0), Vector(1.0, 1.0, 0.0)));
    traceIsophoteData isophote(s.get(), Vector(0.0, 0.0, 1.0), 0.25);
    currentIsophoteData = &isophote;
    Vector g(2);
    g[0] = g[1] = 7.0;
    const double f = isophoteFunction(1, Vector(0.5, 0.0), g);
    currentIsophoteData = nullptr;
    EXPECT_EQ(f, -0.25);
    EXPECT_EQ(g[0], 0.0);
    EXPECT_EQ(g[1], 0.0);
}

TEST(TraceHighlightLine, PlaneUnderALightLineGivesTheStraightSegment) {
    std::unique_ptr<NurbsSurf> plane(makePlanePatch(Vector(0.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0), Vector(0.0, 1.0, 0.0)));
    const CLine line(Vector(0.5, 0.0, 1.0), Vector(0.0, 1.0, 0.0));
    for (int inPlane = 0; inPlane < 2; ++inPlane) {
        testing::internal::CaptureStdout();
        std::unique_ptr<NurbsSurf> hl(traceHighlightLine(plane.get(), line, inPlane == 1));
        testing::internal::GetCapturedStdout();
        ASSERT_NE(hl, nullptr);
        EXPECT_EQ(currentHighlightData, nullptr);
        const std::vector<Vector> pts = polylinePoints(hl.get());
        ASSERT_GT(pts.size(), 3u);
        double lo = 1.0, hi = 0.0;
        for (const Vector &p : pts) {
            EXPECT_NEAR(p[0], 0.5, 1e-9);
            EXPECT_EQ(p[2], 0.0);
            EXPECT_GE(p[1], 0.0);
            EXPECT_LE(p[1], 1.0);
            lo = std::fmin(lo, p[1]);
            hi = std::fmax(hi, p[1]);
        }
        // Boundary to boundary, not closed.
        EXPECT_NEAR(lo, 0.0, 1e-9);
        EXPECT_NEAR(hi, 1.0, 1e-9);
        EXPECT_GT(dist(pts.front(), pts.back()), 0.99);
    }
}

namespace {

// The point c of a MessPunkt array.
double coord(const CMessPunktArray &a, int i, int c) { return a.items[i].Point[c]; }

}  // namespace

TEST(HighlightSearch, FollowAndFreeModesOnAPlane) {
    // The plane z = 0 over 100 x 100 under the light line x = 50, z = 1 along y.
    std::unique_ptr<NurbsSurf> plane(makePlanePatch(Vector(0.0, 0.0, 0.0), Vector(100.0, 0.0, 0.0), Vector(0.0, 100.0, 0.0)));
    const Vector line[2] = {Vector(50.0, 0.0, 1.0), Vector(0.0, 1.0, 0.0)};
    CMessPunktArray points;
    Vector uv(0.5, 0.1);
    followHighlightLine(plane.get(), uv, line, points);
    ASSERT_GE(points.count, 3);
    for (int i = 0; i < points.count; ++i) {
        EXPECT_NEAR(coord(points, i, 0), 50.0, 1e-6);
        if (i > 0) {
            EXPECT_GT(coord(points, i, 1), coord(points, i - 1, 1));  // towards the centre first
        }
    }
    EXPECT_EQ(highlightSearchState.table, nullptr);
    // A start off the line adds nothing.
    CMessPunktArray none;
    Vector off(0.2, 0.5);
    followHighlightLine(plane.get(), off, line, none);
    EXPECT_EQ(none.count, 0);

    // Free modes: 3 moves only u (onto the line), 2 only v (which cannot reach it).
    Vector x(0.3, 0.4);
    minimizeHighlightDistance(plane.get(), x, line, 3);
    EXPECT_NEAR(x[0], 0.5, 1e-6);
    EXPECT_EQ(x[1], 0.4);
    Vector y(0.3, 0.4);
    minimizeHighlightDistance(plane.get(), y, line, 2);
    EXPECT_EQ(y[0], 0.3);
    Vector z(0.3, 0.4);
    minimizeHighlightDistance(plane.get(), z, line, 1);
    EXPECT_EQ(z, Vector(0.3, 0.4));

    // Between two points: holds both ends, everything else on the line.
    testing::internal::CaptureStdout();
    std::unique_ptr<NurbsSurf> between(highlightLineBetween(plane.get(), line, Vector(0.5, 0.1), Vector(0.5, 0.9)));
    testing::internal::GetCapturedStdout();
    ASSERT_NE(between, nullptr);
    EXPECT_LT(dist(between->evalPoint(between->startU(), 0.0), Vector(50.0, 10.0, 0.0)), 1e-9);
    EXPECT_LT(dist(between->evalPoint(between->endU(), 0.0), Vector(50.0, 90.0, 0.0)), 1e-9);
    for (int i = 0; i <= 10; ++i) {
        const double t = between->startU() + (between->endU() - between->startU()) * i / 10.0;
        EXPECT_NEAR(between->evalPoint(t, 0.0)[0], 50.0, 1e-6);
    }
    // Off-line end points are kept too.
    std::unique_ptr<NurbsSurf> bent(highlightLineBetween(plane.get(), line, Vector(0.2, 0.1), Vector(0.5, 0.9)));
    ASSERT_NE(bent, nullptr);
    EXPECT_LT(dist(bent->evalPoint(bent->startU(), 0.0), Vector(20.0, 10.0, 0.0)), 1e-9);
}

TEST(HighlightSearch, AxisOfASurfaceOfRevolutionMeetsEveryNormalLine) {
    std::unique_ptr<NurbsSurf> sphere(makeSphere(1.0, Vector(0.0, 0.0, 0.0)));
    const Vector axis[2] = {Vector(0.0, 0.0, -3.0), Vector(0.0, 0.0, 1.0)};
    Vector first(2), second(2);
    testing::internal::CaptureStdout();
    const int found = highlightLineBoundaryPoints(sphere.get(), axis, first, second);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(found, 2);
    EXPECT_EQ(out, "found=2 t1=0.5 t2=1.5\n");
    EXPECT_NEAR(first[0], 0.5, 1e-12);
    EXPECT_NEAR(first[1], 0.0, 1e-12);
    EXPECT_NEAR(second[0], 1.0, 1e-12);
    EXPECT_NEAR(second[1], 0.5, 1e-12);
    EXPECT_EQ(highlightSearchState.table, nullptr);
}

TEST(HighlightSearch, SlantedLightLineCrossesBothEndsOfACylinder) {
    // The quarter cylinder of radius 1 about the z axis, z in [0, 1], under the light line
    // through (2, 2, 0.5) along (1, -1, 0.5): the normal line at height z meets it where the
    // cylinder's angle is atan2(2 - t, 2 + t), t = 2 (z - 0.5).  The highlight line runs from
    // the angle atan2(3, 1) on the bottom edge to atan2(1, 3) on the top edge; the boundary
    // search must climb the curvature of the cylinder around its axis to find both.
    std::unique_ptr<NurbsSurf> cylinder(curve_fixtures::quarterCylinder());
    const Vector line[2] = {Vector(2.0, 2.0, 0.5), Vector(1.0, -1.0, 0.5)};
    Vector first(2), second(2);
    testing::internal::CaptureStdout();
    const int found = highlightLineBoundaryPoints(cylinder.get(), line, first, second);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(found, 2) << out;
    const Vector a = cylinder->evalPoint(first[0], first[1]), b = cylinder->evalPoint(second[0], second[1]);
    const Vector &bottom = a[2] < b[2] ? a : b, &top = a[2] < b[2] ? b : a;
    EXPECT_NEAR(bottom[2], 0.0, 1e-6);
    EXPECT_NEAR(top[2], 1.0, 1e-6);
    EXPECT_NEAR(std::atan2(bottom[1], bottom[0]), std::atan2(3.0, 1.0), 1e-4);
    EXPECT_NEAR(std::atan2(top[1], top[0]), std::atan2(1.0, 3.0), 1e-4);
    EXPECT_EQ(highlightSearchState.table, nullptr);
}
