#pragma once
// Linear least squares min 0.5 |A x - b|^2 for a dense matrix, solved with the
// class-based conjugate-gradient minimiser and its bracketing line search.  The
// products A x and A d are formed once per search direction, so the objective
// and its gradient along the line x + alpha d come from cached vectors.

#include "numerics/conjugate_gradient.h"
#include "numerics/matrix.h"
#include "containers/vector.h"

class CSolveLSCG : public CConjugateGradient {
public:
    const CMatrix &A;  // m rows, n columns, dense rows; borrowed
    const Vector &b;   // m entries; borrowed
    Vector AtB;        // A^T b (n)
    Vector Ad;         // A d (m)
    Vector Ax;         // A x (m)

    // The base with its defaults for n unknowns and the bracketing search selected.
    CSolveLSCG(const CMatrix &A, const Vector &b, int n);
    ~CSolveLSCG() override;

    // Ad = A d and Ax = A x, row by row.
    void onIteration(Vector &x, Vector &d) override;
    // 0.5 sum_i (alpha Ad[i] + Ax[i] - b[i])^2 from the cached products; with mode 1
    // the gradient A^T (A (x + alpha d)) - A^T b goes into gradient first.
    double evaluate(int mode, Vector &gradient, Vector &x, double alpha, Vector &d) override;
};

// x holds the start on entry and the minimiser's result on return; at most
// maxIterations iterations (0: five per unknown).
void solveLeastSquaresCG(const CMatrix &A, const Vector &b, Vector &x, int maxIterations);
