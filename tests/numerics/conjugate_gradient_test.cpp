// CConjugateGradient: the problem base (bounds, step, finite differences, setSize,
// checkGradient, hooks) and the edge cases of minimize.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "numerics/conjugate_gradient.h"
#include "tests/numerics/cg_test_functions.h"
#include "tests/numerics/vector_helpers.h"

namespace {

using numtest::vec;

// ---------------------------------------------------------------------------
// Problem base

TEST(ConjugateGradientBase, ConstructionDefaults) {
    // reciprocalSum(4) only supplies n = 4; nothing is evaluated.
    const TestFunction fn = reciprocalSum(4);
    FunctionProblem p(fn, true);
    EXPECT_EQ(p.m_n, 4);
    // The work vector, direction and gradient all take the size n.
    EXPECT_EQ(p.m_work.n, 4);
    EXPECT_EQ(p.m_d.n, 4);
    EXPECT_EQ(p.m_g.n, 4);
    // Constructor defaults, checked exactly; changing any of them changes every run that does not
    // set it.
    EXPECT_EQ(p.m_restartWeightD, 3.0);
    EXPECT_EQ(p.m_restartWeightG, 1.0);
    EXPECT_EQ(p.m_mu1, 0.25);
    EXPECT_EQ(p.m_mu2, 0.75);
    EXPECT_EQ(p.m_fdStep, 1e-7);
    EXPECT_EQ(p.m_eps, 1e-8);
    EXPECT_EQ(p.m_fTarget, 1e-16);
    EXPECT_FALSE(p.m_bFiniteDifferences);
    EXPECT_TRUE(p.m_bGoldstein);
    // No bounds until setLowerBounds or setUpperBounds is called.
    EXPECT_EQ(p.m_lower, nullptr);
    EXPECT_EQ(p.m_upper, nullptr);
    // The second constructor argument is stored as m_bGoldstein.
    EXPECT_FALSE(FunctionProblem(fn, false).m_bGoldstein);
}

TEST(ConjugateGradientBase, StepClampsEachInstalledSideAlone) {
    const TestFunction fn = reciprocalSum(2);
    // With x = (0, 10), d = (-1, 1) and alpha 1, the unclamped step gives (-1, 11).
    const Vector d = vec({-1.0, 1.0});
    {
        FunctionProblem p(fn, true);
        Vector x = vec({0.0, 10.0});
        // step takes non-const references, hence the const_cast.
        p.step(x, 1.0, const_cast<Vector &>(d));
        EXPECT_EQ(x[0], -1.0);
        EXPECT_EQ(x[1], 11.0);
    }
    {
        // Lower bounds only: clamps from below, never from above.
        FunctionProblem p(fn, true);
        p.setLowerBounds(vec({0.5, 0.5}));
        Vector x = vec({0.0, 10.0});
        p.step(x, 1.0, const_cast<Vector &>(d));
        // -1 is below the lower bound 0.5 and is raised to it; 11 has no upper bound to meet.
        EXPECT_EQ(x[0], 0.5);
        EXPECT_EQ(x[1], 11.0);
    }
    {
        // Upper bounds only.
        FunctionProblem p(fn, true);
        p.setUpperBounds(vec({1.0, 1.0}));
        Vector x = vec({0.0, 10.0});
        p.step(x, 1.0, const_cast<Vector &>(d));
        EXPECT_EQ(x[0], -1.0);
        // -1 stays, having no lower bound, while 11 is cut to 1.
        EXPECT_EQ(x[1], 1.0);
    }
    {
        // Both: a component outside the box lands on the violated bound.
        FunctionProblem p(fn, true);
        p.setLowerBounds(vec({0.5, 0.5}));
        p.setUpperBounds(vec({1.0, 1.0}));
        Vector x = vec({0.0, 10.0});
        p.step(x, 1.0, const_cast<Vector &>(d));
        EXPECT_EQ(x[0], 0.5);
        EXPECT_EQ(x[1], 1.0);
    }
}

TEST(ConjugateGradientBase, BoundsAreOwnedCopiesAndReplaceEarlierOnes) {
    const TestFunction fn = reciprocalSum(2);
    FunctionProblem p(fn, true);
    // This first bound is replaced by the next call.
    p.setLowerBounds(vec({1.0, 2.0}));
    {
        Vector second = vec({3.0, 4.0});
        p.setLowerBounds(second);
        // Changing the argument after the call leaves the stored bounds at 3 and 4.
        second[0] = 99.0;
    }  // the caller's vector is gone
    ASSERT_NE(p.m_lower, nullptr);
    EXPECT_EQ((*p.m_lower)[0], 3.0);
    EXPECT_EQ((*p.m_lower)[1], 4.0);
}

TEST(ConjugateGradientBase, FiniteDifferenceGradientCostsNPlusOneValueCalls) {
    const TestFunction fn = rosenbrock(4);
    FunctionProblem p(fn, true);
    p.m_bFiniteDifferences = true;
    p.m_fdStep = 1e-7;
    Vector x = vec({-1.2, 1.0, 0.5, 0.3});
    const Vector x0(x);
    Vector g(4), d(4);
    // With finite differences, mode 1 costs one value call at x and one more per variable: 1 + 4 =
    // 5, all in mode 0.
    const double f = p.computeObjective(1, g, x, 0.0, d);
    EXPECT_EQ(f, fn.f(x0, nullptr));
    ASSERT_EQ(p.modes.size(), 5u);
    for (int mode : p.modes)
        EXPECT_EQ(mode, 0);
    // m_bProbe is set for the four probe calls only, not for the base value.
    EXPECT_EQ(p.probes, (std::vector<bool>{false, true, true, true, true}));
    EXPECT_TRUE(p.m_bProbe) << "stays set until the next call";
    Vector exact(4);
    fn.f(x0, &exact);
    for (int i = 0; i < 4; ++i) {
        // The forward-difference error scales with the step, hence the loose relative tolerance.
        EXPECT_NEAR(g[i], exact[i], 1e-4 * (1 + std::fabs(exact[i])));
        // Adding and subtracting the step may leave a rounding trace, hence 1e-15 rather than
        // equality.
        EXPECT_NEAR(x[i], x0[i], 1e-15) << "the probe step is taken back";
    }
    // A value request costs one call; without finite differences mode 1 goes straight through.
    p.modes.clear();
    p.probes.clear();
    p.computeObjective(0, g, x, 0.0, d);
    p.m_bFiniteDifferences = false;
    p.computeObjective(1, g, x, 0.0, d);
    EXPECT_EQ(p.modes, (std::vector<int>{0, 1}));
    EXPECT_EQ(p.probes, (std::vector<bool>{false, false}));
}

TEST(ConjugateGradientBase, SetSizeKeepsTheEntriesInFront) {
    const TestFunction fn = reciprocalSum(3);
    FunctionProblem p(fn, true);
    p.m_d[0] = 1;
    p.m_d[1] = 2;
    p.m_d[2] = 3;
    // The address tells whether setSize reallocated.
    const double *before = p.m_d.data;
    p.setSize(3);
    EXPECT_EQ(p.m_d.data, before) << "same size: no reallocation";
    EXPECT_EQ(p.m_d.n, 3);
    // Growing keeps the first three entries; the values of the new ones are not checked.
    p.setSize(5);
    EXPECT_EQ(p.m_n, 5);
    EXPECT_EQ(p.m_work.n, 5);
    EXPECT_EQ(p.m_g.n, 5);
    ASSERT_EQ(p.m_d.n, 5);
    EXPECT_EQ(p.m_d[0], 1);
    EXPECT_EQ(p.m_d[1], 2);
    EXPECT_EQ(p.m_d[2], 3);
    // Shrinking keeps the front entries too.
    p.setSize(2);
    EXPECT_EQ(p.m_d.n, 2);
    EXPECT_EQ(p.m_d[1], 2);
}

TEST(ConjugateGradientBase, CheckGradientRestoresTheSwitchAndTheFile) {
    const TestFunction fn = beale();
    // checkGradient has to put the switch back whichever value it had.
    for (bool finite : {false, true}) {
        FunctionProblem p(fn, true);
        p.m_bFiniteDifferences = finite;
        Vector x = vec({1.0, 1.0});
        testing::internal::CaptureStdout();
        EXPECT_TRUE(p.checkGradient(x));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(p.m_bFiniteDifferences, finite);
        // Unlike a finite-difference computeObjective call, checkGradient leaves m_bProbe cleared.
        EXPECT_FALSE(p.m_bProbe);
        EXPECT_NEAR(x[0], 1.0, 1e-15);
        EXPECT_NEAR(x[1], 1.0, 1e-15);
        // rfind from position 0 tests that the output starts with the header and the first row's
        // index.
        EXPECT_EQ(out.rfind("g:finite versus g exact\n0\t", 0), 0u) << out;
        EXPECT_NE(out.find(" \t diff="), std::string::npos) << out;
        EXPECT_EQ(p.modes.back(), 1) << "the exact gradient comes last";
    }
}

// ---------------------------------------------------------------------------
// minimize: stop tests, limits, hooks

class HookProblem : public FunctionProblem {
public:
    // Records the directions, can abort, can forbid restarts and counts forceRestart calls, so
    // tests can watch the run from inside.
    HookProblem(const TestFunction &fn, bool goldstein) : FunctionProblem(fn, goldstein) {}
    // Called at the start too, before any direction is set, which is why the first recorded
    // direction is zero in the test below.
    void onIteration(Vector &, Vector &d) override {
        directions.push_back(std::vector<double>(d.data, d.data + d.n));
    }
    // Aborts once more than abortAfter directions are recorded; -1 never aborts.
    bool isAborted() override { return abortAfter >= 0 && static_cast<int>(directions.size()) > abortAfter; }
    bool shouldRestart(int) override { return allowRestart; }
    bool forceRestart(Vector &, Vector &) override {
        ++forceCalls;
        // Counts the calls but never forces a restart.
        return false;
    }
    std::vector<std::vector<double>> directions;
    int abortAfter = -1;
    bool allowRestart = true;
    int forceCalls = 0;
};

// A limit of 0 becomes five per variable: 5 * 4 = 20 iterations for Powell's function.
TEST(ConjugateGradientMinimize, IterationLimitZeroMeansFivePerVariable) {
    // Powell's singular function needs more than 90 iterations from its standard start.
    const TestFunction fn = powellSingular();
    for (bool goldstein : {true, false}) {
        FunctionProblem p(fn, goldstein);
        Vector x = vec({3.0, -1.0, 0.0, 1.0});
        p.minimize(x, 0, 0);
        EXPECT_EQ(p.m_iter, 20) << goldstein;
        // The limit actually used is derived; m_maxiter keeps the 0 passed.
        EXPECT_EQ(p.m_maxiter, 0) << "stored as passed";
    }
}

TEST(ConjugateGradientMinimize, RunsThatEndBeforeTheFirstIteration) {
    struct Row {
        const char *name;
        TestFunction fn;
        double start;
        int maxiter;
        double target;
    };
    // A value of about 1e16 at the start, with the same gradient as (y - 1)^2.
    const TestFunction huge = oneDimensional([](double y) { return 1e16 + (y - 1) * (y - 1); },
                                             [](double y) { return 2 * (y - 1); });
    // Each row stops before the first iteration: a negative limit, a start on the minimiser 3,
    // f(2) = 1 already at the target 1, and a huge start value.
    const Row rows[] = {
        {"negative limit", shiftedSquare(3), 0.0, -1, 1e-16},
        {"zero gradient", shiftedSquare(3), 3.0, 10, 1e-16},
        {"f at the target", shiftedSquare(3), 2.0, 10, 1.0},
        {"start value about 1e16", huge, 0.0, 10, 1e-16},
    };
    for (const Row &r : rows) {
        for (bool goldstein : {true, false}) {
            r.fn.resetCounts();
            FunctionProblem p(r.fn, goldstein);
            p.m_fTarget = r.target;
            Vector x = vec({r.start});
            const double f = p.minimize(x, r.maxiter, 0);
            EXPECT_EQ(p.m_iter, 0) << r.name;
            EXPECT_EQ(x[0], r.start) << r.name;
            EXPECT_EQ(f, r.fn.f(x, nullptr)) << r.name;
            // Exactly one gradient evaluation at the start and no value calls, in every row and
            // with either search.
            EXPECT_EQ(r.fn.gradientCalls, 1) << r.name;
            EXPECT_EQ(r.fn.valueCalls, 0) << r.name;
        }
    }
}

TEST(ConjugateGradientMinimize, FirstTrialPointIsOneUnitAlongMinusG) {
    // f = (y0 - 3)^2 + 4 (y1 + 1)^2 with its minimum at (3, -1).
    const TestFunction fn = [] {
        TestFunction t;
        t.n = 2;
        t.f = [](const Vector &y, Vector *grad) {
            if (grad != nullptr) {
                (*grad)[0] = 2 * (y[0] - 3);
                (*grad)[1] = 8 * (y[1] + 1);
            }
            return (y[0] - 3) * (y[0] - 3) + 4 * (y[1] + 1) * (y[1] + 1);
        };
        return t;
    }();
    for (bool goldstein : {true, false}) {
        fn.resetCounts();
        HookProblem p(fn, goldstein);
        Vector x(2);
        // A limit of 1 is enough to see the first direction and trial point.
        p.minimize(x, 1, 0);
        // g = (-6, 8): the first direction is -g/(g.g), the first trial x - g/|g|.
        ASSERT_GE(p.directions.size(), 2u);
        EXPECT_EQ(p.directions[0], (std::vector<double>{0.0, 0.0}));
        // g.g = 36 + 64 = 100, so -g/(g.g) = (6, -8)/100 = (0.06, -0.08).
        EXPECT_NEAR(p.directions[1][0], 0.06, 1e-15);
        EXPECT_NEAR(p.directions[1][1], -0.08, 1e-15);
        ASSERT_GE(fn.firstComponents.size(), 2u);
        // |g| = 10, so the trial x - g/|g| has first component 6/10 = 0.6, reached by a step of 10
        // along the direction: 10 * 0.06 = 0.6.
        EXPECT_NEAR(fn.firstComponents[1], 0.6, 1e-15);
        EXPECT_NEAR(fn.steps[1], 10.0, 1e-15);
    }
}

TEST(ConjugateGradientMinimize, AbortEndsTheRunBeforeTheIterationIsCounted) {
    const SpdQuadratic q(10, 3);
    const TestFunction fn = q.function();
    HookProblem p(fn, true);
    p.abortAfter = 2;  // onIteration ran for the start and two iterations
    Vector x(10);
    p.minimize(x, 100, 0);
    // Only the two completed iterations count; the pass that triggered the abort is not counted.
    EXPECT_EQ(p.m_iter, 2);
    // forceRestart was called twice, matching the two counted iterations.
    EXPECT_EQ(p.forceCalls, 2);
}

// The minimiser 3 lies outside [-5, 2], so the run must stop exactly on the upper bound 2.
TEST(ConjugateGradientMinimize, BoxBoundsEndExactlyOnTheBoundWithDirectionAndGradientZeroed) {
    // (x - 3)^2 in [-5, 2] from 0.
    const TestFunction fn = shiftedSquare(3);
    for (bool goldstein : {true, false}) {
        FunctionProblem p(fn, goldstein);
        p.setLowerBounds(vec({-5.0}));
        p.setUpperBounds(vec({2.0}));
        Vector x = vec({0.0});
        p.minimize(x, 50, 0);
        EXPECT_EQ(x[0], 2.0) << goldstein;
        EXPECT_EQ(p.m_d[0], 0.0) << goldstein;
        EXPECT_EQ(p.m_g[0], 0.0) << goldstein;
    }
}

TEST(ConjugateGradientMinimize, StartOnALowerBoundWithAnOutwardGradientStays) {
    // (x + 10)^2 in [-5, 5] from -5: the gradient 10 pushes out of the box.
    const TestFunction fn = shiftedSquare(-10);
    for (bool goldstein : {true, false}) {
        FunctionProblem p(fn, goldstein);
        p.setLowerBounds(vec({-5.0}));
        p.setUpperBounds(vec({5.0}));
        Vector x = vec({-5.0});
        p.minimize(x, 50, 0);
        EXPECT_EQ(x[0], -5.0) << goldstein;
        EXPECT_EQ(p.m_g[0], 0.0) << goldstein;
        // The run ends after one iteration with x unchanged.
        EXPECT_EQ(p.m_iter, 1) << goldstein;
    }
}

TEST(ConjugateGradientMinimize, LowerBoundsAloneClampFromBelowOnly) {
    for (bool goldstein : {true, false}) {
        {
            const TestFunction fn = shiftedSquare(3);
            FunctionProblem p(fn, goldstein);
            p.setLowerBounds(vec({-5.0}));
            Vector x = vec({0.0});
            p.minimize(x, 50, 0);
            // With only the lower bound -5, the unconstrained minimum 3 is reached.
            EXPECT_NEAR(x[0], 3.0, 1e-7) << goldstein;
        }
        {
            const TestFunction fn = shiftedSquare(3);
            FunctionProblem p(fn, goldstein);
            // Lower bound 5 lies above the minimiser 3, so from 8 the run stops on 5 with no upper
            // bound installed.
            p.setLowerBounds(vec({5.0}));
            Vector x = vec({8.0});
            p.minimize(x, 50, 0);
            EXPECT_EQ(x[0], 5.0) << goldstein;
        }
    }
}

TEST(ConjugateGradientMinimize, VariableOnItsBoundIsFrozenEvenWithASlightlyInwardGradient) {
    // Variable 0 starts on its lower bound 0 with gradient -1e-9 (pointing inwards by
    // less than 1e-8): minimize sets it back onto the bound after every line search.
    TestFunction fn;
    fn.n = 2;
    fn.f = [](const Vector &y, Vector *grad) {
        if (grad != nullptr) {
            (*grad)[0] = 2 * (y[0] - 5e-10);
            (*grad)[1] = 8 * (y[1] - 100);
        }
        return (y[0] - 5e-10) * (y[0] - 5e-10) + 4 * (y[1] - 100) * (y[1] - 100);
    };
    for (bool goldstein : {true, false}) {
        FunctionProblem p(fn, goldstein);
        p.setLowerBounds(vec({0.0, -1e3}));
        p.setUpperBounds(vec({10.0, 1e3}));
        Vector x = vec({0.0, 0.0});
        p.minimize(x, 50, 0);
        // Exactly 0, although the function alone would move it to 5e-10.
        EXPECT_EQ(x[0], 0.0) << goldstein;
        // The other variable still converges to 100.
        EXPECT_NEAR(x[1], 100.0, 1e-6) << goldstein;
    }
}

TEST(ConjugateGradientMinimize, ObjectiveThatIsNotANumberEndsAtTheLastAcceptedPoint) {
    // (x - 10)^2, not a number beyond x = 3.
    const TestFunction fn = oneDimensional(
        [](double y) { return y > 3 ? std::numeric_limits<double>::quiet_NaN() : (y - 10) * (y - 10); },
        [](double y) { return 2 * (y - 10); });
    for (bool goldstein : {true, false}) {
        fn.resetCounts();
        FunctionProblem p(fn, goldstein);
        Vector x = vec({0.0});
        const double f = p.minimize(x, 100, 0);
        // The result stays finite and within the region where the value is a number.
        EXPECT_TRUE(std::isfinite(x[0])) << goldstein;
        EXPECT_LE(x[0], 3.0) << goldstein;
        // The returned value is the function's value at the returned point.
        EXPECT_EQ(f, (x[0] - 10) * (x[0] - 10)) << goldstein;
        // The run has to end within 1000 evaluations despite the NaN values.
        EXPECT_LT(fn.valueCalls + fn.gradientCalls, 1000) << goldstein;
    }
}

}  // namespace
