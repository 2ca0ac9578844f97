/*
 * Builds one collocation system that ties each control point of each input curve to the unknown
 * surface control points, solves it and turns the solution into a new surface.
 * CollocationSystem::build fills the rows and the right-hand sides, and CollocationSystem::surface
 * reads the solution back, so both entry points share one layout: unknown Nc v + u is surface
 * control point (u, v). interpolateWithParameters solves the system by sparse least squares, and
 * interpolateWithParametersDense solves it by dense factorisation with a conjugate-gradient
 * fallback. fairSurfaceByIsoCurves feeds the faired iso-curves of a surface back into the sparse
 * path.
 */
#include "nurbs/collocation.h"

#include <cmath>
#include <iostream>

#include "numerics/matrix.h"
#include "numerics/sparse_matrix.h"
#include "numerics/sparse_solvers.h"
#include "nurbs/fairing.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"

namespace {

// The collocation system of the curves: per unknown Nc v + u one row with the p + 1
// basis values of kv at parameters[v] in the columns Nc ((s - p + l) mod m) + u, and
// the four homogeneous right-hand sides.
struct CollocationSystem {
    int m = 0, Nc = 0, g = 0;
    bool rational = false;
    std::vector<std::vector<int>> columns;    // per row
    std::vector<std::vector<double>> values;  // per row
    // One right-hand side per homogeneous coordinate x, y, z, w, filled from the curves' control
    // points.
    Vector b[4];

    void build(ZQ::Array<NurbsSurf *> &curves, const Vector &parameters, knots *kv) {
        m = curves.count;
        Nc = curves.items[0]->nuCtrlPts();
        g = m * Nc;
        rational = false;
        // The system counts as rational as soon as any one curve is rational.
        for (int v = 0; v < m; ++v) rational = rational || NurbsSurf::isRational(curves.items[v]);
        columns.assign(g, std::vector<int>());
        values.assign(g, std::vector<double>());
        for (int c = 0; c < 4; ++c) b[c] = Vector(g);
        const int p = kv->p;
        for (int v = 0; v < m; ++v) {
            double t = parameters[v];
            kv->wrapParameter(t);
            double ts = t;
            // findSpan gets a copy, so whatever it does to its argument leaves t as it is for the
            // basis evaluation.
            const int s = kv->findSpan(ts);
            const Vector N = kv->basisFunctionsAt(s, t);
            NurbsSurf *curve = curves.items[v];
            for (int u = 0; u < Nc; ++u) {
                const int row = Nc * v + u;
                const Vector &P = curve->controlPointRef(u, 0);
                for (int c = 0; c < 4; ++c) b[c][row] = P[c];
                for (int l = 0; l <= p; ++l) {
                    // The modulo folds a span that reaches past the last of the m basis functions
                    // back to the start, as a cyclic knot vector needs: with p = 3, m = 5 and s =
                    // 6 the columns are 3, 4, 0 and 1. Inside the range it changes nothing.
                    int k = (s - p + l) % m;
                    if (k < 0) k += m;
                    columns[row].push_back(Nc * k + u);
                    values[row].push_back(N[l]);
                }
            }
        }
    }

    // The new surface with control point (u, v) = (x, y, z, w)[Nc v + u].
    NurbsSurf *surface(ZQ::Array<NurbsSurf *> &curves, knots *kv, const Vector x[4]) const {
        // The surface has the first curve's u knots and kv in v, and its control point (u, v) is
        // read from entry Nc v + u.
        NurbsSurf *S = new NurbsSurf(curves.items[0]->uKnots, kv);
        for (int u = 0; u < Nc; ++u)
            for (int v = 0; v < m; ++v) {
                const int k = Nc * v + u;
                Vector h(4);
                for (int c = 0; c < 4; ++c) h[c] = x[c][k];
                S->controlPointRef(u, v) = h;
            }
        return S;
    }
};

}  // namespace

NurbsSurf *interpolateWithParameters(ZQ::Array<NurbsSurf *> &curves, int, const Vector &parameters, knots *kv) {
    if (curves.count < 1 || kv == nullptr) return nullptr;
    CollocationSystem sys;
    sys.build(curves, parameters, kv);
    CSparseMatrix A(sys.g, sys.g);
    for (int r = 0; r < sys.g; ++r) {
        CSparseRow &row = A.rows[r];
        row.values.resize(int(sys.values[r].size()));
        for (size_t l = 0; l < sys.values[r].size(); ++l) row.setEntry(sys.columns[r][l], sys.values[r][l]);
    }
    static const char *const tooLarge[4] = {"resx too large:", "resy too large:", "resz too large:",
                                            "resw too large:"};
    // The solver writes each coordinate's solution into x[c]; coordinates that are not solved keep
    // the right-hand side.
    Vector x[4] = {sys.b[0], sys.b[1], sys.b[2], sys.b[3]};
    const int coordinates = sys.rational ? 4 : 3;
    for (int c = 0; c < coordinates; ++c) {
        const double residual = solveSparseLeastSquares(&A, &sys.b[c], &x[c], sys.g);
        // The negated test also rejects a residual that is not a number.
        if (!(residual <= 1.0)) {
            std::cout << tooLarge[c] << residual << std::endl;
            return nullptr;
        }
    }
    // A polynomial curve set solves only x, y and z, so the weights are set to 1.
    if (!sys.rational) x[3].fill(1.0);
    NurbsSurf *S = sys.surface(curves, kv, x);
    S->rational = sys.rational;
    return S;
}

NurbsSurf *interpolateWithParametersDense(ZQ::Array<NurbsSurf *> &curves, int, const Vector &parameters,
                                          knots *kv) {
    if (curves.count < 1 || kv == nullptr) return nullptr;
    CollocationSystem sys;
    sys.build(curves, parameters, kv);
    // The += sums any repeated column, which the wrap gives when p + 1 exceeds m.
    auto assemble = [&sys](CMatrix &A) {
        for (int r = 0; r < sys.g; ++r)
            for (size_t l = 0; l < sys.values[r].size(); ++l) A.at(r, sys.columns[r][l]) += sys.values[r][l];
    };
    CMatrix A(sys.g, Dense);
    assemble(A);
    Vector x[4] = {Vector(sys.g), Vector(sys.g), Vector(sys.g), Vector(sys.g)};
    // A zero return means the factorisation kept full rank, and each coordinate is then solved
    // from the factors.
    if (A.factorize(SingularPerturb, 2.2e-16) == 0) {
        for (int c = 0; c < 4; ++c) A.solve(x[c], sys.b[c]);
    } else {
        // A regularised pivot or a lost column gives no usable solution: solve each
        // coordinate iteratively on the matrix as assembled.
        CMatrix B(sys.g, Dense);
        // B is assembled afresh rather than reusing A, which has gone through the factorisation.
        assemble(B);
        for (int c = 0; c < 4; ++c) solveCG(B, sys.b[c], x[c], 0.33, 1e-16, false);
    }
    return sys.surface(curves, kv, x);
}

bool relocateInterpolationParameters(Vector &parameters, knots *kv) {
    const int k = parameters.n;
    if (k != kv->numCtrlPts()) return false;
    Vector B;
    kv->breakpoints(B, 0);
    int moved = 0;
    for (int i = 1; i + 1 < k; ++i) {
        const double pi = parameters[i];
        // The window reaches 5 % of the way to each neighbour. For parameters 0, 0.4 and 1 it is
        // [0.38, 0.43], so an inner breakpoint at 0.42 takes the parameter. Parameters are handled
        // in ascending order, so a moved one already shifts its successor's window.
        double lo = pi - 0.05 * (pi - parameters[i - 1]);
        double hi = pi + 0.05 * (parameters[i + 1] - pi);
        if (lo > hi) std::swap(lo, hi);
        // Coinciding neighbours leave a window too small to test by its bounds, so only a
        // breakpoint within 1.1e-15 of it counts.
        const bool narrow = hi - lo < 2.2e-15;
        for (int j = 1; j + 1 < B.n; ++j) {
            const double bp = B[j];
            const bool inside = narrow ? std::fabs(bp - lo) < 1.1e-15 : (lo <= bp && bp <= hi);
            // A breakpoint this close to the parameter is skipped, and the search goes on to the
            // next one.
            if (!inside || std::fabs(bp - pi) <= 1e-7) continue;
            parameters[i] = bp;
            ++moved;
            break;
        }
    }
    if (moved > 0) std::cout << "relocateInterpolationParameters=" << moved << " out of " << k - 2 << std::endl;
    return true;
}

NurbsSurf *fairSurfaceByIsoCurves(NurbsSurf *surface, int direction) {
    if (direction != 0 && direction != 1) return nullptr;
    if (surface == nullptr || surface->uKnots == nullptr || surface->vKnots == nullptr) return nullptr;
    if (direction == 0 && surface->vKnots->n == 0) return nullptr;  // a curve has no iso-curve at fixed u
    knots *kv = direction == 0 ? surface->uKnots : surface->vKnots;
    Vector G;
    kv->greville(G);
    ZQ::Array<NurbsSurf *> curves;
    for (int i = 0; i < G.n; ++i) {
        NurbsSurf *iso = isoCurve(surface, G[i], direction == 0 ? 2 : 3);
        if (iso == nullptr) continue;
        // Each iso-curve is faired over all its control points before the curves are interpolated
        // again at the same abscissae.
        fairCurveControlPoints(iso, 0, iso->uKnots->n);
        curves.append(iso);
    }
    // A single missing iso-curve leaves too few rows for kv's basis, so the answer is null then.
    // The curves are freed in either case.
    NurbsSurf *result = curves.count == G.n ? interpolateWithParameters(curves, 0, G, kv) : nullptr;
    curves.deleteAll();
    return result;
}
