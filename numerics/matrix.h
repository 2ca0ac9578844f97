#pragma once
// CMatrix: the real matrix of the system.  One class serves five storage kinds:
// dense rows, symmetric matrices held as their lower triangle, diagonal matrices,
// the lower-triangular factors a symmetric matrix turns into when factorised, and
// symmetric positive definite matrices.  A matrix is factorised in place
// (Householder QR, LDL^T, LL^T); `method` records which factorisation it holds,
// so that products and solves pick the right formulas.
//
// Storage (rowData):
//   Dense:      rows Vectors of cols components, row i = A[i][0..cols-1]
//   Symmetric, Factored, SymmetricPositiveDefinite:
//               row i has i + 1 components, A[i][0..i]
//   Diagonal:   one Vector of n components
// After QR (method 2) column k holds the Householder vector v_k from row k down,
// diagR[k] = R[k][k], row i holds R[i][j] for j > i and gamma[k] = 2 / (v_k . v_k).
// After LL^T (method 3) row i holds L[i][0..i]; after LDL^T (method 4) row i
// holds L[i][0..i-1] below the diagonal and D[i] on it.
//
// Nothing here ends the process: an unknown kind or method writes its message and
// leaves the result alone, and a factorisation that stops at a vanishing pivot or
// is aborted leaves the matrix without a usable factorisation until `resizeDense`
// or `reset` re-initialises it.

#include <iosfwd>
#include <vector>

#include "containers/vector.h"

class CProgress;

enum MatrixType {
    Dense = 1,
    Symmetric = 2,
    Diagonal = 3,
    Factored = 4,
    SymmetricPositiveDefinite = 5
};

// What `factorize` does at a vanishing pivot.
enum SingularMode {
    SingularStop = 0,     // stop, result 1
    SingularPerturb = 1,  // replace the pivot by the tiny pivot, result 2
    SingularDrop = 2      // QR: drop the column, result 3
};

// The pivot that replaces a vanishing one: the fourth root of the smallest
// positive subnormal double.
extern const double tinyPivot;

class CMatrix {
public:
    // Values of `method`.
    enum { MethodNone = 0, MethodQR = 2, MethodLLt = 3, MethodLDLt = 4 };

    int deficientColumn;  // column of the last vanishing QR pivot
    CProgress *progress;  // borrowed reporter of the factorisations; may be null
    int matrixType;       // 1..5, 0 for an empty matrix
    int method;           // 0 none, 2 Householder QR, 3 LL^T, 4 LDL^T
    double zeroElement;   // what `at` hands out off the diagonal of a diagonal matrix
    int rows;
    int cols;
    Vector *rowData;  // owned; one Vector for a diagonal matrix, else `rows` Vectors
    Vector gamma;     // Householder scale factors (QR)
    Vector diagR;     // diagonal of R (QR)
    Vector rowWork;   // work vector of `rows` components
    Vector colWork;   // work vector of `cols` components
    bool failed;      // the last factorisation stopped or was aborted
    std::vector<int> droppedColumns;  // original indices of the columns the last QR dropped, ascending

    CMatrix();
    CMatrix(int n, MatrixType kind);
    CMatrix(int rows, int cols);  // dense zeros
    ~CMatrix();

    CMatrix(const CMatrix &) = delete;
    CMatrix &operator=(const CMatrix &) = delete;

    // Re-initialise: a dense rows x cols matrix of zeros, or an n x n matrix of the kind.
    void resizeDense(int rows, int cols);
    void reset(MatrixType kind, int n);

    // Element (i, j) by the storage kind: kinds 2 and 5 read as symmetric, a
    // diagonal matrix hands out `zeroElement` off the diagonal.  No bounds checks.
    double &at(int i, int j) {
        switch (matrixType) {
        case Symmetric:
        case SymmetricPositiveDefinite:
            return i >= j ? rowData[i].data[j] : rowData[j].data[i];
        case Diagonal:
            return i == j ? rowData->data[i] : zeroElement;
        case Dense:
        case Factored:
            return rowData[i].data[j];
        default:
            return zeroElement;
        }
    }
    double at(int i, int j) const { return const_cast<CMatrix *>(this)->at(i, j); }

    // Row i of the storage.
    Vector &row(int i) { return rowData[i]; }
    const Vector &row(int i) const { return rowData[i]; }

    // y = A x by the kind and factorisation of the matrix; x has `cols`
    // components, y `rows`.  Returns y.
    Vector &multiply(const Vector &x, Vector &y) const;
    // A x element by element through the addressing of `at`, into result.
    Vector &matrixTimesVectorInto(Vector &result, const Vector &x) const;

    CMatrix *AtA() const;  // new Symmetric matrix A^T A of order cols
    CMatrix *AAt() const;  // new Symmetric matrix A A^T of order rows
    CMatrix &rightMultiply(const CMatrix &B);  // dense A becomes A B

    double fillRatio() const;
    double constantOne() const { return 1.0; }
    void printColumn(int fromRow, int col) const;

    // Factorises in place: Dense by Householder QR, Symmetric by LDL^T,
    // SymmetricPositiveDefinite by LL^T.  Result: 0 factorised (or already),
    // 1 vanishing pivot, abort, failed before or a kind that cannot be factorised,
    // 2 pivots replaced by the tiny pivot, 3 columns dropped (QR in mode 2).
    int factorize(int mode, double tol);
    // Solves A x = b with the factors held (least squares for QR with more rows
    // than columns); x must have `cols` components.  Returns x.
    Vector &solve(Vector &x, const Vector &b);
    // QR only: the minimum-norm solution of A^T x = b (x has `rows` components).
    Vector &solveTransposed(Vector &x, const Vector &b);
    // Continues a QR factorisation after columns fromColumn.. were replaced or appended.
    int extendQR(int fromColumn, double tol);
    // QR only: the last rows - cols columns of Q, into `reuse` when it has that
    // shape, otherwise into a new matrix the caller owns.  Null without QR.
    CMatrix *nullSpace(CMatrix *reuse);
    // QR only: Q explicitly as a new rows x rows matrix, for verification.
    CMatrix *ComputeQ1();

    // Power iteration: v (start in, unit eigenvector out); returns the eigenvalue estimate.
    double largestEigenvector(Vector &v);
    // Inverse iteration on the matrix factorised in place with pivot replacement;
    // returns the smallest eigenvalue estimate, 0.0 when a pivot was replaced.
    double smallestEigenvector(Vector &v);
    // Jacobi rotations on an unfactorised Symmetric or SymmetricPositiveDefinite
    // matrix: the eigenvalues (unsorted) and a new dense matrix whose column j is
    // the eigenvector of eigenvalue j; null for any other matrix.
    CMatrix *eigenJacobi(Vector &eigenvalues);

private:
    void allocate(int kind, int n);
    void releaseRows();
    void markFailed();
    int factorQR(int mode, double tol);
    int factorLDLt(int mode);
    int factorLLt(int mode, double tol);
    void reflectColumn(int c, double alpha);
    void dropColumn(int c);
};

// A x as a new Vector of `rows` components, element by element through the
// addressing of `at` (kinds 2 and 5 as symmetric, 3 as diagonal, 4 as its stored
// lower triangle, the others by rows); the factorisation state is ignored.
Vector multiplyMatrixVector(const CMatrix &A, const Vector &x);
inline Vector matrixTimesVector(const CMatrix &A, const Vector &x) { return multiplyMatrixVector(A, x); }

// "Matrix Output" text form of a matrix.
std::ostream &writeMatrix(std::ostream &s, const CMatrix &A);

// Linear conjugate gradients on A x = b: x is the start on entry and the iterate
// with the smallest squared residual on return; at most ceil(n fraction)
// iterations, stopping when the squared residual is at most tol.
void solveCG(const CMatrix &A, const Vector &b, Vector &x, double fraction, double tol, bool useProgress);

// The iteration limit of solveLeastSquaresCGColumns: maxIterations, or
// max(2 floor(sqrt(cols)), 11) when it is below 1.
int leastSquaresColumnsIterations(int maxIterations, int cols);

// Least-squares solution of M x = b for the rows x cols matrix whose column j is
// the array columns[j], by the conjugate-gradient least-squares driver started
// from zero; x receives the cols values.  True when solved.
bool solveLeastSquaresCGColumns(const double *const *columns, const double *b, double *x, int rows, int cols,
                                int maxIterations);
