// Between two fitting passes: knots where the data still deviate, or fixed
// control points where the data are already met or missing.
#include "nurbs/fix_unsupported.h"

#include <cmath>
#include <iostream>
#include <memory>
#include <vector>

#include "containers/pair.h"
#include "containers/set.h"
#include "numerics/point_set_statistics.h"
#include "containers/messpunkt.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/single_constraint.h"

namespace {

typedef c_pair<double, double> Candidate;  // (largest squared distance, middle of the span)

// The candidates order by their largest squared distance.
bool candidateLess(const Candidate &a, const Candidate &b) { return lessDouble(a, b); }

double parameterV(const NurbsSurf *surface, const MessPunkt &p) {
    return p.uv.n > 1 ? p.uv[1] : surface->vKnots->ustart;
}

// Inserts knots at the middles of the (at most 7) candidates of largest deviation;
// answers the number inserted.
int insertAtCandidates(NurbsSurf *surface, ZQ::Set<Candidate> &candidates, int direction) {
    int inserted = 0;
    const int take = candidates.count < 7 ? candidates.count : 7;
    for (int k = 0; k < take; ++k)
        if (surface->insertKnot(candidates.items[candidates.count - 1 - k]->second, 1, direction) > 0) ++inserted;
    candidates.clear(true, false);
    return inserted;
}

// The largest squared distance of the points of a group of cells (-1 for none).
double largestDistance(CMessPunktSubset &points, const std::vector<const CSegmentInfo *> &cells) {
    double m = -1.0;
    for (const CSegmentInfo *cell : cells)
        for (int k = 0; k < cell->indices.count; ++k) m = std::max(m, points[cell->indices.items[k]].dist2);
    return m;
}

// The index of the abscissa among the first `count` nearest to t; ties go to the higher one.
int nearestAbscissa(const Vector &g, int count, double t) {
    int best = 0;
    for (int i = 1; i < count; ++i)
        if (std::fabs(t - g[i]) <= std::fabs(t - g[best])) best = i;
    return best;
}

// The parameter of the normal of control point i: the first abscissa, the middle
// between neighbours, the last abscissa.
double normalParameter(const Vector &g, int i) {
    if (i == 0) return g[0];
    if (i < g.n - 1) return (g[i - 1] + g[i]) / 2.0;
    return g[g.n - 1];
}

bool insertKnots(NurbsSurf *surface, CMessPunktSubset &points, double tol, bool insertU, bool insertV) {
    knots &ku = *surface->uKnots, &kv = *surface->vKnots;
    const int columns = ku.n - ku.p + 1, rows = kv.n - kv.p + 1;
    std::vector<CSegmentInfo> cells(static_cast<size_t>(columns) * rows);
    for (int k = 0; k < points.size(); ++k) {
        double u = points[k].uv[0], v = parameterV(surface, points[k]);
        const int G = ku.findSpan(u) - ku.p, H = kv.findSpan(v) - kv.p;
        if (G < 0 || G >= columns || H < 0 || H >= rows) continue;
        cells[G + static_cast<size_t>(H) * columns].indices.append(k);
    }
    const double tol2 = tol * tol;
    int inserted = 0;
    for (int direction = 0; direction < 2; ++direction) {
        if (direction == 0 ? !insertU : !insertV) continue;
        knots &K = direction == 0 ? ku : kv;
        const int groups = direction == 0 ? columns : rows, across = direction == 0 ? rows : columns;
        // The middles are taken before any knot of this direction goes in.
        ZQ::Set<Candidate> candidates;
        double largest = -1.0;
        for (int g = 0; g < groups; ++g) {
            std::vector<const CSegmentInfo *> group;
            for (int h = 0; h < across; ++h)
                group.push_back(direction == 0 ? &cells[g + static_cast<size_t>(h) * columns]
                                               : &cells[h + static_cast<size_t>(g) * columns]);
            const double m = largestDistance(points, group);
            if (m <= tol2) continue;
            largest = std::max(largest, m);
            const Candidate c(m, (K.value(K.p + g) + K.value(K.p + g + 1)) / 2.0);
            int pos = 0;
            if (!candidates.find(c, pos, &candidateLess)) candidates.insertAt(new Candidate(c), pos);
        }
        if (largest > 0.0) inserted += insertAtCandidates(surface, candidates, direction);
    }
    return inserted > 0;
}

bool fixControlPoints(NurbsSurf *surface, CMessPunktSubset &points, double tol) {
    const int nu = surface->nuCtrlPts(), nv = surface->nvCtrlPts();
    Vector r, s;
    surface->uKnots->greville(r);
    surface->vKnots->greville(s);
    std::vector<CCtrlPtInfo> cells(static_cast<size_t>(nu) * nv);
    for (int k = 0; k < points.size(); ++k) {
        const int i = nearestAbscissa(r, nu, points[k].uv[0]);
        const int j = nearestAbscissa(s, nv, parameterV(surface, points[k]));
        cells[i + static_cast<size_t>(j) * nu].indices.append(k);
    }
    const double tol2 = tol * tol;
    int fixedCount = 0;
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const CCtrlPtInfo &cell = cells[i + static_cast<size_t>(j) * nu];
            bool fix = cell.indices.count == 0;
            if (!fix) {
                CMessPunktSubset here(*points.base);
                for (int k = 0; k < cell.indices.count; ++k) here.append(points.indices.items[cell.indices.items[k]]);
                std::unique_ptr<CMessPunktSubset> best(selectBestPoints(here, 0.98));
                double m = -1.0;
                for (int k = 0; k < best->size(); ++k) m = std::max(m, (*best)[k].dist2);
                fix = best->size() > 0 && tol2 > m;
            }
            if (!fix) continue;
            const Vector P = surface->cartesianControlPointValue(i, j);
            const Vector n = surface->unitNormalAt(normalParameter(r, i), normalParameter(s, j));
            surface->replaceConstraint(new CIJSingleConstraint(surface, i, j, P, n, SingleFixType::fixed));
            ++fixedCount;
        }
    std::cout << "fixCount=" << fixedCount << " out of " << nu * nv << std::endl;
    return true;
}

}  // namespace

bool NurbsSurf::fixUnsupportedControlPoints(NurbsSurf *surface, CMessPunktSubset &points, double tol, bool fixMode,
                                            bool insertU, bool insertV) {
    if (fixMode) return fixControlPoints(surface, points, tol);
    return insertKnots(surface, points, tol, insertU, insertV);
}
