// Joining curves that describe one line into one cubic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "../support/capture_output.h"
#include "mesh/curve_joins.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"

namespace {

// A planar cubic S-curve about 30 long.
NurbsSurf *sCurve() {
    // Index 5 and degree 3 give a cubic with 6 control points.
    const knots kv(5, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *c = new NurbsSurf(&kv, nullptr);
    const double xy[6][2] = {{0, 0}, {5, 4}, {10, 6}, {15, 0}, {20, -5}, {26, -2}};
    // z grows by 0.5 per control point, so the curve is not planar.
    for (int i = 0; i < 6; ++i) c->setCartesianControlPoint(i, 0, Vector(xy[i][0], xy[i][1], 0.5 * i));
    return c;
}

// The largest distance of 1000 samples of `reference` from `curve` (dense search, refined).
double deviation(NurbsSurf *reference, NurbsSurf *curve) {
    // A coarse 401-point search brackets the nearest parameter within one grid step on each side.
    // Then 100 ternary steps shrink the bracket, keeping the third that holds the smaller
    // distance.
    double worst = 0.0;
    const double a = curve->startU(), b = curve->endU();
    for (int k = 0; k <= 1000; ++k) {
        const Vector P = reference->evalPoint(k / 1000.0, 0);
        auto d = [&](double u) { return norm(vectorDifference(curve->evalPoint(u, 0), P)); };
        int best = 0;
        for (int m = 1; m <= 400; ++m)
            if (d(a + (b - a) * m / 400) < d(a + (b - a) * best / 400)) best = m;
        double lo = a + (b - a) * std::max(best - 1, 0) / 400, hi = a + (b - a) * std::min(best + 1, 400) / 400;
        for (int it = 0; it < 100; ++it) {
            const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
            if (d(m1) < d(m2)) hi = m2; else lo = m1;
        }
        worst = std::max(worst, d(0.5 * (lo + hi)));
    }
    return worst;
}

}  // namespace

TEST(CurveJoins, HalvesOfASplitCubic) {
    std::unique_ptr<NurbsSurf> whole(sCurve()), cut(sCurve());
    NurbsSurf *left = nullptr, *right = nullptr;
    // The cut curve is split at 0.45 into two parts. The test owns both parts, while whole stays
    // intact for comparison.
    splitCurveAt(cut.get(), 0.45, &left, &right);
    std::unique_ptr<NurbsSurf> ownLeft(left), ownRight(right);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    const double tol = 0.02;

    // Traced: the halves given out of order, the second one reversed.
    right->reverse(0);
    ZQ::Array<NurbsSurf *> shuffled;
    shuffled.append(right);
    shuffled.append(left);
    NurbsSurf *traced = nullptr;
    testsupport::captureStdout([&] { traced = joinCurvesByApproximation(shuffled, tol); });
    ASSERT_NE(traced, nullptr);
    std::unique_ptr<NurbsSurf> ownTraced(traced);
    // The joined result is a cubic.
    EXPECT_EQ(traced->uKnots->p, 3);
    EXPECT_LT(deviation(whole.get(), traced), tol);
    // The right half is reversed back so that the ordered join gets both pieces head to tail.
    right->reverse(0);

    // In curve order, sampled every 0.05 in arc length.
    ZQ::List<CParametricGeometry *> ordered;
    ordered.append(left);
    ordered.append(right);
    NurbsSurf *joined = nullptr;
    // The pieces are sampled every 0.05 of arc length. The final argument is false.
    testsupport::captureStdout([&] { joined = joinCurvesByArcLengthSamples(ordered, tol, 0.05, false); });
    ASSERT_NE(joined, nullptr);
    std::unique_ptr<NurbsSurf> ownJoined(joined);
    EXPECT_LT(deviation(whole.get(), joined), tol);
}

TEST(CurveJoins, Cases) {
    // One curve is only converted.
    std::unique_ptr<NurbsSurf> whole(sCurve());
    ZQ::Array<NurbsSurf *> one;
    one.append(whole.get());
    NurbsSurf *converted = nullptr;
    // A single curve is only converted, not joined, and must still follow the source within the
    // tolerance.
    testsupport::captureStdout([&] { converted = joinCurvesByApproximation(one, 0.01); });
    ASSERT_NE(converted, nullptr);
    std::unique_ptr<NurbsSurf> own(converted);
    EXPECT_LT(deviation(whole.get(), converted), 0.01);
    // Two polylines of three points each: six samples, a chain of them.
    const knots kv(2, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf a(&kv, nullptr), b(&kv, nullptr);
    for (int i = 0; i < 3; ++i) {
        a.setCartesianControlPoint(i, 0, Vector(i, 0.1 * i * i, 0));
        // a ends at (2, 0.4), while b starts at (3, 0.9) and rises by 0.6 per point. The gap
        // between them is left for the join to bridge.
        b.setCartesianControlPoint(i, 0, Vector(3 + i, 0.9 + 0.6 * i, 0));
    }
    ZQ::Array<NurbsSurf *> lines;
    lines.append(&a);
    lines.append(&b);
    NurbsSurf *polyJoin = nullptr;
    testsupport::captureStdout([&] { polyJoin = joinCurvesByApproximation(lines, 0.05); });
    ASSERT_NE(polyJoin, nullptr);
    std::unique_ptr<NurbsSurf> ownPoly(polyJoin);
    // Too few samples for a chain: nothing.
    const knots k1(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf s1(&k1, nullptr);
    s1.setCartesianControlPoint(0, 0, Vector(0, 0, 0));
    s1.setCartesianControlPoint(1, 0, Vector(1, 0, 0));
    ZQ::Array<NurbsSurf *> tiny;
    tiny.append(&s1);
    // One two-point segment given twice yields too few samples for a chain, so null is returned.
    tiny.append(&s1);
    testsupport::captureStdout([&] { EXPECT_EQ(joinCurvesByApproximation(tiny, 0.01), nullptr); });
}
