// Control-net reshaping: block refits, respacing after the boundary, removal of straight rows.
#include "nurbs/control_net_reshaping.h"

#include <cmath>
#include <iostream>

#include "containers/grid.h"
#include "containers/list.h"
#include "containers/messpunkt.h"
#include "nurbs/control_point_data.h"
#include "nurbs/control_polygon_repairs.h"
#include "nurbs/control_polygon_turns.h"
#include "nurbs/curve_utilities.h"
#include "nurbs/grid_interpolation.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"

bool refitControlBlock(int i0, int j0, int i1, int j1, NurbsSurf *surface, int margin, int degree) {
    if (!surface || degree < 1) return false;
    if (i0 < 0 || j0 < 0 || i0 > i1 || j0 > j1 || i1 >= surface->nuCtrlPts() || j1 >= surface->nvCtrlPts())
        return false;
    // Records are appended i outer, j inner, so record k = (i - i0) width + (j - j0). For block
    // 2..4 x 5..7, width is 3 and point (3, 6) is record 4.
    const int width = j1 - j0 + 1;
    CMessPunktArray points;
    double w = 1.0;
    for (int i = i0; i <= i1; ++i)
        for (int j = j0; j <= j1; ++j) points.append(MessPunkt(surface->pointAndWeight(i, j, w), Vector(2)));
    CMessPunktSubset subset(points);
    subset.selectAll();

    ZQ::Grid<MessPunkt> corners(2, 2);
    const int ci[2] = {i0, i1}, cj[2] = {j0, j1};
    for (int b = 0; b < 2; ++b)
        for (int a = 0; a < 2; ++a) *corners.at(a, b) = MessPunkt(surface->pointAndWeight(ci[a], cj[b], w), Vector(2));
    // No patch means false with the surface still untouched.
    NurbsSurf *patch = paramFromBase(corners, nullptr, nullptr, false, true, 3, 3, nullptr, 1e-6);
    if (!patch) return false;

    // Elevates degree - 1 times in u, swaps to do the same in v, then swaps back so the patch's u
    // again follows i.
    for (int k = 1; k < degree; ++k) elevateDegree(patch, 0);
    patch->swapUV();
    for (int k = 1; k < degree; ++k) elevateDegree(patch, 0);
    patch->swapUV();

    // The subset refers to points, so the start parameters, the 20-step inversion and the fit
    // update each record's uv.
    patch->gridStartParameters(subset, 4, 4, 0);
    PointInversion(patch, &subset, 20);
    patch->limitFitStep = true;
    patch->fitStepLimitFactor = 1.0;
    // The fit receives &patch and may replace it, so the delete below uses the current pointer.
    patch->fitSurfaceNewton(&subset, &patch, 3, false, true, 0, nullptr, 1.0, 0.0, -1.0);

    // Only points at least margin rows and columns inside the block move; margin 0 moves the whole
    // block, including its corners.
    for (int i = i0 + margin; i <= i1 - margin; ++i)
        for (int j = j0 + margin; j <= j1 - margin; ++j) {
            const int k = (i - i0) * width + (j - j0);
            if (k < 0 || k >= points.count) continue;
            const Vector &uv = points[k].uv;
            surface->setCartesianControlPoint(i, j, patch->evalPoint(uv[0], uv[1]));
        }
    delete patch;
    return true;
}

namespace {

// The control-point parameters of boundary row `index` (alongU) or column, taken as a
// polygon with chord-length knots: the polygon length up to each control point.
Vector boundaryParameters(NurbsSurf *surface, int index, bool alongU) {
    Vector s;
    NurbsSurf *line = controlPolygonCurve(surface, index, alongU ? 0 : 1, 0, -1);
    if (!line) return s;
    // Chord-length knots come first, so the parameters reflect distances along the polygon; record
    // i's uv[0] is taken in record order.
    chordLengthKnots(line);
    CMessPunktArray records;
    controlPointParameters(line, records);
    s.resize(records.count);
    for (int i = 0; i < records.count; ++i) s[i] = records[i].uv[0];
    delete line;
    return s;
}

// The averaged length fractions of the two boundary rows (or columns) of a direction;
// an even spacing where they give none.
Vector averagedFractions(NurbsSurf *surface, bool alongU) {
    const int count = alongU ? surface->nuCtrlPts() : surface->nvCtrlPts();
    const int last = (alongU ? surface->nvCtrlPts() : surface->nuCtrlPts()) - 1;
    const Vector A = boundaryParameters(surface, 0, alongU), B = boundaryParameters(surface, last, alongU);
    Vector f(count);
    // Normalizes by the mean of the two last parameters; e.g. ends 10 and 20 give total 15, and
    // A[i] = 5, B[i] = 10 give fraction 0.5. Mismatched counts or a zero total fall back to even
    // spacing.
    const double total = A.n == count && B.n == count && count > 0 ? 0.5 * B[count - 1] + 0.5 * A[count - 1] : 0.0;
    for (int i = 0; i < count; ++i)
        f[i] = total > 0.0 ? (0.5 * B[i] + 0.5 * A[i]) / total : (count > 1 ? double(i) / (count - 1) : 0.0);
    return f;
}

// A uniform knot vector like k with the same count, degree, domain and end condition.
knots *uniformLike(const knots *k) {
    return new knots(k->n, k->p, k->ustart, k->uend, k->endCondition, knots::Uniform);
}

// The kept indices of one direction after the removal of nearly straight rows (alongV false:
// u indices, scored along u over the v indices 1 .. nV - 2; alongV true: the other way).
ZQ::List<int> keptAfterRemoval(const NurbsSurf *surface, double tolerance, bool alongV) {
    const int count = alongV ? surface->nvCtrlPts() : surface->nuCtrlPts();
    const int across = alongV ? surface->nuCtrlPts() : surface->nvCtrlPts();
    ZQ::List<int> kept;
    for (int k = 0; k < count; ++k) kept.append(k);
    // At least three indices always stay, and k runs over interior positions only, so the first
    // and last rows are never removed.
    while (kept.count > 3) {
        int best = -1;
        double bestScore = 0.0;
        for (int k = 1; k + 1 < kept.count; ++k) {
            double sum = 0.0;
            int m = 0;
            // Scores every line l across, skipping the two outer ones, by the squared deviation of
            // the angle at kept[k] from straight.
            for (int l = 1; l + 1 < across; ++l, ++m) {
                const double angle = alongV
                                         ? controlPolygonAngleBetween(surface, l, kept[k], kept[k - 1], kept[k + 1], true)
                                         : controlPolygonAngleBetween(surface, kept[k], l, kept[k - 1], kept[k + 1], false);
                const double d = std::fabs(180.0 - angle);
                sum += d * d;
            }
            // For example, deviations 3 and 4 over m = 2 lines give sqrt(25 / 1) = 5. With fewer
            // than two lines the score is m - 1, below any positive tolerance.
            const double score = m >= 2 ? std::sqrt(sum / (m - 1)) : double(m - 1);
            // The strict comparison keeps the first of equal scores.
            if (best < 0 || score < bestScore) {
                best = k;
                bestScore = score;
            }
        }
        // Stops once the best score reaches tolerance; the negated test also stops on a NaN score.
        if (best < 0 || !(bestScore < tolerance)) break;
        // After a removal, the next pass rescores against the new neighbours.
        kept.removeAt(best);
    }
    return kept;
}

}  // namespace

bool respaceControlRowsByBoundary(NurbsSurf *surface) {
    // Both fraction sets are taken before any point moves; columns are then respaced through rows
    // that have already moved.
    const Vector uHat = averagedFractions(surface, true);
    const Vector vHat = averagedFractions(surface, false);
    for (int j = 0; j < surface->nvCtrlPts(); ++j) respaceControlLine(surface, j, true, &uHat);
    for (int i = 0; i < surface->nuCtrlPts(); ++i) respaceControlLine(surface, i, false, &vHat);
    surface->setUKnots(uniformLike(surface->uKnots));
    surface->setVKnots(uniformLike(surface->vKnots));
    return true;
}

bool removeStraightControlRows(NurbsSurf *surface, double tolerance) {
    const int nU = surface->nuCtrlPts(), nV = surface->nvCtrlPts();
    // Neither direction changes the net, so both are scored on the original control points.
    const ZQ::List<int> keptU = keptAfterRemoval(surface, tolerance, false);
    std::cout << "total removing=" << nU - keptU.count << std::endl;
    const ZQ::List<int> keptV = keptAfterRemoval(surface, tolerance, true);
    std::cout << "total removing=" << nV - keptV.count << std::endl;
    const int removed = (nU - keptU.count) + (nV - keptV.count);

    const int n = keptU.count - 1, m = keptV.count - 1;
    const int pu = surface->uKnots->p, pv = surface->vKnots->p;
    // For example, 5 kept u indices (n = 4) with old degree 3 keep degree 3; 3 kept (n = 2) drop
    // to degree 2.
    const knots ku(n, std::min(n, std::max(1, pu)), 0.0, 1.0, surface->uKnots->endCondition, knots::Uniform);
    const knots kv(m, std::min(m, std::max(1, pv)), 0.0, 1.0, surface->vKnots->endCondition, knots::Uniform);
    // The kept points are copied out first, so they are read at their old indices before the knot
    // vectors change.
    NurbsSurf rebuilt(&ku, &kv);
    for (int j = 0; j < keptV.count; ++j)
        for (int i = 0; i < keptU.count; ++i) rebuilt.setControlPointRaw(i, j, surface->controlPointAt(keptU[i], keptV[j]));
    surface->setUKnots(new knots(ku));
    surface->setVKnots(new knots(kv));
    for (int j = 0; j <= m; ++j)
        for (int i = 0; i <= n; ++i) surface->setControlPointRaw(i, j, rebuilt.controlPointAt(i, j));
    // The rational flag is recomputed from the copied weights.
    surface->rational = NurbsSurf::isRational(surface);
    return removed > 0;
}
