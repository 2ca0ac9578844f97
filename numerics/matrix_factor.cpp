// CMatrix factorisations in place (Householder QR, LDL^T, LL^T) and the solves
// with the factors.

#include <cmath>
#include <iostream>

#include "numerics/matrix.h"
#include "numerics/progress.h"

namespace {

// +1 for a >= 0, -1 otherwise (also for NaN).
inline double signOf(double a) { return a >= 0.0 ? 1.0 : -1.0; }

}  // namespace

// alpha of the reflection that zeroes column c below row c.
static double householderAlpha(const Vector *rowData, int rows, int c) {
    // Sums the squares of column c from the diagonal row down, so the returned magnitude is the
    // norm of what is left of that column after the earlier reflections.
    double s = 0.0;
    for (int k = c; k < rows; ++k) {
        const double v = rowData[k].data[c];
        s += v * v;
    }
    // The sign is opposite to the diagonal's, so alpha - acc in reflectColumn adds magnitudes
    // instead of cancelling; for a remaining column (3, 4) the sum is 25 and alpha is -5.
    return -signOf(rowData[c].data[c]) * std::sqrt(s);
}

// Reflects column c at row c with the given alpha and applies the reflection to
// the columns after c.  colWork must hold at least `cols` components.
void CMatrix::reflectColumn(int c, double alpha) {
    double &acc = rowData[c].data[c];
    // Must be computed before acc changes: v is the column with its diagonal turned into acc -
    // alpha, and gamma equals 2 / |v|^2; for (3, 4), alpha = -5, v = (8, 4) and gamma = 1/40 =
    // 2/80.
    gamma.data[c] = 1.0 / ((alpha - acc) * alpha);
    // The diagonal slot now holds the head of v for the later solves, so R's diagonal lives in
    // diagR.
    diagR.data[c] = alpha;
    acc -= alpha;
    // The last column has no later columns to update.
    if (c + 1 >= cols) return;
    double *s = colWork.data;
    for (int j = c + 1; j < cols; ++j) s[j] = 0.0;
    // s[j] collects v · a_j over rows c and below; after scaling by gamma the next loop subtracts
    // s[j] v, which is the reflection I - gamma v v^T applied to column j.
    for (int k = c; k < rows; ++k) {
        const double *a = rowData[k].data;
        const double v = a[c];
        for (int j = c + 1; j < cols; ++j) s[j] += v * a[j];
    }
    const double g = gamma.data[c];
    for (int j = c + 1; j < cols; ++j) s[j] *= g;
    for (int k = c; k < rows; ++k) {
        double *a = rowData[k].data;
        const double v = a[c];
        for (int j = c + 1; j < cols; ++j) a[j] -= s[j] * v;
    }
}

// Removes column c from every row; the later columns move one place to the left.
void CMatrix::dropColumn(int c) {
    // The loop bound uses the old cols, which is why cols shrinks only after every row is shifted;
    // gamma, diagR and colWork keep their size here and factorQR resizes them at the end.
    for (int i = 0; i < rows; ++i) {
        double *a = rowData[i].data;
        for (int j = c + 1; j < cols; ++j) a[j - 1] = a[j];
        rowData[i].resize(cols - 1);
    }
    --cols;
}

int CMatrix::factorize(int mode, double tol) {
    // Factor data has already overwritten the entries, so the matrix is refused until it is reset.
    if (failed) {
        std::cerr << "factorization failed before, reset the matrix" << std::endl;
        return 1;
    }
    // A matrix already holding factors returns 0 without refactoring, whatever mode or tol is
    // passed.
    if (method == MethodQR || method == MethodLLt || method == MethodLDLt) return 0;
    // Results: 0 success, 1 failure, 2 a pivot replaced by tinyPivot, and 3 (QR only) columns
    // dropped.
    switch (matrixType) {
    case Dense:
        rowWork.resize(rows);
        return factorQR(mode, tol);
    case Symmetric:
        rowWork.resize(rows);
        return factorLDLt(mode);
    case SymmetricPositiveDefinite:
        rowWork.resize(rows);
        return factorLLt(mode, tol);
    default:
        std::cerr << "can't handle matrix \n" << std::endl;
        return 1;
    }
}

// Householder QR.  In the dropping mode a column whose remaining norm vanishes is
// removed from the storage at once and the next column is tried as the pivot of
// the same row, so the factors left are those of the matrix of the kept columns.
int CMatrix::factorQR(int mode, double tol) {
    method = MethodQR;
    gamma.resize(cols);
    diagR.resize(cols);
    colWork.resize(cols);
    // m is the number of reflections; in the dropping mode it shrinks as columns are removed.
    int m = rows < cols ? rows : cols;
    if (progress) {
        progress->start(0, m);
        progress->resetCount(0);
    }
    droppedColumns.clear();
    // Maps each storage column to its input column so that droppedColumns and deficientColumn
    // report input indices.
    int *original = nullptr;  // original index of every column still in the storage
    if (mode == SingularDrop) {
        original = new int[cols > 0 ? cols : 1];
        for (int j = 0; j < cols; ++j) original[j] = j;
    }
    int result = 0;
    int dropped = 0;
    bool aborted = false;
    for (int c = 0; c < m; ++c) {
        if (progress) {
            progress->step(1);
            if (progress->isAborted()) {
                aborted = true;
                break;
            }
        }
        // A small alpha means column c is, within tol, a combination of the columns already
        // reflected.
        double alpha = householderAlpha(rowData, rows, c);
        bool candidate = false;  // a column tried after a drop at this row
        bool exhausted = false;
        for (;;) {
            const double a = std::fabs(alpha);
            // The first column tried at a row passes with a >= tol; a column moved in after a drop
            // must exceed tol strictly.
            if (candidate ? a > tol : a >= tol) break;
            deficientColumn = original ? original[c] : c;
            // The entries below the diagonal are kept and only the diagonal is set to tinyPivot
            // before alpha is recomputed, so the factorisation goes on with result 2.
            if (mode == SingularPerturb) {
                result = 2;
                rowData[c].data[c] = tinyPivot;
                alpha = householderAlpha(rowData, rows, c);
                break;
            }
            // Every mode other than perturbing or dropping ends at the first deficient column with
            // result 1.
            if (mode != SingularDrop) {
                delete[] original;
                markFailed();
                return 1;
            }
            // For input columns 0, 1, 2 with column 1 deficient, original becomes {0, 2},
            // droppedColumns {1}, and column 2 is then tried as the pivot of row 1.
            droppedColumns.push_back(original[c]);
            dropColumn(c);
            for (int j = c; j < cols; ++j) original[j] = original[j + 1];
            ++dropped;
            m = rows < cols ? rows : cols;
            // Fewer columns than the current row: no pivot is left, so the loop ends with the
            // columns reflected so far.
            if (c >= m) {
                exhausted = true;
                break;
            }
            candidate = true;
            alpha = householderAlpha(rowData, rows, c);
        }
        if (exhausted) break;
        reflectColumn(c, alpha);
    }
    delete[] original;
    if (aborted) {
        markFailed();
        return 1;
    }
    // The factor vectors are cut to the kept columns; result 3 tells the caller to read
    // droppedColumns.
    if (dropped > 0) {
        gamma.resize(cols);
        diagR.resize(cols);
        colWork.resize(cols);
        result = 3;
    }
    return result;
}

int CMatrix::factorLDLt(int mode) {
    method = MethodLDLt;
    if (progress) {
        progress->start(0, rows);
        progress->resetCount(0);
    }
    int result = 0;
    // w[h] holds L(i,h) D(h) for the row being factored, so each g is the sum of L(i,h) D(h)
    // L(j,h) over h < j.
    double *w = rowWork.data;
    for (int i = 0; i < rows; ++i) {
        if (progress) {
            progress->step(1);
            if (progress->isAborted()) {
                markFailed();
                return 1;
            }
        }
        double *a = rowData[i].data;
        for (int j = 0; j <= i; ++j) {
            const double *aj = rowData[j].data;
            double g = 0.0;
            for (int h = 0; h < j; ++h) g += w[h] * aj[h];
            if (j < i) {
                // Off-diagonal: L(i,j) = (A(i,j) - g) / D(j); the diagonal of row j holds D(j)
                // once row j is done.
                a[j] = (a[j] - g) / aj[j];
            } else {
                a[i] -= g;
                // The test also fails for NaN; for [[4,2],[2,3]] the code gives D(0) = 4, L(1,0) =
                // 0.5 and D(1) = 3 - 0.5 * 2 = 2.
                if (!(std::fabs(a[i]) >= 1e-16)) {
                    if (mode != SingularPerturb) {
                        markFailed();
                        return 1;
                    }
                    result = 2;
                    a[i] = tinyPivot;
                }
            }
            // Stored for the diagonal too, but only the entries h < i are read by later columns of
            // this row.
            w[j] = a[j] * aj[j];
        }
    }
    // Only a factorisation that ran to the end is marked Factored, which solve requires.
    matrixType = Factored;
    return result;
}

// Cholesky.  A pivot that is not finite or below tol is reported; mode 1
// replaces it by the tiny pivot, every other mode stops.
int CMatrix::factorLLt(int mode, double tol) {
    method = MethodLLt;
    if (progress) {
        progress->start(0, rows);
        progress->resetCount(0);
    }
    int result = 0;
    for (int i = 0; i < rows; ++i) {
        if (progress) {
            progress->step(1);
            if (progress->isAborted()) {
                markFailed();
                return 1;
            }
        }
        double *a = rowData[i].data;
        for (int j = 0; j <= i; ++j) {
            const double *aj = rowData[j].data;
            double s = 0.0;
            // s is the sum of L(i,h) L(j,h); for [[4,2],[2,3]] this gives L(0,0) = 2, L(1,0) = 1
            // and L(1,1) = sqrt(2).
            for (int h = 0; h < j; ++h) s += a[h] * aj[h];
            double d = a[j] - s;
            if (j < i) {
                a[j] = d / aj[j];
            } else {
                if (!(std::isfinite(d) && d >= tol)) {
                    std::cout << "LLt singular or not pos def. " << d << " col=" << i << std::endl;
                    if (mode != SingularPerturb) {
                        markFailed();
                        return 1;
                    }
                    result = 2;
                    d = tinyPivot;
                }
                // With a replaced pivot, the diagonal becomes sqrt(tinyPivot).
                a[i] = std::sqrt(d);
            }
        }
    }
    matrixType = Factored;
    return result;
}

Vector &CMatrix::solve(Vector &x, const Vector &b) {
    const int n = rows;
    if (method == MethodLLt && matrixType == Factored) {
        colWork.resize(n);
        double *t = colWork.data;
        // Forward pass L t = b; the back pass then solves L^T x = t, reading row i of L^T from
        // column i of the lower rows.
        for (int i = 0; i < n; ++i) {
            const double *l = rowData[i].data;
            double s = 0.0;
            for (int j = 0; j < i; ++j) s += l[j] * t[j];
            t[i] = (b.data[i] - s) / l[i];
        }
        for (int i = n - 1; i >= 0; --i) {
            double s = 0.0;
            for (int j = i + 1; j < n; ++j) s += rowData[j].data[i] * x.data[j];
            x.data[i] = (t[i] - s) / rowData[i].data[i];
        }
        return x;
    }
    if (method == MethodLDLt && matrixType == Factored) {
        colWork.resize(n);
        double *t = colWork.data;
        for (int i = 0; i < n; ++i) {
            const double *l = rowData[i].data;
            double s = 0.0;
            for (int j = 0; j < i; ++j) s += l[j] * t[j];
            t[i] = b.data[i] - s;
        }
        for (int i = n - 1; i >= 0; --i) {
            double s = 0.0;
            for (int j = i + 1; j < n; ++j) s += rowData[j].data[i] * x.data[j];
            // Solves D z = t and L^T x = z in one step, since L has a unit diagonal: x_i = t_i /
            // D_i minus the sum of L(j,i) x_j over j > i.
            x.data[i] = t[i] / rowData[i].data[i] - s;
        }
        return x;
    }
    // QR leaves matrixType Dense, which is how it is told apart from the other factors.
    if (method == MethodQR && matrixType == Dense) {
        colWork.resize(b.n);
        double *t = colWork.data;
        for (int i = 0; i < rows; ++i) t[i] = b.data[i];
        const int p = rows < cols ? rows : cols;
        // Applies the stored reflections in order, turning t into Q^T b; back substitution with R
        // (diagonal in diagR, upper entries in storage) then uses only its first p components.
        for (int k = 0; k < p; ++k) {
            double s = 0.0;
            for (int j = k; j < rows; ++j) s += t[j] * rowData[j].data[k];
            const double g = s * gamma.data[k];
            for (int j = k; j < rows; ++j) t[j] -= g * rowData[j].data[k];
        }
        for (int i = p - 1; i >= 0; --i) {
            const double *a = rowData[i].data;
            double s = 0.0;
            for (int j = i + 1; j < p; ++j) s += x.data[j] * a[j];
            x.data[i] = (t[i] - s) / diagR.data[i];
        }
        return x;
    }
    // For any other state x is returned unchanged.
    std::cerr << "no known Solution method" << std::endl;
    return x;
}

Vector &CMatrix::solveTransposed(Vector &x, const Vector &b) {
    // Needs the QR factors with rows >= cols, so that R is square in the first cols rows.
    if (method != MethodQR || matrixType != Dense || rows < cols) {
        std::cerr << "no known Solution method" << std::endl;
        return x;
    }
    for (int i = 0; i < x.n; ++i) x.data[i] = 0.0;
    // R^T y = b in the first cols components
    for (int i = 0; i < cols; ++i) {
        double s = 0.0;
        for (int j = 0; j < i; ++j) s += x.data[j] * rowData[j].data[i];
        x.data[i] = (b.data[i] - s) / diagR.data[i];
    }
    // x = Q [y; 0]
    for (int k = cols - 1; k >= 0; --k) {
        double s = 0.0;
        for (int j = k; j < rows; ++j) s += x.data[j] * rowData[j].data[k];
        const double g = s * gamma.data[k];
        for (int j = k; j < rows; ++j) x.data[j] -= g * rowData[j].data[k];
    }
    return x;
}

int CMatrix::extendQR(int n, double tol) {
    if (matrixType != Dense || n < 0) return 1;
    if (gamma.n < cols) gamma.resize(cols);
    if (diagR.n < cols) diagR.resize(cols);
    colWork.resize(cols);
    // the stored reflections 0..n-1, applied to column n only
    if (n < cols) {
        // Only column n receives reflections 0..n-1; the columns after it are taken as they stand
        // when they are reflected from c = n on.
        for (int i = 0; i < n; ++i) {
            double s = 0.0;
            for (int j = i; j < rows; ++j) s += rowData[j].data[n] * rowData[j].data[i];
            const double g = s * gamma.data[i];
            for (int j = i; j < rows; ++j) rowData[j].data[n] -= g * rowData[j].data[i];
        }
    }
    const int m = rows < cols ? rows : cols;
    for (int c = n; c < m; ++c) {
        const double alpha = householderAlpha(rowData, rows, c);
        // Failure here sets only deficientColumn; there is no perturbation and no failed mark, and
        // columns before c keep their new reflections.
        if (!(std::fabs(alpha) >= tol)) {
            deficientColumn = c;
            return 1;
        }
        reflectColumn(c, alpha);
    }
    method = MethodQR;
    return 0;
}

CMatrix *CMatrix::nullSpace(CMatrix *reuse) {
    if (method != MethodQR) {
        std::cerr << "Z-computation only for HouseholderQR, sorry" << std::endl;
        return nullptr;
    }
    const int k = rows - cols;
    // With rows <= cols there is no null space, and an empty matrix is returned.
    if (k <= 0) return new CMatrix();
    CMatrix *Z;
    // reuse is filled only when its shape is rows by k; otherwise a new matrix is returned, and
    // either result is the caller's.
    if (reuse && reuse->matrixType == Dense && reuse->rows == rows && reuse->cols == k && reuse->rowData)
        Z = reuse;
    else
        Z = new CMatrix(rows, k);
    for (int i = 0; i < k; ++i) {
        for (int r = 0; r < rows; ++r) Z->rowData[r].data[i] = 0.0;
        Z->rowData[cols + i].data[i] = 1.0;
        // Column i is Q e_(cols+i), which applies H_(cols-1) first down to H_0; these k columns
        // are orthonormal and orthogonal to the range of the factored columns.
        for (int j = cols - 1; j >= 0; --j) {
            double s = 0.0;
            for (int r = j; r < rows; ++r) s += rowData[r].data[j] * Z->rowData[r].data[i];
            const double g = s * gamma.data[j];
            for (int r = j; r < rows; ++r) Z->rowData[r].data[i] -= g * rowData[r].data[j];
        }
    }
    return Z;
}

CMatrix *CMatrix::ComputeQ1() {
    std::cout << "ComputeQ1 only for verifying !!" << std::endl;
    if (method != MethodQR || matrixType != Dense) return nullptr;
    CMatrix *Q = new CMatrix(rows, rows);
    const int m = rows < cols ? rows : cols;
    for (int i = 0; i < rows; ++i) Q->rowData[i].data[i] = 1.0;
    // Builds Q = H_0 H_1 ... H_(m-1) explicitly as a rows by rows matrix owned by the caller; each
    // right multiplication is a full product, cubic in rows.
    if (m == 0) return Q;
    // Q = H_0
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < rows; ++j)
            Q->rowData[i].data[j] -= gamma.data[0] * rowData[i].data[0] * rowData[j].data[0];
    CMatrix H(rows, rows);
    for (int k = 1; k < m; ++k) {
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < rows; ++j) {
                // Reflection k acts only on rows k and below, so its vector is zero above row k.
                const double vi = i >= k ? rowData[i].data[k] : 0.0;
                const double vj = j >= k ? rowData[j].data[k] : 0.0;
                H.rowData[i].data[j] = (i == j ? 1.0 : 0.0) - gamma.data[k] * vi * vj;
            }
        Q->rightMultiply(H);
    }
    return Q;
}
