// Fit system set-up and the Jacobian of the surface derivatives at a data point
// with respect to the reduced variables of the constrained fit.
//
// fitDerivativeBlocks[k][l][v] holds the derivative of S^(k,l) with respect to
// fit variable v; only the control points of the support of the evaluated point
// have non-zero entries.  The reduced blocks follow from them: a free variable
// copies its entry, a null-space coordinate q sums Z[g][q] times the entries of
// the coupled variables g.  Every call clears what the previous call wrote
// instead of zeroing all blocks, which gives the same blocks at a cost that does
// not grow with the net.
#include <algorithm>
#include <cmath>

#include "nurbs/nurbs_surf.h"

namespace {

// C++ % keeps the sign of i, so a negative index is shifted up: wrapIndex(-1, 5) is 4.
int wrapIndex(int i, int count) {
    int r = i % count;
    return r < 0 ? r + count : r;
}

// The derivative orders (k, l) filled at order a.
int ordersInUse(int a, bool hasV, int (*kl)[2]) {
    // Fills kl with the orders (k, l), k + l <= a, that exist. With a = 2 a surface gives six
    // pairs and a curve (no v) gives three: (0,0), (1,0), (2,0).
    int count = 0;
    auto add = [&](int k, int l) {
        kl[count][0] = k;
        kl[count][1] = l;
        ++count;
    };
    add(0, 0);
    if (a >= 1) add(1, 0);
    if (a >= 1 && hasV) add(0, 1);
    if (a >= 2) add(2, 0);
    if (a >= 2 && hasV) {
        add(0, 2);
        add(1, 1);
    }
    return count;
}

void zero3(Vector &x) { x.data[0] = x.data[1] = x.data[2] = 0.0; }

}  // namespace

// Only rows with k + l <= 2 were allocated, and delete[] on the null rows does nothing. Resetting
// fitLastBlocks and the written lists makes the next evalFitJacobian zero a caller's blocks in
// full rather than trust stale records.
void NurbsSurf::releaseFitDerivativeBlocks() {
    if (fitDerivativeBlocks) {
        for (int k = 0; k < 4; ++k) {
            for (int l = 0; l < 4; ++l) delete[] fitDerivativeBlocks[k][l];
            delete[] fitDerivativeBlocks[k];
        }
        delete[] fitDerivativeBlocks;
        fitDerivativeBlocks = nullptr;
    }
    fitLastBlocks = nullptr;
    fitLastOrder = -1;
    fitWrittenVariables.clear(false);
    fitWrittenReduced.clear(false);
}

bool NurbsSurf::initFitSystem() {
    releaseFitDerivativeBlocks();
    // There are four variables per control point, in the order x, y, z, weight, so control point F
    // owns variables 4F to 4F + 3.
    const int N = 4 * nuCtrlPts() * nvCtrlPts();
    fitDerivativeBlocks = new Vector **[4];
    for (int k = 0; k < 4; ++k) {
        fitDerivativeBlocks[k] = new Vector *[4];
        for (int l = 0; l < 4; ++l) {
            fitDerivativeBlocks[k][l] = nullptr;
            // Orders above two are never evaluated, so those rows stay null.
            if (k + l > 2) continue;
            fitDerivativeBlocks[k][l] = new Vector[N];
            for (int v = 0; v < N; ++v) fitDerivativeBlocks[k][l][v].resize(3);
        }
    }
    if (!eliminationMatrix) constraintElimination();
    // Without an elimination matrix there are no reduced variables to map onto, so set-up fails.
    if (!eliminationMatrix) return false;

    // Where each variable sits among the reduced variables: its position among the
    // free variables, or its row of Z; -1 for fixed variables and for coupled ones
    // without a row.
    fitVariableSlots.clear(false);
    fitVariableSlots.reserve(N);
    for (int v = 0; v < N; ++v) fitVariableSlots.append(-1);
    for (int r = 0; r < freeVariables.count; ++r) fitVariableSlots.items[freeVariables.items[r]] = r;
    for (int g = 0; g < eliminationMatrix->rows && g < coupledVariables.count; ++g)
        fitVariableSlots.items[coupledVariables.items[g]] = g;
    fitReducedMarks.clear(false);
    fitReducedMarks.reserve(numReducedVariables());
    // Every mark starts at 0. evalFitJacobian sets marks while collecting touched indices and
    // resets them before it returns, which keeps this invariant.
    for (int r = 0; r < numReducedVariables(); ++r) fitReducedMarks.append(0);
    return true;
}

// order must be the a the blocks were allocated with, since they hold order + 1 rows of order + 1
// entries.
void freeFitJacobianBlocks(Vector ***&blocks, int order) {
    if (!blocks) return;
    for (int k = 0; k <= order; ++k) {
        for (int l = 0; l <= order; ++l) delete[] blocks[k][l];
        delete[] blocks[k];
    }
    delete[] blocks;
    blocks = nullptr;
}

void NurbsSurf::evalFitJacobian(const Vector &parameter, Vector **&table, Vector ***&blocks, ZQ::Array<int> &touched,
                                int a) {
    if (a < 0) a = 0;
    if (a > 2) a = 2;
    // The cached system is rebuilt when the net has changed size, because the slots are indexed by
    // variable.
    if (!fitDerivativeBlocks || fitVariableSlots.count != 4 * nuCtrlPts() * nvCtrlPts()) initFitSystem();
    const int nu = nuCtrlPts(), nv = nvCtrlPts();
    const int pu = uKnots->p, pv = vKnots->p;
    const double u = parameter[0];
    const double v = parameter.n > 1 ? parameter[1] : startV();
    // The weight derivatives, spans and basis rows read below must belong to (u, v), so they are
    // used only after this evaluation.
    table = evalDerivativesCached(a, u, v, table, nullptr, nullptr);
    touched.clear(false);

    const bool hasV = vKnots->n != 0;
    int kl[6][2];
    const int used = ordersInUse(a, hasV, kl);
    const int R = numReducedVariables();

    // Clear what the previous call wrote.
    if (!blocks) {
        blocks = new Vector **[a + 1];
        for (int k = 0; k <= a; ++k) {
            blocks[k] = new Vector *[a + 1];
            for (int l = 0; l <= a; ++l) {
                blocks[k][l] = new Vector[R > 0 ? R : 1];
                for (int r = 0; r < R; ++r) blocks[k][l][r].resize(3);
            }
        }
    } else if (blocks == fitLastBlocks && a == fitLastOrder) {
        for (int t = 0; t < fitWrittenReduced.count; ++t)
            for (int k = 0; k <= a; ++k)
                for (int l = 0; l <= a; ++l) zero3(blocks[k][l][fitWrittenReduced.items[t]]);
    } else {
        for (int k = 0; k <= a; ++k)
            for (int l = 0; l <= a; ++l)
                for (int r = 0; r < R; ++r) zero3(blocks[k][l][r]);
    }
    // The full-variable scratch blocks are cleared the same way, from the variables written last
    // time.
    for (int t = 0; t < fitWrittenVariables.count; ++t)
        for (int k = 0; k <= 2; ++k)
            for (int l = 0; k + l <= 2; ++l) zero3(fitDerivativeBlocks[k][l][fitWrittenVariables.items[t]]);
    fitWrittenVariables.clear(false);

    // W is the weight function at (u, v) and Wd holds its partial derivatives, taken from the
    // homogeneous derivative table.
    const double W = homDerivTable[0][0][3];
    double Wd[3][3] = {};
    for (int k = 0; k <= a; ++k)
        for (int l = 0; k + l <= a; ++l) Wd[k][l] = homDerivTable[k][l][3];
    const Vector &S00 = table[0][0];
    const int su = lastSpanU, sv = lastSpanV;
    // A cyclic direction with fewer control points than its degree + 1 meets a
    // control point twice in the support: its contributions add up once.
    const bool mayRepeat = nu < pu + 1 || nv < pv + 1;

    // Visits the (pu + 1)(pv + 1) control points whose basis functions are non-zero at (u, v),
    // wrapping the indices in a cyclic direction.
    for (int s = 0; s <= pu; ++s)
        for (int t = 0; t <= pv; ++t) {
            const int i = wrapIndex(su - pu + s, nu), j = wrapIndex(sv - pv + t, nv);
            const int F = i + j * nu;
            // The basis rows are kept by knot index; the single span of a curve's v
            // direction is row 0.
            const int ku = std::min(su - pu + s, uKnots->n), kv = std::min(sv - pv + t, vKnots->n);
            double Nb[3], Mb[3];
            for (int k = 0; k < 3; ++k) {
                Nb[k] = uBasisRows[k][ku];
                Mb[k] = vBasisRows[k][kv];
            }
            const Vector &H = controlNet[F];
            const double w = H[3];
            for (int c = 0; c < 3; ++c) {
                const int var = 4 * F + c;
                // Variables of kind 0 get no derivative entries.
                if (variableKinds.items[var] == 0) continue;
                double D[3][3] = {};
                // S = A / W, with A the weighted sum of control points, so the coordinate
                // derivative D of each order solves W·D = w·N·M differentiated by Leibniz's rule.
                // Each higher order subtracts the weight-derivative terms times the lower D
                // already found.
                D[0][0] = w * Nb[0] * Mb[0] / W;
                if (a >= 1) {
                    D[1][0] = (w * Nb[1] * Mb[0] - Wd[1][0] * D[0][0]) / W;
                    if (hasV) D[0][1] = (w * Nb[0] * Mb[1] - Wd[0][1] * D[0][0]) / W;
                }
                if (a >= 2) {
                    // A second derivative in a direction of degree 1 stays 0, because that basis
                    // has none.
                    if (pu > 1) D[2][0] = (w * Nb[2] * Mb[0] - 2 * Wd[1][0] * D[1][0] - Wd[2][0] * D[0][0]) / W;
                    if (hasV) {
                        if (pv > 1) D[0][2] = (w * Nb[0] * Mb[2] - 2 * Wd[0][1] * D[0][1] - Wd[0][2] * D[0][0]) / W;
                        D[1][1] = (w * Nb[1] * Mb[1] - Wd[1][0] * D[0][1] - Wd[0][1] * D[1][0] -
                                   Wd[1][1] * D[0][0]) /
                                  W;
                    }
                }
                for (int o = 0; o < used; ++o) {
                    const int k = kl[o][0], l = kl[o][1];
                    fitDerivativeBlocks[k][l][var].data[c] += D[k][l];
                }
                // Duplicates can occur only when the support wraps onto itself, so the linear
                // contains search runs only then.
                if (!mayRepeat || !fitWrittenVariables.contains(var)) fitWrittenVariables.append(var);
            }
            const int wvar = 4 * F + 3;
            if (variableKinds.items[wvar] != 0) {
                double d[3];
                // For the weight, the derivative of S is N·M·(P - S) / W, with P the cartesian
                // control point. The higher orders differentiate W·D = N·M·(P - S), which brings
                // in the surface derivatives from table.
                for (int c = 0; c < 3; ++c) d[c] = H[c] / w - S00[c];
                for (int c = 0; c < 3; ++c) {
                    double D[3][3] = {};
                    const double NM = Nb[0] * Mb[0];
                    D[0][0] = NM / W * d[c];
                    if (a >= 1) {
                        D[1][0] = (Nb[1] * Mb[0] * d[c] - NM * table[1][0][c] - Wd[1][0] * D[0][0]) / W;
                        if (hasV) D[0][1] = (Nb[0] * Mb[1] * d[c] - NM * table[0][1][c] - Wd[0][1] * D[0][0]) / W;
                    }
                    if (a >= 2) {
                        if (pu > 1)
                            D[2][0] = (Nb[2] * Mb[0] * d[c] - 2 * Nb[1] * Mb[0] * table[1][0][c] - NM * table[2][0][c] -
                                       2 * Wd[1][0] * D[1][0] - Wd[2][0] * D[0][0]) /
                                      W;
                        if (hasV) {
                            if (pv > 1)
                                D[0][2] = (Nb[0] * Mb[2] * d[c] - 2 * Nb[0] * Mb[1] * table[0][1][c] -
                                           NM * table[0][2][c] - 2 * Wd[0][1] * D[0][1] - Wd[0][2] * D[0][0]) /
                                          W;
                            D[1][1] = (Nb[1] * Mb[1] * d[c] - Nb[1] * Mb[0] * table[0][1][c] -
                                       Nb[0] * Mb[1] * table[1][0][c] - NM * table[1][1][c] - Wd[0][1] * D[1][0] -
                                       Wd[1][0] * D[0][1] - Wd[1][1] * D[0][0]) /
                                      W;
                        }
                    }
                    for (int o = 0; o < used; ++o) {
                        const int k = kl[o][0], l = kl[o][1];
                        fitDerivativeBlocks[k][l][wvar].data[c] += D[k][l];
                    }
                }
                if (!mayRepeat || !fitWrittenVariables.contains(wvar)) fitWrittenVariables.append(wvar);
            }
        }

    // The reduced variables of the support.
    const int F0 = freeVariables.count;
    const CMatrix *Z = eliminationMatrix;
    for (int t = 0; t < fitWrittenVariables.count; ++t) {
        const int x = fitWrittenVariables.items[t];
        // Variables without a reduced slot (fixed, or coupled without a row of Z) contribute
        // nothing.
        const int slot = fitVariableSlots.items[x];
        if (slot < 0) continue;
        // A kind-1 variable maps one to one onto its reduced variable, so its entry is copied.
        if (variableKinds.items[x] == 1) {
            if (!fitReducedMarks.items[slot]) {
                fitReducedMarks.items[slot] = 1;
                touched.append(slot);
            }
            for (int o = 0; o < used; ++o) {
                const int k = kl[o][0], l = kl[o][1];
                blocks[k][l][slot] = fitDerivativeBlocks[k][l][x];
            }
        } else {
            // A coupled variable is its row of Z times the null-space coordinates, so each
            // non-zero z[q] adds z[q] times the variable's entry to reduced variable F0 + q. For
            // example, F0 = 3 and row (0, 0.5) add half of it to reduced variable 4.
            const double *z = Z->rowData[slot].data;
            for (int q = 0; q < Z->cols; ++q) {
                if (z[q] == 0.0) continue;
                const int r = F0 + q;
                // The mark keeps each reduced index from entering touched more than once.
                if (!fitReducedMarks.items[r]) {
                    fitReducedMarks.items[r] = 1;
                    touched.append(r);
                }
                for (int o = 0; o < used; ++o) {
                    const int k = kl[o][0], l = kl[o][1];
                    const double *dx = fitDerivativeBlocks[k][l][x].data;
                    double *b = blocks[k][l][r].data;
                    b[0] += z[q] * dx[0];
                    b[1] += z[q] * dx[1];
                    b[2] += z[q] * dx[2];
                }
            }
        }
    }
    // Clearing the marks restores the all-zero state. The sorted list is kept so that the next
    // call with the same blocks and order zeroes exactly these entries.
    std::sort(touched.items, touched.items + touched.count);
    for (int t = 0; t < touched.count; ++t) fitReducedMarks.items[touched.items[t]] = 0;
    fitWrittenReduced.clear(false);
    for (int t = 0; t < touched.count; ++t) fitWrittenReduced.append(touched.items[t]);
    fitLastBlocks = blocks;
    fitLastOrder = a;
}
