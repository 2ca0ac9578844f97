/*
 * Regularizes the control net of a surface. Spike healing replaces sharp turns of the control
 * polygon by midpoints and smooths around them. Block smoothing rebuilds a rectangular block
 * either from its border through the grid mask equation or by refitting a corner patch. Respacing
 * redistributes control points along their own polygons. A block is given by index bounds that
 * orderBlockBounds orders and clamps to the net. Control points move in place, and
 * respaceControlRows also passes null to both knot setters.
 */
#include "nurbs/control_polygon_repairs.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "containers/grid.h"
#include "containers/list.h"
#include "containers/pair.h"
#include "numerics/progress.h"
#include "nurbs/control_polygon_turns.h"
#include "nurbs/curvature_integral.h"
#include "nurbs/curve_utilities.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/control_grid_smoothing.h"
#include "nurbs/grid_interpolation.h"
#include "nurbs/point_inversion.h"

namespace {

// One sweep of the spike test along u (alongV false) or v; healed points are appended.
int healAlong(NurbsSurf *surface, double minAngle, bool alongV, ZQ::List<c_pair<int, int>> &healed)
{
    const int nU = surface->nuCtrlPts(), nV = surface->nvCtrlPts();
    Vector w0, w1, w2;
    int count = 0;
    // Along u the interior u indices are tested with every v, along v the reverse, so end points
    // are never tested in their own direction.
    const int iFirst = alongV ? 0 : 1, iLast = alongV ? nU - 1 : nU - 2;
    const int jFirst = alongV ? 1 : 0, jLast = alongV ? nV - 2 : nV - 1;
    for (int i = iFirst; i <= iLast; ++i)
        for (int j = jFirst; j <= jLast; ++j) {
            const double angle = controlPolygonAngle(surface, i, j, alongV, w0, w1, w2);
            if (angle >= minAngle)
                continue;
            ++count;
            // The point becomes the midpoint of its two neighbours, and later tests in the same
            // sweep see the moved point.
            surface->setCartesianControlPointAt(i, j, lerp(w0, w2, 0.5));
            healed.append(c_pair<int, int>(i, j));
        }
    return count;
}

// Exchanges reversed bounds and limits them to the net.
void orderBlockBounds(NurbsSurf *surface, int &i0, int &i1, int &j0, int &j1)
{
    if (i1 < i0)
        std::swap(i0, i1);
    if (j1 < j0)
        std::swap(j0, j1);
    const int nU = surface->nuCtrlPts(), nV = surface->nvCtrlPts();
    // For example, with nU = 10 the bounds 8..12 become 8..9, and -2 becomes 0.
    i0 = std::max(0, std::min(i0, nU - 1));
    i1 = std::max(0, std::min(i1, nU - 1));
    j0 = std::max(0, std::min(j0, nV - 1));
    j1 = std::max(0, std::min(j1, nV - 1));
}

// The border control points of the block as (x, y, z, w) in the grid; inner entries empty.
void fillBorderGrid(NurbsSurf *surface, int i0, int j0, int i1, int j1, ZQ::Grid<Vector> &grid)
{
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            // Inner entries stay empty, so smoothControlGrid fills them from the border.
            if (i != i0 && i != i1 && j != j0 && j != j1)
                continue;
            double w = 1.0;
            const Vector P = surface->pointAndWeight(i, j, w);
            *grid.at(i - i0, j - j0) = Vector(P[0], P[1], P[2]);
            grid.at(i - i0, j - j0)->resize(4);
            (*grid.at(i - i0, j - j0))[3] = w;
        }
}

}  // namespace

bool healSpikes(NurbsSurf *surface, double minAngle)
{
    ZQ::List<c_pair<int, int>> healed;
    int count = healAlong(surface, minAngle, false, healed);
    count += healAlong(surface, minAngle, true, healed);
    if (count > 0) {
        std::cout << "healed #spikes=" << count << std::endl;
        for (int k = 0; k < healed.count; ++k) {
            const int i = healed.items[k].first, j = healed.items[k].second;
            // Each healed point's 5 x 5 neighbourhood, clamped to the net, is smoothed; margin 1
            // leaves the block's border points as they were.
            smoothControlBlock(i - 2, j - 2, i + 2, j + 2, surface, 1);
        }
    }
    // True when more spikes were healed than a tenth of the control points (integer division); a
    // 12 x 10 net needs 13.
    return count > surface->nuCtrlPts() * surface->nvCtrlPts() / 10;
}

bool smoothControlBlock(int i0, int j0, int i1, int j1, NurbsSurf *surface, int margin)
{
    if (!surface)
        return false;
    orderBlockBounds(surface, i0, i1, j0, j1);
    // Needs at least two rows and two columns; a block one wide gives a product of 0.
    if ((i1 - i0) * (j1 - j0) <= 0)
        return false;
    ZQ::Grid<Vector> grid(i1 - i0 + 1, j1 - j0 + 1);
    fillBorderGrid(surface, i0, j0, i1, j1, grid);
    // h = 0.98 is close to the bilinear mask h = 1.
    smoothControlGrid(grid, 0.98);
    for (int j = j0 + margin; j <= j1 - margin; ++j)
        for (int i = i0 + margin; i <= i1 - margin; ++i)
            surface->setControlPoint(i, j, *grid.at(i - i0, j - j0));
    return true;
}

bool smoothControlBlock(NurbsSurf *surface, int ia, int ib, int ja, int jb, double mode)
{
    orderBlockBounds(surface, ia, ib, ja, jb);
    const int H = ib - ia + 1, G = jb - ja + 1;
    // A mode below 3 is used directly as the mask parameter h, and the whole block, border
    // included, is rewritten from the grid.
    if (mode < 3.0) {
        ZQ::Grid<Vector> grid(H, G);
        fillBorderGrid(surface, ia, ja, ib, jb, grid);
        smoothControlGrid(grid, mode);
        for (int i = ia; i <= ib; ++i)
            for (int j = ja; j <= jb; ++j)
                surface->setControlPoint(i, j, *grid.at(i - ia, j - ja));
        return true;
    }
    // A block of one row or column has no corner patch.
    if (H < 2 || G < 2)
        return false;
    CMessPunktArray points;
    for (int i = ia; i <= ib; ++i)
        for (int j = ja; j <= jb; ++j) {
            double w = 1.0;
            // Records run i outer, j inner, so block point (i, j) is record (i - ia) G + (j - ja).
            points.append(MessPunkt(surface->pointAndWeight(i, j, w), Vector(0.0, 0.0)));
        }
    ZQ::Grid<MessPunkt> corners(2, 2);
    const int ci[2] = {ia, ib}, cj[2] = {ja, jb};
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
            double w = 1.0;
            *corners.at(a, b) = MessPunkt(surface->pointAndWeight(ci[a], cj[b], w), Vector(0.0, 0.0));
        }
    NurbsSurf *P = paramFromBase(corners, nullptr, nullptr, false, true, 3, 3, nullptr, 1e-6);
    if (!P)
        return false;
    // The corner patch is raised by one degree in each direction; the swaps let one elevation
    // routine serve v.
    elevateDegree(P, 0);
    P->swapUV();
    elevateDegree(P, 0);
    P->swapUV();

    CMessPunktSubset all(points);
    all.selectAll();
    P->gridStartParameters(all, 4, 4, 0);
    PointInversion(P, &all, 20);
    P->limitFitStep = true;
    P->fitStepLimitFactor = 1.0;
    P->fitSurfaceNewton(&all, &P, 3, false, true, 0, nullptr, 1.0, 0.0, -1.0);
    for (int i = ia; i <= ib; ++i)
        for (int j = ja; j <= jb; ++j) {
            double w = 1.0;
            // Reads the current weight so the moved point keeps it.
            surface->pointAndWeight(i, j, w);
            const int r = (i - ia) * G + (j - ja);
            if (r < points.count) {
                const Vector &uv = points.items[r].uv;
                surface->setControlPointWeighted(i, j, P->evalPoint(uv[0], uv[1]), w);
            }
        }
    delete P;
    return true;
}

bool smoothControlNetInBlocks(NurbsSurf *surface, int size, int step, int margin, CProgress *progress)
{
    if (!surface)
        return false;
    const int nU = surface->nuCtrlPts(), nV = surface->nvCtrlPts();
    if (nU < size || nV < size)
        return false;
    // The size is clamped to 1..20 after the check against the net size.
    size = std::max(1, std::min(size, 20));
    const int uStep = std::min(size, std::max(step, 1));
    // The v step is size - 1, so neighbouring blocks share one column of control points.
    const int vStep = std::max(size - 1, 1);
    if (progress)
        progress->start(0, (nU - size + 1) * (nV - size + 1));
    for (int i0 = 0; i0 <= nU - size; i0 += uStep)
        for (int j0 = 0; j0 <= nV - size; j0 += vStep) {
            smoothControlBlock(i0, j0, i0 + size - 1, j0 + size - 1, surface, margin);
            if (progress) {
                progress->step(1);
                // An abort returns false with the blocks smoothed so far already changed.
                if (progress->isAborted())
                    return false;
            }
        }
    return true;
}

void respaceControlLine(NurbsSurf *surface, int index, bool alongU, const Vector *fractions)
{
    const knots *k = alongU ? surface->uKnots : surface->vKnots;
    const bool cyclic = k && k->endCondition == knots::CyclicEnd;
    const int count = alongU ? surface->nuCtrlPts() : surface->nvCtrlPts();
    NurbsSurf *line = controlPolygonCurve(surface, index, alongU ? 0 : 1, 0, -1);
    if (!line)
        return;
    if (cyclic) {
        // A cyclic polygon is cut open over its whole domain before chord-length knots are
        // assigned.
        const Interval d = *line->domain(0);
        NurbsSurf *open = subSurface(line, d.lo, d.hi);
        delete line;
        line = open;
        if (!line)
            return;
    }
    chordLengthKnots(line);
    const Interval d = *line->domain(0);
    for (int c = 0; c < count; ++c) {
        // Without fractions an open line spreads points from end to end, a cyclic one leaves out
        // the end that repeats the start; count 4 gives 0, 1/3, 2/3, 1 or 0, 0.25, 0.5, 0.75.
        const double t = fractions ? (*fractions)[c] : (cyclic ? double(c) / count : double(c) / (count - 1));
        const Vector p = line->evalPoint(d.lo + t * (d.hi - d.lo), 0.0);
        if (alongU)
            surface->setCartesianControlPointAt(c, index, p);
        else
            surface->setCartesianControlPointAt(index, c, p);
    }
    delete line;
}

bool respaceControlRows(NurbsSurf *surface)
{
    const int nU = surface->nuCtrlPts(), nV = surface->nvCtrlPts();
    for (int j = 0; j < nV; ++j)
        respaceControlLine(surface, j, true, nullptr);
    for (int i = 0; i < nU; ++i)
        respaceControlLine(surface, i, false, nullptr);
    surface->setUKnots(nullptr);
    surface->setVKnots(nullptr);
    return true;
}

double controlPolygonRoughness(NurbsSurf *curve)
{
    // Samples 3 nu + 1 evenly spaced parameters, ends included.
    const int m = 3 * curve->nuCtrlPts();
    double largest = 0.0;
    if (m > 0) {
        const Interval d = *curve->domain(0);
        for (int i = 0; i <= m; ++i) {
            const double f = double(i) / m;
            const double t = f * d.hi + (1.0 - f) * d.lo;
            Vector **table = curve->derivatives(2, t, 0.0);
            // The curvature comes from the first and second derivatives at t.
            const double kappa = std::fabs(curvatureFromDerivatives(table[1][0], table[2][0]));
            if (kappa > largest)
                largest = kappa;
        }
    }
    // Answers the smallest radius of curvature, 1 / largest curvature; a straight curve gives
    // 1e16.
    return largest > 1e-16 ? 1.0 / largest : 1.0 / 1e-16;
}
