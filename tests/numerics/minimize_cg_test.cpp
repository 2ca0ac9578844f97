// minimizeCG: limits, history, callbacks, bounds, and what differs from
// CConjugateGradient::minimize.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "numerics/conjugate_gradient.h"
#include "numerics/minimize_cg.h"
#include "tests/numerics/cg_test_functions.h"
#include "tests/numerics/vector_helpers.h"

namespace {

const double noLowerBound = -std::sqrt(DBL_MAX);

using numtest::vec;

// Runs minimizeCG on fn (through activeFunction).
double runCG(const TestFunction &fn, Vector &x, int maxIterations, const Vector *lo, const Vector *hi, int goldstein,
             Vector *history = nullptr, CGNewDirection newDirection = nullptr, CGApplyStep applyStep = nullptr,
             double fLowerBound = noLowerBound) {
    fn.resetCounts();
    activeFunction = &fn;
    const double f = minimizeCG(functionObjective, newDirection, x, fn.n, 0, maxIterations, lo, hi, goldstein,
                                history, applyStep, fLowerBound);
    activeFunction = nullptr;
    return f;
}

TEST(MinimizeCG, IterationLimitZeroMeansTwentyPerVariable) {
    // Powell's singular function needs more than 90 iterations from its standard start.
    const TestFunction fn = powellSingular();
    for (int goldstein : {1, 0}) {
        Vector x = vec({3.0, -1.0, 0.0, 1.0});
        Vector history;
        runCG(fn, x, 0, nullptr, nullptr, goldstein, &history);
        EXPECT_EQ(history.n, 2 * (80 + 1)) << goldstein;
    }
}

TEST(MinimizeCG, HistoryRecordsNormAndValueAndGrowsWithEntriesKept) {
    const SpdQuadratic q(6, 11);
    const TestFunction fn = q.function();
    for (int goldstein : {1, 0}) {
        Vector x(6);
        x[0] = 3;
        x[1] = -4;
        const Vector start(x);
        Vector history(2);  // shorter than 2 (maxIterations + 1)
        history[0] = -1;
        history[1] = -1;
        const double f = runCG(fn, x, 40, nullptr, nullptr, goldstein, &history);
        ASSERT_GE(history.n, 4) << goldstein;
        ASSERT_EQ(history.n % 2, 0);
        const int K = history.n / 2 - 1;
        EXPECT_LE(K, 40);
        EXPECT_DOUBLE_EQ(history[0], 5.0) << "|x| at the start";
        EXPECT_DOUBLE_EQ(history[1], fn.f(start, nullptr));
        EXPECT_DOUBLE_EQ(history[2 * K], std::sqrt(dotProduct(x, x)));
        EXPECT_EQ(history[2 * K + 1], f);
        for (int k = 1; k <= K; ++k)
            EXPECT_LE(history[2 * k + 1], history[2 * k - 1]) << "k=" << k;
    }
    // A history longer than needed ends with exactly 2 (K + 1) entries too.
    Vector x(6);
    Vector history(500);
    runCG(fn, x, 3, nullptr, nullptr, 1, &history);
    EXPECT_EQ(history.n, 2 * (3 + 1));
}

TEST(MinimizeCG, NegativeLimitAndZeroGradientEndAtTheStart) {
    const TestFunction fn = shiftedSquare(3);
    for (int goldstein : {1, 0}) {
        Vector x = vec({0.0});
        Vector history;
        EXPECT_EQ(runCG(fn, x, -1, nullptr, nullptr, goldstein, &history), 9.0);
        EXPECT_EQ(x[0], 0.0);
        EXPECT_EQ(history.n, 2);
        x[0] = 3.0;
        EXPECT_EQ(runCG(fn, x, 10, nullptr, nullptr, goldstein, &history), 0.0);
        EXPECT_EQ(fn.gradientCalls + fn.valueCalls, 1);
        EXPECT_EQ(history.n, 2);
        // The lower bound of f stops it as well.
        x[0] = 2.0;
        EXPECT_EQ(runCG(fn, x, 10, nullptr, nullptr, goldstein, &history, nullptr, nullptr, 1.0), 1.0);
        EXPECT_EQ(history.n, 2);
    }
}

std::vector<std::vector<double>> seenDirections;
int appliedSteps = 0;

void recordDirection(const Vector &, const Vector &d) { seenDirections.push_back(std::vector<double>(d.data, d.data + d.n)); }

void countingStep(Vector &x, double alpha, const Vector &d) {
    ++appliedSteps;
    for (int i = 0; i < x.n; ++i)
        x[i] += alpha * d[i];
}

TEST(MinimizeCG, NewDirectionComesFirstAndApplyStepReplacesTheGoldsteinMove) {
    const TestFunction fn = rosenbrock(2);
    for (int goldstein : {1, 0}) {
        seenDirections.clear();
        appliedSteps = 0;
        Vector x = vec({-1.2, 1.0});
        Vector history;
        runCG(fn, x, 25, nullptr, nullptr, goldstein, &history, recordDirection, countingStep);
        const int K = history.n / 2 - 1;
        ASSERT_EQ(static_cast<int>(seenDirections.size()), K + 1);
        EXPECT_EQ(seenDirections[0], (std::vector<double>{0.0, 0.0}));
        EXPECT_EQ(appliedSteps, goldstein ? K : 0) << "only accepted Goldstein steps use it";
    }
}

TEST(MinimizeCG, BoxBoundsAndFreezing) {
    for (int goldstein : {1, 0}) {
        // (x - 3)^2 in [-5, 2] ends exactly on 2.
        Vector lo = vec({-5.0}), hi = vec({2.0});
        Vector x = vec({0.0});
        runCG(shiftedSquare(3), x, 50, &lo, &hi, goldstein);
        EXPECT_EQ(x[0], 2.0);
        // A start on the lower bound with an outward gradient stays there.
        Vector lo2 = vec({-5.0}), hi2 = vec({5.0});
        x[0] = -5.0;
        Vector history;
        runCG(shiftedSquare(-10), x, 50, &lo2, &hi2, goldstein, &history);
        EXPECT_EQ(x[0], -5.0);
        EXPECT_EQ(history.n, 4) << "one iteration, then every variable is frozen";
        // Lower bounds alone clamp from below only.
        x[0] = 0.0;
        runCG(shiftedSquare(3), x, 50, &lo, nullptr, goldstein);
        EXPECT_NEAR(x[0], 3.0, 1e-7);
        Vector lo3 = vec({5.0});
        x[0] = 8.0;
        runCG(shiftedSquare(3), x, 50, &lo3, nullptr, goldstein);
        EXPECT_EQ(x[0], 5.0);
    }
}

TEST(MinimizeCG, FreezesOnlyWhenTheGradientPointsStrictlyOutwards) {
    // Variable 0 starts on its lower bound 0 with gradient -1e-9 and stays within 1e-8
    // of it, its gradient still pointing inwards: minimize freezes it (slack 1e-8),
    // minimizeCG lets it move.
    TestFunction fn;
    fn.n = 2;
    fn.f = [](const Vector &y, Vector *grad) {
        if (grad != nullptr) {
            (*grad)[0] = 2 * (y[0] - 5e-10);
            (*grad)[1] = 8 * (y[1] - 100);
        }
        return (y[0] - 5e-10) * (y[0] - 5e-10) + 4 * (y[1] - 100) * (y[1] - 100);
    };
    for (int goldstein : {1, 0}) {
        Vector lo = vec({0.0, -1e3}), hi = vec({10.0, 1e3});
        Vector x = vec({0.0, 0.0});
        runCG(fn, x, 50, &lo, &hi, goldstein);
        EXPECT_GT(x[0], 0.0) << goldstein;
        EXPECT_NEAR(x[1], 100.0, 1e-6) << goldstein;

        FunctionProblem p(fn, goldstein != 0);
        p.setLowerBounds(lo);
        p.setUpperBounds(hi);
        Vector y = vec({0.0, 0.0});
        p.minimize(y, 50, 0);
        EXPECT_EQ(y[0], 0.0) << goldstein;
    }
}

TEST(MinimizeCG, BracketingSearchAcceptsWithSigmaQuarterWhereMinimizeUsesSigma0025) {
    // (x - 1.1)^2 from 0: the first trial lands on 1 with |g.d| = 0.0909 (g.d = -1 at
    // the start): within 0.25, not within 0.025.
    const TestFunction fn = shiftedSquare(1.1);
    Vector x = vec({0.0});
    runCG(fn, x, 1, nullptr, nullptr, 0);
    EXPECT_EQ(fn.valueCalls, 1);
    EXPECT_EQ(fn.gradientCalls, 2);
    EXPECT_DOUBLE_EQ(x[0], 1.0);

    // minimize goes on: its cubic step from the two trials repeats 2.2 (the model of a
    // quadratic has no finite stationary point), which ends the search there.
    fn.resetCounts();
    FunctionProblem p(fn, false);
    Vector y = vec({0.0});
    p.minimize(y, 1, 0);
    EXPECT_EQ(fn.valueCalls, 2);
    EXPECT_EQ(fn.gradientCalls, 2);
    EXPECT_DOUBLE_EQ(y[0], 1.0);
}

TEST(MinimizeCG, ObjectiveThatIsNotANumberEndsAtTheLastAcceptedPoint) {
    const TestFunction fn = oneDimensional(
        [](double y) { return y > 3 ? std::numeric_limits<double>::quiet_NaN() : (y - 10) * (y - 10); },
        [](double y) { return 2 * (y - 10); });
    for (int goldstein : {1, 0}) {
        Vector x = vec({0.0});
        Vector history;
        const double f = runCG(fn, x, 100, nullptr, nullptr, goldstein, &history);
        EXPECT_TRUE(std::isfinite(x[0])) << goldstein;
        EXPECT_LE(x[0], 3.0) << goldstein;
        EXPECT_EQ(f, (x[0] - 10) * (x[0] - 10)) << goldstein;
        EXPECT_LT(fn.valueCalls + fn.gradientCalls, 1000) << goldstein;
        for (int i = 0; i < history.n; ++i)
            EXPECT_TRUE(std::isfinite(history[i])) << goldstein << " entry " << i;
    }
}

}  // namespace
