// The constrained Newton fit of a NurbsSurf to data points.
//
// Unknowns are the reduced variables of the surface's fit system.  Each iteration
// linearises the squared distances |S(t_k; x) - P_k|^2 at the points' parameters
// (optionally correcting the linearisation for the parameter change the step will
// cause, to first or second order, by one Newton step on t) together with the
// normal conditions N . unit(S_u) = 0, N . unit(S_v) = 0, solves the linear
// least-squares problem for a step dx, and lets the fit system's line search move
// the net to x - lambda dx, re-projecting the points.
//
// Per point only the reduced variables that the point depends on (the touched
// list of evalFitJacobian) are visited: the dense normal equations are filled in
// their lower triangle pair by pair, the sparse rows hold the non-zero entries.
#include "nurbs/newton_fit.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iostream>
#include <mutex>
#include <vector>

#include "numerics/point_statistics.h"
#include "numerics/matrix.h"
#include "containers/messpunkt.h"
#include "numerics/sparse_matrix.h"
#include "numerics/sparse_solvers.h"
#include "nurbs/nurbs_surf.h"

namespace {

// Stop requests so far: a fit ends when the count moves on from the value it saw at its last
// check point, so that requests reach every fit running at the time, on any thread.
static_assert(ATOMIC_INT_LOCK_FREE == 2, "the stop count is changed in signal handlers");
std::atomic<unsigned> stopRequests{0};

// The stop state of one fit: its own stop (the caller's abort request, the quantile stop) and
// the stop requests it has not yet seen.
class FitStop {
public:
    FitStop() : own(false), seen(stopRequests.load(std::memory_order_acquire)) {}
    // From here on the fit stops only on `stop` or on a later request.
    void reset(bool stop) {
        own = stop;
        seen = stopRequests.load(std::memory_order_acquire);
    }
    void set() { own = true; }
    bool requested() const { return own || stopRequests.load(std::memory_order_acquire) != seen; }

private:
    bool own;
    unsigned seen;
};

}  // namespace

void requestNewtonStop() { stopRequests.fetch_add(1, std::memory_order_acq_rel); }

void onNewtonInterrupt(int) {
    static const char text[] = "CTRL-C received, terminating on next iteration.\n";
    ssize_t written = ::write(STDOUT_FILENO, text, sizeof(text) - 1);
    (void)written;
    requestNewtonStop();
}

namespace {

double dot3(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void sendDone(NewtonFitNotify *notify) {
    if (notify) Platform::sendNotifyMessage(notify->window, notify->doneMessage, 0, 0);
}

// The handler that was in place when the first of the running fits began.  The fits' own
// handler passes the interrupt on to it, so that a program that handles interrupts itself still
// hears of one that ends a fit.  Set before the fits' handler goes in, cleared after it is out
// again.
struct sigaction interruptBeforeFit;
volatile std::sig_atomic_t interruptBeforeFitSet = 0;

void onFitInterrupt(int signal, siginfo_t *info, void *context) {
    onNewtonInterrupt(signal);
    if (!interruptBeforeFitSet) return;
    const struct sigaction &before = interruptBeforeFit;
    if (before.sa_flags & SA_SIGINFO) {
        if (before.sa_sigaction != nullptr && before.sa_sigaction != onFitInterrupt)
            before.sa_sigaction(signal, info, context);
    } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN && before.sa_handler != onNewtonInterrupt) {
        before.sa_handler(signal);
    }
}

// The fits' interrupt handler, in place while at least one fit runs (fits may run side by side
// on several threads, or one inside another): the first fit to begin installs it, the last to
// end puts back the handler that was there before.
std::mutex interruptMutex;
int fitsRunning = 0;             // under interruptMutex
struct sigaction handlerBefore;  // under interruptMutex
bool handlerInstalled = false;   // under interruptMutex

class InterruptGuard {
public:
    InterruptGuard() : active(true) {
        std::lock_guard<std::mutex> lock(interruptMutex);
        if (fitsRunning++ > 0) return;
        handlerInstalled = false;
        if (sigaction(SIGINT, nullptr, &handlerBefore) != 0) return;
        interruptBeforeFitSet = 0;
        interruptBeforeFit = handlerBefore;
        interruptBeforeFitSet = 1;
        struct sigaction action;
        std::memset(&action, 0, sizeof(action));
        action.sa_sigaction = onFitInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_RESETHAND;  // a second interrupt gets the default handling
        handlerInstalled = sigaction(SIGINT, &action, nullptr) == 0;
        if (!handlerInstalled) interruptBeforeFitSet = 0;
    }
    ~InterruptGuard() { restore(); }
    void restore() {
        if (!active) return;
        active = false;
        std::lock_guard<std::mutex> lock(interruptMutex);
        if (--fitsRunning > 0) return;
        if (handlerInstalled) sigaction(SIGINT, &handlerBefore, nullptr);
        handlerInstalled = false;
        interruptBeforeFitSet = 0;
    }

private:
    bool active;
};

// The derivative of unit(D) along D' (0 where |D| <= 1e-9).
void unitDerivative(const double *D, const double *Dp, double *out) {
    const double L2 = std::max(0.0, dot3(D, D));
    const double L = std::sqrt(L2);
    if (L <= 1e-9) {
        out[0] = out[1] = out[2] = 0.0;
        return;
    }
    const double dd = dot3(D, Dp);
    const double L3 = std::pow(L, -3.0);
    for (int c = 0; c < 3; ++c) out[c] = Dp[c] / L - D[c] * dd * L3;
}

}  // namespace

NewtonFitSystem::NewtonFitSystem(NurbsSurf &S, CMessPunktSubset &pts, bool sparseForm, int mode, double wN)
    : surface(S),
      points(pts),
      sparse(sparseForm),
      correctionMode(mode),
      normalWeight(wN),
      f(1.0),
      J(nullptr),
      Epos(0.0),
      Enrm(0.0),
      m2(0.0),
      table(nullptr),
      blocks(nullptr) {
    dims = (!S.vKnots || S.vKnots->n == 0) ? 1 : 2;
    nVars = S.numReducedVariables();
    count = pts.size();
    normalSlot.assign(count, -1);
    normalCount = 0;
    if (normalWeight > 1e-8)
        for (int k = 0; k < count; ++k)
            if (pts[k].Normal.n > 0) normalSlot[k] = normalCount++;
    order = mode == 2 ? 2 : mode == 1 ? 1 : 0;
    if (normalCount > 0) order = 2;
    const int pu = S.uKnots->p, pv = S.vKnots ? S.vKnots->p : 0;
    rowCapacity = std::min(nVars, 4 * (pu + 1) * (pv + 1));
    if (sparse) {
        const int nRows = 3 * count + dims * normalCount;
        J = new CSparseMatrix(nRows, nVars);
        for (int i = 0; i < nRows; ++i) {
            J->rows[i].values.resize(rowCapacity);
            J->rows[i].columns.reserve(rowCapacity);
        }
        b.resize(nRows);
    } else {
        A.reset(Symmetric, nVars);
        B.reset(Symmetric, nVars);
        b.resize(nVars);
    }
    for (auto &v : Jc) v.assign(nVars, 0.0);
    for (auto &v : JN) v.assign(nVars, 0.0);
}

NewtonFitSystem::~NewtonFitSystem() {
    delete J;
    freeDerivativeTable(table, order + 1);
    freeFitJacobianBlocks(blocks, order);
}

bool NewtonFitSystem::build(bool (*stopRequested)(void *), void *context) {
    Epos = m2 = Enrm = 0.0;
    if (!sparse) {
        A.matrixType = SymmetricPositiveDefinite;
        A.method = 0;
        A.failed = false;
        for (int i = 0; i < nVars; ++i) A.rowData[i].fill(0.0);
        B.matrixType = SymmetricPositiveDefinite;
        B.method = 0;
        B.failed = false;
    }
    b.fill(0.0);
    const bool mode2 = correctionMode == 2;
    for (int pk = 0; pk < count; ++pk) {
        if (stopRequested && stopRequested(context)) return false;
        MessPunkt &pt = points[pk];
        double w = 1.0;
        if (std::fabs(pt.weight - 1.0) >= 1e-8) w = pt.weight;
        surface.evalFitJacobian(pt.uv, table, blocks, touched, order);
        const int m = touched.count;
        const int *tv = touched.items;
        const double *S = table[0][0].data;
        for (int c = 0; c < 3; ++c) {
            r[c] = S[c] - (pt.Point.n > c ? pt.Point[c] : 0.0);
            rc[c] = r[c];
        }
        Epos += pt.dist2 * w;
        m2 = std::max(m2, pt.dist2);

        const bool correct = correctionMode != 0 && pt.paramMode != 2 && pt.boundaryCode == 0;
        if (!correct) {
            for (int a = 0; a < m; ++a) {
                const double *Sx = blocks[0][0][tv[a]].data;
                for (int c = 0; c < 3; ++c) Jc[c][a] = Sx[c];
            }
        } else {
            // One Newton step on the parameter t of the point, as a function of the
            // variables: dt = f H^-1 q and its derivative P_i[x].
            const double *D[2] = {table[1][0].data, dims > 1 ? table[0][1].data : nullptr};
            double q[2] = {0.0, 0.0}, H[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
            for (int i = 0; i < dims; ++i) {
                q[i] = -dot3(D[i], r);
                for (int j = 0; j < dims; ++j) H[i][j] = dot3(D[i], D[j]);
            }
            const double *SS[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
            if (mode2) {
                SS[0][0] = table[2][0].data;
                if (dims > 1) {
                    SS[0][1] = SS[1][0] = table[1][1].data;
                    SS[1][1] = table[0][2].data;
                }
                for (int i = 0; i < dims; ++i)
                    for (int j = i; j < dims; ++j) H[i][j] += dot3(r, SS[i][j]);
                if (dims > 1) H[1][0] = H[0][1];
            }
            double Hi[2][2] = {{1.0, 0.0}, {0.0, 1.0}};
            const double det = dims > 1 ? H[0][0] * H[1][1] - H[0][1] * H[0][1] : H[0][0];
            if (std::fabs(det) >= 1e-6) {
                if (dims > 1) {
                    Hi[0][0] = H[1][1] / det;
                    Hi[1][1] = H[0][0] / det;
                    Hi[0][1] = Hi[1][0] = -H[0][1] / det;
                } else {
                    Hi[0][0] = 1.0 / det;
                }
            }
            double dt[2] = {0.0, 0.0};
            for (int i = 0; i < dims; ++i)
                for (int l = 0; l < dims; ++l) dt[i] += f * Hi[i][l] * q[l];
            for (int a = 0; a < m; ++a) {
                const int x = tv[a];
                const double *Sx = blocks[0][0][x].data;
                const double *Dx[2] = {blocks[1][0][x].data, dims > 1 ? blocks[0][1][x].data : nullptr};
                double M[2] = {0.0, 0.0};
                for (int i = 0; i < dims; ++i) {
                    M[i] = -dot3(D[i], Sx);
                    if (mode2) M[i] -= dot3(r, Dx[i]);
                }
                if (mode2) {
                    const double *SSx[2][2] = {{blocks[2][0][x].data, nullptr}, {nullptr, nullptr}};
                    if (dims > 1) {
                        SSx[0][1] = SSx[1][0] = blocks[1][1][x].data;
                        SSx[1][1] = blocks[0][2][x].data;
                    }
                    double T[2][2];
                    for (int i = 0; i < dims; ++i)
                        for (int l = i; l < dims; ++l) {
                            T[i][l] = dot3(r, SSx[i][l]) + dot3(D[l], Dx[i]) + dot3(D[i], Dx[l]) + dot3(SS[i][l], Sx);
                            T[l][i] = T[i][l];
                        }
                    for (int i = 0; i < dims; ++i)
                        for (int l = 0; l < dims; ++l) M[i] -= T[i][l] * dt[l];
                }
                double Px[2] = {0.0, 0.0};
                for (int i = 0; i < dims; ++i)
                    for (int l = 0; l < dims; ++l) Px[i] += f * Hi[i][l] * M[l];
                for (int c = 0; c < 3; ++c) {
                    double v = Sx[c];
                    for (int i = 0; i < dims; ++i) {
                        v += D[i][c] * Px[i];
                        if (mode2) v += Dx[i][c] * dt[i];
                    }
                    Jc[c][a] = v;
                }
            }
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < dims; ++i) rc[c] += D[i][c] * dt[i];
        }

        const int slot = normalSlot[pk];
        if (slot >= 0) {
            const Vector &N = pt.Normal;
            const int nc = std::min(N.n, 3);
            for (int i = 0; i < dims; ++i) {
                const double *D = (i == 0 ? table[1][0] : table[0][1]).data;
                const Vector unit = normalizedVector(Vector(D, 3));
                double nd = 0.0;
                for (int c = 0; c < nc; ++c) nd += N[c] * unit[c];
                Enrm += normalWeight * normalWeight * nd * nd;
                n[i] = normalWeight * nd;
                for (int a = 0; a < m; ++a) {
                    const double *Dp = (i == 0 ? blocks[1][0] : blocks[0][1])[tv[a]].data;
                    double dU[3];
                    unitDerivative(D, Dp, dU);
                    double s = 0.0;
                    for (int c = 0; c < nc; ++c) s += N[c] * dU[c];
                    JN[i][a] = normalWeight * s;
                }
            }
        }
        if (sparse)
            addPointSparse(pk, slot, w);
        else
            addPointDense(slot, w);
    }
    return true;
}

void NewtonFitSystem::addPointDense(int slot, double w) {
    const int m = touched.count;
    const int *tv = touched.items;
    for (int a = 0; a < m; ++a) {
        const int x = tv[a];
        double *Arow = A.rowData[x].data;
        // The touched list ascends, so every y = tv[c] with c <= a lies in row x's triangle.
        for (int c = 0; c <= a; ++c) {
            double s = w * (Jc[0][a] * Jc[0][c] + Jc[1][a] * Jc[1][c] + Jc[2][a] * Jc[2][c]);
            if (slot >= 0)
                for (int i = 0; i < dims; ++i) s += JN[i][a] * JN[i][c];
            Arow[tv[c]] += s;
        }
        double rhs = w * (Jc[0][a] * rc[0] + Jc[1][a] * rc[1] + Jc[2][a] * rc[2]);
        if (slot >= 0)
            for (int i = 0; i < dims; ++i) rhs += JN[i][a] * n[i];
        b[x] += rhs;
    }
}

void NewtonFitSystem::addPointSparse(int k, int slot, double w) {
    const int m = touched.count;
    const int *tv = touched.items;
    auto fillRow = [&](int row, const std::vector<double> &values, double scale, double rhs) {
        CSparseRow &R = J->rows[row];
        R.columns.clear(false);
        for (int a = 0; a < m; ++a) {
            const double v = scale * values[a];
            if (std::fabs(v) <= 1e-16) continue;
            const int at = R.columns.append(tv[a]);
            if (at >= R.values.n) R.values.resize(at + 1);
            R.values[at] = v;
        }
        R.dim = nVars;
        b[row] = rhs;
    };
    for (int c = 0; c < 3; ++c) fillRow(3 * k + c, Jc[c], w, w * rc[c]);
    if (slot >= 0)
        for (int i = 0; i < dims; ++i) fillRow(3 * count + dims * slot + i, JN[i], 1.0, n[i]);
}

namespace {

struct AbortSource {
    NewtonFitNotify *notify;
    FitStop &stop;
};

// Before every point: the caller's request replaces the fit's stop state, which then decides.
bool abortBeforePoint(void *context) {
    AbortSource &source = *static_cast<AbortSource *>(context);
    if (source.notify) source.stop.reset(source.notify->abortRequested);
    return source.stop.requested();
}

}  // namespace

void NurbsSurf::fitSurfaceNewton(CMessPunktSubset *points, NurbsSurf **surfaceRef, int maxIterations, bool doubleCgCap,
                                 bool sparse, int correctionMode, NewtonFitNotify *notify, double normalWeight,
                                 double distanceTolerance, double quantile) {
    (void)surfaceRef;
    if (maxIterations <= 0 || !points || points->size() == 0) return;
    if (!initFitSystem()) {
        std::cout << "something with the constraints is wrong." << std::endl;
        sendDone(notify);
        return;
    }
    const int nVars = numReducedVariables();
    if (nVars == 0) {
        sendDone(notify);
        return;
    }
    const int count = points->size();
    const int pu = uKnots->p, pv = vKnots ? vKnots->p : 0;

    NewtonFitSystem system(*this, *points, sparse, correctionMode, normalWeight);
    for (int k = 0; k < count; ++k) (*points)[k].auxVector = (*points)[k].uv;
    Vector dx(nVars);

    FitStop stop;
    InterruptGuard interrupt;
    AbortSource source{notify, stop};

    const int span = (pu + 1) * (pv + 1);
    int cap = std::max(4, 3 * span / 2);
    if (doubleCgCap) cap *= 2;
    double lambda = 1.0;
    int k = 0;
    int factorResult = 0;
    double prevPos = 0.0, prevNrm = 0.0;

    for (;;) {
        noMessage("start inner loop in Newton");
        if (notify) stop.reset(notify->abortRequested);

        const bool built = system.build(abortBeforePoint, &source) && !stop.requested();
        if (built) {
            double s = 0.0, trace = 0.0, dmax = 0.0;
            if (sparse) {
                dx.fill(0.0);
                if (lambda < 0.5) {
                    cap = 4 * cap / 7;
                    system.f = 0.98 * system.f;
                } else if (k > 0) {
                    cap = 7 * cap / 5;
                    system.f = 1.0;
                }
                cap = std::max(4, std::min(5 * span, std::max(span / 2, cap)));
                Vector history(2 * cap + 2);
                solveSparseLeastSquares(system.J, &system.b, &dx, cap, &history, 0.0, 0, nullptr);
                if (1.05 * system.Epos < 2.0 * history[1]) {
                    std::cout << "**something is very wrong !! norm(b)="
                              << std::sqrt(std::max(0.0, dotProduct(system.b, system.b))) << std::endl;
                    std::cout << " Norm(x) " << history[0] << " Norm(res) " << history[1] << std::endl;
                }
                s = dotProduct(system.J->transposeTimes(system.b), dx);
                factorResult = 0;
            } else {
                CMatrix &A = system.A;
                for (int i = 0; i < nVars; ++i) {
                    std::memcpy(system.B.rowData[i].data, A.rowData[i].data, sizeof(double) * (i + 1));
                    const double d = A.rowData[i].data[i];
                    trace += d;
                    dmax = std::max(dmax, d);
                }
                factorResult = A.factorize(SingularStop, 2.2e-16);
                if (factorResult == 0) {
                    A.solve(dx, system.b);
                    s = dotProduct(system.b, dx);
                } else {
                    std::cerr << "Matrix is Singular" << std::endl;
                    dx.fill(0.0);
                }
            }

            prevPos = system.Epos;
            prevNrm = system.Enrm;
            for (int pk = 0; pk < count; ++pk) (*points)[pk].auxVector = (*points)[pk].uv;

            noMessage("start lineSearch in Newton");
            lambda = fitLineSearch(dx, 1.0, *points, prevPos, system.m2, -2.0 * s, system.Epos, k, system.Enrm,
                                   normalWeight, prevNrm);

            if (quantile > 0.0) {
                const double v = distanceQuantile(*points, quantile);
                if (v < distanceTolerance) {
                    stop.set();
                    std::cout << "q-quantile q=" << quantile << " dTol = " << distanceTolerance
                              << " reached with value=" << v << std::endl;
                }
            }
            noMessage("stop lineSearch in Newton");

            if (!sparse && correctionMode != 0 && std::fabs(lambda) < 1e-6) {
                CMatrix &B = system.B;
                const double delta = (trace / nVars + dmax) * 1e-5 / 2.0;
                for (int i = 0; i < nVars; ++i) B.rowData[i].data[i] += delta;
                // A regularised matrix that still cannot be factorised gives no step.
                if (B.factorize(SingularStop, 2.2e-16) == 0) {
                    Vector dxR(dx);
                    B.solve(dxR, system.b);
                    for (int i = 0; i < nVars; ++i) dx[i] = lambda * dx[i] + (1.0 - lambda) * dxR[i];
                    s = dotProduct(system.b, dx);
                    lambda = fitLineSearch(dx, 0.5, *points, prevPos, system.m2, -2.0 * s, system.Epos, k,
                                           system.Enrm, normalWeight, prevNrm);
                }
            }
            ++k;
        }

        noMessage("stop inner loop in Newton");
        if ((factorResult != 0 || system.Epos > prevPos || system.Enrm > prevNrm) && k < maxIterations &&
            lambda > 0.0 && !stop.requested())
            continue;
        if (notify) {
            if (notify->stepEvent) notify->stepEvent->resetEvent();
            Platform::sendNotifyMessage(notify->window, notify->stepMessage, 0, 0);
            Platform::CSingleLock wait(notify->stepEvent);
            wait.lock();
            wait.unlock();
        }
        if (k < maxIterations && std::sqrt(std::max(0.0, dotProduct(dx, dx))) * lambda > 1e-10 && !stop.requested())
            continue;
        break;
    }

    interrupt.restore();
    sendDone(notify);
    releaseFitDerivativeBlocks();
}
