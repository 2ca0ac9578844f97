// CMatrix storage, construction, element access, products and text output.

#include "numerics/matrix.h"

#include <iostream>

const double tinyPivot = 1.4908919308538355e-81;

// An empty matrix: kind 0 and no storage, so at() hands out zeroElement for every index and
// products leave their output alone.
CMatrix::CMatrix()
    : deficientColumn(-1), progress(nullptr), matrixType(0), method(MethodNone), zeroElement(0.0), rows(0),
      cols(0), rowData(nullptr), failed(false) {}

CMatrix::CMatrix(int n, MatrixType kind)
    : deficientColumn(-1), progress(nullptr), matrixType(0), method(MethodNone), zeroElement(0.0), rows(0),
      cols(0), rowData(nullptr), failed(false) {
    // The work vectors are sized to n even when n is 0; gamma and diagR exist only for Dense, the
    // one kind factorised by QR.
    rowWork.resize(n);
    colWork.resize(n);
    if (kind == Dense) {
        gamma.resize(n);
        diagR.resize(n);
    }
    // allocate sets matrixType, rows and cols; for n <= 0 rowData stays null.
    allocate(kind, n);
}

CMatrix::CMatrix(int nRows, int nCols)
    : deficientColumn(-1), progress(nullptr), matrixType(Dense), method(MethodNone), zeroElement(0.0),
      rows(nRows), cols(nCols), rowData(nullptr), failed(false) {
    // Either dimension 0 leaves a matrix of this shape with no storage and no work vectors; the
    // product is taken in long so the test does not overflow int.
    if (long(nRows) * long(nCols) == 0) return;
    // One Householder reflection per column of the smaller dimension: a 5 x 3 matrix gets 3
    // entries of gamma and diagR.
    const int m = nRows < nCols ? nRows : nCols;
    gamma.resize(m);
    diagR.resize(m);
    rowWork.resize(nRows);
    colWork.resize(nCols);
    rowData = new Vector[nRows];
    for (int i = 0; i < nRows; ++i) {
        rowData[i].resize(nCols);
        rowData[i].fill(0.0);
    }
}

CMatrix::~CMatrix() { releaseRows(); }

void CMatrix::releaseRows() {
    // delete[] destroys every row Vector, and delete[] on null does nothing; resetting the pointer
    // lets a later release or the destructor run without deleting twice.
    delete[] rowData;
    rowData = nullptr;
}

// Row storage of an n x n matrix of the given kind (the fields other than the
// storage, the kind, the order and the work vectors are the caller's business).
void CMatrix::allocate(int kind, int n) {
    // allocate does not free earlier storage, so every caller releases first (reset, resizeDense)
    // or starts from null (the constructors).
    matrixType = kind;
    rows = cols = n;
    zeroElement = 0.0;
    switch (kind) {
    case Dense:
        if (n > 0) {
            rowData = new Vector[n];
            for (int i = 0; i < n; ++i) {
                rowData[i].resize(n);
                rowData[i].fill(0.0);
            }
        }
        break;
    case Diagonal:
        if (n > 0) {
            rowData = new Vector[1];
            rowData[0].resize(n);
        }
        break;
    case Symmetric:
    case Factored:
    case SymmetricPositiveDefinite:
        if (n > 0) {
            rowData = new Vector[n];
            for (int i = 0; i < n; ++i) {
                // Row i keeps only A[i][0..i]: an order-4 matrix stores 1 + 2 + 3 + 4 = 10 values
                // instead of 16.
                rowData[i].resize(i + 1);
                rowData[i].fill(0.0);
            }
        }
        break;
    default:
        // An unknown kind keeps the new rows and cols but leaves rowData as it was.
        std::cerr << "unknown Matrix-type";
        break;
    }
}

void CMatrix::resizeDense(int nRows, int nCols) {
    releaseRows();
    matrixType = Dense;
    // Clearing method and failed makes the fresh zeros count as an unfactorised matrix again.
    method = MethodNone;
    failed = false;
    rows = nRows;
    cols = nCols;
    rowWork.resize(nRows);
    colWork.resize(nCols);
    // The work vectors are sized before this test, so they match the shape even when no storage
    // follows.
    if (long(nRows) * long(nCols) == 0) return;
    rowData = new Vector[nRows];
    for (int i = 0; i < nRows; ++i) {
        rowData[i].resize(nCols);
        rowData[i].fill(0.0);
    }
}

void CMatrix::reset(MatrixType kind, int n) {
    releaseRows();
    method = MethodNone;
    failed = false;
    rowWork.resize(n);
    colWork.resize(n);
    allocate(kind, n);
}

void CMatrix::markFailed() {
    // Without a method, multiply treats a Dense matrix as plain rows and refuses a Factored one;
    // failed stays set until resizeDense or reset.
    method = MethodNone;
    failed = true;
}

Vector &CMatrix::multiply(const Vector &x, Vector &y) const {
    // Writing y entry by entry would overwrite entries of x still to be read, so an aliased call
    // repeats itself on a copy.
    if (&x == &y) {
        std::cout << " A*x will go wron!" << std::endl;
        // Work on a copy of x so that the product is still the product of the input.
        Vector copy(x);
        return multiply(copy, y);
    }
    switch (matrixType) {
    case Dense:
        if (method == MethodNone) {
            for (int i = 0; i < rows; ++i) {
                const double *a = rowData[i].data;
                double s = 0.0;
                for (int j = 0; j < cols; ++j) s += a[j] * x.data[j];
                y.data[i] = s;
            }
        } else if (method == MethodQR) {
            // t = R x, then t = Q t with the stored reflections in reverse order.
            const int m = rows < cols ? rows : cols;
            Vector t(rows);
            for (int i = 0; i < m; ++i) {
                const double *a = rowData[i].data;
                double s = 0.0;
                for (int j = i + 1; j < cols; ++j) s += a[j] * x.data[j];
                // Column k below the diagonal holds v_k, so R comes from diagR on the diagonal and
                // from row i right of it; R has no rows past m, hence the zeros that follow.
                t.data[i] = diagR.data[i] * x.data[i] + s;
            }
            for (int i = m; i < rows; ++i) t.data[i] = 0.0;
            // Q = H_0 H_1 ... H_{m-1} with H_k = I - gamma_k v_k v_k^T, so the reflections act on
            // R x starting with the last one.
            for (int k = m - 1; k >= 0; --k) {
                double s = 0.0;
                for (int j = k; j < rows; ++j) s += rowData[j].data[k] * t.data[j];
                const double g = s * gamma.data[k];
                for (int j = k; j < rows; ++j) t.data[j] -= g * rowData[j].data[k];
            }
            for (int i = 0; i < rows; ++i) y.data[i] = t.data[i];
        }
        // A Dense matrix with a method other than none or QR leaves y unchanged.
        break;
    case Symmetric:
    case SymmetricPositiveDefinite:
        for (int i = 0; i < rows; ++i) y.data[i] = 0.0;
        for (int i = 0; i < rows; ++i) {
            const double *a = rowData[i].data;
            double s = 0.0;
            for (int j = 0; j <= i; ++j) s += a[j] * x.data[j];
            y.data[i] += s;
            const double xi = x.data[i];
            // Each stored A[i][k], k < i, also stands for A[k][i]; for order 2 this gives y0 = a00
            // x0 + a10 x1 and y1 = a10 x0 + a11 x1.
            for (int k = 0; k < i; ++k) y.data[k] += a[k] * xi;
        }
        break;
    case Diagonal:
        for (int i = 0; i < rows; ++i) y.data[i] = rowData->data[i] * x.data[i];
        break;
    case Factored:
        if (method == MethodLLt) {
            // t = L^T x, y = L t
            Vector t(rows);
            for (int i = 0; i < rows; ++i) {
                double s = 0.0;
                // Row j at position i is L[j][i], so this walks column i of L down from the
                // diagonal: t_i = sum over j >= i of L[j][i] x_j.
                for (int j = i; j < rows; ++j) s += rowData[j].data[i] * x.data[j];
                t.data[i] = s;
            }
            for (int i = 0; i < rows; ++i) {
                const double *l = rowData[i].data;
                double s = 0.0;
                for (int j = 0; j <= i; ++j) s += l[j] * t.data[j];
                y.data[i] = s;
            }
        } else if (method == MethodLDLt) {
            // t = D (I + L^T_strict) x, y = (I + L_strict) t
            Vector t(rows);
            for (int i = 0; i < rows; ++i) {
                double s = 0.0;
                for (int j = i + 1; j < rows; ++j) s += rowData[j].data[i] * x.data[j];
                // The diagonal slot holds D[i] and L has an implicit unit diagonal, so t = D L^T x
                // and the next loop gives y = L D L^T x.
                t.data[i] = rowData[i].data[i] * (x.data[i] + s);
            }
            for (int i = 0; i < rows; ++i) {
                const double *l = rowData[i].data;
                double s = 0.0;
                for (int j = 0; j < i; ++j) s += l[j] * t.data[j];
                y.data[i] = t.data[i] + s;
            }
        } else {
            // A Factored matrix without LL^T or LDL^T leaves y unchanged.
            std::cerr << "not known Ax=" << std::endl;
        }
        break;
    default:
        std::cerr << "no known method for Ax" << std::endl;
        break;
    }
    return y;
}

Vector multiplyMatrixVector(const CMatrix &A, const Vector &x) {
    Vector y(A.rows);
    A.matrixTimesVectorInto(y, x);
    return y;
}

Vector &CMatrix::matrixTimesVectorInto(Vector &result, const Vector &x) const {
    // The sum goes into a local Vector and reaches result only at the end, so result may be the
    // same object as x.
    Vector y(rows);
    switch (matrixType) {
    case Dense:
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j) y.data[i] += rowData[i].data[j] * x.data[j];
        break;
    case Symmetric:
    case SymmetricPositiveDefinite:
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j)
                y.data[i] += (j <= i ? rowData[i].data[j] : rowData[j].data[i]) * x.data[j];
        break;
    case Diagonal:
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j) y.data[i] += (i == j ? rowData->data[i] : zeroElement) * x.data[j];
        break;
    case Factored:  // only the lower triangle is stored
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j) y.data[i] += (j <= i ? rowData[i].data[j] : 0.0) * x.data[j];
        break;
    default:
        break;
    }
    // For an unknown kind result receives y as constructed, without any products added.
    result = y;
    return result;
}

CMatrix *CMatrix::AtA() const {
    // Only the lower triangle j <= i is filled, which is all a Symmetric matrix stores; entry (i,
    // j) is column i of the rows dotted with column j, and the caller owns the result.
    CMatrix *m = new CMatrix(cols, Symmetric);
    for (int i = 0; i < cols; ++i)
        for (int j = 0; j <= i; ++j) {
            double s = 0.0;
            for (int k = 0; k < rows; ++k) s += rowData[k].data[i] * rowData[k].data[j];
            m->rowData[i].data[j] = s;
        }
    return m;
}

CMatrix *CMatrix::AAt() const {
    // Entry (i, j) is row i dotted with row j; a 3 x 5 matrix gives an order-3 result with 6
    // stored values.
    CMatrix *m = new CMatrix(rows, Symmetric);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j <= i; ++j) {
            const double *a = rowData[i].data, *b = rowData[j].data;
            double s = 0.0;
            for (int k = 0; k < cols; ++k) s += a[k] * b[k];
            m->rowData[i].data[j] = s;
        }
    return m;
}

CMatrix &CMatrix::rightMultiply(const CMatrix &B) {
    Vector old(cols);
    for (int i = 0; i < rows; ++i) {
        double *a = rowData[i].data;
        // Row i is copied first because a[j] is overwritten while later j still need the old
        // entries of the row.
        for (int k = 0; k < cols; ++k) old.data[k] = a[k];
        for (int j = 0; j < cols; ++j) {
            double s = 0.0;
            // B is read through at(), so any storage kind works, but it must be cols x cols for
            // the shape of A to stay the same.
            for (int k = 0; k < cols; ++k) s += old.data[k] * B.at(k, j);
            a[j] = s;
        }
    }
    return *this;
}

// Both comparisons are false for a NaN, so NaN counts as zero, as do +0 and -0.
static bool isNonZero(double v) { return v > 0.0 || v < 0.0; }

double CMatrix::fillRatio() const {
    switch (matrixType) {
    case Dense: {
        long count = 0;
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j)
                if (isNonZero(rowData[i].data[j])) ++count;
        long all = long(rows) * long(cols);
        // Dividing by at least 1 keeps an empty matrix at 0; a 2 x 2 matrix with 3 nonzero entries
        // gives 0.75.
        return double(count) / double(all > 1 ? all : 1);
    }
    case Symmetric:
    case Factored:
    case SymmetricPositiveDefinite: {
        long count = 0;
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j <= i; ++j)
                if (isNonZero(rowData[i].data[j])) ++count;
        // Only the stored triangle counts: order 3 has 6 slots, so 4 nonzero entries give 4/6.
        long all = long(cols) * long(cols + 1) / 2;
        return double(count) / double(all > 1 ? all : 1);
    }
    case Diagonal:
        // For a diagonal matrix the answer is the order itself, not a fraction.
        return double(cols);
    default:
        // Kind 0 and unknown kinds answer -1.
        return -1.0;
    }
}

void CMatrix::printColumn(int fromRow, int col) const {
    // The column is read straight from row storage, so for the triangular kinds col must not
    // exceed any printed row; after QR, printColumn(k, k) prints v_k.
    for (int r = fromRow; r < rows; ++r) std::cout << rowData[r].data[col] << " " << std::endl;
}

std::ostream &writeMatrix(std::ostream &s, const CMatrix &A) {
    s << "Matrix Output\n";
    const int kind = A.matrixType;
    // Kind 0, an empty matrix, also prints the unknown-type line.
    if (kind < 1 || kind > 5) {
        s << "unknown Matrix-Type.\n";
    } else if (kind == Diagonal) {
        s << "diag(";
        // A diagonal matrix of order 0 has no row Vector, so an empty one is written in its place.
        if (A.rowData)
            writeVector(s, A.rowData[0]);
        else
            writeVector(s, Vector());
        s << ")\n";
    } else if (A.method == CMatrix::MethodQR) {
        s << "gamma=";
        writeVector(s, A.gamma);
        s << "\nDiag(R)=";
        writeVector(s, A.diagR);
        s << "\n";
        for (int k = 0; k < A.cols; ++k) {
            // u_k is the Householder vector stored in column k from the diagonal down.
            s << "u_" << k << "=";
            for (int l = k; l < A.rows; ++l) s << A.at(l, k) << " ";
            s << "\n";
        }
        for (int k = 0; k < A.rows; ++k) {
            s << "R[" << k << "][*]=";
            // R's strictly upper part of row k; its diagonal is the Diag(R) line above.
            for (int l = k + 1; l < A.cols; ++l) s << A.at(k, l) << " ";
            s << "\n";
        }
    } else {
        // Rows are written as stored, so the triangular kinds print rows of length 1, 2, 3 and so
        // on.
        for (int i = 0; i < A.rows; ++i) {
            s << "A[" << i << "][*]=";
            writeVector(s, A.rowData[i]);
            s << "\n";
        }
    }
    s << "end Matrix Output\n";
    return s;
}
