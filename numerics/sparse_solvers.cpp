#include "numerics/sparse_solvers.h"

#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>

#include "numerics/minimize_cg.h"
#include "platform/system.h"
#include "platform/worker_pool.h"

unsigned char useWorkerThreads = 1;

namespace {

int forcedWorkerCount = 0;

// State of one call of solveSparseLeastSquares or minimizeSparseLeastSquares.
struct LeastSquaresState {
    const CSparseMatrix *A = nullptr;
    const Vector *b = nullptr;
    Vector AtB;
    Vector Ax;
    Vector Ad;
    int blocks = 1;  // of every product of the solve, fixed when the solve starts
};

// State of one call of minimizeSparseQuadratic.
struct QuadraticState {
    const CSparseMatrix *A = nullptr;
    const Vector *b = nullptr;
    Vector Ax;
    Vector Ad;
};

// The states the callbacks of minimizeCG work on: those of the minimisation running on this
// thread (the callbacks carry no context of their own).
thread_local LeastSquaresState *currentLeastSquares = nullptr;
thread_local QuadraticState *currentQuadratic = nullptr;

// Makes `state` the thread's current one for its life; the one before comes back at the end (a
// minimisation inside an objective keeps the outer one's state).
template <class State>
class CurrentState {
public:
    CurrentState(State *&slot, State &state) : slot(slot), before(slot) { slot = &state; }
    ~CurrentState() { slot = before; }
    CurrentState(const CurrentState &) = delete;
    CurrentState &operator=(const CurrentState &) = delete;

private:
    State *&slot;
    State *before;
};

bool isFiniteNumber(double v) { return std::isfinite(v); }

double clampedSquaredNorm(const Vector &v) {
    double s = dotProduct(v, v);
    return s < 0.0 ? 0.0 : s;  // a NaN stays
}

// Ad and Ax over rows [first, end).
void productRows(const CSparseMatrix &A, const Vector &x, const Vector &d, Vector &Ax, Vector &Ad,
                 int first, int end) {
    // Both products in one pass over each row; each sum keeps the order of sparseRowDot.
    const double *pd = d.data, *px = x.data;
    for (int i = first; i < end; ++i) {
        const CSparseRow &row = A.rows[i];
        const int *columns = row.columns.items;
        const double *values = row.values.data;
        double sd = 0.0, sx = 0.0;
        for (int k = 0; k < row.columns.count; ++k) {
            sd += values[k] * pd[columns[k]];
            sx += values[k] * px[columns[k]];
        }
        Ad[i] = sd;
        Ax[i] = sx;
    }
}

// Products of fewer nonzeros than this run on the calling thread.  Handing blocks to
// the pool costs the caller 20-30 microseconds (waking the workers, taking back the
// blocks they have not started, waiting for the ones they have) even when the rows
// are few, and on a machine busy with other processes the woken workers come late,
// so the caller computes most blocks itself on top of that.  Measured with 8 workers
// on such a machine (sparse_ls_bench, BM_Products*, 10 entries a row): 30 rows take
// 0.3 us on the caller and 23 us through the pool; 50,000 nonzeros 57-62 us against
// 82-129 us; 100,000 nonzeros 116-133 us against 135-190 us; 1,000,000 nonzeros
// 3.3 ms against 2.6 ms.  The net's products (hundreds of rows, at most some 50,000
// nonzeros) stay on the caller; the pool serves the large fitting systems.
const long kParallelNonzeros = 131072;
long forcedParallelNonzeros = -1;

long parallelNonzeros() { return forcedParallelNonzeros >= 0 ? forcedParallelNonzeros : kParallelNonzeros; }

// Whether A has at least `limit` nonzeros (counted only as far as needed).
bool hasNonzeros(const CSparseMatrix &A, long limit) {
    long count = 0;
    for (int i = 0; i < A.nRows && count < limit; ++i)
        count += A.rows[i].columns.count;
    return count >= limit;
}

// One product step over the rows of block k of P.
struct ProductStep {
    const CSparseMatrix &A;
    const Vector &x;
    const Vector &d;
    Vector &Ax;
    Vector &Ad;
    int P;

    void operator()(int k) const {
        const int m = A.nRows;
        const int first = static_cast<int>(static_cast<std::int64_t>(k) * m / P);
        const int end = static_cast<int>(static_cast<std::int64_t>(k + 1) * m / P);
        productRows(A, x, d, Ax, Ad, first, end);
    }
};

}  // namespace

double sparseRowDot(const CSparseRow &row, const Vector &v) {
    double s = 0.0;
    const int *columns = row.columns.items;
    for (int k = 0; k < row.columns.count; ++k)
        s += row.values[k] * v[columns[k]];
    return s;
}

int sparseWorkerCount() {
    if (useWorkerThreads == 0)
        return 1;
    if (forcedWorkerCount > 0)
        return forcedWorkerCount;
    const int n = Platform::processorCount();
    return n < 1 ? 1 : n;
}

void setSparseWorkerCountForTesting(int workers) { forcedWorkerCount = workers > 0 ? workers : 0; }

void setSparseThreadFailureForTesting(int job) {
    Platform::WorkerPool::process().failWorkerStartForTesting(job >= 1 ? job : -1);
}

void setSparseParallelNonzerosForTesting(long nonzeros) { forcedParallelNonzeros = nonzeros >= 0 ? nonzeros : -1; }

namespace {

// Blocks of the products of A: one below the size where the hand-off pays, else one per
// worker.
int productBlocks(const CSparseMatrix &A) {
    return hasNonzeros(A, parallelNonzeros()) ? sparseWorkerCount() : 1;
}

// Rows split into P contiguous blocks, block k on the pool's worker k and block 0 on
// the caller; each row is computed by one thread with the serial arithmetic, so the
// result does not depend on P.
void productsInBlocks(const CSparseMatrix &A, const Vector &x, const Vector &d, Vector &Ax, Vector &Ad, int P) {
    if (P <= 1 || A.nRows <= 1) {
        productRows(A, x, d, Ax, Ad, 0, A.nRows);
        return;
    }
    ProductStep step{A, x, d, Ax, Ad, P};
    const Platform::WorkerPool::StartFailure failure = Platform::WorkerPool::process().run(P, step);
    // The rows of the blocks whose worker did not start were computed on this thread.
    if (failure)
        std::cout << "threading error: could not create thread !, returning unsolved(InitNewSearchDirection)" << '\n'
                  << "error code=" << static_cast<unsigned>(failure.error.value()) << std::endl;
}

}  // namespace

void sparseRowProducts(const CSparseMatrix &A, const Vector &x, const Vector &d, Vector &Ax, Vector &Ad) {
    productsInBlocks(A, x, d, Ax, Ad, productBlocks(A));
}

namespace {

void leastSquaresProducts(LeastSquaresState &state, const Vector &x, const Vector &d) {
    productsInBlocks(*state.A, x, d, state.Ax, state.Ad, state.blocks);
}

double leastSquaresObjective(const LeastSquaresState &state, int mode, Vector &g, double alpha) {
    const CSparseMatrix &A = *state.A;
    const Vector &b = *state.b;
    const Vector &Ax = state.Ax;
    const Vector &Ad = state.Ad;
    double f = 0.0;
    for (int i = 0; i < A.nRows; ++i) {
        const double e = alpha * Ad[i] + Ax[i] - b[i];
        f += e * e;
    }
    f *= 0.5;
    if (mode == 1) {
        g.fill(0.0);
        for (int i = 0; i < A.nRows; ++i) {
            const CSparseRow &row = A.rows[i];
            const double s = alpha * Ad[i] + Ax[i];
            for (int k = 0; k < row.columns.count; ++k)
                g[row.columns.items[k]] += s * row.values[k];
        }
        for (int j = 0; j < state.AtB.n; ++j)
            g[j] -= state.AtB[j];
    }
    return f;
}

void openLeastSquaresState(LeastSquaresState &state, const CSparseMatrix *A, const Vector *b) {
    state.A = A;
    state.b = b;
    state.AtB = A->transposeTimes(*b);
    state.Ax.resize(A->nRows, true);
    state.Ad.resize(A->nRows, true);
    state.blocks = productBlocks(*A);
}

}  // namespace

void InitNewSearchDirection(const Vector &x, const Vector &d) { leastSquaresProducts(*currentLeastSquares, x, d); }

double sparseLineObjective(int mode, Vector &g, const Vector &, double alpha, const Vector &) {
    return leastSquaresObjective(*currentLeastSquares, mode, g, alpha);
}

double solveSparseLeastSquares(const CSparseMatrix *A, const Vector *b, Vector *xp, int maxIterations,
                               Vector *, double normLimit, int, int *iterationsOut) {
    Vector &x = *xp;
    const int n = A->nCols;
    LeastSquaresState state;
    openLeastSquaresState(state, A, b);

    Vector d(n);
    Vector g(n);
    leastSquaresProducts(state, x, d);
    double f = leastSquaresObjective(state, 1, g, 0.0);
    double w = clampedSquaredNorm(g);
    if (!isFiniteNumber(w))
        return 0.0;

    const Vector &AtB = state.AtB;
    const Vector &Ax = state.Ax;
    const Vector &Ad = state.Ad;
    int k = 0;
    for (;;) {
        const double s = 1.0 / (w > 4.4e-16 ? w : 4.4e-16);
        const int nd = d.n < g.n ? d.n : g.n;
        for (int i = 0; i < nd; ++i)
            d[i] -= s * g[i];
        leastSquaresProducts(state, x, d);

        double curvature = dotProduct(Ad, Ad);
        if (curvature < 0.0)
            curvature = 0.0;
        if (curvature < 4.4e-16)
            curvature = 4.4e-16;  // a NaN stays and stops the iteration below
        const double alpha = (dotProduct(d, AtB) - dotProduct(Ad, Ax)) / curvature;
        if (!isFiniteNumber(alpha))
            break;

        const int nx = x.n < d.n ? x.n : d.n;
        for (int i = 0; i < nx; ++i)
            x[i] += alpha * d[i];
        f = leastSquaresObjective(state, 1, g, alpha);
        w = clampedSquaredNorm(g);
        if (!isFiniteNumber(w))
            break;
        if (std::fabs(normLimit) > 1e-8 && std::sqrt(clampedSquaredNorm(x)) > normLimit) {
            for (int i = 0; i < nx; ++i)
                x[i] -= alpha * d[i];
            break;
        }
        const int k0 = k;
        ++k;
        if (!(k0 < maxIterations && f > 1e-16 && w > 1e-16))
            break;
    }

    if (iterationsOut != nullptr)
        *iterationsOut = k;
    return f;
}

double solveSparseLeastSquares2(const CSparseMatrix *A, const Vector *bp, Vector *xp, int maxIterations,
                                double tolerance) {
    const Vector &b = *bp;
    Vector &x = *xp;
    const int n = x.n;
    const int m = A->nRows;

    Vector xk(x);
    Vector xBest(x);
    double rrBest = std::numeric_limits<double>::max();
    Vector pPrev(n);
    Vector r(m);
    for (int i = 0; i < m; ++i)
        r[i] = b[i] - sparseRowDot(A->rows[i], x);
    double beta = 0.0;
    int k = 0;

    Vector p(r.n);
    Vector Ap(m);
    Vector rNew(r.n);
    double rrNew = 0.0;
    do {
        const int np = r.n < pPrev.n ? r.n : pPrev.n;
        p = r;
        for (int i = 0; i < np; ++i)
            p[i] = r[i] + beta * pPrev[i];
        for (int i = 0; i < m; ++i)
            Ap[i] = sparseRowDot(A->rows[i], p);
        const double rr = dotProduct(r, r);
        if (rr < rrBest)
            rrBest = rr;
        const double pAp = dotProduct(p, Ap);
        if (std::fabs(pAp) < 2.2e-16 || !isFiniteNumber(pAp))
            break;
        const double alpha = rr / pAp;
        for (int i = 0; i < n; ++i)
            x[i] = xk[i] + alpha * p[i];
        for (int i = 0; i < r.n; ++i)
            rNew[i] = r[i] - alpha * Ap[i];
        rrNew = dotProduct(rNew, rNew);
        if (rrNew < rrBest) {
            rrBest = rrNew;
            xBest = x;
        }
        beta = rrNew / rr;
        xk = x;
        pPrev = p;
        r = rNew;
        ++k;
    } while (rrNew > tolerance && k < maxIterations);

    x = xBest;
    return rrBest;
}

void quadraticNewSearchDirection(const Vector &x, const Vector &d) {
    QuadraticState &state = *currentQuadratic;
    productRows(*state.A, x, d, state.Ax, state.Ad, 0, state.A->nRows);
}

double quadraticLineObjective(int mode, Vector &g, const Vector &x, double alpha, const Vector &d) {
    const QuadraticState &state = *currentQuadratic;
    const Vector &b = *state.b;
    const Vector &Ax = state.Ax;
    const Vector &Ad = state.Ad;
    const double xAd = dotProduct(x, Ad);
    double f = 0.5 * dotProduct(x, Ax) + alpha * xAd + 0.5 * alpha * alpha * dotProduct(d, Ad);
    for (int i = 0; i < x.n; ++i)
        f -= b[i] * (x[i] + alpha * d[i]);
    if (mode == 1) {
        for (int i = 0; i < g.n; ++i)
            g[i] = Ax[i] + alpha * Ad[i] - b[i];
    }
    return f;
}

void minimizeSparseLeastSquares(const CSparseMatrix *A, const Vector *b, Vector *x, int maxIterations,
                                Vector *history) {
    LeastSquaresState state;
    openLeastSquaresState(state, A, b);
    CurrentState<LeastSquaresState> current(currentLeastSquares, state);
    if (std::sqrt(clampedSquaredNorm(*x)) > 1e-10)
        InitNewSearchDirection(*x, Vector(A->nCols));
    minimizeCG(sparseLineObjective, InitNewSearchDirection, *x, x->n, 0, maxIterations, nullptr, nullptr, 0, history,
               nullptr, -std::sqrt(std::numeric_limits<double>::max()));
}

void minimizeSparseQuadratic(const CSparseMatrix *A, const Vector *b, Vector *x, int maxIterations) {
    QuadraticState state;
    state.A = A;
    state.b = b;
    state.Ax.resize(A->nRows, true);
    state.Ad.resize(A->nRows, true);
    CurrentState<QuadraticState> current(currentQuadratic, state);
    minimizeCG(quadraticLineObjective, quadraticNewSearchDirection, *x, x->n, 1, maxIterations, nullptr, nullptr, 0,
               nullptr, nullptr, -std::sqrt(std::numeric_limits<double>::max()));
}
