// Linear least squares through the class-based minimiser: CSolveLSCG,
// solveLeastSquaresCG and solveLeastSquaresCGColumns.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "numerics/least_squares_cg.h"
#include "numerics/matrix.h"
#include "tests/numerics/vector_helpers.h"

namespace {

// A rows x cols dense matrix of normal random numbers.
void fillRandom(CMatrix &A, std::mt19937 &rng) {
    std::normal_distribution<double> normal(0.0, 1.0);
    for (int i = 0; i < A.rows; ++i)
        for (int j = 0; j < A.cols; ++j)
            A.at(i, j) = normal(rng);
}

Vector denseLeastSquares(const CMatrix &A, const Vector &b) {
    CMatrix Q(A.rows, A.cols);
    for (int i = 0; i < A.rows; ++i)
        for (int j = 0; j < A.cols; ++j)
            Q.at(i, j) = A.at(i, j);
    EXPECT_EQ(Q.factorize(0, 2.2e-16), 0);
    Vector x(A.cols);
    Q.solve(x, b);
    return x;
}

using numtest::relativeDifference;

TEST(SolveLeastSquaresCG, MatchesDenseQROnAWellConditionedSystem) {
    std::mt19937 rng(12345);
    std::normal_distribution<double> normal(0.0, 1.0);
    CMatrix A(200, 50);
    fillRandom(A, rng);
    // b = A x* + a residual of about 10% of its size, not in the range of A.
    Vector b(200);
    for (int i = 0; i < 200; ++i) {
        double s = 0.0;
        for (int j = 0; j < 50; ++j)
            s += A.at(i, j) * (1.0 + 0.1 * j);
        b[i] = s + 0.1 * normal(rng) * std::sqrt(50.0);
    }
    const Vector reference = denseLeastSquares(A, b);
    Vector x(50);
    solveLeastSquaresCG(A, b, x, 500);
    EXPECT_LT(relativeDifference(x, reference), 1e-7);
}

TEST(SolveLeastSquaresCG, ConsistentSquareSystemIsSolved) {
    std::mt19937 rng(7);
    CMatrix A(8, 8);
    fillRandom(A, rng);
    for (int i = 0; i < 8; ++i)
        A.at(i, i) += 8.0;  // well conditioned
    Vector solution(8), b(8);
    for (int j = 0; j < 8; ++j)
        solution[j] = j - 3.5;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            b[i] += A.at(i, j) * solution[j];
    Vector x(8);
    solveLeastSquaresCG(A, b, x, 200);
    for (int j = 0; j < 8; ++j)
        EXPECT_NEAR(x[j], solution[j], 1e-7);
}

TEST(SolveLeastSquaresCG, ProblemCachesProductsPerDirection) {
    // m = 3 rows, n = 2 columns: Ad and Ax have m entries, the gradient n.
    CMatrix A(3, 2);
    const double values[3][2] = {{1, 2}, {3, 4}, {5, 6}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            A.at(i, j) = values[i][j];
    Vector b(3);
    b[0] = 1;
    b[1] = 0;
    b[2] = -1;
    CSolveLSCG problem(A, b, 2);
    EXPECT_FALSE(problem.m_bGoldstein);
    ASSERT_EQ(problem.AtB.n, 2);
    EXPECT_EQ(problem.AtB[0], 1 - 5);
    EXPECT_EQ(problem.AtB[1], 2 - 6);
    EXPECT_EQ(problem.Ad.n, 3);
    EXPECT_EQ(problem.Ax.n, 3);
    Vector x(2), d(2), g(2);
    x[0] = 1;
    x[1] = -1;
    d[0] = 0.5;
    d[1] = 2;
    problem.onIteration(x, d);
    // At x + 0.5 d = (1.25, 0): A y = (1.25, 3.75, 6.25), residual (0.25, 3.75, 7.25).
    const double f = problem.evaluate(1, g, x, 0.5, d);
    EXPECT_DOUBLE_EQ(f, 0.5 * (0.25 * 0.25 + 3.75 * 3.75 + 7.25 * 7.25));
    EXPECT_DOUBLE_EQ(g[0], 1 * 0.25 + 3 * 3.75 + 5 * 7.25);
    EXPECT_DOUBLE_EQ(g[1], 2 * 0.25 + 4 * 3.75 + 6 * 7.25);
    // Mode 0 leaves the gradient alone; the value comes from the cached products.
    g.fill(42.0);
    Vector elsewhere(2);
    EXPECT_DOUBLE_EQ(problem.evaluate(0, g, elsewhere, 0.5, elsewhere), f);
    EXPECT_EQ(g[0], 42.0);
}

// solveLeastSquaresCGColumns uses max(2 floor(sqrt(cols)), 11) iterations when none are
// given: its result equals solveLeastSquaresCG with exactly that many iterations
// (and differs from one fewer or one more) on systems far from converged then.
// Disabled until solveLeastSquaresCGColumns hands its system to solveLeastSquaresCG
// (it answers false and leaves x at zero until then).
TEST(SolveLeastSquaresCGColumns, DefaultIterationCount) {
    struct Row {
        int rows, cols, iterations;
    };
    for (const Row &r : {Row{40, 30, 11}, Row{420, 400, 40}}) {
        std::mt19937 rng(r.cols);
        CMatrix A(r.rows, r.cols);
        fillRandom(A, rng);
        std::vector<std::vector<double>> columns(r.cols, std::vector<double>(r.rows));
        std::vector<const double *> pointers(r.cols);
        for (int j = 0; j < r.cols; ++j) {
            for (int i = 0; i < r.rows; ++i)
                columns[j][i] = A.at(i, j);
            pointers[j] = columns[j].data();
        }
        std::uniform_real_distribution<double> uniform(-1.0, 1.0);
        Vector b(r.rows);
        for (int i = 0; i < r.rows; ++i)
            b[i] = uniform(rng);
        std::vector<double> x(r.cols, 99.0);  // the incoming values are not a start
        ASSERT_TRUE(solveLeastSquaresCGColumns(pointers.data(), b.data, x.data(), r.rows, r.cols, 0));
        for (int k : {r.iterations - 1, r.iterations, r.iterations + 1}) {
            Vector X(r.cols);
            solveLeastSquaresCG(A, b, X, k);
            bool same = true;
            for (int j = 0; j < r.cols; ++j)
                same = same && X[j] == x[j];
            EXPECT_EQ(same, k == r.iterations) << r.cols << " columns, " << k << " iterations";
        }
    }
}

}  // namespace
