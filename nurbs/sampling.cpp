/*
 * Turns curves and surfaces into sample records and uses data records to decide which control
 * points a fit may move. sampleCurve either samples evenly in parameter or walks along the tangent
 * and projects back onto the curve. The grid functions map data parameters to knot spans or
 * Greville nodes and count hits in flat arrays indexed i + j * width. They then either fix the
 * control points that have no hits nearby, or thin the subset or pick one point from it per node.
 * joinCurvesByFit chains these pieces: it samples two curves, seeds a joined curve, holds the seam
 * points and runs point inversion and fitSurfaceNewton.
 */
#include "nurbs/sampling.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/newton_fit.h"
#include "nurbs/point_inversion.h"

namespace {

void appendParameterSample(CMessPunktArray &points, NurbsSurf *curve, double u, bool withNormal) {
    // The record starts at parameter (u, 0). Tangent is always filled; Normal is filled only on
    // request.
    MessPunkt record(curve->evalPoint(u, 0.0), Vector(u, 0.0));
    if (withNormal)
        record.Normal = curve->unitNormalAt(u, 0.0);
    record.Tangent = curve->unitTangent(u);
    points.append(record);
}

void sampleByParameter(CMessPunktArray &points, int n, NurbsSurf *curve, bool breakpointsOnly) {
    Vector B;
    curve->uKnots->breakpoints(B, 0);
    const int m = B.n;
    // A curve object with an empty v knot vector gets no normal; only a real v direction asks for
    // one.
    const bool withNormal = curve->vKnots != nullptr && curve->vKnots->n > 0;
    if (m < n) {
        if (m < 2)
            return;  // no span to sample
        // Example: m = 4 breakpoints and n = 10 give perSpan = 10 / 4 + 1 = 3, so the three spans
        // yield 1 + 3 * 3 = 10 records.
        int perSpan = n / m + 1;
        if (perSpan < 2)
            perSpan = 2;
        if (curve->uKnots->p == 1 && breakpointsOnly)
            perSpan = 1;
        for (int s = 0; s + 1 < m; ++s) {
            // Each span after the first starts at i = 1, because its i = 0 sample is the end of
            // the previous span.
            for (int i = s == 0 ? 0 : 1; i <= perSpan; ++i) {
                const double t = double(i) / perSpan;
                appendParameterSample(points, curve, t * B[s + 1] + (1.0 - t) * B[s], withNormal);
            }
        }
        return;
    }
    const double start = curve->startU(), end = curve->endU();
    // Keeps n = 1 from dividing by zero; for n <= 0 the loop below does not run.
    const int divisor = n < 2 ? 1 : n - 1;
    for (int k = 0; k < n; ++k) {
        const double t = double(k) / divisor;
        appendParameterSample(points, curve, t * end + (1.0 - t) * start, withNormal);
    }
}

void sampleByWalking(CMessPunktArray &points, int n, NurbsSurf *curve) {
    const double start = curve->startU(), end = curve->endU();
    CMessPunktArray work;
    work.append(MessPunkt(curve->evalPoint(start, 0.0), Vector(start, 0.0)));
    // The subset over the one-record work array lets PointInversion update that record in place.
    // record refers to it for the whole walk.
    CMessPunktSubset selection(work);
    selection.selectAll();
    MessPunkt &record = work.items[0];
    points.append(record);
    if (n < 2)
        return;
    // h is the arc-length step and meanStep the matching parameter step, both derived from n.
    const double h = curve->curveLength(nullptr) / n;
    const double meanStep = (end - start) / n;
    for (int k = 1; k < n; ++k) {
        const Vector tangent = normalizedVector(curve->unitTangent(record.uv[0]));
        for (int c = 0; c < 3; ++c)
            record.Point[c] += h * tangent[c];
        // The check uses the boundaryCode left by the previous step's projection, before this step
        // projects again.
        if (record.boundaryCode == 2)
            break;
        const double before = record.uv[0];
        PointInversion(curve, &selection, 5);
        // Guarantees progress. For example, domain [0, 1] with n = 10 gives meanStep 0.1, so a
        // projection that advances u by less than 0.01 is bumped on by 0.1.
        if (meanStep / 10.0 > record.uv[0] - before)
            record.uv[0] += meanStep;
        // The point is recomputed from the final, possibly bumped, parameter, so the stored record
        // lies on the curve.
        record.Point = curve->evalPoint(record.uv[0], 0.0);
        points.append(record);
    }
}

}  // namespace

void sampleCurve(CMessPunktArray &points, int n, NurbsSurf *curve, bool walk, bool breakpointsOnly) {
    // Without a u knot vector there is nothing to sample, and points stays untouched.
    if (curve == nullptr || curve->uKnots == nullptr)
        return;
    if (walk)
        sampleByWalking(points, n, curve);
    else
        sampleByParameter(points, n, curve, breakpointsOnly);
}

// --- parameter grids ---------------------------------------------------------------------

namespace {

bool hasVDirection(const NurbsSurf *s) { return s->vKnots != nullptr && s->vKnots->n != 0; }

// Fixes control point (i, j) and lists it as fixed.
void fixAndList(NurbsSurf *surface, int i, int j) {
    surface->fixControlPoint(i, j);
    surface->markControlPointFixed(i, j);
}

// The index of the value of G nearest to x (the first on equal distances).
int nearestIndex(const Vector &G, double x) {
    int best = 0;
    for (int i = 1; i < G.n; ++i)
        if (std::fabs(G[i] - x) < std::fabs(G[best] - x)) best = i;
    return best;
}

// x clamped into [G0, Glast]; the index of the nearer of its two neighbouring values
// (the lower on ties).
int nearestSortedIndex(const Vector &G, double &x) {
    if (x < G[0]) x = G[0];
    if (x > G[G.n - 1]) x = G[G.n - 1];
    // upper_bound finds the first value above x, so s is the last index with G[s] <= x. For
    // example, G = {0, 0.5, 1} and x = 0.3 give s = 0, and since 0.3 > 0.2 the result is 1.
    const int s = int(std::upper_bound(G.data, G.data + G.n, x) - G.data) - 1;
    if (s + 1 >= G.n) return G.n - 1;
    return x - G[s] <= G[s + 1] - x ? s : s + 1;
}

}  // namespace

void fixControlPointsOutsideDataSpans(NurbsSurf *surface, CMessPunktSubset &data, int shrink) {
    const knots *ku = surface->uKnots;
    const bool surf = hasVDirection(surface);
    const int pu = ku->p, nu = ku->n;
    // For a curve, pv and nv are 0, so every count and flag lies in the single row j = 0.
    const int pv = surf ? surface->vKnots->p : 0, nv = surf ? surface->vKnots->n : 0;
    // One counter per knot-span pair, with rows of width nu + 1.
    std::vector<int> count((nu + 1) * (nv + 1), 0);
    for (int k = 0; k < data.size(); ++k) {
        MessPunkt &pt = data[k];
        const int s = ku->findSpan(pt.uv[0]);
        const int r = surf ? surface->vKnots->findSpan(pt.uv[1]) : 0;
        ++count[s + r * (nu + 1)];
    }
    // g is the width of the free window. For example, pu = 3 with shrink 1 gives g = 2, so k runs
    // from -1 to 1; with shrink 0, g = 4 and k runs from -2 to 2.
    int g = pu + 1 - 2 * shrink;
    if (g <= 0) g = 1;
    std::vector<char> supported((nu + 1) * (nv + 1), 0);
    for (int s = pu; s <= nu; ++s)
        for (int r = pv; r <= nv; ++r) {
            if (count[s + r * (nu + 1)] == 0) continue;
            for (int k = -(g / 2); k <= g / 2; ++k)
                for (int l = -(g / 2); l <= g / 2; ++l) {
                    // With pu = 3 the window around span s is centred on control point s - 1.
                    const int i = s + k - pu / 2, j = r + l - pv / 2;
                    if (0 <= i && i <= nu && 0 <= j && j <= nv) supported[i + j * (nu + 1)] = 1;
                }
        }
    // The supported control points are left free (and taken off the fixed list, also
    // when an earlier fixing had put them there); all others are fixed.
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= nu; ++i) {
            if (supported[i + j * (nu + 1)])
                surface->fixedControlPoints.remove(surface->controlPointIndex(i, j));
            else
                fixAndList(surface, i, j);
        }
}

void fixControlPointsWithoutNearbyData(NurbsSurf *surface, CMessPunktSubset &data, int radius) {
    const bool surf = hasVDirection(surface);
    // A curve counts as a single row of control points, Nv = 1.
    const int Nu = surface->nuCtrlPts(), Nv = surf ? surface->nvCtrlPts() : 1;
    Vector Gu, Gv;
    surface->uKnots->greville(Gu);
    if (surf) surface->vKnots->greville(Gv);
    std::vector<int> count(Nu * Nv, 0);
    for (int k = 0; k < data.size(); ++k) {
        const MessPunkt &pt = data[k];
        // The modulo keeps the node index inside the Nu-wide count array.
        const int iu = nearestIndex(Gu, pt.uv[0]) % Nu;
        const int iv = surf ? nearestIndex(Gv, pt.uv[1]) % Nv : 0;
        ++count[iu + iv * Nu];
    }
    std::vector<char> keepFree(Nu * Nv, 0);
    for (int i = 0; i < Nu; ++i)
        for (int j = 0; j < Nv; ++j) {
            if (count[i + j * Nu] == 0) continue;
            for (int c = -radius; c <= radius; ++c)
                for (int k = surf ? -radius : 0; k <= (surf ? radius : 0); ++k) {
                    const int a = i + c, b = j + k;
                    if (0 <= a && a < Nu && 0 <= b && b < Nv) keepFree[a + b * Nu] = 1;
                }
        }
    // Free points are left untouched here, unlike fixControlPointsOutsideDataSpans, which also
    // takes supported points off the fixed list.
    for (int i = 0; i < Nu; ++i)
        for (int j = 0; j < Nv; ++j)
            if (!keepFree[i + j * Nu]) fixAndList(surface, i, j);
}

bool isInParameterCell(const MessPunkt *const corners[4], const MessPunkt &point) {
    const double u = point.uv[0], v = point.uv.n > 1 ? point.uv[1] : 0.0;
    // Only corners 0 and 2 are read, as the low and high parameter corners. A point with a single
    // parameter is tested at v = 0.
    const Vector &a = corners[0]->uv, &b = corners[2]->uv;
    return a[0] <= u && u <= b[0] && a[1] <= v && v <= b[1];
}

void thinDataPointsPerCell(CMessPunktSubset &data, NurbsSurf *surface, int perControl) {
    Vector Bu, Bv;
    surface->uKnots->breakpoints(Bu, 0);
    surface->vKnots->breakpoints(Bv, 0);
    const Vector U(Bu, 2), V(Bv, 2);
    // The sample grid: parameters, surface point and unit normal of every node.
    std::vector<MessPunkt> grid(U.n * V.n);
    for (int a = 0; a < U.n; ++a)
        for (int b = 0; b < V.n; ++b) grid[a * V.n + b] = MessPunkt(Vector(3), Vector(U[a], V[b]));
    const int pv = surface->vKnots->p;
    // Example: a bicubic surface with perControl 2 gives target 32. A cell holding 100 points gets
    // step (100 + 31) / 32 = 4 and keeps points 0, 4, ..., 96, which is 25 points.
    const int target = (surface->uKnots->p + 1) * (pv + 1) * perControl;
    IntArray kept;
    std::vector<int> inCell;
    for (int a = 0; a + 1 < U.n; ++a)
        for (int b = 0; b + 1 < V.n; ++b) {
            const MessPunkt *corners[4] = {&grid[a * V.n + b], &grid[(a + 1) * V.n + b],
                                           &grid[(a + 1) * V.n + b + 1], &grid[a * V.n + b + 1]};
            inCell.clear();
            for (int k = 0; k < data.size(); ++k)
                if (isInParameterCell(corners, data[k])) inCell.push_back(data.indices.items[k]);
            int step = target > 0 ? (int(inCell.size()) + target - 1) / target : 1;
            if (step < 1) step = 1;
            for (size_t k = 0; k < inCell.size(); k += step) kept.append(inCell[k]);
        }
    data.indices.assign(kept);
}

void selectDataPointPerGrevilleNode(CMessPunktSubset &data, NurbsSurf *surface, int refinement) {
    if (refinement < 0) return;
    const bool surf = hasVDirection(surface);
    Vector Gu, Gv;
    surface->uKnots->greville(Gu);
    if (surf) surface->vKnots->greville(Gv);
    const Vector U(Gu, refinement);
    const Vector V = surf ? Vector(Gv, refinement) : Vector(1);
    // Only the selection is emptied. Candidates come from the whole base array, so points outside
    // the old subset can be chosen.
    data.clear();
    CMessPunktArray &all = *data.base;
    std::vector<int> best(U.n * V.n, -1);
    std::vector<double> bestDistance(U.n * V.n, 0.0);
    for (int k = 0; k < all.count; ++k) {
        MessPunkt &pt = all.items[k];
        const int iu = nearestSortedIndex(U, pt.uv[0]);
        const int iv = surf ? nearestSortedIndex(V, pt.uv[1]) : 0;
        const double du = pt.uv[0] - U[iu], dv = surf ? pt.uv[1] - V[iv] : 0.0;
        const double d = du * du + dv * dv;
        // Nodes are numbered u-outer, matching the append order below.
        const int node = iu * V.n + iv;
        if (best[node] < 0 || d < bestDistance[node]) {
            best[node] = k;
            bestDistance[node] = d;
        }
    }
    for (int node = 0; node < U.n * V.n; ++node)
        if (best[node] >= 0) data.append(best[node]);
}

void sampleSurfaceAtGreville(CMessPunktArray &points, NurbsSurf *surface) {
    Vector Gu, Gv;
    surface->uKnots->greville(Gu);
    surface->vKnots->greville(Gv);
    const int nodes = Gu.n * Gv.n;
    // Example: a 10 by 10 Greville grid has 100 nodes, so x = 50 and l = 7 in both directions;
    // more than 5000 nodes give x = 0 and l = 0.
    const int x = nodes > 0 ? 5000 / nodes : 0;
    const int l = int(std::floor(std::sqrt(double(x))));
    const Vector U(Gu, l), V(Gv, l);
    for (int a = 0; a < U.n; ++a)
        for (int b = 0; b < V.n; ++b)
            points.append(MessPunkt(surface->evalPoint(U[a], V[b]), Vector(U[a], V[b]),
                                    surface->unitNormalAt(U[a], V[b])));
}

void joinCurvesByFit(NurbsSurf *A, NurbsSurf *B, NurbsSurf *&result) {
    const int a = A->uKnots->n, c = A->uKnots->p, b = B->uKnots->n;
    // Example: a = 5, b = 6 and c = 3 give n = 13. Indices 0..5 come from A, index 6 is a copy of
    // A's last point, and 7..13 are B's seven points.
    const int n = a + b + c - 1;
    const knots kv(n, c, 0.0, double(n), knots::ClampedEnd, knots::Uniform);
    NurbsSurf *J = new NurbsSurf(&kv, nullptr);
    for (int i = 0; i <= a; ++i) J->setControlPointWeighted(i, 0, A->cartesianControlPointValue(i, 0), 1.0);
    for (int i = a + 1; i <= a + c - 2; ++i) J->setControlPointWeighted(i, 0, A->cartesianControlPointValue(a, 0), 1.0);
    for (int i = a + c - 1; i <= n; ++i)
        J->setControlPointWeighted(i, 0, B->cartesianControlPointValue(i - (a + c - 1), 0), 1.0);
    // The seed is polynomial; every weight was set to 1 above.
    J->rational = false;
    CMessPunktArray samples;
    sampleCurve(samples, 200, A, false, true);
    sampleCurve(samples, 200, B, false, true);
    CMessPunktSubset subset(samples);
    subset.selectAll();
    // The ends and indices a..a+c-1 (A's last point, the copies and B's first point) are held, so
    // the fit moves only the remaining points.
    J->fixControlPoint(0, 0);
    J->fixControlPoint(n, 0);
    for (int i = a; i <= a + c - 1; ++i) J->fixControlPoint(i, 0);
    // Grid-searched start parameters are refined by projection before the fit.
    J->gridStartParameters(subset, 2, 2, 0);
    PointInversion(J, &subset, 5);
    J->fitSurfaceNewton(&subset, &J, 10, false, false, 1, nullptr, 1.0, 0.0, -1.0);
    // result takes ownership of J.
    result = J;
}
