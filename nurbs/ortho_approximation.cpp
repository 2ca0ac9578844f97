// Orthogonal-distance approximation of a surface: Gauss-Newton steps in the reduced
// fit variables in which each point's deviation is split along the point's normal
// (weight c) and within its tangent plane (weight d), solved as a sparse linear
// least-squares problem, applied to the net, and followed by a new projection of the
// points.
#include "nurbs/ortho_approximation.h"

#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <vector>

#include "containers/messpunkt.h"
#include "numerics/point_statistics.h"
#include "numerics/sparse_matrix.h"
#include "numerics/sparse_solvers.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"
#include "platform/debug_file.h"

// Set by the signal handler and read by the iteration loop, hence volatile sig_atomic_t;
// approximateSurfaceOrtho clears it before installing its handler.
volatile std::sig_atomic_t orthoInterruptFlag = 0;
void (*orthoStepHook)(int) = nullptr;

void orthoInterruptHandler(int) {
    static const char text[] = "CTRL-C received, terminating on Next Iteration.\n";
    // Writes with the raw write call, leaving out the terminating NUL (sizeof - 1); the return
    // value is deliberately ignored.
    ssize_t written = ::write(STDOUT_FILENO, text, sizeof(text) - 1);
    (void)written;
    orthoInterruptFlag = 1;
}

namespace {

// The approximation's SIGINT handler for one interrupt, the previous disposition
// restored on destruction.
class OrthoInterruptGuard {
public:
    OrthoInterruptGuard() : installed(false) {
        struct sigaction action;
        std::memset(&action, 0, sizeof(action));
        action.sa_handler = orthoInterruptHandler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;  // a second interrupt gets the default handling
        // installed is true only when sigaction succeeded, so restore never reinstalls a
        // `previous` that was never filled.
        installed = sigaction(SIGINT, &action, &previous) == 0;
    }
    ~OrthoInterruptGuard() { restore(); }
    // Can be called twice: explicitly once the loop ends and again from the destructor, and the
    // cleared flag makes the second call do nothing.
    void restore() {
        if (installed) sigaction(SIGINT, &previous, nullptr);
        installed = false;
    }
    OrthoInterruptGuard(const OrthoInterruptGuard &) = delete;
    OrthoInterruptGuard &operator=(const OrthoInterruptGuard &) = delete;

private:
    struct sigaction previous;
    bool installed;
};

const char *const dumpPath = "c:/tmp/NewVersion.out";

// One block of the dump: header, distance statistics, optional residual line, surface.
void appendDump(NurbsSurf &surface, CMessPunktSubset &points, int iterations, const double *res) {
    std::ofstream out;
    // The dump is appended to, not truncated, so all iterations of a run accumulate; if the stream
    // cannot be opened the block is silently skipped.
    if (!Platform::openDebugStream(out, dumpPath, std::ios_base::out | std::ios_base::app)) return;
    out << "# surface after " << iterations << " iterations" << std::endl;
    distanceStatistics(points, &out, "#", 0.0, 0);
    // res is null only for the final dump, which then has no residual line.
    if (res) {
        out << "# res=" << *res << " NormalError=" << 0 << std::endl;
        out << "#" << std::endl;
    }
    surface.write(out);
    out << std::endl;
}

// Bytes of the sparse system: 24 per row, 8 per stored value and 4 per index slot.
double sparseMegabytes(const CSparseMatrix &A) {
    double bytes = 0.0;
    for (int r = 0; r < A.nRows; ++r)
        bytes += 24.0 + 8.0 * A.rows[r].values.n + 4.0 * A.rows[r].columns.capacity;
    return bytes / 1048576.0;
}

double stepLength(const Vector &delta) { return std::sqrt(std::max(0.0, dotProduct(delta, delta))); }

}  // namespace

void NurbsSurf::approximateSurfaceOrtho(CMessPunktSubset &points, int maxIterations, bool orthogonal, double c,
                                        double d) {
    // With no iterations allowed, the fit system is not even initialised.
    if (maxIterations <= 0) return;
    if (!orthogonal) {
        std::cerr << "normal mod for ortho not implemented" << std::endl;
        return;
    }
    initFitSystem();
    const int m = numReducedVariables();
    ZQ::Array<int> normalList;
    // Only points carrying a normal take part; each one gets six rows, three for the normal part
    // and three for the tangent-plane part of its deviation.
    for (int k = 0; k < points.size(); ++k)
        if (points[k].Normal.n > 0) normalList.append(k);
    const int count = normalList.count;

    const int pu = uKnots ? uKnots->p : 0, pv = vKnots ? vKnots->p : 0;
    // A point touches at most (pu+1)(pv+1) control points with three coordinates each. For a
    // bicubic that is 3*16 = 48, capped at m.
    const int rowCapacity = std::min(m, 3 * (pu + 1) * (pv + 1));
    CSparseMatrix A(6 * count, m);
    for (int r = 0; r < A.nRows; ++r) {
        A.rows[r].values.resize(rowCapacity);
        A.rows[r].columns.reserve(rowCapacity);
    }
    Vector b(6 * count);

    for (int k = 0; k < points.size(); ++k) {
        // auxVector keeps each point's starting parameters; all weights are set to 1, so res
        // starts as an unweighted sum.
        points[k].auxVector = points[k].uv;
        points[k].weight = 1.0;
    }
    std::cout << "Normals=" << count << std::endl;

    // Cleared before the guard is installed, so an interrupt left over from an earlier run does
    // not stop this one at once.
    orthoInterruptFlag = 0;
    OrthoInterruptGuard interrupt;

    double lastRes = DBL_MAX, res = 0.0, alpha = 1.0;
    int iter = 0;
    Vector delta;
    Vector **table = nullptr;
    Vector ***blocks = nullptr;
    ZQ::Array<int> touched;
    std::vector<double> w;
    int L = (pu + 1) * (pv + 1);
    // Derived from the basis support size for the sparse solver. For a non-rational bicubic, 16
    // becomes 24; a rational bicubic gives 32; never less than 8.
    L = rational ? 2 * L : 3 * L / 2;
    if (L < 8) L = 8;

    for (;;) {
        res = 0.0;
        double dmaxo = 0.0, dmaxl = 0.0;
        bool finite = true;
        for (int jj = 0; jj < count; ++jj) {
            MessPunkt &pt = points[normalList.items[jj]];
            // table and blocks start null and are released after the loop; table[0][0] receives
            // the surface point, and blocks[0][0] receives the derivatives for the touched
            // variables.
            evalFitJacobian(pt.uv, table, blocks, touched, 0);
            const Vector &S = table[0][0];
            double e[3], n[3], M[6][3], r[6];
            for (int a = 0; a < 3; ++a) {
                // Coordinates absent from the point or the normal count as 0.
                e[a] = S[a] - (pt.Point.n > a ? pt.Point[a] : 0.0);
                n[a] = pt.Normal.n > a ? pt.Normal[a] : 0.0;
            }
            // Rows 0-2 hold c·n nᵀ (the normal part) and rows 3-5 hold d·(I − n nᵀ) (the
            // tangent-plane part). For example, with n = (0,0,1), e = (1,0,2), c = 1 and d = 0.5,
            // this gives r = (0,0,2,0.5,0,0) and rr = 4.25.
            for (int a = 0; a < 3; ++a)
                for (int q = 0; q < 3; ++q) {
                    M[a][q] = c * n[a] * n[q];
                    M[3 + a][q] = d * ((a == q ? 1.0 : 0.0) - n[a] * n[q]);
                }
            double rr = 0.0;
            for (int q = 0; q < 6; ++q) {
                r[q] = M[q][0] * e[0] + M[q][1] * e[1] + M[q][2] * e[2];
                rr += r[q] * r[q];
            }
            if (!std::isfinite(rr)) finite = false;
            if (rr > 0.0) res += rr * pt.weight;
            const double ne = n[0] * e[0] + n[1] * e[1] + n[2] * e[2];
            // dmaxo and dmaxl (largest normal and tangential distances) are only printed; they do
            // not steer the iteration.
            double l2 = 0.0;
            for (int a = 0; a < 3; ++a) l2 += (e[a] - ne * n[a]) * (e[a] - ne * n[a]);
            const double dn = std::fabs(ne), dl = std::sqrt(std::max(0.0, l2));
            if (dn > dmaxo) dmaxo = dn;
            if (dl > dmaxl) dmaxl = dl;

            const int t = touched.count;
            w.resize(t);
            // Each Jacobian row is M times the derivative of S for every touched variable, so it
            // is rebuilt from scratch on every iteration.
            for (int q = 0; q < 6; ++q) {
                for (int a = 0; a < t; ++a) {
                    const Vector &dS = blocks[0][0][touched.items[a]];
                    w[a] = M[q][0] * dS[0] + M[q][1] * dS[1] + M[q][2] * dS[2];
                }
                CSparseRow &row = A.rows[6 * jj + q];
                row.columns.clear(false);
                for (int a = 0; a < t; ++a) {
                    // Near-zero entries are not stored, and values grows whenever append returns
                    // an index past its current size.
                    if (std::fabs(w[a]) <= 1e-16) continue;
                    const int at = row.columns.append(touched.items[a]);
                    if (at >= row.values.n) row.values.resize(at + 1);
                    row.values[at] = w[a];
                }
                row.dim = m;
                b[6 * jj + q] = r[q];
            }
        }

        // On the first pass lastRes is DBL_MAX, so only a non-finite residual is rejected; delta
        // is still empty then, and nothing is undone. Later, the last step is reverted by applying
        // the same delta with factor -1.
        if (res > lastRes || !finite) {
            // The last step made things worse (or gave no number): take it back.
            if (delta.n == m && m > 0) {
                const std::vector<Vector> base = fitStepBase();
                applyFitStep(base.data(), expandReducedStep(delta), -1.0, 1e10);
            }
            PointInversion(this, &points, 3);
            break;
        }

        std::cout << "dmaxo=" << dmaxo << " dmaxl=" << dmaxl << std::endl;
        appendDump(*this, points, iter, &res);
        // delta is reset to zeros, so when the solve is skipped (count or m is zero) the step is
        // null and the length test below ends the loop.
        delta = Vector(m);
        if (iter == 0) {
            std::cout << "SparseMatrix[" << A.nRows << "," << A.nCols << "] uses " << sparseMegabytes(A) << " MB."
                      << std::endl;
            if (A.nRows > 0)
                std::cout << "v.dim==" << A.rows[0].values.n << ", v.MaxCard=" << A.rows[0].columns.capacity
                          << ", sizeof(v)" << 28 << " v.Card() " << A.rows[0].columns.count << std::endl;
        }
        if (count > 0 && m > 0) solveSparseLeastSquares(&A, &b, &delta, L);
        alpha = 1.0;
        lastRes = res;
        if (m > 0) {
            const std::vector<Vector> base = fitStepBase();
            applyFitStep(base.data(), expandReducedStep(delta), 1.0, 1e10);
        }
        // Reprojects the points onto the changed net, so the next residuals use updated
        // parameters.
        PointInversion(this, &points, 3);
        ++iter;
        std::cout << "res2=" << res << " alpha=" << alpha << std::endl;
        if (orthoStepHook) orthoStepHook(iter);

        // Continues only while iterations remain, the step exceeds 1e-10 (alpha is always 1 here)
        // and no interrupt has arrived.
        if (iter < maxIterations && stepLength(delta) * alpha > 1e-10 && orthoInterruptFlag == 0) continue;
        break;
    }

    freeDerivativeTable(table, 1);
    freeFitJacobianBlocks(blocks, 0);
    // Restored before the final output, so a CTRL-C during that output gets the earlier
    // disposition.
    interrupt.restore();

    appendDump(*this, points, iter, nullptr);
    std::cout << "final stat:" << std::endl;
    std::cout << "res2=" << res << " NormalError=" << 0 << std::endl;
    releaseFitDerivativeBlocks();

    // Several reasons can be printed together; when none applies, the loop ended by reverting a
    // step.
    bool reason = false;
    std::cout << "end Approx ";
    if (iter >= maxIterations) {
        std::cout << " maxiter reached." << std::endl;
        reason = true;
    }
    if (orthoInterruptFlag != 0) {
        std::cout << " interrupted by user." << std::endl;
        reason = true;
    }
    if (stepLength(delta) * alpha <= 1e-10) {
        std::cout << "alpha*delta to small." << std::endl;
        reason = true;
    }
    if (!reason) std::cout << std::endl;  // ended by a step taken back
}
