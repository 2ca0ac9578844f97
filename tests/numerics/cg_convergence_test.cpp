// Both conjugate-gradient minimisers, each with both line searches, on an SPD
// quadratic and the More-Garbow-Hillstrom problems from their standard starts.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "numerics/conjugate_gradient.h"
#include "numerics/minimize_cg.h"
#include "tests/numerics/cg_test_functions.h"

namespace {

// One of the four combinations under test: classBased picks CConjugateGradient through
// FunctionProblem rather than the free minimizeCG, and goldstein picks the Goldstein line search
// over bracketing for either one.
struct Runner {
    const char *name;
    bool classBased;
    bool goldstein;
};

// Lets gtest print a parameter by its name in failure messages.
void PrintTo(const Runner &r, std::ostream *os) { *os << r.name; }

const Runner runners[] = {
    {"minimize/Goldstein", true, true},
    {"minimize/bracketing", true, false},
    {"minimizeCG/Goldstein", false, true},
    {"minimizeCG/bracketing", false, false},
};

struct RunResult {
    double f;
    int iterations;  // iterations of the class minimiser, or the history's count
    int evaluations;
};

// Minimises fn from x with at most maxIterations iterations; for minimizeCG the
// objective must not fall below 0 (the lower bound of f is -sqrt(DBL_MAX)).
RunResult run(const Runner &r, const TestFunction &fn, Vector &x, int maxIterations) {
    // Clears the counters so that evaluations covers only this run.
    fn.resetCounts();
    RunResult result;
    if (r.classBased) {
        FunctionProblem problem(fn, r.goldstein);
        // The third argument 0 asks for no log lines.
        result.f = problem.minimize(x, maxIterations, 0);
        result.iterations = problem.m_iter;
    } else {
        // functionObjective reads the function through activeFunction, so it has to be set before
        // minimizeCG and is cleared after it.
        activeFunction = &fn;
        Vector history;
        // Interval 0 writes no trace; the ninth argument passes the line search as 1 for Goldstein
        // and 0 for bracketing.
        result.f = minimizeCG(functionObjective, nullptr, x, fn.n, 0, maxIterations, nullptr, nullptr,
                              r.goldstein ? 1 : 0, &history, nullptr, -std::sqrt(DBL_MAX));
        // The count comes from the history as half its length less one, so a history of 8 entries
        // gives 3 iterations.
        result.iterations = history.n / 2 - 1;
        activeFunction = nullptr;
    }
    result.evaluations = fn.valueCalls + fn.gradientCalls;
    return result;
}

class CGConvergence : public ::testing::TestWithParam<Runner> {};

TEST_P(CGConvergence, SpdQuadraticOf50Variables) {
    const SpdQuadratic q(50, 7);
    const TestFunction fn = q.function();
    Vector x(50);
    const RunResult r = run(GetParam(), fn, x, 2000);
    // Records the iteration count as a test property in the report.
    RecordProperty("iterations", r.iterations);
    for (int i = 0; i < 50; ++i)
        EXPECT_NEAR(x[i], q.s[i], 1e-6) << GetParam().name << " i=" << i;
    // SpdQuadratic adds 1, so the minimum value is 1 rather than 0.
    EXPECT_NEAR(r.f, 1.0, 1e-12);
    std::printf("%s: SPD quadratic n=50: %d iterations, %d evaluations\n", GetParam().name, r.iterations,
                r.evaluations);
}

struct MghCase {
    const char *name;
    // A plain function pointer, hence the argument-free wrappers for rosenbrock below.
    TestFunction (*make)();
    std::vector<double> start;
    std::vector<double> solution;  // empty: judged by the value
    int maxIterations;
};

TestFunction rosenbrock2() { return rosenbrock(2); }
TestFunction rosenbrock10() { return rosenbrock(10); }

TEST_P(CGConvergence, MoreGarbowHillstromProblems) {
    const MghCase cases[] = {
        {"Rosenbrock", rosenbrock2, {-1.2, 1.0}, {1.0, 1.0}, 5000},
        {"extended Rosenbrock", rosenbrock10,
         {-1.2, 1.0, -1.2, 1.0, -1.2, 1.0, -1.2, 1.0, -1.2, 1.0},
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 20000},
        {"Beale", beale, {1.0, 1.0}, {3.0, 0.5}, 5000},
        {"Powell singular", powellSingular, {3.0, -1.0, 0.0, 1.0}, {}, 20000},
    };
    for (const MghCase &c : cases) {
        const TestFunction fn = c.make();
        Vector x(fn.n);
        // start must have fn.n entries; only that many are read.
        for (int i = 0; i < fn.n; ++i)
            x[i] = c.start[i];
        const RunResult r = run(GetParam(), fn, x, c.maxIterations);
        std::printf("%s: %s: f=%g after %d iterations, %d evaluations\n", GetParam().name, c.name, r.f,
                    r.iterations, r.evaluations);
        // Powell singular has no listed solution and passes when f falls below 1e-10.
        if (c.solution.empty()) {
            EXPECT_LT(r.f, 1e-10) << GetParam().name << " " << c.name;
        } else {
            for (int i = 0; i < fn.n; ++i)
                EXPECT_NEAR(x[i], c.solution[i], 1e-5) << GetParam().name << " " << c.name << " i=" << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothMinimisers, CGConvergence, ::testing::ValuesIn(runners),
                         [](const ::testing::TestParamInfo<Runner> &info) {
                             // Parameter names in gtest may hold only letters, digits and
                             // underscores, so "minimize/Goldstein" becomes "minimize_Goldstein".
                             std::string s = info.param.name;
                             for (char &ch : s)
                                 if (ch == '/')
                                     ch = '_';
                             return s;
                         });

}  // namespace
