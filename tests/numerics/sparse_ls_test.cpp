// Threaded sparse least squares and the sparse conjugate-gradient solvers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <system_error>

#include "numerics/matrix.h"
#include "numerics/sparse_matrix.h"
#include "numerics/sparse_solvers.h"
#include "platform/worker_pool.h"
#include "tests/numerics/vector_helpers.h"

namespace {

// Splits every product over the workers, however small (so that the small systems
// below take the threaded path); restores the worker count, the forced start failure
// and the size limit after each test.
class SparseSolverTest : public ::testing::Test {
protected:
    void SetUp() override { setSparseParallelNonzerosForTesting(0); }
    void TearDown() override {
        setSparseWorkerCountForTesting(0);
        setSparseThreadFailureForTesting(-1);
        setSparseParallelNonzerosForTesting(-1);
    }
};

// m x n matrix with about `perRow` random entries a row, full column rank: row i
// of the first n rows always holds column i with a dominant value.
void fillRandomSparse(CSparseMatrix &A, int perRow, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::uniform_int_distribution<int> column(0, A.nCols - 1);
    for (int i = 0; i < A.nRows; ++i) {
        CSparseRow &row = A.rows[i];
        row.values.resize(perRow, true);
        row.values.fill(0.0);
        if (i < A.nCols)
            row.setEntry(i, 4.0 + value(gen));
        while (row.columns.count < perRow)
            row.setEntry(column(gen), value(gen));
    }
}

Vector randomVector(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    Vector v(n);
    for (int i = 0; i < n; ++i)
        v[i] = value(gen);
    return v;
}

// The least-squares solution by the dense Householder QR.
Vector denseLeastSquares(const CSparseMatrix &A, const Vector &b) {
    CMatrix D(A.nRows, A.nCols);
    for (int i = 0; i < A.nRows; ++i) {
        const CSparseRow &row = A.rows[i];
        for (int k = 0; k < row.columns.count; ++k)
            D.at(i, row.columns.items[k]) = row.values[k];
    }
    EXPECT_EQ(0, D.factorize(0, 2.2e-16));
    Vector x(A.nCols);
    D.solve(x, b);
    return x;
}

// The least-squares solution from the Cholesky factors of A^T A.
Vector normalEquationsLeastSquares(const CSparseMatrix &A, const Vector &b) {
    CMatrix N(A.nCols, SymmetricPositiveDefinite);
    for (int i = 0; i < A.nRows; ++i) {
        const CSparseRow &row = A.rows[i];
        for (int k = 0; k < row.columns.count; ++k) {
            for (int l = 0; l < row.columns.count; ++l) {
                if (row.columns.items[k] >= row.columns.items[l])
                    N.at(row.columns.items[k], row.columns.items[l]) += row.values[k] * row.values[l];
            }
        }
    }
    EXPECT_EQ(0, N.factorize(0, 2.2e-16));
    Vector x(A.nCols);
    N.solve(x, A.transposeTimes(b));
    return x;
}

using numtest::relativeDifference;

bool bitIdentical(const Vector &a, const Vector &b) {
    return a.n == b.n && std::memcmp(a.data, b.data, sizeof(double) * a.n) == 0;
}

Vector solveWithWorkers(const CSparseMatrix &A, const Vector &b, int workers, int *iterations = nullptr) {
    setSparseWorkerCountForTesting(workers);
    Vector x(A.nCols);
    solveSparseLeastSquares(&A, &b, &x, 2000, nullptr, 0.0, 0, iterations);
    return x;
}

}  // namespace

// The dense Householder QR of 3000 x 800 takes seconds under the sanitizers, so the
// QR comparison runs on a system of the same shape ratio and density a quarter the
// size; the full size is checked against the Cholesky solve of the normal equations.
TEST_F(SparseSolverTest, MatchesDenseQRLeastSquares) {
    CSparseMatrix A(1200, 320);
    fillRandomSparse(A, 10, 5);
    const Vector b = randomVector(1200, 6);
    int iterations = -1;
    const Vector x = solveWithWorkers(A, b, 1, &iterations);
    EXPECT_GT(iterations, 0);
    EXPECT_LT(iterations, 2000);
    EXPECT_LT(relativeDifference(x, denseLeastSquares(A, b)), 1e-8);
}

TEST_F(SparseSolverTest, FullSizeSystemMatchesNormalEquationsAndAnyWorkerCountGivesTheSameBits) {
    CSparseMatrix A(3000, 800);
    fillRandomSparse(A, 10, 7);
    const Vector b = randomVector(3000, 8);

    const Vector x1 = solveWithWorkers(A, b, 1);
    EXPECT_LT(relativeDifference(x1, normalEquationsLeastSquares(A, b)), 1e-8);
    for (int workers : {2, 7}) {
        const Vector xp = solveWithWorkers(A, b, workers);
        EXPECT_TRUE(bitIdentical(x1, xp)) << "workers=" << workers;
    }
}

TEST_F(SparseSolverTest, MoreWorkersThanRowsGiveTheSameBits) {
    CSparseMatrix A(5, 3);
    fillRandomSparse(A, 2, 3);
    const Vector b = randomVector(5, 4);
    const Vector x1 = solveWithWorkers(A, b, 1);
    const Vector x9 = solveWithWorkers(A, b, 9);
    EXPECT_TRUE(bitIdentical(x1, x9));
    EXPECT_LT(relativeDifference(x1, denseLeastSquares(A, b)), 1e-8);
}

TEST_F(SparseSolverTest, FailedThreadStartIsReportedAndItsRowsStillComputed) {
    CSparseMatrix A(400, 60);
    fillRandomSparse(A, 6, 11);
    const Vector b = randomVector(400, 12);
    const Vector x1 = solveWithWorkers(A, b, 1);

    setSparseThreadFailureForTesting(2);
    testing::internal::CaptureStdout();
    const Vector x4 = solveWithWorkers(A, b, 4);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(bitIdentical(x1, x4));
    const std::string expected =
        "threading error: could not create thread !, returning unsolved(InitNewSearchDirection)\n"
        "error code=" + std::to_string(static_cast<int>(std::errc::resource_unavailable_try_again)) + "\n";
    ASSERT_GE(out.size(), expected.size());
    EXPECT_EQ(expected, out.substr(0, expected.size()));
}

TEST_F(SparseSolverTest, ZeroStartAndZeroRightHandSideEndAfterOneIteration) {
    CSparseMatrix A(6, 4);
    fillRandomSparse(A, 3, 5);
    Vector b(6);
    Vector x(4);
    int iterations = -1;
    EXPECT_EQ(0.0, solveSparseLeastSquares(&A, &b, &x, 50, nullptr, 0.0, 0, &iterations));
    EXPECT_EQ(1, iterations);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(0.0, x[i]);
}

TEST_F(SparseSolverTest, LimitZeroRunsOneIteration) {
    CSparseMatrix A(20, 5);
    fillRandomSparse(A, 3, 9);
    const Vector b = randomVector(20, 10);
    Vector x(5);
    int iterations = -1;
    const double f = solveSparseLeastSquares(&A, &b, &x, 0, nullptr, 0.0, 0, &iterations);
    EXPECT_EQ(1, iterations);
    EXPECT_LT(f, 0.5 * squaredNorm(b));  // one exact line step lowers the objective
}

TEST_F(SparseSolverTest, NormLimitCrossedInTheFirstStepKeepsTheStart) {
    CSparseMatrix A(20, 5);
    fillRandomSparse(A, 3, 13);
    Vector b = randomVector(20, 14);
    b.divideBy(1e-3);  // the solution is far outside the unit ball
    Vector x(5);
    int iterations = -1;
    solveSparseLeastSquares(&A, &b, &x, 50, nullptr, 1.0, 0, &iterations);
    EXPECT_EQ(0, iterations);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(0.0, x[i]);
}

TEST_F(SparseSolverTest, NonFiniteStartGradientReturnsZeroAndLeavesEverything) {
    CSparseMatrix A(4, 2);
    fillRandomSparse(A, 2, 15);
    Vector b(4);
    b[1] = std::numeric_limits<double>::quiet_NaN();
    Vector x(1.5, -2.0);
    int iterations = -7;
    EXPECT_EQ(0.0, solveSparseLeastSquares(&A, &b, &x, 10, nullptr, 0.0, 0, &iterations));
    EXPECT_EQ(-7, iterations);
    EXPECT_EQ(1.5, x[0]);
    EXPECT_EQ(-2.0, x[1]);
}

// ---------------------------------------------------------------------------
// The product step on the worker pool.

namespace {

struct Products {
    Vector Ax;
    Vector Ad;
};

Products productsWithWorkers(const CSparseMatrix &A, const Vector &x, const Vector &d, int workers) {
    setSparseWorkerCountForTesting(workers);
    Products p{Vector(A.nRows), Vector(A.nRows)};
    sparseRowProducts(A, x, d, p.Ax, p.Ad);
    return p;
}

}  // namespace

// Each row is summed by one thread in entry order, so every split gives the bits of
// the plain row loop; shapes whose row count P does not divide, and fewer rows than
// workers, included.
TEST_F(SparseSolverTest, ProductsAreTheSameBitsForEveryWorkerCount) {
    struct Shape {
        int rows, cols, perRow;
    };
    for (const Shape shape : {Shape{997, 300, 9}, Shape{4096, 1000, 12}, Shape{5, 3, 2}}) {
        CSparseMatrix A(shape.rows, shape.cols);
        fillRandomSparse(A, shape.perRow, 41);
        const Vector x = randomVector(shape.cols, 42);
        const Vector d = randomVector(shape.cols, 43);
        Vector Ax(shape.rows), Ad(shape.rows);
        for (int i = 0; i < shape.rows; ++i) {
            Ax[i] = sparseRowDot(A.rows[i], x);
            Ad[i] = sparseRowDot(A.rows[i], d);
        }
        for (int workers : {1, 2, 3, 8}) {
            const Products p = productsWithWorkers(A, x, d, workers);
            EXPECT_TRUE(bitIdentical(Ax, p.Ax)) << "rows=" << shape.rows << " workers=" << workers;
            EXPECT_TRUE(bitIdentical(Ad, p.Ad)) << "rows=" << shape.rows << " workers=" << workers;
        }
    }
}

// The workers are started once and kept: many products start at most P - 1 threads
// (block 0 runs on the caller), and every product posts its P - 1 blocks to them.
TEST_F(SparseSolverTest, ManyProductsStartTheWorkersOnce) {
    CSparseMatrix A(600, 200);
    fillRandomSparse(A, 6, 51);
    const Vector x = randomVector(200, 52);
    const Vector d = randomVector(200, 53);
    Platform::WorkerPool &pool = Platform::WorkerPool::process();
    for (int workers : {3, 8}) {
        const std::int64_t started = pool.threadsStarted();
        const std::int64_t handed = pool.blocksPosted();
        for (int k = 0; k < 200; ++k)
            productsWithWorkers(A, x, d, workers);
        EXPECT_LE(pool.threadsStarted() - started, workers - 1) << "workers=" << workers;
        EXPECT_EQ(200 * (workers - 1), pool.blocksPosted() - handed) << "workers=" << workers;
        EXPECT_GE(pool.workerCount(), workers - 1);
    }
}

// With the shipped size limit a product of the net's size (tens of rows) stays on the
// calling thread and a large one goes to the workers; both give the serial bits.
TEST_F(SparseSolverTest, SmallProductsStayOnTheCallingThread) {
    setSparseParallelNonzerosForTesting(-1);
    Platform::WorkerPool &pool = Platform::WorkerPool::process();
    struct Case {
        int rows, cols, perRow;
        bool onWorkers;
    };
    for (const Case c : {Case{40, 24, 6, false}, Case{400, 100, 8, false}, Case{20000, 5000, 8, true}}) {
        CSparseMatrix A(c.rows, c.cols);
        fillRandomSparse(A, c.perRow, 61);
        const Vector x = randomVector(c.cols, 62);
        const Vector d = randomVector(c.cols, 63);
        const Products serial = productsWithWorkers(A, x, d, 1);
        const std::int64_t handed = pool.blocksPosted();
        const Products threaded = productsWithWorkers(A, x, d, 4);
        EXPECT_EQ(c.onWorkers ? 3 : 0, pool.blocksPosted() - handed) << "rows=" << c.rows;
        EXPECT_TRUE(bitIdentical(serial.Ax, threaded.Ax)) << "rows=" << c.rows;
        EXPECT_TRUE(bitIdentical(serial.Ad, threaded.Ad)) << "rows=" << c.rows;
    }
}

// A worker that cannot be started is reported on every product that needs it, its
// rows and those of the later blocks are computed on the caller, and once starts work
// again the pool takes all blocks back without a message.
TEST_F(SparseSolverTest, FailedWorkerStartIsRetriedByTheNextProduct) {
    CSparseMatrix A(301, 90);
    fillRandomSparse(A, 5, 71);
    const Vector x = randomVector(90, 72);
    const Vector d = randomVector(90, 73);
    const Products serial = productsWithWorkers(A, x, d, 1);
    const std::string message =
        "threading error: could not create thread !, returning unsolved(InitNewSearchDirection)\n"
        "error code=" + std::to_string(static_cast<int>(std::errc::resource_unavailable_try_again)) + "\n";
    Platform::WorkerPool &pool = Platform::WorkerPool::process();

    for (int job : {1, 3}) {
        setSparseThreadFailureForTesting(job);
        testing::internal::CaptureStdout();
        const std::int64_t handed = pool.blocksPosted();
        for (int k = 0; k < 2; ++k) {
            const Products p = productsWithWorkers(A, x, d, 5);
            EXPECT_TRUE(bitIdentical(serial.Ax, p.Ax)) << "job=" << job;
            EXPECT_TRUE(bitIdentical(serial.Ad, p.Ad)) << "job=" << job;
        }
        EXPECT_EQ(message + message, testing::internal::GetCapturedStdout()) << "job=" << job;
        EXPECT_EQ(2 * (job - 1), pool.blocksPosted() - handed) << "job=" << job;

        setSparseThreadFailureForTesting(-1);
        testing::internal::CaptureStdout();
        const std::int64_t handedAfter = pool.blocksPosted();
        const Products p = productsWithWorkers(A, x, d, 5);
        EXPECT_EQ("", testing::internal::GetCapturedStdout()) << "job=" << job;
        EXPECT_EQ(4, pool.blocksPosted() - handedAfter) << "job=" << job;
        EXPECT_TRUE(bitIdentical(serial.Ax, p.Ax)) << "job=" << job;
    }
}

TEST(SparseRowTest, TransposeTimesOverEmptyRowsGivesZeros) {
    CSparseMatrix A(3, 4);
    const Vector y = A.transposeTimes(Vector(1.0, 2.0, 3.0));
    ASSERT_EQ(4, y.n);
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(0.0, y[j]);
}

TEST(SparseRowTest, SetEntryAppendsNewColumnsAndOverwritesKnownOnes) {
    CSparseMatrix A(2, 5);
    A.rows[0].values.resize(3, true);
    A.setEntry(0, 4, 1.0);
    A.setEntry(0, 1, 2.0);
    A.setEntry(0, 4, 3.0);
    ASSERT_EQ(2, A.rows[0].columns.count);
    EXPECT_EQ(4, A.rows[0].columns.items[0]);
    EXPECT_EQ(1, A.rows[0].columns.items[1]);
    EXPECT_EQ(3.0, A.rows[0].values[0]);
    EXPECT_EQ(2.0, A.rows[0].values[1]);
    EXPECT_EQ(5, A.rows[1].dim);

    const Vector y = A.transposeTimes(Vector(2.0, 100.0));
    EXPECT_EQ(4.0, y[1]);
    EXPECT_EQ(6.0, y[4]);
    EXPECT_DOUBLE_EQ(3.0 * 5.0 + 2.0 * 7.0, sparseRowDot(A.rows[0], [] {
                         Vector v(5);
                         v[1] = 7.0;
                         v[4] = 5.0;
                         return v;
                     }()));
}

// ---------------------------------------------------------------------------
// Linear conjugate gradients on a symmetric positive definite system.

namespace {

// The 5-point Laplacian of a g x g grid (Dirichlet boundary), n = g*g.
void fillPoisson(CSparseMatrix &A, int g) {
    for (int j = 0; j < g; ++j) {
        for (int i = 0; i < g; ++i) {
            const int r = i + j * g;
            CSparseRow &row = A.rows[r];
            row.values.resize(5, true);
            row.values.fill(0.0);
            row.setEntry(r, 4.0);
            if (i > 0)
                row.setEntry(r - 1, -1.0);
            if (i + 1 < g)
                row.setEntry(r + 1, -1.0);
            if (j > 0)
                row.setEntry(r - g, -1.0);
            if (j + 1 < g)
                row.setEntry(r + g, -1.0);
        }
    }
}

double trueSquaredResidual(const CSparseMatrix &A, const Vector &b, const Vector &x) {
    double rr = 0.0;
    for (int i = 0; i < A.nRows; ++i) {
        const double e = b[i] - sparseRowDot(A.rows[i], x);
        rr += e * e;
    }
    return rr;
}

}  // namespace

TEST(SparseCG2Test, PoissonMatchesCholesky) {
    const int g = 30;
    const int n = g * g;
    CSparseMatrix A(n, n);
    fillPoisson(A, g);
    const Vector b = randomVector(n, 21);

    CMatrix L(n, SymmetricPositiveDefinite);
    for (int r = 0; r < n; ++r) {
        const CSparseRow &row = A.rows[r];
        for (int k = 0; k < row.columns.count; ++k)
            L.at(r, row.columns.items[k]) = row.values[k];
    }
    ASSERT_EQ(0, L.factorize(0, 2.2e-16));
    Vector reference(n);
    L.solve(reference, b);

    Vector x(n);
    const double rr = solveSparseLeastSquares2(&A, &b, &x, 5000, 1e-24);
    EXPECT_LT(relativeDifference(x, reference), 1e-8);
    EXPECT_LT(rr, 1e-14);
    EXPECT_NEAR(rr, trueSquaredResidual(A, b, x), 1e-14);
}

TEST(SparseCG2Test, ReturnsTheBestIterateMet) {
    const int g = 12;
    CSparseMatrix A(g * g, g * g);
    fillPoisson(A, g);
    const Vector b = randomVector(g * g, 22);
    double previous = std::numeric_limits<double>::max();
    for (int limit = 1; limit <= 40; ++limit) {
        Vector x(g * g);
        const double rr = solveSparseLeastSquares2(&A, &b, &x, limit, 0.0);
        EXPECT_LE(rr, previous) << "limit=" << limit;  // best-so-far never rises
        EXPECT_NEAR(rr, trueSquaredResidual(A, b, x), 1e-9 * (1.0 + rr)) << "limit=" << limit;
        previous = rr;
    }
}

TEST(SparseCG2Test, SingularMatrixReturnsTheStartAndItsSquaredResidual) {
    CSparseMatrix A(2, 2);
    A.rows[0].values.resize(1, true);
    A.setEntry(0, 0, 1.0);  // row 1 is empty: A = diag(1, 0)
    const Vector b(0.0, 2.0);
    Vector x(0.0, 0.5);
    EXPECT_EQ(4.0, solveSparseLeastSquares2(&A, &b, &x, 10, 1e-20));
    EXPECT_EQ(0.0, x[0]);
    EXPECT_EQ(0.5, x[1]);
}

// ---------------------------------------------------------------------------
// The two reference users of minimizeCG.

TEST_F(SparseSolverTest, MinimizeSparseLeastSquaresAgreesWithTheDirectSolution) {
    CSparseMatrix A(120, 30);
    fillRandomSparse(A, 5, 31);
    const Vector b = randomVector(120, 32);
    const Vector reference = normalEquationsLeastSquares(A, b);
    for (int workers : {1, 3}) {
        setSparseWorkerCountForTesting(workers);
        Vector x(30);
        x[0] = 0.5;  // a start away from the origin takes the first product step
        minimizeSparseLeastSquares(&A, &b, &x, 500);
        for (int j = 0; j < 30; ++j)
            EXPECT_NEAR(reference[j], x[j], 1e-6) << "workers=" << workers << " j=" << j;
    }
}

// The bracketing line search of minimizeCG stops at the first trial whose value is
// at most 0 (its target value), and 1/2 x.Ax - b.x is negative at its minimiser
// unless b = 0.  So the agreement with the direct solution is checked for b = 0
// from a start away from it; the line objective itself is checked for b != 0.
TEST(SparseMinimizeTest, MinimizeSparseQuadraticReachesTheMinimiserOfAHomogeneousProblem) {
    const int g = 8;
    const int n = g * g;
    CSparseMatrix A(n, n);
    fillPoisson(A, g);
    const Vector b(n);
    Vector x = randomVector(n, 33);
    minimizeSparseQuadratic(&A, &b, &x, 500);
    for (int j = 0; j < n; ++j)
        EXPECT_NEAR(0.0, x[j], 1e-6) << j;
}

TEST(SparseMinimizeTest, MinimizeSparseQuadraticDescendsUntilTheValueReachesZero) {
    const int g = 6;
    const int n = g * g;
    CSparseMatrix A(n, n);
    fillPoisson(A, g);
    const Vector b = randomVector(n, 34);
    CMatrix L(n, SymmetricPositiveDefinite);
    for (int r = 0; r < n; ++r) {
        const CSparseRow &row = A.rows[r];
        for (int k = 0; k < row.columns.count; ++k)
            L.at(r, row.columns.items[k]) = row.values[k];
    }
    ASSERT_EQ(0, L.factorize(0, 2.2e-16));
    Vector minimiser(n);
    L.solve(minimiser, b);
    auto value = [&](const Vector &y) {
        double f = 0.0;
        for (int i = 0; i < n; ++i)
            f += 0.5 * y[i] * sparseRowDot(A.rows[i], y) - b[i] * y[i];
        return f;
    };
    Vector x(minimiser);
    x.divideBy(1.0 / 3.0);  // f(3 x*) = 1.5 x*.A x* > 0
    ASSERT_GT(value(x), 0.0);
    minimizeSparseQuadratic(&A, &b, &x, 200);
    EXPECT_LE(value(x), 0.0);
    EXPECT_GE(value(x), value(minimiser) - 1e-12);
}
