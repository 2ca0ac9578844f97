/*
 * Checks CMatrix against small hand-worked and random systems, covering its storage kinds,
 * products, text output, Householder QR, Cholesky LL^T and LDL^T factorisations, singular modes,
 * progress and abort handling, eigenvector routines and the CG solver. The storage kinds are
 * Dense, Symmetric (lower-triangle rows) and Diagonal (one shared row). Each factorisation records
 * its method number (2 for QR, 3 for LL^T, 4 for LDL^T), and solve, multiply, nullSpace and the
 * eigen routines read that state afterwards. A failed or aborted factorisation leaves the matrix
 * refusing to solve until resizeDense or reset reinitialises it. The helpers build dense inputs,
 * well-conditioned positive definite matrices, long double reference solutions and a progress
 * reporter that counts steps and can abort.
 */
#include "numerics/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>

#include "numerics/progress.h"
#include "tests/numerics/vector_helpers.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// Dense matrix from rows of values.
void fillDense(CMatrix &A, std::initializer_list<std::initializer_list<double>> values) {
    // Row i of the list fills row i of A from column 0 on, and a shorter inner list leaves the
    // remaining entries of that row as they were.
    int i = 0;
    for (auto &r : values) {
        int j = 0;
        for (double v : r) A.at(i, j++) = v;
        ++i;
    }
}

using numtest::vec;

// Largest absolute entrywise difference, read over a.n entries, so b must have at least as many.
double maxDiff(const Vector &a, const Vector &b) {
    double m = 0.0;
    for (int i = 0; i < a.n; ++i) m = std::fmax(m, std::fabs(a[i] - b[i]));
    return m;
}

// A well-conditioned random symmetric positive definite matrix, into every given
// matrix (each already constructed with order n).
void randomSpd(std::mt19937 &rng, int n, std::initializer_list<CMatrix *> targets) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    CMatrix B(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) B.at(i, j) = u(rng);
    // All targets receive identical values, so differently stored copies of one matrix can be
    // compared after each is factorised in its own way.
    for (CMatrix *t : targets)
        for (int i = 0; i < n; ++i)
            for (int j = 0; j <= i; ++j) {
                double s = i == j ? double(n) : 0.0;
                for (int k = 0; k < n; ++k) s += B.at(k, i) * B.at(k, j);
                t->at(i, j) = s;
                // Symmetric-type storage keeps a single element for (i, j) and (j, i) (see the
                // address check in KindsLayOutTheirRows), so only Dense targets need the mirrored
                // write.
                if (t->matrixType == Dense) t->at(j, i) = s;
            }
}

// Progress reporter that counts steps and aborts after a given number.
struct CountingProgress : CProgress {
    // abortAfter = -1 never aborts, while a value k >= 0 makes isAborted true once k steps have
    // been reported. lastTo keeps the upper end passed to the most recent start.
    int starts = 0, steps = 0, abortAfter = -1;
    int lastTo = -1;
    bool isAborted() override { return abortAfter >= 0 && steps >= abortAfter; }
    void start(int, int to) override {
        ++starts;
        lastTo = to;
    }
    void step(int n) override { steps += n; }
    void resetCount(int) override {}
    bool setText(const char *) override { return true; }
    const char *text() override { return nullptr; }
    void setAbort(bool) override {}
};

}  // namespace

// ---------------------------------------------------------------- storage

TEST(MatrixStorage, KindsLayOutTheirRows) {
    CMatrix s(3, Symmetric);
    EXPECT_EQ(s.matrixType, Symmetric);
    EXPECT_EQ(s.method, 0);
    for (int i = 0; i < 3; ++i) {
        // A Symmetric row i holds i + 1 entries, the lower triangle including the diagonal.
        EXPECT_EQ(s.row(i).n, i + 1);
        for (int j = 0; j <= i; ++j) EXPECT_EQ(s.row(i)[j], 0.0);
    }
    // Both index orders reach the same stored element, so writing (0, 2) is visible through row 2.
    EXPECT_EQ(&s.at(0, 2), &s.at(2, 0));
    s.at(0, 2) = 4.0;
    EXPECT_EQ(s.row(2)[0], 4.0);

    CMatrix d(4, Diagonal);
    // A Diagonal matrix keeps one row of all n entries, and every off-diagonal access returns the
    // shared zeroElement.
    EXPECT_EQ(d.row(0).n, 4);
    EXPECT_EQ(&d.at(1, 2), &d.zeroElement);
    EXPECT_EQ(d.at(1, 2), 0.0);

    // Order 0 allocates no row storage.
    CMatrix e(0, Dense);
    EXPECT_EQ(e.rowData, nullptr);
    EXPECT_EQ(e.rows, 0);
    EXPECT_EQ(e.cols, 0);

    // Two integer arguments select a dense rows x cols matrix, whose column work vector is sized
    // by the column count.
    CMatrix r(2, 5);
    EXPECT_EQ(r.matrixType, Dense);
    EXPECT_EQ(r.row(1).n, 5);
    EXPECT_EQ(r.gamma.n, 2);
    EXPECT_EQ(r.colWork.n, 5);
    // Zero rows with four columns also allocate nothing and leave gamma empty.
    CMatrix none(0, 4);
    EXPECT_EQ(none.rowData, nullptr);
    EXPECT_EQ(none.gamma.n, 0);
}

TEST(MatrixStorage, UnknownKindWritesItsMessageAndKeepsNoRows) {
    CaptureStderr();
    // An unknown kind writes its message to stderr without a newline, keeps no rows, and fillRatio
    // then answers -1.
    CMatrix m(3, MatrixType(7));
    EXPECT_EQ(GetCapturedStderr(), "unknown Matrix-type");
    EXPECT_EQ(m.rowData, nullptr);
    EXPECT_EQ(m.fillRatio(), -1.0);

    CaptureStderr();
    // reset with an unknown kind gives the same message, and a valid kind afterwards restores
    // proper rows.
    m.reset(MatrixType(0), 2);
    EXPECT_EQ(GetCapturedStderr(), "unknown Matrix-type");
    m.reset(Symmetric, 2);
    EXPECT_EQ(m.row(1).n, 2);
}

TEST(MatrixStorage, ResizeAndResetReinitialise) {
    CMatrix m(2, Symmetric);
    m.at(1, 0) = 1.0;
    // resizeDense switches any kind to Dense, zeroes the entries and resizes rowWork to the new
    // row count.
    m.resizeDense(3, 2);
    EXPECT_EQ(m.matrixType, Dense);
    EXPECT_EQ(m.rows, 3);
    EXPECT_EQ(m.cols, 2);
    EXPECT_EQ(m.row(2).n, 2);
    EXPECT_EQ(m.at(1, 0), 0.0);
    EXPECT_EQ(m.rowWork.n, 3);
    m.reset(Diagonal, 3);
    EXPECT_EQ(m.rows, 3);
    EXPECT_EQ(m.row(0).n, 3);
}

TEST(MatrixProducts, MultiplyByKind) {
    CMatrix s(2, Symmetric);
    s.at(0, 0) = 2;
    s.at(1, 0) = 1;
    s.at(1, 1) = 3;
    Vector y(2);
    // Symmetric multiply uses both triangles: [[2,1],[1,3]] (1,1) = (3,4).
    s.multiply(vec({1, 1}), y);
    EXPECT_EQ(y[0], 3.0);
    EXPECT_EQ(y[1], 4.0);

    CMatrix d(3, Diagonal);
    for (int i = 0; i < 3; ++i) d.at(i, i) = i + 1;
    Vector y3(3);
    d.multiply(vec({1, 1, 1}), y3);
    EXPECT_EQ(y3[2], 3.0);
    // The Diagonal fill ratio is pinned at 3.0 for three nonzero entries.
    EXPECT_EQ(d.fillRatio(), 3.0);

    CMatrix a(2, 3);
    fillDense(a, {{1, 2, 3}, {4, 5, 6}});
    // y, length 2, receives [[1,2,3],[4,5,6]] (1,0,-1) = (1-3, 4-6) = (-2, -2).
    a.multiply(vec({1, 0, -1}), y);
    EXPECT_EQ(y[0], -2.0);
    EXPECT_EQ(y[1], -2.0);
}

TEST(MatrixProducts, ElementwiseProductOfEveryKind) {
    CMatrix d(2, Diagonal);
    d.at(0, 0) = 2;
    d.at(1, 1) = 3;
    // Both free functions return a new vector. For the symmetric case, [[1,2],[2,3]] (1,1) =
    // (3,5).
    Vector y = multiplyMatrixVector(d, vec({1, 1}));
    EXPECT_EQ(y[0], 2.0);
    EXPECT_EQ(y[1], 3.0);

    CMatrix s(2, Symmetric);
    s.at(0, 0) = 1;
    s.at(1, 0) = 2;
    s.at(1, 1) = 3;
    y = matrixTimesVector(s, vec({1, 1}));
    EXPECT_EQ(y[0], 3.0);
    EXPECT_EQ(y[1], 5.0);

    CMatrix r(3, 3);
    fillDense(r, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}});
    Vector into(1);
    // The target of length 1 is resized to the 3 rows, and row 1 of r is (1,0,0), so into[1] = 1.
    r.matrixTimesVectorInto(into, vec({1, 0, 0}));
    EXPECT_EQ(into.n, 3);
    EXPECT_EQ(into[1], 1.0);
}

TEST(MatrixProducts, ProductsSurviveFactorisation) {
    std::mt19937 rng(5);
    const int n = 7;
    // l takes the LL^T path, ld the LDL^T path and q the QR path, while ref stays unfactorised and
    // gives the reference product.
    CMatrix l(n, SymmetricPositiveDefinite), ld(n, Symmetric), q(n, Dense), ref(n, Symmetric);
    randomSpd(rng, n, {&l, &ld, &q, &ref});
    Vector x(n), expected(n), y(n);
    for (int i = 0; i < n; ++i) x[i] = 0.5 * i - 1.0;
    ref.multiply(x, expected);
    // After factorising, multiply must rebuild the original product from the stored factors, which
    // is checked to 1e-11.
    for (CMatrix *m : {&l, &ld, &q}) {
        ASSERT_EQ(m->factorize(0, 2.2e-16), 0);
        y.fill(0.0);
        m->multiply(x, y);
        EXPECT_LT(maxDiff(y, expected), 1e-11) << "method " << m->method;
    }
    EXPECT_EQ(l.matrixType, Factored);
    EXPECT_EQ(ld.matrixType, Factored);
}

TEST(MatrixProducts, InPlaceMultiplyWarnsAndStillGivesTheProduct) {
    CMatrix a(2, 2);
    fillDense(a, {{1, 2}, {3, 4}});
    Vector x = vec({1, 1});
    CaptureStdout();
    // Passing the same vector as input and output prints a notice to stdout, yet the result is
    // still [[1,2],[3,4]] (1,1) = (3,7).
    a.multiply(x, x);
    EXPECT_EQ(GetCapturedStdout(), " A*x will go wron!\n");
    EXPECT_EQ(x[0], 3.0);
    EXPECT_EQ(x[1], 7.0);
}

TEST(MatrixProducts, UnknownKindOrMethodLeavesTheResultAndTheProcessAlone) {
    CaptureStderr();
    CMatrix bad(2, MatrixType(9));
    // Discards the constructor's unknown-kind message so that only the multiply message is
    // checked.
    GetCapturedStderr();
    Vector y = vec({7, 7});
    CaptureStderr();
    bad.multiply(vec({1, 1}), y);
    EXPECT_EQ(GetCapturedStderr(), "no known method for Ax\n");
    EXPECT_EQ(y[0], 7.0);

    // A Factored kind with method 0 holds no factors, and multiply reports a different message
    // from the unknown-kind one.
    CMatrix f(2, Factored);  // factor storage without a factorisation
    CaptureStderr();
    f.multiply(vec({1, 1}), y);
    EXPECT_EQ(GetCapturedStderr(), "not known Ax=\n");
    EXPECT_EQ(y[1], 7.0);
}

TEST(MatrixProducts, GramMatricesAndRightMultiply) {
    CMatrix a(3, 2);
    fillDense(a, {{1, 2}, {3, 4}, {5, 6}});
    // AtA returns a new Symmetric cols x cols matrix that the caller deletes. The entries are
    // column dot products: 1+9+25 = 35, 2+12+30 = 44 and 4+16+36 = 56.
    CMatrix *ata = a.AtA();
    EXPECT_EQ(ata->matrixType, Symmetric);
    EXPECT_EQ(ata->rows, 2);
    EXPECT_EQ(ata->at(0, 0), 35.0);
    EXPECT_EQ(ata->at(0, 1), 44.0);
    EXPECT_EQ(ata->at(1, 1), 56.0);
    delete ata;
    // AAt is rows x rows: row 2 dot row 0 = 5+12 = 17, and row 2 dot row 2 = 25+36 = 61.
    CMatrix *aat = a.AAt();
    EXPECT_EQ(aat->rows, 3);
    EXPECT_EQ(aat->at(2, 0), 17.0);
    EXPECT_EQ(aat->at(2, 2), 61.0);
    delete aat;

    CMatrix m(2, 2), b(2, 2);
    fillDense(m, {{1, 2}, {3, 4}});
    fillDense(b, {{0, 1}, {1, 0}});
    // m becomes m b, and since b swaps columns, [[1,2],[3,4]] turns into [[2,1],[4,3]].
    m.rightMultiply(b);
    EXPECT_EQ(m.at(0, 0), 2.0);
    EXPECT_EQ(m.at(0, 1), 1.0);
    EXPECT_EQ(m.at(1, 0), 4.0);
}

TEST(MatrixProducts, FillRatio) {
    CMatrix a(2, 2);
    fillDense(a, {{1, 0}, {3, NAN}});
    EXPECT_DOUBLE_EQ(a.fillRatio(), 0.5);  // NaN counts as zero
    a.at(1, 1) = 4;
    // The dense ratio is nonzero entries over rows*cols, so two nonzeros give 0.5 and three give
    // 0.75.
    EXPECT_DOUBLE_EQ(a.fillRatio(), 0.75);
    // An empty dense matrix gives 0.0, not the -1 of an unknown kind.
    CMatrix e(0, 0);
    EXPECT_EQ(e.fillRatio(), 0.0);
    CMatrix s(3, Symmetric);
    s.at(1, 0) = 1;
    s.at(2, 2) = 1;
    s.at(2, 1) = 1;
    // Symmetric counts over its 6 stored lower-triangle entries, so 3 nonzeros give 0.5.
    EXPECT_DOUBLE_EQ(s.fillRatio(), 0.5);
    EXPECT_EQ(s.constantOne(), 1.0);
}

TEST(MatrixOutput, TextForms) {
    CMatrix a(2, 2);
    fillDense(a, {{1, 2}, {0, 4.5}});
    std::ostringstream s;
    writeMatrix(s, a);
    // Dense output prints one A[i][*] line per row between the fixed header and trailer lines.
    EXPECT_EQ(s.str(), "Matrix Output\nA[0][*]=[1,2]\nA[1][*]=[0,4.5]\nend Matrix Output\n");

    CMatrix d(2, Diagonal);
    d.at(0, 0) = 1;
    d.at(1, 1) = 2;
    std::ostringstream t;
    writeMatrix(t, d);
    EXPECT_EQ(t.str(), "Matrix Output\ndiag([1,2])\nend Matrix Output\n");

    CMatrix q(2, 2);
    fillDense(q, {{3, 1}, {4, 2}});
    // QR of [[3,1],[4,2]] works as follows. The norm of column 0 is 5, so alpha = -5 and u_0 =
    // (3+5, 4) = (8,4), with gamma = 1/((-5-3)(-5)) = 1/40. Column 1 (1,2) then loses
    // (16/40)(8,4), which leaves (-2.2, 0.4). Hence Diag(R) starts with -5 and the strict upper
    // part R[0][*] is -2.2.
    q.factorize(0, 2.2e-16);
    std::ostringstream u;
    writeMatrix(u, q);
    const std::string text = u.str();
    EXPECT_EQ(text.rfind("Matrix Output\ngamma=[", 0), 0u);
    EXPECT_NE(text.find("\nDiag(R)=[-5,"), std::string::npos);
    EXPECT_NE(text.find("\nu_0=8 4 \nu_1="), std::string::npos);
    EXPECT_NE(text.find("\nR[0][*]=-2.2 \nR[1][*]=\nend Matrix Output\n"), std::string::npos);

    CaptureStderr();
    // The unknown-kind message from the constructor is discarded, and writeMatrix then prints its
    // own text inside the frame.
    CMatrix bad(1, MatrixType(8));
    GetCapturedStderr();
    std::ostringstream v;
    writeMatrix(v, bad);
    EXPECT_EQ(v.str(), "Matrix Output\nunknown Matrix-Type.\nend Matrix Output\n");

    CaptureStdout();
    // Prints 2 and 4.5, the entries of column 1, one per line.
    a.printColumn(0, 1);
    EXPECT_EQ(GetCapturedStdout(), "2 \n4.5 \n");
}

// ---------------------------------------------------------------- factorisations

TEST(MatrixQR, SquareSystem) {
    CMatrix a(2, 2);
    fillDense(a, {{3, 0}, {4, 5}});
    // Column 0 (3,4) has norm 5, and the reflection takes the sign opposite to 3, so diagR[0] =
    // -5. Solving A x = (3,9) gives (1,1).
    EXPECT_EQ(a.factorize(0, 2.2e-16), 0);
    EXPECT_EQ(a.method, 2);
    EXPECT_DOUBLE_EQ(a.diagR[0], -5.0);
    Vector x(2);
    a.solve(x, vec({3, 9}));
    EXPECT_NEAR(x[0], 1.0, 1e-15);
    EXPECT_NEAR(x[1], 1.0, 1e-15);
    // A second call on a factorised matrix returns 0 and keeps the stored factors.
    EXPECT_EQ(a.factorize(0, 2.2e-16), 0);  // already factorised: nothing recomputed
    EXPECT_DOUBLE_EQ(a.diagR[0], -5.0);
}

// Least squares with a known solution: b = A x* + r with r orthogonal to the columns.
TEST(MatrixQR, LeastSquaresReturnsTheKnownSolution) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    // Builds b = A x* + r with r orthogonal to the columns of A, so the least squares solution is
    // exactly x* and the tolerance measures only rounding.
    for (int trial = 0; trial < 5; ++trial) {
        const int m = 12 + trial, n = 4;
        CMatrix a(m, n);
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < n; ++j) a.at(i, j) = u(rng);
        // r = z - A w, with w from the normal equations in long double
        long double G[4][5];
        std::vector<long double> z(m);
        for (int i = 0; i < m; ++i) z[i] = u(rng);
        // G is the augmented normal system [A^T A | A^T z]. Its matrix is symmetric positive
        // definite for random columns, so elimination without pivoting has positive pivots.
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                G[i][j] = 0;
                for (int k = 0; k < m; ++k) G[i][j] += (long double)a.at(k, i) * a.at(k, j);
            }
            G[i][n] = 0;
            for (int k = 0; k < m; ++k) G[i][n] += (long double)a.at(k, i) * z[k];
        }
        // Forward elimination on the augmented columns, including the right-hand side at index n.
        for (int c = 0; c < n; ++c)
            for (int r = c + 1; r < n; ++r) {
                long double f = G[r][c] / G[c][c];
                for (int k = c; k <= n; ++k) G[r][k] -= f * G[c][k];
            }
        long double w[4];
        // Back substitution gives w, and z - A w is then orthogonal to every column of A.
        for (int i = n - 1; i >= 0; --i) {
            long double s = G[i][n];
            for (int k = i + 1; k < n; ++k) s -= G[i][k] * w[k];
            w[i] = s / G[i][i];
        }
        const double xs[4] = {1.5, -2.0, 0.25, 3.0};
        Vector b(m);
        for (int i = 0; i < m; ++i) {
            long double r = z[i], ax = 0;
            for (int j = 0; j < n; ++j) {
                r -= (long double)a.at(i, j) * w[j];
                ax += (long double)a.at(i, j) * xs[j];
            }
            // The only error left is rounding b to double.
            b[i] = double(ax + r);
        }
        ASSERT_EQ(a.factorize(0, 2.2e-16), 0);
        Vector x(n);
        a.solve(x, b);
        for (int j = 0; j < n; ++j) EXPECT_NEAR(x[j], xs[j], 1e-12);
    }
}

// Householder QR least squares in long double, the same steps as the matrix.
// condition receives ||R||_F ||R^-1||_F, an estimate of the condition number
// (between cond_2 and n cond_2).
static std::vector<long double> longDoubleLeastSquares(std::vector<std::vector<long double>> A,
                                                       std::vector<long double> b, double &condition) {
    // Works on copies of A and b, since both are taken by value, and a zero column would make
    // alpha 0 and gamma infinite.
    const int m = int(A.size()), n = int(A[0].size());
    for (int c = 0; c < n; ++c) {
        long double s = 0;
        for (int k = c; k < m; ++k) s += A[k][c] * A[k][c];
        // The sign opposite to A[c][c] makes A[c][c] - alpha a sum of like-signed terms, which
        // avoids cancellation.
        long double alpha = -(A[c][c] >= 0 ? 1 : -1) * std::sqrt(s);
        // With u = x - alpha e_1, ||u||^2 = 2 alpha (alpha - a_cc), so gamma = 2 / ||u||^2 and I -
        // gamma u u^T is the reflection.
        long double gamma = 1 / ((alpha - A[c][c]) * alpha);
        // The reflection vector u is stored in place, in A[c][c] and the entries below it.
        A[c][c] -= alpha;
        for (int j = c + 1; j < n; ++j) {
            long double t = 0;
            for (int k = c; k < m; ++k) t += A[k][c] * A[k][j];
            for (int k = c; k < m; ++k) A[k][j] -= t * gamma * A[k][c];
        }
        long double t = 0;
        for (int k = c; k < m; ++k) t += A[k][c] * b[k];
        for (int k = c; k < m; ++k) b[k] -= t * gamma * A[k][c];
        // Once u has been used on every later column and on b, the diagonal entry of R replaces
        // it.
        A[c][c] = alpha;
    }
    std::vector<long double> x(n);
    for (int i = n - 1; i >= 0; --i) {
        long double s = b[i];
        for (int j = i + 1; j < n; ++j) s -= A[i][j] * x[j];
        x[i] = s / A[i][i];
    }
    // R^-1 column by column
    long double normR = 0, normInv = 0;
    // normR is the squared Frobenius norm of R, its diagonal included.
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) normR += A[i][j] * A[i][j];
    // Column c of R^-1 comes from back substitution on e_c, and only rows 0..c are nonzero because
    // R^-1 is upper triangular.
    for (int c = 0; c < n; ++c) {
        std::vector<long double> y(n, 0);
        for (int i = c; i >= 0; --i) {
            long double s = i == c ? 1 : 0;
            for (int j = i + 1; j <= c; ++j) s -= A[i][j] * y[j];
            y[i] = s / A[i][i];
            normInv += y[i] * y[i];
        }
    }
    condition = double(std::sqrt(normR * normInv));
    return x;
}

TEST(MatrixQR, IllConditionedPolynomialFitAgreesWithLongDouble) {
    // Degree-6 monomial fit on [3, 4]: condition number about 1e10.
    const int m = 40, n = 7;
    CMatrix a(m, n);
    std::vector<std::vector<long double>> al(m, std::vector<long double>(n));
    std::vector<long double> bl(m);
    Vector b(m);
    // Rows are monomials 1, t, ..., t^6 at 40 points spread over [3, 4].
    for (int i = 0; i < m; ++i) {
        const double t = 3.0 + 1.0 * i / (m - 1);
        double p = 1.0;
        for (int j = 0; j < n; ++j) {
            a.at(i, j) = p;
            al[i][j] = p;
            p *= t;
        }
        // The added term 0.001 ((7i) mod 5) keeps b off the column space; for example, i = 1 adds
        // 0.002.
        b[i] = std::sin(3.0 * t) + 0.001 * ((i * 7) % 5);
        bl[i] = b[i];
    }
    ASSERT_EQ(a.factorize(0, 2.2e-16), 0);
    Vector x(n);
    a.solve(x, b);
    double condition = 0;
    std::vector<long double> ref = longDoubleLeastSquares(al, bl, condition);
    // The bounds make sure the fit really is ill conditioned, so the relative 1e-6 agreement says
    // something about the QR path.
    EXPECT_GT(condition, 5e9);
    EXPECT_LT(condition, 1e11);
    for (int j = 0; j < n; ++j)
        EXPECT_NEAR(x[j], double(ref[j]), 1e-6 * std::fabs(double(ref[j]))) << "coefficient " << j;
}

TEST(MatrixQR, NullSpaceAndMinimumNormTransposedSolve) {
    CMatrix a(3, 2);
    // original keeps the unfactorised values, because factorize overwrites a in place.
    fillDense(a, {{1, 2}, {0, 1}, {1, 0}});
    CMatrix original(3, 2);
    fillDense(original, {{1, 2}, {0, 1}, {1, 0}});
    ASSERT_EQ(a.factorize(0, 2.2e-16), 0);
    // The null space of A^T has dimension m - n = 1 and is orthogonal to the columns (1,0,1) and
    // (2,1,0), so it is spanned by +-(-1,2,1)/sqrt(6).
    CMatrix *z = a.nullSpace(nullptr);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->rows, 3);
    EXPECT_EQ(z->cols, 1);
    double len = 0;
    for (int i = 0; i < 3; ++i) len += z->at(i, 0) * z->at(i, 0);
    EXPECT_NEAR(len, 1.0, 1e-14);
    for (int j = 0; j < 2; ++j) {
        double d = 0;
        for (int i = 0; i < 3; ++i) d += original.at(i, j) * z->at(i, 0);
        EXPECT_NEAR(d, 0.0, 1e-14);
    }
    // a reuse matrix of the right shape is filled; one of another shape is left alone
    CMatrix reuse(3, 1), other(2, 2);
    // A reuse matrix of the exact shape m x (m - n) is filled and returned, while any other shape
    // gets a new matrix that the caller deletes, and the passed matrix stays untouched.
    EXPECT_EQ(a.nullSpace(&reuse), &reuse);
    // A zero tolerance demands the same values as the first call.
    EXPECT_NEAR(reuse.at(2, 0), z->at(2, 0), 0);
    CMatrix *fresh = a.nullSpace(&other);
    EXPECT_NE(fresh, &other);
    EXPECT_EQ(other.at(0, 0), 0.0);
    delete fresh;

    // A^T x = b with x in the column space (orthogonal to the null space)
    Vector x(3);
    // solveTransposed gives a solution of A^T x = b that has no component along z, which the dz
    // check below confirms.
    a.solveTransposed(x, vec({2, 3}));
    for (int j = 0; j < 2; ++j) {
        double d = 0;
        for (int i = 0; i < 3; ++i) d += original.at(i, j) * x[i];
        EXPECT_NEAR(d, j == 0 ? 2.0 : 3.0, 1e-14);
    }
    double dz = 0;
    for (int i = 0; i < 3; ++i) dz += z->at(i, 0) * x[i];
    EXPECT_NEAR(dz, 0.0, 1e-14);
    delete z;

    CMatrix square(2, 2);
    fillDense(square, {{1, 0}, {0, 1}});
    square.factorize(0, 2.2e-16);
    // A square full-rank factorisation yields a 0 x 0 matrix, not nullptr.
    CMatrix *empty = square.nullSpace(nullptr);
    EXPECT_EQ(empty->rows, 0);
    EXPECT_EQ(empty->cols, 0);
    delete empty;

    CMatrix s(2, Symmetric);
    CaptureStderr();
    // Only the QR method supports nullSpace, and a Symmetric matrix gets nullptr and a stderr
    // message.
    EXPECT_EQ(s.nullSpace(nullptr), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "Z-computation only for HouseholderQR, sorry\n");
}

TEST(MatrixQR, ExplicitQReproducesTheMatrix) {
    CMatrix a(3, 2);
    fillDense(a, {{1, 2}, {0, 1}, {1, 0}});
    a.factorize(0, 2.2e-16);
    CaptureStdout();
    // ComputeQ1 prints a notice and returns an m x m orthogonal Q that the caller deletes.
    CMatrix *q = a.ComputeQ1();
    EXPECT_EQ(GetCapturedStdout(), "ComputeQ1 only for verifying !!\n");
    ASSERT_NE(q, nullptr);
    // Q^T Q = I and Q R = A
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += q->at(k, i) * q->at(k, j);
            EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-14);
        }
    const double A[3][2] = {{1, 2}, {0, 1}, {1, 0}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) {
            // R is diagR on its diagonal and a.at(k, j) for k < j above it, so the factorised
            // storage holds R's strict upper part.
            double s = q->at(i, j) * a.diagR[j];
            for (int k = 0; k < j; ++k) s += q->at(i, k) * a.at(k, j);
            EXPECT_NEAR(s, A[i][j], 1e-14);
        }
    delete q;
}

TEST(MatrixQR, ExtendContinuesAfterAReplacedColumn) {
    // Factorise, replace the last column, extend: the same solution as a fresh QR.
    CMatrix a(4, 3), fresh(4, 3);
    fillDense(a, {{1, 2, 0}, {0, 1, 1}, {1, 0, 2}, {2, 1, 1}});
    fillDense(fresh, {{1, 2, 5}, {0, 1, -1}, {1, 0, 2}, {2, 1, 3}});
    // The replaced column 2 is factorised by extendQR, which continues from that column and keeps
    // the reflections of columns 0 and 1.
    ASSERT_EQ(a.factorize(0, 2.2e-16), 0);
    const double column[4] = {5, -1, 2, 3};
    for (int i = 0; i < 4; ++i) a.at(i, 2) = column[i];
    EXPECT_EQ(a.extendQR(2, 2.2e-16), 0);
    ASSERT_EQ(fresh.factorize(0, 2.2e-16), 0);
    Vector b = vec({1, 2, 3, 4}), x(3), y(3);
    a.solve(x, b);
    fresh.solve(y, b);
    EXPECT_LT(maxDiff(x, y), 1e-13);

    // a replaced column inside the span of the others is reported
    CMatrix c2(4, 3);
    fillDense(c2, {{1, 2, 0}, {0, 1, 0}, {1, 0, 1}, {2, 1, 0}});
    c2.factorize(0, 2.2e-16);
    // dep = column 0 + column 1 = (1+2, 0+1, 1+0, 2+1), so it lies in their span. extendQR returns
    // 1 and records deficientColumn 2.
    const double dep[4] = {3, 1, 1, 3};
    for (int i = 0; i < 4; ++i) c2.at(i, 2) = dep[i];
    EXPECT_EQ(c2.extendQR(2, 1e-10), 1);
    EXPECT_EQ(c2.deficientColumn, 2);
}

TEST(MatrixQR, DroppingModeRemovesDependentColumns) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const int m = 8, n = 5;
    CMatrix a(m, n), original(m, n);
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) a.at(i, j) = u(rng);
        // Column 2 is 2 col0 - col1, so it depends on the two columns before it.
        a.at(i, 2) = 2.0 * a.at(i, 0) - a.at(i, 1);  // column 2 depends on 0 and 1
        for (int j = 0; j < n; ++j) original.at(i, j) = a.at(i, j);
    }
    // SingularDrop returns 3 and removes the dependent column, so cols and gamma shrink to n - 1
    // and the removed index goes into deficientColumn.
    EXPECT_EQ(a.factorize(SingularDrop, 1e-10), 3);
    EXPECT_EQ(a.cols, n - 1);
    EXPECT_EQ(a.gamma.n, n - 1);
    EXPECT_EQ(a.deficientColumn, 2);
    CMatrix *z = a.nullSpace(nullptr);
    ASSERT_NE(z, nullptr);
    // The kept rank is n - 1, which gives m - (n - 1) orthonormal null-space columns. These are
    // orthogonal to every original column, including the dropped one, since it lies in the span of
    // the others.
    EXPECT_EQ(z->cols, m - n + 1);
    for (int p = 0; p < z->cols; ++p)
        for (int q = 0; q < z->cols; ++q) {
            double s = 0;
            for (int i = 0; i < m; ++i) s += z->at(i, p) * z->at(i, q);
            EXPECT_NEAR(s, p == q ? 1.0 : 0.0, 1e-12);
        }
    double worst = 0;
    for (int j = 0; j < n; ++j)
        for (int p = 0; p < z->cols; ++p) {
            double s = 0;
            for (int i = 0; i < m; ++i) s += original.at(i, j) * z->at(i, p);
            worst = std::fmax(worst, std::fabs(s));
        }
    EXPECT_LT(worst, 1e-12);
    delete z;

    // the solve is that of the kept columns 0, 1, 3, 4
    Vector xs = vec({1, -1, 2, 0.5}), b(m), x(n - 1);
    for (int i = 0; i < m; ++i)
        b[i] = original.at(i, 0) * xs[0] + original.at(i, 1) * xs[1] + original.at(i, 3) * xs[2] +
               original.at(i, 4) * xs[3];
    // solve then returns the coefficients of the kept columns 0, 1, 3 and 4, in that order.
    a.solve(x, b);
    EXPECT_LT(maxDiff(x, xs), 1e-12);
}

TEST(MatrixQR, DroppingAllRemainingColumnsEndsTheLoop) {
    CMatrix a(4, 3);
    // All rows are equal, so columns 1 and 2 are multiples of column 0 and only one column remains
    // after dropping.
    fillDense(a, {{1, 2, -1}, {1, 2, -1}, {1, 2, -1}, {1, 2, -1}});
    EXPECT_EQ(a.factorize(SingularDrop, 1e-10), 3);
    EXPECT_EQ(a.cols, 1);
    CMatrix *z = a.nullSpace(nullptr);
    EXPECT_EQ(z->cols, 3);
    delete z;
}

TEST(MatrixQR, PerturbModeReplacesTheVanishingPivot) {
    CMatrix a(2, 2);
    fillDense(a, {{1, 1}, {1, 1}});
    // SingularPerturb returns 2 for the identical columns, keeps going past the vanishing pivot
    // and leaves gamma finite.
    EXPECT_EQ(a.factorize(SingularPerturb, 2.2e-16), 2);
    EXPECT_EQ(a.deficientColumn, 1);
    EXPECT_TRUE(std::isfinite(a.gamma[1]));
}

TEST(MatrixCholesky, FactorsAndSolves) {
    CMatrix l(2, SymmetricPositiveDefinite);
    l.at(0, 0) = 4;
    l.at(1, 0) = 2;
    l.at(1, 1) = 3;
    // [[4,2],[2,3]] = L L^T with L = [[2,0],[1,sqrt 2]], since 4 = 2^2, 2 = 2*1 and 3 = 1 + 2.
    // Solving for (6,5) gives (1,1).
    EXPECT_EQ(l.factorize(0, 2.2e-16), 0);
    EXPECT_EQ(l.matrixType, Factored);
    EXPECT_EQ(l.method, 3);
    EXPECT_DOUBLE_EQ(l.row(0)[0], 2.0);
    EXPECT_DOUBLE_EQ(l.row(1)[0], 1.0);
    EXPECT_DOUBLE_EQ(l.row(1)[1], std::sqrt(2.0));
    Vector x(2);
    l.solve(x, vec({6, 5}));
    EXPECT_NEAR(x[0], 1.0, 1e-15);
    EXPECT_NEAR(x[1], 1.0, 1e-15);

    CMatrix d(2, Symmetric);
    d.at(0, 0) = 4;
    d.at(1, 0) = 2;
    d.at(1, 1) = 3;
    // LDL^T stores D on the diagonal and L below it: D0 = 4, L10 = 2/4 = 0.5 and D1 = 3 - 0.5^2 *
    // 4 = 2.
    EXPECT_EQ(d.factorize(0, 2.2e-16), 0);
    EXPECT_EQ(d.method, 4);
    EXPECT_DOUBLE_EQ(d.row(0)[0], 4.0);
    EXPECT_DOUBLE_EQ(d.row(1)[0], 0.5);
    EXPECT_DOUBLE_EQ(d.row(1)[1], 2.0);
    x.fill(0);
    d.solve(x, vec({6, 5}));
    EXPECT_NEAR(x[0], 1.0, 1e-15);
    EXPECT_NEAR(x[1], 1.0, 1e-15);
}

TEST(MatrixCholesky, SingularCases) {
    struct Case {
        int mode;
        int result;
    } cases[] = {{0, 1}, {1, 2}, {2, 1}};
    // [[1,2],[2,1]] is indefinite, and the pivot at column 1 is 1 - 2^2 = -3. Modes 0 and 2 fail
    // with 1, while mode 1 substitutes tinyPivot and returns 2.
    for (const Case &c : cases) {
        CMatrix l(2, SymmetricPositiveDefinite);
        l.at(0, 0) = 1;
        l.at(1, 0) = 2;
        l.at(1, 1) = 1;
        CaptureStdout();
        EXPECT_EQ(l.factorize(c.mode, 2.2e-16), c.result) << "mode " << c.mode;
        EXPECT_EQ(GetCapturedStdout(), "LLt singular or not pos def. -3 col=1\n");
        if (c.result == 2) {
            // The substituted pivot enters LL^T through its square root.
            EXPECT_EQ(l.row(1)[1], std::sqrt(tinyPivot));
            EXPECT_EQ(l.matrixType, Factored);
        } else {
            // no usable factorisation: the kind stays, solving is refused
            EXPECT_EQ(l.matrixType, SymmetricPositiveDefinite);
            Vector x = vec({5, 5});
            CaptureStderr();
            l.solve(x, vec({1, 1}));
            EXPECT_EQ(GetCapturedStderr(), "no known Solution method\n");
            EXPECT_EQ(x[0], 5.0);
            // The failed attempt leaves no NaN in the storage.
            EXPECT_FALSE(std::isnan(l.row(1)[1]));
        }
    }
    CMatrix z(3, Symmetric);
    // For LDL^T in mode 1, every zero pivot becomes tinyPivot itself, with no square root because
    // D is stored directly.
    EXPECT_EQ(z.factorize(1, 2.2e-16), 2);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(z.row(i)[i], tinyPivot);
    CMatrix z0(3, Symmetric);
    z0.at(1, 1) = 1;
    // Mode 0 stops at the zero pivot in row 0, so row 1 keeps its input value.
    EXPECT_EQ(z0.factorize(0, 2.2e-16), 1);
    EXPECT_EQ(z0.row(1)[1], 1.0);  // stopped at row 0
}

// By the randomSpd bound, the condition number is at most 51, so the three methods must agree to
// 1e-10.
TEST(MatrixFactorisations, AgreeOnRandomSpdSystems) {
    std::mt19937 rng(42);
    const int n = 50;
    for (int trial = 0; trial < 3; ++trial) {
        CMatrix q(n, Dense), ld(n, Symmetric), ll(n, SymmetricPositiveDefinite);
        randomSpd(rng, n, {&q, &ld, &ll});
        Vector b(n);
        std::uniform_real_distribution<double> u(-1, 1);
        for (int i = 0; i < n; ++i) b[i] = u(rng);
        ASSERT_EQ(q.factorize(0, 2.2e-16), 0);
        ASSERT_EQ(ld.factorize(0, 2.2e-16), 0);
        ASSERT_EQ(ll.factorize(0, 2.2e-16), 0);
        Vector x1(n), x2(n), x3(n);
        q.solve(x1, b);
        ld.solve(x2, b);
        ll.solve(x3, b);
        EXPECT_LT(maxDiff(x1, x2), 1e-10);
        EXPECT_LT(maxDiff(x1, x3), 1e-10);
    }
}

TEST(MatrixFactorisations, BadRequestsKeepTheProcessAlive) {
    CMatrix d(3, Diagonal);
    CaptureStderr();
    // Diagonal has no factorisation path, so factorize returns 1 with a stderr message.
    EXPECT_EQ(d.factorize(0, 2.2e-16), 1);
    EXPECT_EQ(GetCapturedStderr(), "can't handle matrix \n\n");

    CMatrix a(2, 2);
    fillDense(a, {{1, 2}, {3, 4}});
    Vector x = vec({9, 9});
    CaptureStderr();
    // Solving an unfactorised Dense matrix is refused, and x keeps its values.
    a.solve(x, vec({1, 1}));
    EXPECT_EQ(GetCapturedStderr(), "no known Solution method\n");
    EXPECT_EQ(x[0], 9.0);
    CaptureStderr();
    a.solveTransposed(x, vec({1, 1}));
    EXPECT_EQ(GetCapturedStderr(), "no known Solution method\n");
    EXPECT_EQ(x[1], 9.0);
}

TEST(MatrixFactorisations, FailedFactorisationStaysFailedUntilReset) {
    CMatrix a(2, 2);
    fillDense(a, {{1, 1}, {1, 1}});
    // The rank-one matrix fails at column 1 in mode 0.
    EXPECT_EQ(a.factorize(0, 2.2e-16), 1);
    EXPECT_EQ(a.deficientColumn, 1);
    CaptureStderr();
    EXPECT_EQ(a.factorize(0, 2.2e-16), 1);  // not a silent 0
    EXPECT_FALSE(GetCapturedStderr().empty());
    Vector x = vec({4, 4});
    CaptureStderr();
    a.solve(x, vec({1, 2}));
    EXPECT_EQ(GetCapturedStderr(), "no known Solution method\n");
    EXPECT_EQ(x[0], 4.0);

    // resizeDense clears the failed state, so the same object can be factorised again.
    a.resizeDense(2, 2);
    fillDense(a, {{2, 0}, {0, 4}});
    EXPECT_EQ(a.factorize(0, 2.2e-16), 0);
    a.solve(x, vec({2, 4}));
    EXPECT_NEAR(x[0], 1.0, 1e-15);
    EXPECT_NEAR(x[1], 1.0, 1e-15);

    CMatrix s(2, Symmetric);
    EXPECT_EQ(s.factorize(0, 2.2e-16), 1);
    // reset clears a Symmetric failure in the same way.
    s.reset(Symmetric, 2);
    s.at(0, 0) = 1;
    s.at(1, 1) = 1;
    EXPECT_EQ(s.factorize(0, 2.2e-16), 0);
}

TEST(MatrixFactorisations, AbortedFactorisationIsAFailure) {
    std::mt19937 rng(8);
    const int n = 6;
    // Each kind reports one start with range n, stops after the third step, returns 1 and leaves
    // method 0.
    for (int kind : {int(Dense), int(Symmetric), int(SymmetricPositiveDefinite)}) {
        CMatrix m(n, MatrixType(kind));
        randomSpd(rng, n, {&m});
        CountingProgress p;
        p.abortAfter = 3;
        m.progress = &p;
        EXPECT_EQ(m.factorize(0, 2.2e-16), 1) << "kind " << kind;
        EXPECT_EQ(p.starts, 1);
        EXPECT_EQ(p.lastTo, n);
        EXPECT_EQ(p.steps, 3);
        EXPECT_EQ(m.method, 0);
        Vector x(n);
        CaptureStderr();
        m.solve(x, Vector(n));
        EXPECT_EQ(GetCapturedStderr(), "no known Solution method\n");
        p.abortAfter = -1;
        CaptureStderr();
        // The abort counts as a failure that persists even with aborting turned off, as in the
        // previous test.
        EXPECT_EQ(m.factorize(0, 2.2e-16), 1);
        GetCapturedStderr();
    }
}

TEST(MatrixFactorisations, ProgressCountsEveryColumnOrRow) {
    CMatrix a(5, 3);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 3; ++j) a.at(i, j) = (i == j) ? 2.0 : 0.1 * (i + j);
    CountingProgress p;
    a.progress = &p;
    EXPECT_EQ(a.factorize(0, 2.2e-16), 0);
    // QR reports one step per column, so three steps for a 5 x 3 matrix.
    EXPECT_EQ(p.lastTo, 3);
    EXPECT_EQ(p.steps, 3);
}

// ---------------------------------------------------------------- eigenvectors

TEST(MatrixEigen, JacobiOfATwoByTwo) {
    CMatrix s(2, Symmetric);
    s.at(0, 0) = 2;
    s.at(1, 0) = 1;
    s.at(1, 1) = 2;
    Vector ev;
    // [[2,1],[1,2]] has eigenvalues 1 and 3 with vectors (1,-1)/sqrt 2 and (1,1)/sqrt 2, one per
    // column of the returned matrix, which the caller deletes.
    CMatrix *v = s.eigenJacobi(ev);
    ASSERT_NE(v, nullptr);
    EXPECT_NEAR(ev[0], 1.0, 1e-15);
    EXPECT_NEAR(ev[1], 3.0, 1e-15);
    const double h = std::sqrt(0.5);
    EXPECT_NEAR(v->at(0, 0), h, 1e-4);
    EXPECT_NEAR(v->at(0, 1), h, 1e-4);
    EXPECT_NEAR(v->at(1, 0), -h, 1e-4);
    EXPECT_NEAR(v->at(1, 1), h, 1e-4);
    delete v;

    CMatrix d(3, Symmetric);
    d.at(0, 0) = 3;
    d.at(1, 1) = 1;
    d.at(2, 2) = 2;
    // An already diagonal input gives identity vectors, and the eigenvalues keep their diagonal
    // order, so ev[0] = 3.
    v = d.eigenJacobi(ev);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(v->at(i, j), i == j ? 1.0 : 0.0);
    EXPECT_EQ(ev[0], 3.0);
    delete v;

    CMatrix dense(2, 2);
    // Jacobi returns nullptr for Dense input and for a factorised matrix.
    EXPECT_EQ(dense.eigenJacobi(ev), nullptr);
    CMatrix f(2, Symmetric);
    f.at(0, 0) = 1;
    f.at(1, 1) = 1;
    f.factorize(0, 2.2e-16);
    EXPECT_EQ(f.eigenJacobi(ev), nullptr);
}

TEST(MatrixEigen, PowerAndInverseIterationOnADiagonalMatrix) {
    CMatrix s(3, Symmetric);
    s.at(0, 0) = 1;
    s.at(1, 1) = 2;
    s.at(2, 2) = 5;
    Vector v(3);
    // Power iteration returns the top eigenvalue 5, scaled so that v[2] is near 1.
    const double big = s.largestEigenvector(v);
    EXPECT_NEAR(big, 5.0, 1e-14);
    EXPECT_NEAR(v[2], 1.0, 1e-14);
    // 19 iterations from the all-equal start leave (2/5)^19 of the second component
    EXPECT_NEAR(v[1], std::pow(0.4, 19), 0.2 * std::pow(0.4, 19));

    Vector w(3);
    // Inverse iteration shrinks the second component by 1/2 per step and leaves the matrix holding
    // its LDL^T factors (method 4).
    const double small = s.smallestEigenvector(w);
    EXPECT_NEAR(small, 1.0, 1e-11);
    EXPECT_NEAR(std::fabs(w[0]), 1.0, 1e-11);
    EXPECT_NEAR(std::fabs(w[1]), std::pow(0.5, 19), 0.2 * std::pow(0.5, 19));
    EXPECT_EQ(s.matrixType, Factored);
    EXPECT_EQ(s.method, 4);
}

TEST(MatrixEigen, SingularScatterGivesAPerpendicularUnitVector) {
    CMatrix s(3, Symmetric);
    s.at(0, 0) = 10;  // points on a line along x
    Vector v(3);
    // diag(10,0,0) is singular, so the smallest eigenvalue is 0 and the returned unit vector has
    // no x component.
    EXPECT_EQ(s.smallestEigenvector(v), 0.0);
    EXPECT_NEAR(norm(v), 1.0, 1e-12);
    EXPECT_NEAR(v[0], 0.0, 1e-12);

    CMatrix zero(3, Symmetric);
    Vector u(3);
    // The zero matrix gives eigenvalue 0 and a zero vector, not a unit vector.
    EXPECT_EQ(zero.largestEigenvector(u), 0.0);
    EXPECT_EQ(norm(u), 0.0);
}

TEST(MatrixEigen, SmallestEigenvectorIsScaleFreeAndHoldsBesideAVanishingPivot) {
    // diag(1, 2, 5) scaled by 1e-6 ... 1e10: the same 19 iterations, the same vector, the
    // eigenvalue scaled with the matrix.
    for (double scale : {1e-6, 1.0, 1e10}) {
        CMatrix s(3, Symmetric);
        // The same vector comes out at every scale, with the eigenvalue scaled along with the
        // matrix.
        s.at(0, 0) = scale;
        s.at(1, 1) = 2 * scale;
        s.at(2, 2) = 5 * scale;
        Vector w(3);
        EXPECT_NEAR(s.smallestEigenvector(w) / scale, 1.0, 1e-11) << scale;
        EXPECT_NEAR(std::fabs(w[1]), std::pow(0.5, 19), 0.2 * std::pow(0.5, 19)) << scale;
    }
    // The scatter matrix of points exactly on a plane x = c whose centroid came out one
    // rounding off c: the first pivot vanishes and the entries beside it are rounding
    // noise.  The eigenvector is still (1, 0, 0) and the eigenvalue 0.
    CMatrix s(3, Symmetric);
    // The first pivot is tiny and its neighbours are of rounding size, while the rest forms a
    // positive definite 2 x 2 block.
    s.at(0, 0) = 1e-31;
    s.at(1, 0) = 3e-16;
    s.at(2, 0) = -2e-16;
    s.at(1, 1) = 4;
    s.at(2, 1) = 1;
    s.at(2, 2) = 3;
    Vector v(3);
    EXPECT_EQ(s.smallestEigenvector(v), 0.0);
    EXPECT_NEAR(norm(v), 1.0, 1e-15);
    EXPECT_NEAR(std::fabs(v[0]), 1.0, 1e-15);
    EXPECT_NEAR(v[1], 0.0, 1e-15);
    EXPECT_NEAR(v[2], 0.0, 1e-15);
    EXPECT_EQ(s.method, 4) << "the matrix holds its factors afterwards";
}

TEST(MatrixEigen, RandomSpdEigenpairs) {
    std::mt19937 rng(17);
    for (int trial = 0; trial < 5; ++trial) {
        const int n = 6;
        CMatrix a(n, Symmetric), ref(n, Symmetric), big(n, Symmetric), small(n, Symmetric);
        // ref receives the same values and is used for the residual check, so the check does not
        // depend on what eigenJacobi does with a.
        randomSpd(rng, n, {&a, &ref, &big, &small});
        Vector ev;
        CMatrix *V = a.eigenJacobi(ev);
        ASSERT_NE(V, nullptr);
        for (int j = 0; j < n; ++j) {
            Vector v(n), av(n);
            for (int i = 0; i < n; ++i) v[i] = V->at(i, j);
            ref.multiply(v, av);
            double r = 0;
            // The residual ||A v - lambda v|| must stay below 1e-10 for each column.
            for (int i = 0; i < n; ++i) r += std::pow(av[i] - ev[j] * v[i], 2);
            EXPECT_LT(std::sqrt(r), 1e-10) << "trial " << trial << " eigenpair " << j;
        }
        delete V;
    }
}

TEST(MatrixCG, IterationLimitAndSolution) {
    CMatrix a(3, Symmetric);
    a.at(0, 0) = 4;
    a.at(1, 1) = 3;
    a.at(2, 2) = 2;
    a.at(1, 0) = 1;
    CountingProgress p;
    a.progress = &p;
    Vector x(3);
    // With factor 0.33 on order 3, both the progress range and the step count are 1.
    solveCG(a, vec({1, 2, 3}), x, 0.33, 1e-30, true);
    EXPECT_EQ(p.steps, 1);
    EXPECT_EQ(p.lastTo, 1);

    p.steps = 0;
    p.starts = 0;
    x.fill(0);
    solveCG(a, vec({1, 2, 3}), x, 1.0, 1e-28, false);
    // Without useProgress there is no start call, yet each iteration still steps. At order 3, at
    // most 3 iterations reach the solution to 1e-12.
    EXPECT_EQ(p.starts, 0);  // no start without useProgress, but every iteration steps
    EXPECT_LE(p.steps, 3);
    Vector ax(3);
    a.multiply(x, ax);
    EXPECT_LT(maxDiff(ax, vec({1, 2, 3})), 1e-12);

    std::mt19937 rng(2);
    const int n = 30;
    CMatrix s(n, Symmetric);
    randomSpd(rng, n, {&s});
    Vector b(n), y(n), sy(n);
    for (int i = 0; i < n; ++i) b[i] = std::cos(i);
    // A well-conditioned order-30 system must reach residual 1e-9 within a factor of 2.0.
    solveCG(s, b, y, 2.0, 1e-20, false);
    s.multiply(y, sy);
    EXPECT_LT(maxDiff(sy, b), 1e-9);
}

TEST(MatrixCG, ColumnsIterationLimit) {
    // A nonpositive request becomes max(2 floor(sqrt(cols)), 11): 30 columns give 2*5 = 10, which
    // is raised to 11, and 400 columns give 2*20 = 40. A positive request such as 5 is used as
    // given.
    EXPECT_EQ(leastSquaresColumnsIterations(0, 30), 11);
    EXPECT_EQ(leastSquaresColumnsIterations(0, 400), 40);
    EXPECT_EQ(leastSquaresColumnsIterations(-3, 1), 11);
    EXPECT_EQ(leastSquaresColumnsIterations(5, 400), 5);
}
