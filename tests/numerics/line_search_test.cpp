// The Goldstein and bracketing line searches through both entry points (the
// members of CConjugateGradient and the free functions of minimizeCG), on scripted
// one-variable objectives that count value and gradient calls.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "numerics/conjugate_gradient.h"
#include "numerics/minimize_cg.h"
#include "tests/numerics/cg_test_functions.h"

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();

// ---------------------------------------------------------------------------
// Goldstein search

struct GoldsteinRow {
    const char *name;
    TestFunction fn;
    double x0;
    double g0;      // the gradient handed in (normally f'(x0))
    double f0;      // the value handed in (normally f(x0))
    double d0;
    double alpha0;
    // Expected; a NaN (or -1 for the counts) is not checked.
    double step;
    int info;
    int nF;
    int nG;
    double xAfter;
    double dAfter;
};

struct GoldsteinOutcome {
    double step;
    int info;
    int nF;
    int nG;
    double x;
    double d;
    double f;
    double ratio;
    std::string console;
};

GoldsteinOutcome runGoldstein(const GoldsteinRow &row, bool classBased) {
    const TestFunction &fn = row.fn;
    fn.resetCounts();
    Vector x(1), g(1), d(1);
    x[0] = row.x0;
    g[0] = row.g0;
    d[0] = row.d0;
    GoldsteinOutcome o;
    o.f = 0.0;
    o.nF = 0;
    o.nG = 0;
    testing::internal::CaptureStdout();
    if (classBased) {
        FunctionProblem problem(fn, true);
        o.step = problem.GoldsteinLineSearch(1, row.f0, o.f, g, d, x, row.alpha0, o.nF, o.nG, o.ratio, o.info,
                                             nullptr, nullptr);
    } else {
        activeFunction = &fn;
        o.step = goldsteinLineSearch(1, row.f0, o.f, g, d, x, row.alpha0, o.nF, o.nG, o.ratio, o.info,
                                     functionObjective, nullptr, nullptr, nullptr);
        activeFunction = nullptr;
    }
    o.console = testing::internal::GetCapturedStdout();
    o.x = x[0];
    o.d = d[0];
    return o;
}

double quadraticValue(double y) { return y * y - 2.0 * y; }  // minimum -1 at 1; f(0) = 0, f'(0) = -2
double quadraticSlope(double y) { return 2.0 * y - 2.0; }

std::vector<GoldsteinRow> goldsteinRows() {
    const TestFunction q = oneDimensional(quadraticValue, quadraticSlope);
    const TestFunction linear = oneDimensional([](double y) { return -y; }, [](double) { return -1.0; });
    const TestFunction rising = oneDimensional([](double y) { return 1.0 + y * y; }, [](double y) { return 2 * y; });
    const TestFunction shifted =
        oneDimensional([](double y) { return (y - 1) * (y - 1); }, [](double y) { return 2 * (y - 1); });
    return {
        // A first ratio of exactly 0.5, 0.25 or 0.75 is judged at once: one value, one gradient.
        {"ratio 0.5 at the first trial", q, 0, -2, 0, 1, 1.0, 1.0, 0, 1, 1, 1.0, 1.0},
        {"ratio 0.25 at the first trial", q, 0, -2, 0, 1, 1.5, 1.5, 0, 1, 1, 1.5, 1.0},
        {"ratio 0.75 at the first trial", q, 0, -2, 0, 1, 0.5, 0.5, 0, 1, 1, 0.5, 1.0},
        // f(3) = 3 >= f0: reduction to 0.2 (ratio 0.9), bisections 1.6 and 0.9, secant to 1.
        {"first trial not below f0 reduces", q, 0, -2, 0, 1, 3.0, 1.0, 0, 5, 1, 1.0, 1.0},
        // Ratio 1 everywhere; |d|^2 = 1e6, so alpha |d|^2 reaches 1e10 at the 14th doubling.
        {"linear objective runs away", linear, 0, -1, 0, 1000, 1.0, 0.0, 4, 15, 0, 0.0, 1000},
        // 21 doublings end first; 20 bisections move P to 2^21 - 1, which is kept and accepted.
        {"linear objective after 21 doublings", linear, 0, -1, 0, 1, 1.0, 2097151.0, 0, 44, 1, 2097151.0, 1.0},
        // Every trial is above the f0 handed in: no sufficient decrease.
        {"every trial increases", rising, 0, -1, 0, 1, 1.0, 0.0, 3, -1, 0, 0.0, nan},
        // Ascent direction and a gradient below 1e-8: the fall-back direction is 0.
        {"ascent with a vanishing gradient", q, 0, 1e-9, 0, 1, 1.0, 0.0, 4, 0, 0, 0.0, 0.0},
        // Ascent direction -1 replaced by -1/g = 0.5; ratio 0.75 at the first trial.
        {"ascent replaced by -1/g", shifted, 0, -2, 1, -1, 1.0, 1.0, 0, 1, 1, 0.5, 0.5},
    };
}

TEST(GoldsteinLineSearch, EdgeCasesThroughBothEntryPoints) {
    for (const GoldsteinRow &row : goldsteinRows()) {
        for (bool classBased : {true, false}) {
            const GoldsteinOutcome o = runGoldstein(row, classBased);
            const std::string where = std::string(row.name) + (classBased ? " (member)" : " (free)");
            if (!std::isnan(row.step)) {
                EXPECT_NEAR(o.step, row.step, 1e-12 * (1 + std::fabs(row.step))) << where;
            }
            EXPECT_EQ(o.info, row.info) << where;
            if (row.nF >= 0) {
                EXPECT_EQ(o.nF, row.nF) << where;
            }
            if (row.nG >= 0) {
                EXPECT_EQ(o.nG, row.nG) << where;
            }
            EXPECT_EQ(o.nF, row.fn.valueCalls) << where;
            EXPECT_EQ(o.nG, row.fn.gradientCalls) << where;
            EXPECT_NEAR(o.x, row.xAfter, 1e-12 * (1 + std::fabs(row.xAfter))) << where;
            if (!std::isnan(row.dAfter)) {
                EXPECT_EQ(o.d, row.dAfter) << where;
            }
            if (o.info == 3) {
                EXPECT_EQ(o.f, row.f0) << where;
                EXPECT_EQ(o.ratio, 1.0) << where;
            }
            const bool ascent = row.g0 * row.d0 > 0;
            if (ascent) {
                char gp[64];
                std::snprintf(gp, sizeof gp, " gp ist %10.5g \n", row.g0 * row.d0);
                EXPECT_EQ(o.console, std::string(gp) + "p ist keine Abstiegsrichtung, versuche -1/g\n") << where;
            } else {
                EXPECT_EQ(o.console, "") << where;
            }
        }
    }
}

TEST(GoldsteinLineSearch, MemberTakesItsBandFromTheFieldsTheFreeOneUsesLiterals) {
    const TestFunction q = oneDimensional(quadraticValue, quadraticSlope);
    // The first trial 1.5 has ratio 0.25: the end of the literal band, inside the band [0.1, 0.9].
    Vector x(1), g(1), d(1);
    double f = 0, ratio = 0;
    int nF = 0, nG = 0, info = -1;
    g[0] = -2;
    d[0] = 1;
    FunctionProblem problem(q, true);
    problem.m_mu1 = 0.1;
    problem.m_mu2 = 0.9;
    problem.GoldsteinLineSearch(1, 0.0, f, g, d, x, 1.5, nF, nG, ratio, info, nullptr, nullptr);
    EXPECT_EQ(info, 0);
    EXPECT_GT(nF, 1);  // 0.25 is below the middle 0.5 of [0.1, 0.9]: reduction

    x[0] = 0;
    g[0] = -2;
    d[0] = 1;
    nF = nG = 0;
    activeFunction = &q;
    goldsteinLineSearch(1, 0.0, f, g, d, x, 1.5, nF, nG, ratio, info, functionObjective, nullptr, nullptr,
                        nullptr);
    activeFunction = nullptr;
    EXPECT_EQ(info, 0);
    EXPECT_EQ(nF, 1);
    EXPECT_EQ(x[0], 1.5);
}

TEST(GoldsteinLineSearch, AcceptedStepIsClampedIntoTheBounds) {
    const TestFunction q = oneDimensional(quadraticValue, quadraticSlope);
    Vector lo(1), hi(1);
    lo[0] = -1;
    hi[0] = 0.25;
    for (bool classBased : {true, false}) {
        Vector x(1), g(1), d(1);
        g[0] = -2;
        d[0] = 1;
        double f = 0, ratio = 0;
        int nF = 0, nG = 0, info = -1;
        double step;
        if (classBased) {
            FunctionProblem problem(q, true);
            step = problem.GoldsteinLineSearch(1, 0.0, f, g, d, x, 1.0, nF, nG, ratio, info, &lo, &hi);
        } else {
            activeFunction = &q;
            step = goldsteinLineSearch(1, 0.0, f, g, d, x, 1.0, nF, nG, ratio, info, functionObjective, &lo, &hi,
                                       nullptr);
            activeFunction = nullptr;
        }
        EXPECT_EQ(step, 1.0);
        EXPECT_EQ(x[0], 0.25) << classBased;
        EXPECT_EQ(f, -1.0) << "the value stays the one of the accepted step";
    }
}

// A value that falls faster than its slope promises up to a cliff at 0.5 and rises beyond it:
// the trials around the cliff have ratios far above the band (before it) or below 0 (after
// it), the bisection never lands in the band, and the ratio alone prefers the trial beyond
// the cliff.  The step taken must still lower the value: the best trial before the cliff.
TEST(GoldsteinLineSearch, AcceptedStepNeverRaisesTheValue) {
    const TestFunction cliff = oneDimensional([](double y) { return y <= 0.5 ? -y - 10 * y * y : 0.1 * y; },
                                              [](double y) { return y <= 0.5 ? -1 - 20 * y : 0.1; });
    for (bool classBased : {true, false}) {
        const GoldsteinRow row = {"cliff", cliff, 0, -1, 0, 1, 1.0, nan, 0, -1, -1, nan, nan};
        const GoldsteinOutcome o = runGoldstein(row, classBased);
        EXPECT_EQ(o.info, 0) << classBased;
        EXPECT_GT(o.step, 0.4) << classBased;
        EXPECT_LE(o.step, 0.5) << classBased;
        EXPECT_EQ(o.x, o.step) << classBased;
        EXPECT_LT(o.f, 0.0) << classBased;
        EXPECT_EQ(o.f, -o.x - 10 * o.x * o.x) << classBased;
    }
}

// ---------------------------------------------------------------------------
// Bracketing search

struct BracketingRow {
    const char *name;
    TestFunction fn;
    double x0, g0, f0, d0;
    double alpha0;
    double fbar;
    // Expected result and counts (NaN / -1: not checked).
    double alpha;
    double f;
    double gtp;
    int nF;
    int nG;
    double firstTrial;   // the first step evaluated
    double secondTrial;  // the second step evaluated
};

struct BracketingOutcome {
    LineSearchValues out;
    int nF;
    int nG;
};

BracketingOutcome runBracketing(const BracketingRow &row, bool classBased, double sigma) {
    const TestFunction &fn = row.fn;
    fn.resetCounts();
    Vector x(1), g(1), d(1);
    x[0] = row.x0;
    g[0] = row.g0;
    d[0] = row.d0;
    BracketingOutcome o;
    o.out = LineSearchValues(-7.0, -7.0, 123.0);
    o.nF = o.nG = 0;
    double f = 0;
    double alpha0 = row.alpha0;
    if (classBased) {
        FunctionProblem problem(fn, false);
        problem.LineSearch(alpha0, o.out, g, d, x, row.f0, row.fbar, f, o.nF, o.nG, 0.1, sigma, 9.0, 0.1, 0.5);
    } else {
        activeFunction = &fn;
        cgLineSearch(functionObjective, alpha0, o.out, g, d, x, row.f0, row.fbar, f, o.nF, o.nG, 0.1, sigma, 9.0,
                     0.1, 0.5);
        activeFunction = nullptr;
    }
    EXPECT_EQ(x[0], row.x0) << row.name << ": the bracketing search never moves x";
    return o;
}

std::vector<BracketingRow> bracketingRows() {
    const TestFunction q = oneDimensional(quadraticValue, quadraticSlope);
    const TestFunction bowl =
        oneDimensional([](double y) { return (y - 1) * (y - 1) + 1; }, [](double y) { return 2 * (y - 1); });
    const TestFunction low =
        oneDimensional([](double y) { return (y - 1) * (y - 1) - 0.5; }, [](double y) { return 2 * (y - 1); });
    const TestFunction cliff = oneDimensional([](double y) { return y > 0.5 ? nan : (y - 1) * (y - 1); },
                                              [](double y) { return 2 * (y - 1); });
    const TestFunction linear = oneDimensional([](double y) { return -y; }, [](double) { return -1.0; });
    return {
        // Sufficient decrease and |f'(1)| = 0 at once.
        {"first trial meets both conditions", q, 0, -2, 0, 1, 1.0, -10, 1.0, -1.0, 0.0, 1, 1, 1.0, nan},
        // f(1e6) > 1e10 f0 = 2e10: the trial is cut to 1e3 once before it is judged.
        {"huge first value is cut once", bowl, 0, -2, 2, 1, 1e6, -1e12, nan, nan, nan, -1, -1, 1e6, 1e3},
        // A value at most fbar is returned at once, without a gradient (gtp untouched).
        {"value at most fbar", low, 0, -2, 0.5, 1, 1.0, 0.0, 1.0, -0.5, 123.0, 1, 0, 1.0, nan},
        // A value that is not a number counts as no decrease: the start is returned.
        {"not a number at the first trial", cliff, 0, -2, 1, 1, 1.0, 0.0, 0.0, 1.0, -2.0, 1, 0, 1.0, nan},
        // A linear objective with fbar = -DBL_MAX never reaches mu: the trial cap ends it.
        {"extrapolation is capped", linear, 0, -1, 0, 1, 1.0, -DBL_MAX, nan, nan, -1.0, maxBracketingTrials,
         maxBracketingTrials, 1.0, 10.0},
    };
}

TEST(BracketingLineSearch, EdgeCasesThroughBothEntryPoints) {
    for (const BracketingRow &row : bracketingRows()) {
        for (bool classBased : {true, false}) {
            const BracketingOutcome o = runBracketing(row, classBased, 0.25);
            const std::string where = std::string(row.name) + (classBased ? " (member)" : " (free)");
            if (!std::isnan(row.alpha)) {
                EXPECT_EQ(o.out.alpha, row.alpha) << where;
            }
            if (!std::isnan(row.f)) {
                EXPECT_EQ(o.out.f, row.f) << where;
            }
            if (!std::isnan(row.gtp)) {
                EXPECT_EQ(o.out.gtp, row.gtp) << where;
            }
            if (row.nF >= 0) {
                EXPECT_EQ(o.nF, row.nF) << where;
            }
            if (row.nG >= 0) {
                EXPECT_EQ(o.nG, row.nG) << where;
            }
            EXPECT_EQ(o.nF, row.fn.valueCalls) << where;
            EXPECT_EQ(o.nG, row.fn.gradientCalls) << where;
            // The distinct trial steps in the order they were evaluated.
            std::vector<double> trials;
            for (double a : row.fn.steps)
                if (trials.empty() || trials.back() != a)
                    trials.push_back(a);
            ASSERT_GE(trials.size(), 1u) << where;
            EXPECT_EQ(trials[0], row.firstTrial) << where;
            if (!std::isnan(row.secondTrial)) {
                ASSERT_GE(trials.size(), 2u) << where;
                EXPECT_EQ(trials[1], row.secondTrial) << where;
            }
            EXPECT_TRUE(std::isfinite(o.out.alpha) && std::isfinite(o.out.f)) << where;
        }
    }
}

TEST(BracketingLineSearch, CappedExtrapolationEndsOnItsLastTrial) {
    const BracketingRow row = bracketingRows()[4];
    const BracketingOutcome o = runBracketing(row, false, 0.25);
    EXPECT_EQ(o.out.f, -o.out.alpha);
    EXPECT_EQ(o.out.alpha, row.fn.steps.back());
}

TEST(BracketingLineSearch, SectioningRulesOfTheTwoEntryPointsDiffer) {
    // phi(a) = a^4/4 - a along d = 1 from 0 (f0 = 0, slope -1), bracket [0, 3].  The
    // first sectioning trial (a = 2/9) lowers f with a slope that still points to b:
    // the member keeps b = 3, the free search moves b to the old a = 0.
    const TestFunction quartic = oneDimensional([](double y) { return y * y * y * y / 4 - y; },
                                                [](double y) { return y * y * y - 1; });
    for (bool classBased : {true, false}) {
        quartic.resetCounts();
        ZQ::List<double> steps, values;
        ZQ::List<LineSearchValues> records;
        steps.append(0.0);
        steps.append(3.0);
        values.append(0.0);
        values.append(17.25);
        records.append(LineSearchValues(0.0, 0.0, -1.0));
        records.append(LineSearchValues(3.0, 17.25, DBL_MAX));
        Vector x(1), g(1), d(1);
        g[0] = -1;
        d[0] = 1;
        LineSearchValues out;
        int nF = 0, nG = 0;
        if (classBased) {
            FunctionProblem problem(quartic, false);
            problem.searchBracket(out, g, d, x, 0.0, -1.0, 0.1, 0.1, 0.1, 0.5, steps, values, records, nF, nG, 0,
                                  1);
        } else {
            activeFunction = &quartic;
            cgSearchBracket(out, functionObjective, g, d, x, 0.0, -1.0, 0.1, 0.1, 0.1, 0.5, steps, values, records,
                            nF, nG, 0, 1);
            activeFunction = nullptr;
        }
        ASSERT_GE(steps.count, 4);
        EXPECT_NEAR(steps[2], 2.0 / 9.0, 1e-12);
        // The second trial interpolates the bracket [j, 3] (member) or [j, 0] (free).
        const double aj = steps[2];
        const int farEnd = classBased ? 1 : 0;
        const double ab = records[farEnd].alpha;
        StepInterval iv(aj + 0.1 * (ab - aj), ab - 0.5 * (ab - aj));
        EXPECT_EQ(steps[3], cgInterpolateStep(records, 2, farEnd, iv)) << classBased;
        StepInterval other(aj + 0.1 * (records[1 - farEnd].alpha - aj),
                           records[1 - farEnd].alpha - 0.5 * (records[1 - farEnd].alpha - aj));
        EXPECT_NE(steps[3], cgInterpolateStep(records, 2, 1 - farEnd, other)) << classBased;
        // The three histories stay index-aligned.
        EXPECT_EQ(values.count, steps.count);
        EXPECT_EQ(records.count, steps.count);
        for (int i = 0; i < records.count; ++i)
            EXPECT_EQ(records[i].alpha, steps[i]);
        EXPECT_EQ(out.alpha, records[records.count - 1].alpha);
        EXPECT_LE(nF, 6);
    }
}

TEST(BracketingLineSearch, SectioningStopsOnAValueThatIsNotANumber) {
    const TestFunction cliff = oneDimensional([](double y) { return y > 0.1 ? nan : (y - 1) * (y - 1); },
                                              [](double y) { return 2 * (y - 1); });
    for (bool classBased : {true, false}) {
        ZQ::List<double> steps, values;
        ZQ::List<LineSearchValues> records;
        steps.append(0.0);
        steps.append(2.0);
        values.append(1.0);
        values.append(1.0);
        records.append(LineSearchValues(0.0, 1.0, -2.0));
        records.append(LineSearchValues(2.0, 1.0, DBL_MAX));
        Vector x(1), g(1), d(1);
        g[0] = -2;
        d[0] = 1;
        LineSearchValues out;
        int nF = 0, nG = 0;
        if (classBased) {
            FunctionProblem problem(cliff, false);
            problem.searchBracket(out, g, d, x, 1.0, -2.0, 0.1, 0.025, 0.1, 0.5, steps, values, records, nF, nG, 0,
                                  1);
        } else {
            activeFunction = &cliff;
            cgSearchBracket(out, functionObjective, g, d, x, 1.0, -2.0, 0.1, 0.25, 0.1, 0.5, steps, values, records,
                            nF, nG, 0, 1);
            activeFunction = nullptr;
        }
        EXPECT_EQ(nF, 1);
        EXPECT_EQ(out.alpha, 0.0) << "the near end of the bracket";
        EXPECT_EQ(out.f, 1.0);
    }
}

// ---------------------------------------------------------------------------
// Step interpolation and its helpers

TEST(StepInterpolation, ModelCandidates) {
    struct Row {
        const char *name;
        LineSearchValues a, b;
        StepInterval iv;
        double expected;
        double zLo, zHi;  // the interval afterwards
    };
    const Row rows[] = {
        // Convex quadratic (slope at b unknown): its minimiser 1 lies inside.
        {"convex quadratic", {0, 1, -2}, {2, 1, DBL_MAX}, {0.2, 1.0}, 1.0, 0.1, 0.5},
        // Curvature coefficient 0: no usable z*, the lowest of the ends and interval ends (b).
        {"quadratic without curvature", {0, 1, -1}, {1, 0, DBL_MAX}, {0.1, 0.5}, 1.0, 0.1, 0.5},
        // Extrapolation from a = 1 back towards b = 0: the interval [2, 4] becomes
        // z in [-3, -1]; a cubic without stationary points picks its candidate z = -4.
        {"extrapolating cubic", {1, 0, -1}, {0, 0.5, -1}, {2, 4}, 5.0, -3.0, -1.0},
    };
    for (const Row &r : rows) {
        ZQ::List<LineSearchValues> records;
        records.append(r.a);
        records.append(r.b);
        StepInterval iv = r.iv;
        EXPECT_DOUBLE_EQ(cgInterpolateStep(records, 0, 1, iv), r.expected) << r.name;
        EXPECT_DOUBLE_EQ(iv.lo, r.zLo) << r.name;
        EXPECT_DOUBLE_EQ(iv.hi, r.zHi) << r.name;
        StepInterval iv2 = r.iv;
        EXPECT_EQ(CConjugateGradient::interpolateStep(records, 0, 1, iv2), cgInterpolateStep(records, 0, 1, iv = r.iv))
            << r.name;
    }
}

TEST(StepInterpolation, IntervalAndPolynomialHelpers) {
    const StepInterval up(0.0, 1.0), down(1.0, 0.0);
    for (const StepInterval &iv : {up, down}) {
        EXPECT_TRUE(iv.contains(0.0));
        EXPECT_TRUE(iv.contains(1.0));
        EXPECT_TRUE(iv.contains(0.5));
        EXPECT_FALSE(iv.contains(1.5));
        EXPECT_FALSE(iv.contains(-1e-9));
        EXPECT_FALSE(iv.contains(nan));
    }
    EXPECT_FALSE(StepInterval(2.0, 2.0).contains(2.0)) << "0/0 is not a number";
    Vector c(3);
    c[0] = 1;
    c[1] = 2;
    c[2] = 3;
    EXPECT_EQ(evaluatePolynomial(c, 2.0), 17.0);
    EXPECT_EQ(evaluatePolynomial(Vector(), 2.0), 0.0);
}

}  // namespace
