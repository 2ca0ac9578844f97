#pragma once
// Sparse rows and the row-array sparse matrix of the least-squares systems, and
// CNLS, the base of the nonlinear least-squares problems with sparse Jacobians
// (damped Gauss-Newton; the linear subproblems go to solveSparseLeastSquares).

#include "containers/array.h"
#include "containers/vector.h"

// One row of a sparse matrix: values[k] belongs to column columns[k].  Columns are
// kept in the order they were added, each at most once; only the first
// columns.count values take part in products.
struct CSparseRow {
    Vector values;
    ZQ::Array<int> columns;
    int dim;  // full length of the row: the column count of its matrix

    CSparseRow() : dim(0) {}

    // Stores value at `column`: the column is searched linearly and appended when
    // absent.  `values` must already have room for the entry (it is not grown).
    void setEntry(int column, double value);
};

// Row-array sparse matrix; owns its rows.
struct CSparseMatrix {
    int nRows;
    int nCols;
    CSparseRow *rows;

    CSparseMatrix() : nRows(0), nCols(0), rows(nullptr) {}
    // nRows empty rows, each with dim = nCols.
    CSparseMatrix(int nRows, int nCols);
    ~CSparseMatrix();

    // Entry (row, column) = value, as CSparseRow::setEntry.
    void setEntry(int row, int column, double value) { rows[row].setEntry(column, value); }

    // y = A^T v with nCols components, walking the stored entries once.
    Vector transposeTimes(const Vector &v) const;

private:
    CSparseMatrix(const CSparseMatrix &) = delete;
    CSparseMatrix &operator=(const CSparseMatrix &) = delete;
};

// Nonlinear least squares min 1/2 |r(x)|^2 by damped Gauss-Newton steps.  A subclass
// supplies the residuals and their Jacobian.
class CNLS {
public:
    int nVariables;
    int nResiduals;
    Vector x;   // unknowns: start values before solve, the solution after it
    Vector r;   // residuals of the most recent evaluation
    Vector dx;  // the most recent Gauss-Newton direction (the step taken is -a * dx)
    double gradientNorm2;  // |J^T r|^2 at the start of the last iteration; -1 before the first

    CNLS(int nVariables, int nResiduals);
    virtual ~CNLS();

    // The number of unknowns (x and dx follow) and of residuals (r follows), for a problem
    // whose size is known only after its set-up.  Growing keeps the values held so far;
    // shrinking only lowers the count.
    void setVariableCount(int n);
    void setResidualCount(int m);

    // x_i += a * d_i over the shorter of the two; true.  Overridden to watch accepted steps.
    virtual bool step(Vector &x, double a, const Vector &d);
    // Fills r at x and, with withJacobian, the entries of J; false when r cannot be evaluated.
    virtual bool residuals(bool withJacobian, const Vector &x, Vector &r, CSparseMatrix &J) = 0;
    // Gives every row of J its columns and room for its values; called once per solve.
    virtual bool prepareJacobian(CSparseMatrix &J);

    // Runs at most maxIterations + 1 Gauss-Newton iterations from x; true when the
    // last gradient computed had |J^T r|^2 below 1e-8.
    bool solve(int maxIterations);

private:
    CNLS(const CNLS &) = delete;
    CNLS &operator=(const CNLS &) = delete;
};

// Rosenbrock test problem: two independent pairs, minimum at (1, 1, 1, 1).
class RNLS : public CNLS {
public:
    RNLS(int nVariables, int nResiduals) : CNLS(nVariables, nResiduals) {}
    bool residuals(bool withJacobian, const Vector &x, Vector &r, CSparseMatrix &J) override;
    bool prepareJacobian(CSparseMatrix &J) override;
};

// Solves the Rosenbrock problem from (-1, 1.2, -1, 1.2) with 100 iterations.
void runRosenbrockTest();
