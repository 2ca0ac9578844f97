/*
 * Solves control points so that a surface passes through a rectangular grid of data points.
 * paramFromBase makes the knot vectors (copied, or clamped uniform via knotsFor) and, on request,
 * first rewrites the grid's uv with baseSurfaceParameters. It then takes the square collocation
 * matrix from gridCollocationMatrix and solves it once for each coordinate. The progress reporter
 * is restarted for the matrix phase and again for the solve phase, and its abort answer is checked
 * at each step. Each early exit deletes the surface and matrix made so far.
 */
#include "nurbs/grid_interpolation.h"

#include <iostream>

#include "numerics/progress.h"
#include "numerics/sparse_matrix.h"
#include "numerics/sparse_solvers.h"
#include "platform/stopwatch.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"

namespace {

// A copy of the given knot vector, or clamped uniform knots on [0, 1] for `count` control
// points of degree min(degree, count - 1).
knots *knotsFor(const knots *given, int count, int degree) {
    if (given != nullptr)
        return new knots(*given);
    // With too few points the degree drops to count - 1: 3 grid points and degree 3 give degree 2
    // with n = 2, so three control points.
    const int p = degree < count - 1 ? degree : count - 1;
    return new knots(count - 1, p, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
}

int wrapped(int i, int n) {
    // C++ % keeps the sign of the dividend, hence the correction: wrapped(-1, 5) is 4 and
    // wrapped(6, 5) is 1.
    const int r = i % n;
    return r < 0 ? r + n : r;
}

}  // namespace

CSparseMatrix *gridCollocationMatrix(NurbsSurf *surface, ZQ::Grid<MessPunkt> &grid, bool useGreville,
                                     CProgress *progress) {
    knots *ku = surface->uKnots;
    knots *kv = surface->vKnots;
    const int ncu = surface->nuCtrlPts();
    const int ncv = surface->nvCtrlPts();
    // There is one row and one column per control point, and the row of grid point (i, j) is i + j
    // ncu.
    const int N = ncu * ncv;
    const int pu = ku->p;
    const int pv = kv->p;
    Vector gu, gv;
    // The Greville abscissae are computed even when the grid's uv is used; gu[i] belongs to
    // control column i and gv[j] to row j.
    ku->greville(gu);
    kv->greville(gv);

    CSparseMatrix *A = new CSparseMatrix(N, N);
    // A row holds the (pu + 1)(pv + 1) products of the nonzero u and v basis values, which is 16
    // for a bicubic surface.
    const int entries = (pu + 1) * (pv + 1);
    for (int j = 0; j < ncv; ++j) {
        for (int i = 0; i < ncu; ++i) {
            if (progress != nullptr) {
                progress->step(1);
                if (progress->isAborted()) {
                    delete A;
                    return nullptr;
                }
            }
            // Only grid points with i < ncu and j < ncv are read; paramFromBase checks that the
            // grid is at least that large before calling.
            const MessPunkt &point = *grid.at(i, j);
            double u = useGreville ? gu.data[i] : point.uv.data[0];
            double v = useGreville ? gv.data[j] : point.uv.data[1];
            const int su = ku->findSpan(u);
            const int sv = kv->findSpan(v);
            const Vector &Nu = ku->basisFunctionsAt(su, u);
            const Vector &Nv = kv->basisFunctionsAt(sv, v);
            CSparseRow &row = A->rows[i + j * ncu];
            row.values.resize(entries);
            row.columns.clear(false);
            int e = 0;
            for (int k = 0; k <= pu; ++k) {
                for (int l = 0; l <= pv; ++l) {
                    // Columns use the same numbering as rows, the u index plus the v index times
                    // ncu. Wrapping folds an index below 0 or at the count onto the other end, and
                    // value e stays paired with the column appended with it.
                    row.columns.append(wrapped(su - pu + k, ncu) + wrapped(sv - pv + l, ncv) * ncu);
                    row.values.data[e++] = Nu.data[k] * Nv.data[l];
                }
            }
            row.dim = N;
        }
    }
    return A;
}

NurbsSurf *paramFromBase(ZQ::Grid<MessPunkt> &grid, const knots *uKnots, const knots *vKnots, bool useGreville,
                         bool recompute, int uDegree, int vDegree, CProgress *progress, double tolerance) {
    if (recompute) {
        baseSurfaceParameters(grid, uKnots, vKnots);
        debugLog << "paramFromBase " << globalStopwatch.elapsedMilliseconds() << std::endl;
    }
    knots *ku = knotsFor(uKnots, grid.sizeI, uDegree);
    knots *kv = knotsFor(vKnots, grid.sizeJ, vDegree);
    NurbsSurf *surface = new NurbsSurf(ku, kv);
    // ku and kv are deleted right after construction, so the degrees below are read back from
    // surface->uKnots and surface->vKnots.
    delete ku;
    delete kv;
    const int ncu = surface->nuCtrlPts();
    const int ncv = surface->nvCtrlPts();
    const int N = ncu * ncv;
    const int pu = surface->uKnots->p;
    const int pv = surface->vKnots->p;
    // Given knot vectors may ask for more control points than the grid has; 12 u control points on
    // a grid with 10 columns stop here with the message.
    if (ncu > grid.sizeI || ncv > grid.sizeJ) {
        std::cout << "paramFromBase: " << grid.sizeI << " x " << grid.sizeJ << " grid points for " << ncu << " x "
                  << ncv << " control points" << std::endl;
        delete surface;
        return nullptr;
    }

    if (progress != nullptr) {
        progress->setText("create system");
        progress->start(0, (ncu - 1) * (ncv - 1));
        progress->resetCount(0);
    }
    CSparseMatrix *A = gridCollocationMatrix(surface, grid, useGreville, progress);
    if (A == nullptr) {
        delete surface;
        return nullptr;
    }

    // Right-hand sides by variable index; the solutions start at the data points.
    Vector b[3] = {Vector(N), Vector(N), Vector(N)};
    for (int j = 0; j < ncv; ++j)
        for (int i = 0; i < ncu; ++i)
            for (int c = 0; c < 3; ++c)
                b[c].data[i + j * ncu] = grid.at(i, j)->Point.data[c];
    // The solutions start from the data coordinates themselves, as copies of b.
    Vector s[3] = {b[0], b[1], b[2]};

    bool aborted = false;
    if (progress != nullptr) {
        progress->setText("solve system");
        progress->start(0, 3);
        progress->resetCount(0);
        // One step before the first solve and one after each of the first two make the three steps
        // of the range 0 to 3.
        progress->step(1);
        aborted = progress->isAborted();
    }
    static const char *const tooLarge[3] = {"resx too large:", "resy too large:", "resz too large:"};
    for (int c = 0; c < 3 && !aborted; ++c) {
        // The iteration cap grows with the degrees: a bicubic surface (pu = pv = 3) allows 60
        // iterations.
        const double residual = solveSparseLeastSquares2(A, &b[c], &s[c], (pu + pv) * 10, tolerance);
        // A residual that is no number fails like a large one.
        if (!(residual <= 0.1)) {
            std::cout << tooLarge[c] << residual << std::endl;
            delete A;
            delete surface;
            return nullptr;
        }
        if (c < 2 && progress != nullptr) {
            progress->step(1);
            aborted = progress->isAborted();
        }
    }
    // The matrix is freed here both after an abort and after all three solves.
    delete A;
    if (aborted) {
        delete surface;
        return nullptr;
    }

    // The solution index r = i + j ncu matches the row and column numbering of the matrix.
    for (int i = 0; i < ncu; ++i)
        for (int j = 0; j < ncv; ++j) {
            const int r = i + j * ncu;
            surface->setControlPoint(i, j, Vector(s[0].data[r], s[1].data[r], s[2].data[r]));
        }
    return surface;
}

void baseSurfaceParameters(ZQ::Grid<MessPunkt> &grid, const knots *uKnots, const knots *vKnots) {
    // The base surface has degree 3, lowered to one less than the point count for small grids.
    knots *ku = knotsFor(uKnots, grid.sizeI, 3);
    knots *kv = knotsFor(vKnots, grid.sizeJ, 3);
    NurbsSurf base(ku, kv);
    delete ku;
    delete kv;
    const int ncu = base.nuCtrlPts();
    const int ncv = base.nvCtrlPts();
    if (ncu > grid.sizeI || ncv > grid.sizeJ)
        return;

    // L lists the points with i outer and j inner, so point (i, j) sits at index i ncv + j, the
    // index read back below.
    CMessPunktArray L(ncu * ncv);
    for (int i = 0; i < ncu; ++i) {
        for (int j = 0; j < ncv; ++j) {
            const Vector &point = grid.at(i, j)->Point;
            // The grid points themselves become the base surface's control net with unit weights.
            base.setControlPointWeighted(i, j, point, 1.0);
            // uv starts at (0, 0) and is filled in by the inversion.
            L.append(MessPunkt(point, Vector(0.0, 0.0)));
        }
    }
    CMessPunktSubset all(L);
    all.selectAll();
    // The start-value sampling counts are ncu / 10 clamped to 1..4: 5 control points give 1, 25
    // give 2 and 60 give 4.
    const int cu = ncu / 10 < 1 ? 1 : (ncu / 10 > 4 ? 4 : ncu / 10);
    const int cv = ncv / 10 < 1 ? 1 : (ncv / 10 > 4 ? 4 : ncv / 10);
    base.gridStartParameters(all, cu, cv, 0);
    // 20 Newton steps refine each point's uv on the base surface, writing the results into L's
    // entries.
    PointInversion(&base, &all, 20);
    for (int i = 0; i < ncu; ++i)
        for (int j = 0; j < ncv; ++j)
            grid.at(i, j)->uv = L.items[i * ncv + j].uv;
}
