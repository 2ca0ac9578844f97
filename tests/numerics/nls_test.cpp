// Gauss-Newton least squares (CNLS) and its test problem.

#include <gtest/gtest.h>

#include <cmath>

#include "numerics/sparse_matrix.h"

namespace {

// Counts the evaluations of a wrapped problem.
template <class Base>
class Counted : public Base {
public:
    using Base::Base;
    // Raised by residuals below, one per call; the tests read them after solve to count
    // evaluations with and without a Jacobian.
    int withJacobian = 0;
    int withoutJacobian = 0;
    // Counts first, then forwards unchanged, so the solver sees exactly Base's residuals, Jacobian
    // and success flag.
    bool residuals(bool jacobian, const Vector &x, Vector &r, CSparseMatrix &J) override {
        ++(jacobian ? withJacobian : withoutJacobian);
        return Base::residuals(jacobian, x, r, J);
    }
};

// y = a exp(-b t) fitted to exact samples; unknowns (a, b).
class ExponentialFit : public CNLS {
public:
    // One residual per sample; with t(i) = 0.125 i the samples span t = 0 to 4.875.
    static constexpr int samples = 40;
    // The data are generated from these values without noise, so at a = 2.5, b = 0.7 every
    // residual is zero.
    double a0 = 2.5;
    double b0 = 0.7;

    ExponentialFit() : CNLS(2, samples) {}

    double t(int i) const { return 0.125 * i; }

    // Each residual depends on both unknowns, so every row gets room for two entries before
    // residuals fills them with setEntry.
    bool prepareJacobian(CSparseMatrix &J) override {
        for (int i = 0; i < J.nRows; ++i)
            J.rows[i].values.resize(2, true);
        return true;
    }

    // r_i = a e^{-b t_i} minus the exact sample, with Jacobian row (e, -a t_i e). At i = 0, t = 0,
    // so r_0 = a - 2.5 and the row is (1, 0).
    bool residuals(bool withJacobian, const Vector &x, Vector &r, CSparseMatrix &J) override {
        for (int i = 0; i < samples; ++i) {
            // Computed once per sample and shared by the residual and both partial derivatives.
            const double e = std::exp(-x[1] * t(i));
            r[i] = x[0] * e - a0 * std::exp(-b0 * t(i));
            if (withJacobian) {
                J.setEntry(i, 0, e);
                J.setEntry(i, 1, -x[0] * t(i) * e);
            }
        }
        return true;
    }
};

// One variable, r(x) = x - 3, with a Jacobian of the wrong sign: every direction
// goes uphill.
class UphillProblem : public CNLS {
public:
    UphillProblem() : CNLS(1, 1) {}
    int withJacobian = 0;
    int withoutJacobian = 0;
    bool prepareJacobian(CSparseMatrix &J) override {
        J.rows[0].values.resize(1, true);
        return true;
    }
    // The true derivative of x - 3 is +1, so reporting -1 turns a Gauss-Newton step around: from x
    // = 1, r = -2, solving J dx = -r gives dx = -2, landing at x = -1 where |r| doubles to 4.
    bool residuals(bool jacobian, const Vector &x, Vector &r, CSparseMatrix &J) override {
        ++(jacobian ? withJacobian : withoutJacobian);
        r[0] = x[0] - 3.0;
        if (jacobian)
            J.setEntry(0, 0, -1.0);
        return true;
    }
};

// Fails where the test says.
class FailingProblem : public CNLS {
public:
    // When set, every evaluation that asks for a Jacobian answers false; when failTrials is set,
    // every evaluation without one does.
    bool failFirst;
    bool failTrials;
    int withJacobian = 0;
    FailingProblem(bool first, bool trials) : CNLS(1, 1), failFirst(first), failTrials(trials) {}
    bool prepareJacobian(CSparseMatrix &J) override {
        J.rows[0].values.resize(1, true);
        return true;
    }
    bool residuals(bool jacobian, const Vector &x, Vector &r, CSparseMatrix &J) override {
        if (jacobian) {
            ++withJacobian;
            if (failFirst)
                return false;
        } else if (failTrials) {
            return false;
        }
        // The Jacobian 2 is exact, so one Gauss-Newton step from x = 4 (r = 7, dx = -3.5) lands on
        // the root 0.5.
        r[0] = 2.0 * x[0] - 1.0;
        if (jacobian)
            J.setEntry(0, 0, 2.0);
        return true;
    }
};

}  // namespace

// Starts from (-1, 1.2) repeated, a standard Rosenbrock start, and expects the minimum (1, 1, 1,
// 1) within 1e-10.
TEST(NlsTest, RosenbrockReachesTheMinimum) {
    RNLS problem(4, 4);
    problem.x[0] = -1.0;
    problem.x[1] = 1.2;
    problem.x[2] = -1.0;
    problem.x[3] = 1.2;
    EXPECT_TRUE(problem.solve(100));
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(1.0, problem.x[i], 1e-10) << i;
    runRosenbrockTest();  // the driver runs the same solve and prints nothing
}

TEST(NlsTest, ExponentialFitRecoversItsParameters) {
    ExponentialFit fit;
    fit.x[0] = 1.0;
    fit.x[1] = 0.2;
    EXPECT_TRUE(fit.solve(100));
    EXPECT_NEAR(2.5, fit.x[0], 1e-8);
    EXPECT_NEAR(0.7, fit.x[1], 1e-8);
}

// Every Jacobian evaluation fails; the test expects the solve to stop after the single first one,
// leave x at 4 and report gradientNorm2 as -1.
TEST(NlsTest, FailingFirstEvaluationAnswersFalseAndKeepsX) {
    FailingProblem problem(true, false);
    problem.x[0] = 4.0;
    EXPECT_FALSE(problem.solve(10));
    EXPECT_EQ(4.0, problem.x[0]);
    EXPECT_EQ(-1.0, problem.gradientNorm2);
    EXPECT_EQ(1, problem.withJacobian);
}

// The first Jacobian evaluation succeeds but every trial evaluation fails, so no step is accepted
// and x stays at 4.
TEST(NlsTest, FailingTrialCountsAsNoDecrease) {
    FailingProblem problem(false, true);
    problem.x[0] = 4.0;
    EXPECT_FALSE(problem.solve(10));
    EXPECT_EQ(4.0, problem.x[0]);
    EXPECT_EQ(1, problem.withJacobian);  // a 1 x 1 solve needs one iteration: cap 1/5 = 0 ends
}

// The uphill direction never lowers the residual, so every trial is rejected and x stays at 1.
TEST(NlsTest, RejectedDirectionEndsTheSolveAfterFortyOneTrials) {
    UphillProblem problem;
    problem.x[0] = 1.0;
    EXPECT_FALSE(problem.solve(10));
    EXPECT_EQ(1.0, problem.x[0]);
    EXPECT_EQ(1, problem.withJacobian);
    EXPECT_EQ(41, problem.withoutJacobian);  // a = 1, 1/2, ..., 2^-40
}

TEST(NlsTest, MaxIterationsZeroStillRunsOneIteration) {
    Counted<RNLS> problem(4, 4);
    problem.x[0] = -1.0;
    problem.x[1] = 1.2;
    problem.x[2] = -1.0;
    problem.x[3] = 1.2;
    problem.solve(0);
    EXPECT_EQ(1, problem.withJacobian);
    EXPECT_NE(-1.0, problem.x[0]);  // the first step was taken
}

// At (1, 1, 1, 1) every Rosenbrock residual is zero; the test expects a gradient of exactly 0 and
// no second Jacobian.
TEST(NlsTest, ProblemAtItsMinimumStopsAfterTheFirstIteration) {
    Counted<RNLS> problem(4, 4);
    problem.x.fill(1.0);
    EXPECT_TRUE(problem.solve(100));
    EXPECT_EQ(1, problem.withJacobian);
    EXPECT_EQ(0.0, problem.gradientNorm2);
}

// step adds a times the direction over the direction's length only: x = (1, 2, 3), a = -2, d = (1,
// 1) gives (-1, 0, 3).
TEST(NlsTest, StepAddsTheScaledDirectionOverTheShorterVector) {
    RNLS problem(4, 4);
    Vector x(1.0, 2.0, 3.0);
    problem.step(x, -2.0, Vector(1.0, 1.0));
    EXPECT_EQ(-1.0, x[0]);
    EXPECT_EQ(0.0, x[1]);
    EXPECT_EQ(3.0, x[2]);
}

TEST(NlsTest, SizesSetAfterConstructionGrowKeepAndShrink) {
    // A problem sized after its set-up: grown from nothing, then solved.
    RNLS problem(0, 0);
    problem.setVariableCount(2);
    problem.x[0] = -1.0;
    problem.x[1] = 1.2;
    problem.setVariableCount(4);  // growing keeps the first two values
    EXPECT_EQ(problem.nVariables, 4);
    EXPECT_EQ(problem.x.n, 4);
    EXPECT_EQ(problem.dx.n, 4);
    EXPECT_EQ(problem.x[0], -1.0);
    EXPECT_EQ(problem.x[1], 1.2);
    problem.x[2] = -1.0;
    problem.x[3] = 1.2;
    problem.setResidualCount(4);
    EXPECT_EQ(problem.nResiduals, 4);
    EXPECT_EQ(problem.r.n, 4);
    EXPECT_TRUE(problem.solve(100));
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(1.0, problem.x[i], 1e-10) << i;
    // Shrinking keeps the leading values: x[0] keeps its solved value 1, and zero residuals leave
    // r empty.
    problem.setVariableCount(1);
    problem.setResidualCount(0);
    EXPECT_EQ(problem.x.n, 1);
    EXPECT_NEAR(problem.x[0], 1.0, 1e-10);
    EXPECT_EQ(problem.r.n, 0);
}
