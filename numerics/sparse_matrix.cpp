/*
 * Implements the sparse row and matrix storage and the damped Gauss-Newton loop of CNLS. solve
 * lays out J once through prepareJacobian. Each iteration then fills r and J through residuals,
 * takes a direction dx from solveSparseLeastSquares and backtracks along -dx, with accepted steps
 * going through step. RNLS is a four-variable Rosenbrock instance of it.
 */
#include "numerics/sparse_matrix.h"

#include <cmath>

#include "numerics/sparse_solvers.h"

// When append yields a negative index, the value is dropped.
void CSparseRow::setEntry(int column, double value) {
    int k;
    if (!columns.find(column, k))
        k = columns.append(column);
    if (k >= 0)
        values[k] = value;
}

// A row count of zero or less leaves rows null.
CSparseMatrix::CSparseMatrix(int rowCount, int colCount)
    : nRows(rowCount > 0 ? rowCount : 0), nCols(colCount), rows(nullptr) {
    if (nRows > 0) {
        rows = new CSparseRow[nRows];
        for (int i = 0; i < nRows; ++i)
            rows[i].dim = nCols;
    }
}

CSparseMatrix::~CSparseMatrix() {
    delete[] rows;
    rows = nullptr;
}

// v needs nRows components; each stored entry adds into y exactly once.
Vector CSparseMatrix::transposeTimes(const Vector &v) const {
    Vector y(nCols);
    for (int i = 0; i < nRows; ++i) {
        const CSparseRow &row = rows[i];
        const double vi = v[i];
        for (int k = 0; k < row.columns.count; ++k)
            y[row.columns.items[k]] += vi * row.values[k];
    }
    return y;
}

CNLS::CNLS(int variables, int residualCount)
    : nVariables(variables), nResiduals(residualCount), x(variables), r(residualCount),
      dx(variables), gradientNorm2(-1.0) {}

CNLS::~CNLS() {}

void CNLS::setVariableCount(int n) {
    nVariables = n < 0 ? 0 : n;
    x.resize(nVariables);
    dx.resize(nVariables);
}

void CNLS::setResidualCount(int m) {
    nResiduals = m < 0 ? 0 : m;
    r.resize(nResiduals);
}

bool CNLS::step(Vector &xs, double a, const Vector &d) {
    const int n = xs.n < d.n ? xs.n : d.n;
    for (int i = 0; i < n; ++i)
        xs[i] += a * d[i];
    return true;
}

bool CNLS::prepareJacobian(CSparseMatrix &) { return true; }

namespace {

// 1/2 |r|^2, keeping a NaN (so that it never passes a decrease test).
double halfSquaredNorm(const Vector &v) {
    double s = 0.0;
    for (int i = 0; i < v.n; ++i)
        s += 0.5 * v[i] * v[i];
    return s;
}

}  // namespace

bool CNLS::solve(int maxIterations) {
    gradientNorm2 = -1.0;
    CSparseMatrix J(nResiduals, nVariables);
    prepareJacobian(J);
    dx.fill(0.0);

    // The linear solve gets at most 250 iterations and at most 3n (at least 2); cap shrinks after
    // a failed line search.
    const int cap0 = nVariables < 250 ? nVariables : 250;
    int cap = cap0;
    const int linearLimit = 3 * nVariables > 2 ? 3 * nVariables : 2;
    bool gradientComputed = false;

    Vector trial(nVariables);
    for (int k = 0;; ++k) {
        if (!residuals(true, x, r, J))
            break;
        double f0 = dotProduct(r, r);
        if (f0 < 0.0)
            f0 = 0.0;
        f0 *= 0.5;
        const Vector g = J.transposeTimes(r);
        double w = dotProduct(g, g);
        if (w < 0.0)
            w = 0.0;
        gradientNorm2 = w;
        gradientComputed = true;

        // Direction: min |J d - r|^2, warm-started from the previous direction.
        int used = 0;
        solveSparseLeastSquares(&J, &r, &dx, cap < linearLimit ? cap : linearLimit, nullptr, 0.0, 0,
                                &used);

        // Backtracking along -dx; a trial whose residuals cannot be evaluated counts
        // as no decrease.
        double a = 2.0;
        double fNew = f0;
        // a halves before each trial, so the full step a = 1 is tried first; the search ends at a
        // decrease or once a reaches 1e-12.
        do {
            a *= 0.5;
            for (int i = 0; i < nVariables; ++i)
                trial[i] = x[i] - a * dx[i];
            if (!residuals(false, trial, r, J)) {
                fNew = f0;
                break;
            }
            fNew = halfSquaredNorm(r);
        } while (fNew > f0 && a > 1e-12);

        bool capExhausted = false;
        // The step is accepted only for a relative decrease above 1e-12, and acceptance restores
        // the full iteration cap.
        if ((f0 - fNew) / (1.0 + f0) > 1e-12) {
            step(x, -a, dx);
            cap = cap0;
        } else {
            // A failed search cuts the cap to a fifth of the iterations the linear solve used: 40
            // gives 8, while 9 gives 1 and ends the loop.
            cap = used / 5;
            capExhausted = cap < 2;
        }
        // The loop also ends after iteration maxIterations, or once the squared gradient norm is
        // at most 1e-8.
        if (capExhausted || !(k < maxIterations && gradientNorm2 > 1e-8))
            break;
    }
    return gradientComputed && gradientNorm2 < 1e-8;
}

// Every row starts with columns 0 and 1 and room for four values; residuals then appends columns 2
// and 3 to rows 2 and 3, whose first two entries stay zero.
bool RNLS::prepareJacobian(CSparseMatrix &J) {
    for (int i = 0; i < J.nRows; ++i) {
        CSparseRow &row = J.rows[i];
        row.columns.count = 0;
        row.columns.append(0);
        row.columns.append(1);
        row.values.resize(4, true);
        row.values.fill(0.0);
        row.dim = 4;
    }
    return true;
}

bool RNLS::residuals(bool withJacobian, const Vector &xs, Vector &rs, CSparseMatrix &J) {
    // Two Rosenbrock pairs: 10 (x1 - x0^2) and 1 - x0, and the same in x2 and x3.
    rs[0] = 10.0 * (xs[1] - xs[0] * xs[0]);
    rs[1] = 1.0 - xs[0];
    rs[2] = 10.0 * (xs[3] - xs[2] * xs[2]);
    rs[3] = 1.0 - xs[2];
    if (withJacobian) {
        J.setEntry(0, 0, -20.0 * xs[0]);
        J.setEntry(0, 1, 10.0);
        J.setEntry(1, 0, -1.0);
        J.setEntry(1, 1, 0.0);
        J.setEntry(2, 2, -20.0 * xs[2]);
        J.setEntry(2, 3, 10.0);
        J.setEntry(3, 2, -1.0);
        J.setEntry(3, 3, 0.0);
    }
    return true;
}

void runRosenbrockTest() {
    RNLS *problem = new RNLS(4, 4);
    problem->x[0] = -1.0;
    problem->x[1] = 1.2;
    problem->x[2] = -1.0;
    problem->x[3] = 1.2;
    // The solve's success flag and the solution are discarded with the problem.
    problem->solve(100);
    delete problem;
}
