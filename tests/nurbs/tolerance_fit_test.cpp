// Tolerance-driven fitting of curves to target curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "../support/capture_output.h"
#include "../support/debug_dir.h"
#include "nurbs/tolerance_fit.h"
#include "nurbs_test_support.h"

using nurbs_test::makeCurve;
using nurbs_test::quarterCircle;

namespace {

// A cubic Bezier start curve near the quarter circle (bulge scaled by s).
NurbsSurf *startCubic(double s = 5.0) {
    return makeCurve({0, 0, 0, 0, 1, 1, 1, 1}, 3, {Vector(10, 0, 0), Vector(10, s, 0), Vector(s, 10, 0), Vector(0, 10, 0)});
}

// A two-span cubic from (10, 0, 0) to (0, 10, 0) bulging by b.
NurbsSurf *twoSpanCubic(double b) {
    return makeCurve({0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3,
                     {Vector(10, 0, 0), Vector(10, b, 0), Vector(b + 2, b + 2, 0), Vector(b, 10, 0), Vector(0, 10, 0)});
}

// Largest distance of the curve from the circle of radius 10 over n + 1 parameters.
double circleDeviation(NurbsSurf *c, int n) {
    double d = 0.0;
    for (int k = 0; k <= n; ++k) {
        const double u = c->startU() + (c->endU() - c->startU()) * k / n;
        d = std::max(d, std::fabs(norm(c->evalPoint(u, 0)) - 10.0));
    }
    return d;
}

std::vector<double> interiorKnots(NurbsSurf *c) {
    std::vector<double> v;
    for (int i = c->uKnots->p + 1; i <= c->uKnots->n; ++i) v.push_back(c->uKnots->value(i));
    return v;
}

std::vector<double> logged(const ZQ::List<double> &log) {
    std::vector<double> v(log.items, log.items + log.count);
    return v;
}

}  // namespace

TEST(TierToCurve, CubicOntoQuarterCircle) {
    std::unique_ptr<NurbsSurf> target(quarterCircle(10.0));
    NurbsSurf *curve = startCubic();
    ZQ::List<double> log;
    bool ok = false;
    testsupport::captureStdout([&] { ok = tierToCurve(&curve, target.get(), 1e-3, &log, true, true, false, true, false, 2500); });
    std::unique_ptr<NurbsSurf> owner(curve);
    EXPECT_TRUE(ok);
    EXPECT_LE(circleDeviation(curve, 1000), 1.2e-3);
    // The log lists exactly the knots the curve gained.
    std::vector<double> inLog = logged(log);
    std::sort(inLog.begin(), inLog.end());
    const std::vector<double> gained = interiorKnots(curve);
    ASSERT_EQ(inLog.size(), gained.size());
    for (size_t k = 0; k < gained.size(); ++k) EXPECT_NEAR(inLog[k], gained[k], 1e-12);
    // The ends stay where they were (fixEnds on an open curve).
    EXPECT_NEAR(norm(vectorDifference(curve->evalPoint(0, 0), Vector(10, 0, 0))), 0.0, 1e-12);
    EXPECT_TRUE(curve->limitFitStep);
    EXPECT_EQ(curve->fitStepLimitFactor, 5.0);
}

TEST(TierToCurve, LeastSquaresCases) {
    std::unique_ptr<NurbsSurf> target(quarterCircle(10.0));
    struct Case {
        const char *name;
        double tol;
        bool iterate;
        int nuMax;
        bool expected;
        bool controlPointsKept;
        const char *line;  // a line the call prints, or ""
    };
    const Case cases[] = {
        {"already within", 1.0, true, 2500, true, true, ""},
        {"over nuMax", 1e-3, true, 3, false, true, "nuMax reached. terminating.\n"},
        {"iterate false", 1e-3, false, 2500, false, false, ""},
    };
    for (const Case &c : cases) {
        NurbsSurf *curve = startCubic();
        std::unique_ptr<NurbsSurf> before(new NurbsSurf(*curve));
        ZQ::List<double> log;
        log.append(0.25);  // a knot gained earlier: kept unless a fallback resets the log
        bool ok = true;
        const std::string out = testsupport::captureStdout(
            [&] { ok = tierToCurve(&curve, target.get(), c.tol, &log, true, c.iterate, false, true, false, c.nuMax); });
        std::unique_ptr<NurbsSurf> owner(curve);
        EXPECT_EQ(ok, c.expected) << c.name;
        EXPECT_EQ(curve->nuCtrlPts(), 4) << c.name;  // no knot inserted in any of these
        bool same = true;
        for (int i = 0; i < 4; ++i) same = same && curve->controlPointRef(i, 0) == before->controlPointRef(i, 0);
        EXPECT_EQ(same, c.controlPointsKept) << c.name;
        if (*c.line) {
            EXPECT_NE(out.find(c.line), std::string::npos) << c.name << ": " << out;
        }
        EXPECT_EQ(log.count, c.nuMax == 3 ? 0 : 1) << c.name;  // the limit stop empties the log
    }
}

TEST(TierToCurve, LeastSquaresAcceptsTheStartCurveOnlyWithinItsBound) {
    // The start curve keeps a distance D from the target; a tolerance of D / ratio accepts it
    // unchanged only when D is within the acceptance bound of 1.2 tolerances.
    std::unique_ptr<NurbsSurf> target(quarterCircle(10.0));
    std::unique_ptr<NurbsSurf> probe(startCubic(5.5));
    const double D = circleDeviation(probe.get(), 2000);
    ASSERT_GT(D, 1e-3);
    struct Case {
        double ratio;
        bool accepted;
    };
    const Case cases[] = {{1.1, true}, {1.5, false}, {2.0, false}, {2.8, false}};
    for (const Case &c : cases) {
        NurbsSurf *curve = startCubic(5.5);
        std::unique_ptr<NurbsSurf> before(new NurbsSurf(*curve));
        bool ok = !c.accepted;
        // One refit at most (iterate false): false unless the start curve passes.
        testsupport::captureStdout(
            [&] { ok = tierToCurve(&curve, target.get(), D / c.ratio, nullptr, true, false, false, true, false, 2500); });
        std::unique_ptr<NurbsSurf> owner(curve);
        EXPECT_EQ(ok, c.accepted) << "D / tol = " << c.ratio;
        bool same = true;
        for (int i = 0; i < 4; ++i) same = same && curve->controlPointRef(i, 0) == before->controlPointRef(i, 0);
        EXPECT_EQ(same, c.accepted) << "D / tol = " << c.ratio;
    }
}

TEST(TierToCurve, InterpolatingAcceptsBetweenTolAndTheMarkingBound) {
    std::unique_ptr<NurbsSurf> target(quarterCircle(10.0));
    // A first run with a loose tolerance: pass 0 refits, pass 1 accepts at once.
    NurbsSurf *first = twoSpanCubic(2.0);
    bool ok = false;
    std::string out = testsupport::captureStdout([&] { ok = tierToCurve(&first, target.get(), 1.0, nullptr, false, true, false, false, false, 0); });
    std::unique_ptr<NurbsSurf> firstOwner(first);
    ASSERT_TRUE(ok);
    EXPECT_EQ(out.find(" << iter =1dStat <dTol in Interpolatory tear to curve, good. = \nn="), 0u) << out;
    // Its deviation at the pass-1 samples (the breakpoints refined by p).
    const double d1 = circleDeviation(first, 6);
    ASSERT_GT(d1, 1e-6);
    // tol a little below d1: no sample exceeds 1.2 tol, so pass 1 accepts the same curve.
    NurbsSurf *second = twoSpanCubic(2.0);
    ZQ::List<double> log;
    out = testsupport::captureStdout([&] { ok = tierToCurve(&second, target.get(), d1 / 1.1, &log, false, true, false, false, true, 0); });
    std::unique_ptr<NurbsSurf> secondOwner(second);
    EXPECT_TRUE(ok);
    EXPECT_EQ(log.count, 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(second->controlPointRef(i, 0), first->controlPointRef(i, 0));
    EXPECT_NE(out.find(" used dTol="), std::string::npos);
    EXPECT_EQ(out.find("Length of Curves"), std::string::npos);  // no range: no length check
}

TEST(TierToCurve, LengthBand) {
    // A zig-zag along the segment from (0, 0, 0) to (10, 0, 0), within 1.2 tol of it.
    std::unique_ptr<NurbsSurf> target(makeCurve({0, 0, 1, 1}, 1, {Vector(0, 0, 0), Vector(10, 0, 0)}));
    struct Case {
        double legLength;  // of the 20 legs
        bool expected;
    };
    for (const Case &c : {Case{0.57, true}, Case{0.6, false}}) {
        std::vector<double> k = {0};
        std::vector<Vector> pts;
        const double a = std::sqrt(c.legLength * c.legLength - 0.25);
        for (int i = 0; i <= 20; ++i) {
            k.push_back(i / 20.0);
            pts.push_back(Vector(0.5 * i, i % 2 ? a : 0.0, 0));
        }
        k.push_back(1.0);
        NurbsSurf *curve = makeCurve(k, 1, pts);
        bool ok = !c.expected;
        const std::string out = testsupport::captureStdout(
            [&] { ok = tierToCurve(&curve, target.get(), 0.5, nullptr, true, true, false, false, true, 2500); });
        delete curve;
        EXPECT_EQ(ok, c.expected) << c.legLength;
        if (c.expected) {
            EXPECT_EQ(out, "");
        } else {
            EXPECT_EQ(out.rfind("Length of Curves (tier to Curve) do not match.10 12", 0), 0u) << out;
        }
    }
}

TEST(TierToCurve, DumpsOnlyIntoTheDebugFolder) {
    std::unique_ptr<NurbsSurf> target(quarterCircle(10.0));
    debugdir::ScratchDir dir("tiertocurve");
    for (bool withFolder : {false, true}) {
        debugdir::DebugDirGuard guard(withFolder ? dir.path.c_str() : nullptr);
        NurbsSurf *curve = startCubic();
        testsupport::captureStdout([&] { tierToCurve(&curve, target.get(), 1e-3, nullptr, true, true, false, true, false, 3); });
        delete curve;
        EXPECT_EQ(debugdir::fileExists(dir.path + "/tearToCurvenu.mp"), withFolder);
        EXPECT_EQ(debugdir::fileExists(dir.path + "/solutionsnu.out"), withFolder);
    }
    const std::string mp = debugdir::fileText(dir.path + "/tearToCurvenu.mp");
    EXPECT_GE(std::count(mp.begin(), mp.end(), '\n'), 13);  // the samples: 1 + 4 p breakpoint steps
    EXPECT_NE(debugdir::fileText(dir.path + "/solutionsnu.out").find("GeoObject"), std::string::npos);
}

// A closed start curve on a cyclic knot vector with uniform knots requested: the
// uniform vector is rebuilt for the same control points over the same domain, so the
// curve keeps its shape and is refined onto the full rational circle.
TEST(TierToCurve, CyclicCurveWithUniformKnotsKeepsItsNet) {
    std::unique_ptr<NurbsSurf> circle(nurbs_test::makeCircle(10.0));
    const int m = 9;
    const knots k(m - 1, 3, 0.0, 1.0, knots::CyclicEnd, knots::Uniform);
    NurbsSurf *curve = new NurbsSurf(&k, nullptr);
    for (int i = 0; i < m; ++i) {
        const double a = 2.0 * M_PI * i / m;
        curve->setControlPoint(i, 0, Vector(10.5 * std::cos(a), 10.5 * std::sin(a), 0.0));
    }
    const double u0 = curve->startU(), u1 = curve->endU();
    bool ok = false;
    testsupport::captureStdout([&] { ok = tierToCurve(&curve, circle.get(), 0.01, nullptr, true, true, true, false, false, 2500); });
    std::unique_ptr<NurbsSurf> owner(curve);
    EXPECT_TRUE(ok);
    EXPECT_EQ(curve->uKnots->endCondition, knots::CyclicEnd);
    EXPECT_DOUBLE_EQ(curve->startU(), u0);
    EXPECT_DOUBLE_EQ(curve->endU(), u1);
    EXPECT_LE(circleDeviation(curve, 1000), 0.012);
}
