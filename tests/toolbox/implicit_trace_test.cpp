/*
 * Tests traceIsoLine, which follows the zero set of a two-variable function across a uv box into a
 * point array and reports whether the curve closed. It also tests isoLineTangent, a
 * two-coefficient least-squares solve. Every helper below has the callback shape the tracer
 * expects: it returns f at x and, when mode is 1, also writes the gradient into g. The cases cover
 * a straight line, a small circle, no zero at all, critical points, a curve lost partway, and a
 * curve long enough to use up the step budget. Stdout is captured to check which diagnostics the
 * tracer prints.
 */
#include "toolbox/implicit_trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/capture_output.h"

using testsupport::countOf;

namespace {

// The zero set is u = 0.5, and the gradient is constant at (1, 0), so it never vanishes.
double lineAtHalf(int mode, const Vector &x, Vector &g) {
    if (mode == 1) {
        g[0] = 1.0;
        g[1] = 0.0;
    }
    return x[0] - 0.5;
}

const double circleRadius = 0.01;
// This is a circle of radius 0.01 about (0.5, 0.5); its gradient (2 du, 2 dv) vanishes only at the
// centre.
double smallCircle(int mode, const Vector &x, Vector &g) {
    const double du = x[0] - 0.5, dv = x[1] - 0.5;
    if (mode == 1) {
        g[0] = 2.0 * du;
        g[1] = 2.0 * dv;
    }
    return du * du + dv * dv - circleRadius * circleRadius;
}

// f is at least 1 everywhere, so the box holds no zero.
double positive(int mode, const Vector &x, Vector &g) {
    if (mode == 1) {
        g[0] = 2.0 * x[0];
        g[1] = 0.0;
    }
    return 1.0 + x[0] * x[0];
}

// Zero only at the centre, where the gradient vanishes too.
double pointZero(int mode, const Vector &x, Vector &g) {
    const double du = x[0] - 0.5, dv = x[1] - 0.5;
    if (mode == 1) {
        g[0] = 2.0 * du;
        g[1] = 2.0 * dv;
    }
    return du * du + dv * dv;
}

// Two lines crossing at the centre, a saddle of f.
double saddle(int mode, const Vector &x, Vector &g) {
    // Both f = du dv and its gradient (dv, du) are zero at the centre.
    const double du = x[0] - 0.5, dv = x[1] - 0.5;
    if (mode == 1) {
        g[0] = dv;
        g[1] = du;
    }
    return du * dv;
}

// u = 0.5 for the first evaluations; from then on no zero anywhere, as if the curve
// had been lost.
int lineCalls = 0;
// lineCalls counts every evaluation across calls, so it must be reset before each trace. After 500
// calls, f = 1 + (u - 0.5)^2 has no zero, and its gradient vanishes along u = 0.5.
double lostLine(int mode, const Vector &x, Vector &g) {
    const bool lost = ++lineCalls > 500;
    if (mode == 1) {
        g[0] = lost ? 2.0 * (x[0] - 0.5) : 1.0;
        g[1] = 0.0;
    }
    return lost ? 1.0 + (x[0] - 0.5) * (x[0] - 0.5) : x[0] - 0.5;
}

// A wavy curve through a long box: far more than 5000 steps long.
double longWave(int mode, const Vector &x, Vector &g) {
    // The zero set v = 0.5 + 0.3 sin u stays within v in [0.2, 0.8], so a trace can only leave the
    // box through its u ends.
    if (mode == 1) {
        g[0] = -0.3 * std::cos(x[0]);
        g[1] = 1.0;
    }
    return x[1] - 0.5 - 0.3 * std::sin(x[0]);
}

// Returns the uv distance between point i and point i + 1.
double step(const CVectorArray &p, int i) {
    return std::hypot(p.items[i + 1][0] - p.items[i][0], p.items[i + 1][1] - p.items[i][1]);
}

}  // namespace

TEST(TraceIsoLine, StraightLineRunsEdgeToEdgeWithGrowingSteps) {
    CVectorArray points;
    bool closed = true;
    testing::internal::CaptureStdout();
    // No start point is given, so the tracer must find a seed itself.
    traceIsoLine(lineAtHalf, 0.0, 1.0, 0.0, 1.0, &points, &closed, 1e-20, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(closed);
    ASSERT_GT(points.count, 100);
    // From the top edge down to the bottom edge: f = u - 0.5 grows to the left.
    EXPECT_EQ(points.items[0][1], 1.0);
    EXPECT_EQ(points.items[points.count - 1][1], 0.0);
    int start = -1;
    for (int i = 0; i < points.count; ++i) {
        ASSERT_EQ(points.items[i].n, 2);
        EXPECT_NEAR(points.items[i][0], 0.5, 1e-12);
        if (i > 0) {
            EXPECT_LT(points.items[i][1], points.items[i - 1][1]);
        }
        // The seed is the one point with v exactly 0.5, and it must not be the first point.
        if (points.items[i][1] == 0.5)
            start = i;
    }
    ASSERT_GT(start, 0);
    // The first step on each side of the seed is 2 / 5500 (about 3.64e-4). Each later step grows
    // by a factor of 1.01, so the next steps are 1.01 h0 and then 1.0201 h0.
    const double h0 = 2.0 / 5500.0;
    EXPECT_NEAR(step(points, start), h0, 1e-15);      // forward
    EXPECT_NEAR(step(points, start - 1), h0, 1e-15);  // backward
    EXPECT_NEAR(step(points, start + 1), 1.01 * h0, 1e-15);
    EXPECT_NEAR(step(points, start + 2), 1.01 * 1.01 * h0, 1e-15);
}

TEST(TraceIsoLine, SmallCircleIsDetectedAsClosed) {
    // The seed is 0.002 off the circle, so the tracer must first converge onto the curve.
    const Vector start(0.5 + 0.012, 0.5);
    const Vector *starts[] = {&start, nullptr};  // the centre is a critical point: random restarts find it
    for (const Vector *s : starts) {
        CVectorArray points;
        bool closed = false;
        testing::internal::CaptureStdout();
        traceIsoLine(smallCircle, 0.0, 1.0, 0.0, 1.0, &points, &closed, 1e-18, s);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(closed);
        // The closure message must appear exactly once, and no failure message may appear.
        EXPECT_EQ(countOf(out, "traceIsoLine::cyclicity in uv-space has been detected.\n"), 1);
        EXPECT_EQ(countOf(out, "failed"), 0);
        ASSERT_GT(points.count, 100);
        double turned = 0.0;
        for (int i = 0; i < points.count; ++i) {
            const double r = std::hypot(points.items[i][0] - 0.5, points.items[i][1] - 0.5);
            EXPECT_NEAR(r, circleRadius, 1e-6) << i;
            if (i > 0) {
                const double a0 = std::atan2(points.items[i - 1][1] - 0.5, points.items[i - 1][0] - 0.5);
                const double a1 = std::atan2(points.items[i][1] - 0.5, points.items[i][0] - 0.5);
                // remainder wraps each angle increment into [-pi, pi], so the sum is the total
                // turning.
                turned += std::remainder(a1 - a0, 2.0 * M_PI);
            }
        }
        // Once around (f grows outwards, to the left: clockwise), the start not repeated.
        EXPECT_NEAR(turned, -2.0 * M_PI, 0.1);
        // The last point must stop short of the first, within 1.5 first steps of it, so the loop
        // closes without a repeated point.
        const double gap = std::hypot(points.items[0][0] - points.items[points.count - 1][0],
                                      points.items[0][1] - points.items[points.count - 1][1]);
        EXPECT_GT(gap, 0.0);
        EXPECT_LT(gap, 1.5 * step(points, 0));
    }
}

TEST(TraceIsoLine, NoZeroGivesNothingAndPrintsNothing) {
    CVectorArray points;
    bool closed = true;
    testing::internal::CaptureStdout();
    traceIsoLine(positive, -1.0, 1.0, -1.0, 1.0, &points, &closed, 1e-12, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // closed starts true and must be reset to false when nothing is found.
    EXPECT_EQ(points.count, 0);
    EXPECT_FALSE(closed);
}

TEST(TraceIsoLine, CriticalPointsEndTheTraceWithoutNonFiniteValues) {
    const IsoLineFunction functions[] = {pointZero, saddle};
    for (IsoLineFunction f : functions) {
        CVectorArray points;
        bool closed = true;
        traceIsoLine(f, 0.0, 1.0, 0.0, 1.0, &points, &closed, 1e-20, nullptr);
        EXPECT_FALSE(closed);
        // For both functions the tracer keeps only the seed at the centre, where the gradient is
        // zero, and stops.
        ASSERT_EQ(points.count, 1);
        EXPECT_EQ(points.items[0][0], 0.5);
        EXPECT_EQ(points.items[0][1], 0.5);
    }
}

TEST(TraceIsoLine, LostCurveEndsThePassWithAMessageAndKeepsThePoints) {
    CVectorArray points;
    bool closed = true;
    lineCalls = 0;
    testing::internal::CaptureStdout();
    traceIsoLine(lostLine, 0.0, 1.0, 0.0, 1.0, &points, &closed, 1e-20, nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    // More than 500 calls means the switch to the lost f actually happened.
    ASSERT_GT(lineCalls, 500);
    // Once, for the forward pass; the backward pass starts at a critical point of the lost f.
    EXPECT_EQ(countOf(out, "\nfailed to follow,f=0.5\n"), 1);
    EXPECT_FALSE(closed);
    ASSERT_GT(points.count, 10);
    // The first point is the seed, so the backward pass added nothing. The last point has v above
    // 0, so the forward pass ended before reaching the bottom edge.
    EXPECT_EQ(points.items[0][1], 0.5);
    EXPECT_GT(points.items[points.count - 1][1], 0.0);
    for (int i = 1; i < points.count; ++i)
        EXPECT_LT(points.items[i][1], points.items[i - 1][1]);
}

TEST(TraceIsoLine, StepBudgetEndsALongCurve) {
    CVectorArray points;
    bool closed = true;
    // The seed lies on the curve at u = 5000, halfway along the box. The 5001 points are the seed
    // plus 5000 steps in all.
    const Vector start(5000.0, 0.5 + 0.3 * std::sin(5000.0));
    traceIsoLine(longWave, 0.0, 10000.0, 0.0, 1.0, &points, &closed, 1e-16, &start);
    EXPECT_FALSE(closed);
    EXPECT_EQ(points.count, 5001);
    for (int i = 0; i < points.count; ++i)
        EXPECT_GT(points.items[i][0], 0.0);  // neither edge of the long box was reached
}

TEST(IsoLineTangent, LeastSquaresCoefficientsAndSingularPair) {
    Vector r;
    // The solver finds r with r0 a + r1 b closest to d in least squares.
    EXPECT_TRUE(isoLineTangent(Vector(1.0, 0.0, 0.0), Vector(1.0, 1.0, 0.0), Vector(3.0, 2.0, 5.0), r));
    EXPECT_NEAR(r[0], 1.0, 1e-14);  // 1 (1, 0, 0) + 2 (1, 1, 0) = (3, 2, 0), the closest to d
    EXPECT_NEAR(r[1], 2.0, 1e-14);
    testing::internal::CaptureStdout();
    // Here b = 2a, so the pair is parallel and has no unique solution. The call returns false and
    // leaves r as a zero 2-vector; its printed message is captured and discarded.
    EXPECT_FALSE(isoLineTangent(Vector(1.0, 2.0, 3.0), Vector(2.0, 4.0, 6.0), Vector(1.0, 0.0, 0.0), r));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.n, 2);
    EXPECT_EQ(r[0], 0.0);
    EXPECT_EQ(r[1], 0.0);
}
