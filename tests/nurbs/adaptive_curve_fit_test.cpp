// Adaptive curve fits to runs of data points, and joining curves by a fit.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "../support/capture_output.h"
#include "nurbs/adaptive_curve_fit.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/point_inversion.h"
#include "nurbs/sampling.h"
#include "nurbs_test_support.h"

namespace {

// Point k of a helix of 300 points with seeded noise of 1e-3.
Vector helixPoint(int k, std::mt19937 &gen) {
    // The distribution is made afresh on each call but draws from the shared generator. Three
    // draws per point, taken for k = 0, 1, …, 299 in order, fix the noise on every point.
    std::uniform_real_distribution<double> noise(-1e-3, 1e-3);
    // t goes from 0 at k = 0 to 2 pi at k = 299, so the points make one full turn while z climbs
    // to 0.3 · 2 pi ≈ 1.885.
    const double t = 2.0 * M_PI * k / 299.0;
    return Vector(std::cos(t) + noise(gen), std::sin(t) + noise(gen), 0.3 * t + noise(gen));
}

// The largest distance of the selected points from the curve, measured afresh.
double largestDistance(NurbsSurf *curve, CMessPunktArray &points, const std::vector<int> &run) {
    // Gathers the run's points in run order into an array of their own, so the inversion and the
    // maximum cover exactly those points.
    CMessPunktArray copy;
    for (int q : run) copy.append(points.items[q]);
    CMessPunktSubset all(copy);
    all.selectAll();
    // The inversion leaves each point's squared distance to the curve in dist2; the loop below
    // takes the square root and keeps the largest. With no points the result stays 0.
    PointInversion(curve, &all, 30);
    double d = 0.0;
    for (int k = 0; k < copy.count; ++k) d = std::max(d, std::sqrt(copy.items[k].dist2));
    return d;
}

}  // namespace

TEST(FitCurveToPointRun, HelixWithinToleranceAlsoAcrossTheArrayEnd) {
    struct Case {
        int first, last, offset;  // helix point k sits at array index (offset + k) % 300
    };
    // In the second case helix point 0 sits at index 150, and the run from 150 to 149 wraps past
    // the end: k = 149 is at index 299, k = 150 at index 0 and k = 299 at index 149.
    for (const Case &c : {Case{0, 299, 0}, Case{150, 149, 150}}) {
        // Reseeding for each case gives both cases the same noisy helix, so only its place in the
        // array differs.
        std::mt19937 gen(17);
        CMessPunktArray points(300);
        // The loop gives the array 300 entries before the helix points are written into them by
        // index.
        for (int i = 0; i < 300; ++i) points.append(MessPunkt());
        for (int k = 0; k < 300; ++k) points.items[(c.offset + k) % 300] = MessPunkt(helixPoint(k, gen), Vector(0.0, 0.0));
        NurbsSurf *raw = nullptr;
        // The 1e-2 passed here is the bound the largest distance is checked against below.
        // Whatever the fit prints is captured and dropped.
        testsupport::captureStdout([&] { raw = fitCurveToPointRun(points, c.first, c.last, 3, 8, 1e-2, false, 0, 1, 1); });
        std::unique_ptr<NurbsSurf> curve(raw);
        ASSERT_TRUE(curve);
        std::vector<int> run;
        // run lists the indices in helix order, so run.front() holds helix point 0 and run.back()
        // helix point 299 in both cases.
        for (int k = 0; k < 300; ++k) run.push_back((c.offset + k) % 300);
        EXPECT_LE(largestDistance(curve.get(), points, run), 1e-2) << c.first;
        const int n = curve->nuCtrlPts() - 1;
        // Both end control points equal the run's end points exactly, so the fit passes through
        // the ends of the run.
        EXPECT_EQ(curve->cartesianControlPointValue(0, 0), points.items[run.front()].Point);
        EXPECT_EQ(curve->cartesianControlPointValue(n, 0), points.items[run.back()].Point);
        // The fourth coordinate of every control point is 1.
        for (int i = 0; i <= n; ++i) EXPECT_EQ(curve->controlPointRef(i, 0)[3], 1.0);
        // The run's parameters rise from 0 on the curve's domain.
        EXPECT_EQ(curve->startU(), 0.0);
    }
}

TEST(AdaptCurve, LimitZeroStopsAtOnce) {
    CMessPunktArray points;
    // 31 samples of y = sin(4x) for x in [0, 1], each given the parameter x to start from.
    for (int k = 0; k <= 30; ++k) points.append(MessPunkt(Vector(k / 30.0, std::sin(4.0 * k / 30.0), 0), Vector(k / 30.0, 0.0)));
    CMessPunktSubset all(points);
    all.selectAll();
    // A single cubic span with four control points on a straight line along the x axis. It lies
    // far from the sine data, so the 1e-6 tolerance is never met.
    const knots kv(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *curve = new NurbsSurf(&kv, nullptr);
    for (int i = 0; i < 4; ++i) curve->setControlPoint(i, 0, Vector(i / 3.0, 0, 0));
    const std::string out = testsupport::captureStdout([&] { adaptCurve(curve, 1e-6, all, 0, false, 0, 1, 1); });
    // With a limit of 0 no pass runs: no knot is inserted, and only the two messages are printed.
    EXPECT_EQ(out, "maxiter reached in adaptcurve\ninsertCount in adaptCurve=0\n");
    EXPECT_EQ(curve->nuCtrlPts(), 4);
    // eliminationMatrix is freed after the fit.
    EXPECT_EQ(curve->eliminationMatrix, nullptr);  // dropped after the fit
    // Two passes: three spans of the largest error (fewer spans: all of them) get a knot each.
    const std::string two = testsupport::captureStdout([&] { adaptCurve(curve, 1e-6, all, 2, false, 0, 1, 1); });
    // Trace: the first pass sees one span and inserts 1 knot, leaving 5 control points in 2 spans.
    // The second pass inserts into both spans, giving 3 "inserting" lines and 4 + 3 = 7 control
    // points.
    EXPECT_EQ(testsupport::countOf(two, "inserting"), 1 + 2);
    EXPECT_NE(two.find("insertCount in adaptCurve=3\n"), std::string::npos);
    EXPECT_EQ(curve->nuCtrlPts(), 7);
    delete curve;
}

TEST(ApproximateCubicUniform, UniformCubicThroughThePoints) {
    CMessPunktArray points;
    for (int k = 0; k < 50; ++k) points.append(MessPunkt(Vector(k / 49.0, std::sin(2.0 * k / 49.0), 0), Vector(0.0, 0.0)));
    std::unique_ptr<NurbsSurf> c(approximateCubicUniform(points, 10));
    EXPECT_EQ(c->uKnots->p, 3);
    EXPECT_EQ(c->nuCtrlPts(), 6);
    // The call also leaves each point's squared distance to the result in dist2; every one stays
    // below 1e-5.
    for (int k = 0; k < 50; ++k) EXPECT_LT(points.items[k].dist2, 1e-5) << k;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(c->controlPointRef(i, 0)[3], 1.0);
}

TEST(JoinCurvesByFit, HalvesOfASplitCubic) {
    std::unique_ptr<NurbsSurf> whole(nurbs_test::makeCurve({0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1}, 3,
                                                           {Vector(0, 0, 0), Vector(1, 2, 0), Vector(2, 2, 1),
                                                            Vector(3, 0, 1), Vector(4, -1, 0), Vector(5, 0, 0)}));
    NurbsSurf *A = nullptr, *B = nullptr;
    // Splits the cubic at 0.45, inside its middle span. A and B are owned by a and b from the next
    // line on.
    splitCurveAt(whole.get(), 0.45, &A, &B);
    std::unique_ptr<NurbsSurf> a(A), b(B);
    NurbsSurf *joined = nullptr;
    joinCurvesByFit(A, B, joined);
    std::unique_ptr<NurbsSurf> j(joined);
    ASSERT_TRUE(j);
    // uKnots->n is the last control point index, as the check on B's end below shows. The joined
    // curve has na + nb + c points.
    const int na = A->uKnots->n, nb = B->uKnots->n, c = A->uKnots->p;
    EXPECT_EQ(j->nuCtrlPts(), na + nb + c);
    EXPECT_EQ(j->cartesianControlPointValue(0, 0), A->cartesianControlPointValue(0, 0));
    EXPECT_EQ(j->cartesianControlPointValue(na + nb + c - 1, 0), B->cartesianControlPointValue(nb, 0));
    // The c control points from index na to na + c - 1 all sit on A's last control point, the
    // point where the halves meet.
    for (int i = na; i <= na + c - 1; ++i) EXPECT_EQ(j->cartesianControlPointValue(i, 0), A->cartesianControlPointValue(na, 0)) << i;
}
