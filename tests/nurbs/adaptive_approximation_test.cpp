// Adaptive approximation of data points within a tolerance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstdio>
#include <string>

#include "../support/capture_output.h"
#include "../support/curve_fixtures.h"
#include "nurbs/adaptive_approximation.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_approximation.h"

namespace {

// n points of a helix of radius 1 and pitch 0.5 over `turns` turns.
void helix(CMessPunktArray &points, int n, double turns = 2.0, double noise = 0.0) {
    unsigned state = 12345u;
    for (int i = 0; i < n; ++i) {
        const double t = turns * 2.0 * M_PI * i / (n - 1);
        Vector p(std::cos(t), std::sin(t), 0.5 * t / (2.0 * M_PI));
        for (int c = 0; c < 3 && noise > 0.0; ++c) {
            state = state * 1664525u + 1013904223u;
            p[c] += noise * ((state >> 8) / double(1u << 24) - 0.5);
        }
        points.append(MessPunkt(p, Vector(0.0, 0.0)));
    }
}

}  // namespace

TEST(AdaptiveApproximation, HelixWithinTolerance) {
    CMessPunktArray points;
    helix(points, 400);
    NurbsSurf *curve = nullptr;
    bool ok = false;
    const std::string out = testsupport::captureStdout([&] { ok = approximatePointsAdaptive(points, 1e-3, 3, &curve, false); });
    ASSERT_NE(curve, nullptr);
    std::unique_ptr<NurbsSurf> owned(curve);
    EXPECT_TRUE(ok) << out;
    EXPECT_EQ(curve->uKnots->p, 3);
    double worst = 0.0;
    for (int i = 0; i < points.count; ++i)
        worst = std::max(worst, curvefixture::distanceFromCurve(curve, points.items[i].Point));
    EXPECT_LE(worst, 1e-3);
}

TEST(AdaptiveApproximation, PointsAlreadyWithinToleranceInsertNoKnot) {
    // Points on a polyline of three legs: the start approximation of degree 1 meets them.
    CMessPunktArray points;
    for (int i = 0; i <= 60; ++i) {
        const double x = i / 20.0;
        points.append(MessPunkt(Vector(x, x < 1 ? x : x < 2 ? 1.0 : 3.0 - x, 0.0), Vector(0.0, 0.0)));
    }
    NurbsSurf *curve = nullptr;
    bool ok = false;
    testsupport::captureStdout([&] { ok = approximatePointsAdaptive(points, 1e-3, 1, &curve, false); });
    ASSERT_NE(curve, nullptr);
    std::unique_ptr<NurbsSurf> owned(curve);
    EXPECT_TRUE(ok);
    for (int i = 0; i < points.count; ++i)
        EXPECT_LE(std::sqrt(points.items[i].dist2), 1e-3);
    // The start approximation comes back as it is: no pass inserted a knot or refitted.
    CMessPunktArray again(points);
    std::unique_ptr<NurbsSurf> start(approximatePoints(again, false, 1e-3, 1, true));
    ASSERT_NE(start, nullptr);
    ASSERT_EQ(curve->nuCtrlPts(), 4);
    ASSERT_EQ(start->nuCtrlPts(), 4);
    for (int i = 0; i < curve->nuCtrlPts(); ++i)
        EXPECT_LT(norm(vectorDifference(curve->cartesianControlPointValue(i, 0), start->cartesianControlPointValue(i, 0))), 1e-12);
}

TEST(AdaptiveApproximation, LargestDistanceEqualToTheToleranceIsAccepted) {
    // A polyline of three legs with one point lifted by 0.005: for any tolerance from 0.003 to
    // 0.01 the start curve is the same, so a second run with tol equal to the first run's
    // largest distance meets a maximum exactly equal to tol, which is within tol.
    auto points = [] {
        CMessPunktArray a;
        for (int i = 0; i <= 60; ++i) {
            const double x = i / 20.0;
            a.append(MessPunkt(Vector(x, x < 1 ? x : x < 2 ? 1.0 : 3.0 - x, i == 30 ? 0.005 : 0.0), Vector(0.0, 0.0)));
        }
        return a;
    };
    CMessPunktArray first = points();
    NurbsSurf *curve = nullptr;
    bool ok = false;
    testsupport::captureStdout([&] { ok = approximatePointsAdaptive(first, 0.01, 1, &curve, false); });
    ASSERT_TRUE(ok);
    delete curve;
    double largest = 0.0;
    for (int i = 0; i < first.count; ++i) largest = std::max(largest, std::sqrt(first.items[i].dist2));
    ASSERT_GT(largest, 0.003);
    ASSERT_LT(largest, 0.01);
    CMessPunktArray second = points();
    curve = nullptr;
    testsupport::captureStdout([&] { ok = approximatePointsAdaptive(second, largest, 1, &curve, false); });
    std::unique_ptr<NurbsSurf> owned(curve);
    EXPECT_TRUE(ok);
    double again = 0.0;
    for (int i = 0; i < second.count; ++i) again = std::max(again, std::sqrt(second.items[i].dist2));
    EXPECT_EQ(again, largest);
}

TEST(AdaptiveApproximation, TooFewPointsGiveNoCurve) {
    CMessPunktArray points;
    points.append(MessPunkt(Vector(0.0, 0.0, 0.0), Vector(0.0, 0.0)));
    NurbsSurf *curve = reinterpret_cast<NurbsSurf *>(&points);
    EXPECT_FALSE(approximatePointsAdaptive(points, 1e-3, 3, &curve, false));
    EXPECT_EQ(curve, nullptr);
}

// 6 legs of 30 points each zig-zagging between y = 0 and y = 1: the refits overshoot the
// corners until the curve is more than a quarter longer than the polygon.
TEST(AdaptiveApproximation, RefitTooLongIsUndone) {
    CMessPunktArray points;
    for (int leg = 0; leg < 6; ++leg)
        for (int i = 0; i < 30; ++i) {
            const double t = i / 30.0;
            points.append(MessPunkt(Vector(leg * 0.1 + 0.1 * t, (leg % 2) ? 1 - t : t, 0.0), Vector(0.0, 0.0)));
        }
    double L = 0.0;
    for (int i = 1; i < points.count; ++i)
        L += norm(vectorDifference(points.items[i].Point, points.items[i - 1].Point));
    NurbsSurf *curve = nullptr;
    bool ok = true;
    const std::string out =
        testsupport::captureStdout([&] { ok = approximatePointsAdaptive(points, 1e-4, 3, &curve, false); });
    ASSERT_NE(curve, nullptr);
    std::unique_ptr<NurbsSurf> owned(curve);
    EXPECT_FALSE(ok);
    const std::size_t at = out.find("approximation failure in length=");
    ASSERT_NE(at, std::string::npos) << out;
    double polygon = 0.0, rejected = 0.0;
    ASSERT_EQ(std::sscanf(out.c_str() + at, "approximation failure in length=%lf %lf", &polygon, &rejected), 2);
    EXPECT_NEAR(polygon, L, 1e-4 * L);
    EXPECT_GT(rejected, 1.25 * L);
    // The curve handed back is the one before the rejected refit.
    EXPECT_LT(curve->curveLength(nullptr), 1.25 * L);
}

TEST(TierToPoints, CubicThroughTheContractPoints) {
    CMessPunktArray points;
    helix(points, 120, 1.0);
    // Every thirtieth point carries the helix's principal normal, which is orthogonal to its tangent.
    for (int i = 0; i < points.count; i += 30) {
        const Vector &p = points.items[i].Point;
        points.items[i].Normal = Vector(-p[0], -p[1], 0.0);
    }
    const CMessPunktArray given(points);
    NurbsSurf *curve = nullptr;
    bool ok = false;
    testsupport::captureStdout([&] { ok = tierToPoints(points, 0.0, 1e-3, 0.0, 2, &curve, false); });
    ASSERT_NE(curve, nullptr);
    std::unique_ptr<NurbsSurf> owned(curve);
    EXPECT_TRUE(ok);
    EXPECT_EQ(curve->uKnots->p, 3);
    EXPECT_NEAR(curve->startU(), points.items[0].uv[0], 1e-12);
    EXPECT_NEAR(curve->endU(), points.items[points.count - 1].uv[0], 1e-12);
    for (int i = 0; i < points.count; i += 30) {
        const double u = points.items[i].uv[0];
        EXPECT_LT(norm(vectorDifference(curve->evalPoint(u, 0), given.items[i].Point)), 1e-9) << i;
        Vector t = curve->tangentAt(u);
        t.normalize();
        Vector n = given.items[i].Normal;
        n.normalize();
        EXPECT_LT(std::fabs(dotProduct(t, n)), 1e-9) << i;
    }
}

TEST(TierToPoints, FalseWithoutCurve) {
    CMessPunktArray points;
    points.append(MessPunkt(Vector(0.0, 0.0, 0.0), Vector(0.0, 0.0)));
    NurbsSurf *curve = nullptr;
    EXPECT_FALSE(tierToPoints(points, 0.0, 1e-3, 0.0, 3, &curve, false));
    EXPECT_EQ(curve, nullptr);
}
