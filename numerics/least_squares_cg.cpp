/*
 * Solves dense linear least squares with the class-based conjugate-gradient minimiser. The
 * constructor stores A^T b once; onIteration, called with each new direction d, caches A x and A
 * d, so evaluate gets the residual at x + alpha d as alpha Ad + Ax - b in O(m) per trial and the
 * gradient as A^T of that minus A^T b. solveLeastSquaresCG builds the problem, turns the Goldstein
 * flag off and runs minimize.
 */
#include "numerics/least_squares_cg.h"

#include "numerics/geometry_solvers.h"

CSolveLSCG::CSolveLSCG(const CMatrix &A_, const Vector &b_, int n)
    : CConjugateGradient(n, false), A(A_), b(b_), Ad(A_.rows), Ax(A_.rows) {
    multiplyTransposedDense(AtB, b, A);
}

CSolveLSCG::~CSolveLSCG() {}

void CSolveLSCG::onIteration(Vector &x, Vector &d) {
    for (int i = 0; i < A.rows; ++i) {
        const Vector &row = A.row(i);
        double ad = 0.0;
        double ax = 0.0;
        for (int j = 0; j < row.n; ++j) {
            ad += row[j] * d[j];
            ax += row[j] * x[j];
        }
        Ad[i] = ad;
        Ax[i] = ax;
    }
}

double CSolveLSCG::evaluate(int mode, Vector &gradient, Vector &, double alpha, Vector &) {
    if (mode == 1) {
        gradient.fill(0.0);
        for (int i = 0; i < A.rows; ++i) {
            const Vector &row = A.row(i);
            const double s = alpha * Ad[i] + Ax[i];
            // Rows shorter than the gradient add only to its leading entries.
            const int count = gradient.n < row.n ? gradient.n : row.n;
            for (int j = 0; j < count; ++j)
                gradient[j] += s * row[j];
        }
        for (int j = 0; j < m_n; ++j)
            gradient[j] -= AtB[j];
    }
    double f = 0.0;
    for (int i = 0; i < A.rows; ++i) {
        const double r = alpha * Ad[i] + Ax[i] - b[i];
        f += r * r;
    }
    return 0.5 * f;
}

void solveLeastSquaresCG(const CMatrix &A, const Vector &b, Vector &x, int maxIterations) {
    CSolveLSCG problem(A, b, x.n);
    problem.m_bGoldstein = false;
    problem.minimize(x, maxIterations, 0);
}
