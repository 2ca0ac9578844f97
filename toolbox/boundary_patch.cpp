/*
 * Fills control nets from their borders with smoothControlGrid. smoothControlBlock refills the
 * interior of a block of an existing surface, and boundaryNetPatch builds a new surface whose
 * border is four control polygons. boundaryPatchSweep feeds the Coons boundary of a curve loop to
 * boundaryNetPatch for a series of factors. Only border cells of each grid are written before
 * smoothing; the interior is what smoothControlGrid computes.
 */
#include "toolbox/boundary_patch.h"

#include <algorithm>
#include <utility>

#include "containers/array.h"
#include "containers/grid.h"
#include "containers/vector.h"
#include "nurbs/control_grid_smoothing.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "toolbox/coons_patch.h"

bool smoothControlBlock(int i0, int j0, int i1, int j1, NurbsSurf *surface, double h)
{
    if (i1 < i0)
        std::swap(i0, i1);
    if (j1 < j0)
        std::swap(j0, j1);
    ZQ::Grid<Vector> grid(i1 - i0 + 1, j1 - j0 + 1);
    for (int j = j0; j <= j1; ++j) {
        for (int i = i0; i <= i1; ++i) {
            // Only border cells are loaded; the interior cells are produced by the smoothing.
            if (i != i0 && i != i1 && j != j0 && j != j1)
                continue;
            // The coordinates are divided by the weight and the weight is kept in slot 3, so the
            // smoothing works on Cartesian positions.
            Vector P = surface->controlPointAt(i, j);
            const double w = P[3];
            P.divideBy(w);
            P[3] = w;
            *grid.at(i - i0, j - j0) = P;
        }
    }
    smoothControlGrid(grid, h);
    // Border points are not written back, so the block's border stays as it was.
    for (int j = j0 + 1; j < j1; ++j) {
        for (int i = i0 + 1; i < i1; ++i)
            surface->setControlPoint(i, j, *grid.at(i - i0, j - j0));
    }
    return true;
}

NurbsSurf *boundaryNetPatch(ZQ::List<NurbsSurf *> curves, double h)
{
    if (curves.count < 4)
        return nullptr;
    NurbsSurf *bottom = curves.items[0], *top = curves.items[1], *left = curves.items[2], *right = curves.items[3];
    if (!bottom || !top || !left || !right || !bottom->uKnots || !left->uKnots)
        return nullptr;
    const int W = bottom->uKnots->n + 1, H = left->uKnots->n + 1;
    if (top->nuCtrlPts() != W || right->nuCtrlPts() != H || bottom->nuCtrlPts() != W || left->nuCtrlPts() != H)
        return nullptr;
    ZQ::Grid<Vector> grid(W, H);
    // Rows are written first and columns second, so the four corners end up taken from the left
    // and right polygons.
    for (int i = 0; i < W; ++i) {
        *grid.at(i, 0) = bottom->controlPointAt(i, 0);
        *grid.at(i, H - 1) = top->controlPointAt(i, 0);
    }
    for (int j = 0; j < H; ++j) {
        *grid.at(0, j) = left->controlPointAt(j, 0);
        *grid.at(W - 1, j) = right->controlPointAt(j, 0);
    }
    if (smoothControlGrid(grid, h) == 0)
        return nullptr;
    // With W = 2 the degree drops to 1, so the net is linear in u.
    const knots u(W - 1, std::min(3, W - 1), 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    const knots v(H - 1, std::min(3, H - 1), 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *S = new NurbsSurf(&u, &v);
    for (int j = 0; j < H; ++j) {
        for (int i = 0; i < W; ++i)
            S->setControlPointRaw(i, j, *grid.at(i, j));
    }
    // Weights come through unchanged from the polygons, so the flag is recomputed from them.
    S->rational = NurbsSurf::isRational(S);
    return S;
}

int boundaryPatchSweep(ZQ::List<NurbsSurf *> &curves)
{
    ZQ::Array<CParametricGeometry *> loop;
    ZQ::Array<int> orientation;
    if (!orderBoundaryLoop(curves, loop, orientation))
        return 0;
    NurbsSurf *S = coonsPatchFromLoop(loop, orientation);
    if (!S)
        return 0;
    const int nu = S->nuCtrlPts() - 1, nv = S->nvCtrlPts() - 1;
    ZQ::List<NurbsSurf *> sides;
    // Index 0 and nv with the third argument 0, then 0 and nu with 1, in the order bottom, top,
    // left, right that boundaryNetPatch reads.
    sides.append(controlPolygonCurve(S, 0, 0, 0, -1));
    sides.append(controlPolygonCurve(S, nv, 0, 0, -1));
    sides.append(controlPolygonCurve(S, 0, 1, 0, -1));
    sides.append(controlPolygonCurve(S, nu, 1, 0, -1));
    for (int k = 0; k < 11; ++k) {
        // Gives 0, 0.2625, 0.525, 0.7875, 1.05 for k = 0..4, then 0.91, 0.93, 0.95, 0.97, 0.99 for
        // k = 5..9, then 1.0.
        const double h = k < 5 ? 1.05 * k / 4.0 : k < 10 ? 0.99 * (k - 5) / 4.0 + 0.91 * (1.0 - (k - 5) / 4.0) : 1.0;
        // Each patch, or null, is deleted at once, so nothing of the sweep is kept.
        delete boundaryNetPatch(sides, h);
    }
    for (int i = 0; i < sides.count; ++i)
        delete sides.items[i];
    delete S;
    return 0;
}
