// Eigenvectors of symmetric matrices (power iteration, inverse iteration,
// Jacobi rotations) and the linear conjugate-gradient solve.

#include <cfloat>
#include <cmath>
#include <memory>

#include "numerics/matrix.h"
#include "numerics/least_squares_cg.h"
#include "numerics/progress.h"

double CMatrix::largestEigenvector(Vector &v) {
    const int n = rows;
    v.resize(n);
    if (std::sqrt(std::fmax(dotProduct(v, v), 0.0)) < 0.1) v.fill(1.0 / std::sqrt(double(n)));
    Vector y(n);
    multiply(v, y);
    double lambda = 1e100;
    for (int k = 0;; ++k) {
        v = normalizedVector(y);
        const double previous = lambda;
        multiply(v, y);
        lambda = dotProduct(v, y);
        if (k >= 6 * n) break;
        if (!(std::fabs(previous - lambda) > 1e-16)) break;
    }
    return lambda;
}

// v / |v|, with the length raised to 2.2e-16 when it is not above that.
static void normalizeFloored(Vector &v) {
    double h = std::sqrt(std::fmax(dotProduct(v, v), 0.0));
    if (h <= 2.2e-16) h = 2.2e-16;
    v.divideBy(h);
}

namespace {

// A copy of the unfactorised symmetric matrix A divided by its largest entry in
// magnitude (so that the fixed thresholds of the Jacobi rotations are relative to
// it); null for other matrices and for a zero matrix.
CMatrix *scaledSymmetricCopy(const CMatrix &A) {
    if (A.method != CMatrix::MethodNone || (A.matrixType != Symmetric && A.matrixType != SymmetricPositiveDefinite))
        return nullptr;
    double largest = 0.0;
    for (int i = 0; i < A.rows; ++i)
        for (int j = 0; j <= i; ++j) largest = std::fmax(largest, std::fabs(A.row(i).data[j]));
    if (!(largest > 0.0) || !std::isfinite(largest)) return nullptr;
    CMatrix *copy = new CMatrix(A.rows, Symmetric);
    for (int i = 0; i < A.rows; ++i)
        for (int j = 0; j <= i; ++j) copy->row(i).data[j] = A.row(i).data[j] / largest;
    return copy;
}

// v = the unit eigenvector of the smallest eigenvalue of the symmetric matrix by
// Jacobi rotations (the first one when several are equal).  False when the
// rotations cannot be made.
bool smallestJacobiEigenvector(CMatrix &A, Vector &v) {
    Vector eigenvalues;
    CMatrix *V = A.eigenJacobi(eigenvalues);
    if (!V) return false;
    int smallest = 0;
    for (int j = 1; j < eigenvalues.n; ++j)
        if (eigenvalues.data[j] < eigenvalues.data[smallest]) smallest = j;
    for (int i = 0; i < A.rows; ++i) v.data[i] = V->row(i).data[smallest];
    delete V;
    return true;
}

}  // namespace

double CMatrix::smallestEigenvector(Vector &v) {
    const int n = rows;
    v.resize(n);
    // A pivot that had to be replaced by the tiny pivot leaves factors of no nearby
    // matrix when the entries beside it are rounding noise rather than zeros (points
    // exactly on a plane x = c, or on a vertical plane that the first two pivots see
    // as a line): the noise is divided by the tiny pivot and the iteration settles on
    // a direction in the plane.  Such a matrix gets its eigenvector from the Jacobi
    // rotations of a copy instead, which hold for singular matrices as well.
    std::unique_ptr<CMatrix> copy(scaledSymmetricCopy(*this));
    const int r = factorize(SingularPerturb, 2.2e-16);
    if (r == 1) return 0.0;  // no factorisation to iterate with (the reason is on the console)
    if (r == 2 && copy && smallestJacobiEigenvector(*copy, v)) {
        normalizeFloored(v);
        return 0.0;
    }
    if (std::sqrt(std::fmax(dotProduct(v, v), 0.0)) < 0.1) v.fill(double(n) * std::sqrt(double(n)));
    Vector y(n);
    solve(y, v);
    double mu = 1e100;
    int k = 0;
    bool more;
    do {
        v = y;
        normalizeFloored(v);
        const double previous = mu;
        solve(y, v);
        mu = dotProduct(v, y);
        // Settled when mu no longer changes relative to its size: an absolute test would
        // stop a matrix of large entries (mu small) before its vector has converged.
        more = k < 6 * n && std::fabs(previous - mu) > 1e-16 * std::fabs(mu);
        ++k;
    } while (more);
    normalizeFloored(v);
    return r == 2 ? 0.0 : 1.0 / mu;
}

CMatrix *CMatrix::eigenJacobi(Vector &eigenvalues) {
    if (method != MethodNone || failed || (matrixType != Symmetric && matrixType != SymmetricPositiveDefinite))
        return nullptr;
    const int n = rows;
    CMatrix *V = new CMatrix(n, n);
    for (int i = 0; i < n; ++i) V->rowData[i].data[i] = 1.0;
    Vector Q(n), P(n);
    // Classical Jacobi needs a few sweeps of n (n - 1) / 2 rotations to bring the
    // off-diagonal part down to rounding level; the cap of 50 sweeps only bounds
    // matrices whose off-diagonal rounding noise never falls below the threshold.
    const int limit = 25 * n * (n - 1);
    for (int iteration = 0; iteration < limit; ++iteration) {
        int p = 1, q = 0;
        double largest = -1.0;
        for (int i = 1; i < n; ++i)
            for (int j = 0; j < i; ++j) {
                const double a = std::fabs(rowData[i].data[j]);
                if (a > largest) {
                    largest = a;
                    p = i;
                    q = j;
                }
            }
        if (!(largest >= 1e-16)) break;
        double &app = rowData[p].data[p];
        double &aqq = rowData[q].data[q];
        double &apq = rowData[p].data[q];
        const double theta = (app - aqq) / (2.0 * apq);
        const double t = (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0);
        const double s = t * c;
        for (int i = 0; i < n; ++i) {
            Q.data[i] = at(i, q);
            P.data[i] = at(i, p);
        }
        for (int i = 0; i < n; ++i) {
            if (i == p || i == q) continue;
            at(i, q) = c * Q.data[i] - s * P.data[i];
            at(i, p) = c * P.data[i] + s * Q.data[i];
        }
        Q.data[q] = c * aqq - s * apq;
        Q.data[p] = c * apq - s * app;
        P.data[q] = c * apq + s * aqq;
        P.data[p] = c * app + s * apq;
        aqq = c * Q.data[q] - s * Q.data[p];
        app = c * P.data[p] + s * P.data[q];
        apq = c * Q.data[p] + s * Q.data[q];
        for (int i = 0; i < n; ++i) {
            double *vi = V->rowData[i].data;
            const double vq = vi[q], vp = vi[p];
            vi[q] = c * vq - s * vp;
            vi[p] = c * vp + s * vq;
        }
    }
    eigenvalues.resize(n);
    for (int i = 0; i < n; ++i) eigenvalues.data[i] = rowData[i].data[i];
    return V;
}

void solveCG(const CMatrix &A, const Vector &b, Vector &x, double fraction, double tol, bool useProgress) {
    const int n = x.n;
    Vector r(n), q(n), d(n), p(n);
    A.multiply(x, q);
    for (int i = 0; i < n; ++i) r.data[i] = b.data[i] - q.data[i];
    double beta = 0.0;
    double best = DBL_MAX;
    Vector bestX(x);
    const int limit = int(std::ceil(double(n) * fraction));
    if (A.progress && useProgress) {
        A.progress->start(0, limit);
        A.progress->resetCount(0);
    }
    int iterations = 0;
    double rhoNew;
    do {
        if (A.progress) A.progress->step(1);
        for (int i = 0; i < n; ++i) d.data[i] = r.data[i] + beta * p.data[i];
        A.multiply(d, q);
        const double rho = std::fmax(dotProduct(r, r), 0.0);
        const double delta = dotProduct(d, q);
        const double alpha = std::fabs(delta) > 2.2e-16 ? rho / delta : 0.0;
        for (int i = 0; i < n; ++i) {
            x.data[i] += alpha * d.data[i];
            r.data[i] -= alpha * q.data[i];
        }
        rhoNew = std::fmax(dotProduct(r, r), 0.0);
        if (rhoNew < best) {
            best = rhoNew;
            bestX = x;
        }
        beta = rhoNew / (rho <= 2.2e-16 ? 2.2e-16 : rho);
        p = d;
        ++iterations;
    } while (tol < rhoNew && iterations < limit);
    x = bestX;
}

int leastSquaresColumnsIterations(int maxIterations, int cols) {
    if (maxIterations >= 1) return maxIterations;
    const int twice = 2 * int(std::floor(std::sqrt(double(cols))));
    return twice > 11 ? twice : 11;
}

bool solveLeastSquaresCGColumns(const double *const *columns, const double *b, double *x, int rows, int cols,
                                int maxIterations) {
    CMatrix M(rows, cols);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) M.at(i, j) = columns[j][i];
    const Vector B(b, rows);
    Vector X(cols);
    const int iterations = leastSquaresColumnsIterations(maxIterations, cols);
    solveLeastSquaresCG(M, B, X, iterations);
    for (int j = 0; j < cols; ++j) x[j] = X.data[j];
    return true;
}
