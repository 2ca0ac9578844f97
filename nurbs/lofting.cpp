#include "nurbs/lofting.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iostream>
#include <memory>

#include "containers/grid.h"
#include "containers/messpunkt.h"
#include "nurbs/curve_interpolation.h"
#include "nurbs/grid_interpolation.h"
#include "nurbs/interpolate_knots.h"
#include "nurbs/knot_merge.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"
#include "nurbs/sampling.h"
#include "nurbs/skinning.h"
#include "nurbs/tolerance_fit.h"

namespace {

Vector cartesian(NurbsSurf *s, int i, int j) { return s->cartesianControlPointValue(i, j); }

// The curve of the given knots through the points (dense collocation at their uv[0]).
NurbsSurf *denseInterpolant(knots *kv, CMessPunktArray &points) {
    CMessPunktSubset all(points);
    all.selectAll();
    return interpolateWithKnotVectorDense(kv, all);
}

double weightOf(NurbsSurf *s, int i, int j) {
    double w = 1.0;
    s->pointAndWeight(i, j, w);
    return w;
}

// The weight of row b of the net at v across the sections: the denominator of the row's
// rational curve.
double rowWeightAt(NurbsSurf *S, int b, double v) {
    knots *vk = S->vKnots;
    const int m = S->nvCtrlPts();
    const int span = vk->findSpan(v);
    const Vector &N = vk->basisFunctionsAt(span, v);
    double W = 0.0;
    for (int k = 0; k <= vk->p; ++k)
        W += N[k] * weightOf(S, b, ((span - vk->p + k) % m + m) % m);
    return W;
}

// The cartesian control points that row b, keeping its weights, takes to pass through the
// points at their parameters uv[0] on the net's v knots: the homogeneous row passes through
// each point times the row's weight there.  (With equal weights this is the plain
// interpolant.)  Null when the interpolation fails; the points are left scaled.
std::unique_ptr<NurbsSurf> rowThroughPoints(NurbsSurf *S, int b, CMessPunktSubset &points, bool dense) {
    for (int k = 0; k < points.size(); ++k) {
        MessPunkt &p = points[k];
        const double W = rowWeightAt(S, b, p.uv[0]);
        for (int c = 0; c < 3; ++c)
            p.Point[c] *= W;
    }
    std::unique_ptr<NurbsSurf> row(dense ? interpolateWithKnotVectorDense(S->vKnots, points)
                                         : interpolateWithKnotVector(S->vKnots, points));
    if (!row)
        return nullptr;
    for (int j = 0; j < row->nuCtrlPts(); ++j) {
        const double w = weightOf(S, b, j);
        Vector P = cartesian(row.get(), j, 0);
        for (int c = 0; c < 3; ++c)
            P[c] /= w;
        row->setControlPointWeighted(j, 0, P, 1.0);
    }
    return row;
}

// Whether a section on knots b lies on knots a as it is: the same degree, end condition and
// count, and the same knots up to a linear map of the range (within 1e-8 of it).
bool sameKnotsUpToRange(knots *a, knots *b) {
    if (a->p != b->p || a->n != b->n || a->endCondition != b->endCondition)
        return false;
    const double la = a->uend - a->ustart, lb = b->uend - b->ustart;
    if (!(la > 0.0) || !(lb > 0.0))
        return false;
    for (int k = 0; k <= a->n + a->p + 1; ++k)
        if (std::fabs((a->value(k) - a->ustart) / la - (b->value(k) - b->ustart) / lb) > 1e-8)
            return false;
    return true;
}

// Whether two sections of one count have the same control points and weights, within 1e-9
// of the size of the first one's control polygon (and of the larger weight).
bool sameControlPoints(NurbsSurf *a, NurbsSurf *b) {
    const std::unique_ptr<Vector[]> box(a->controlPointBox());
    const double size = norm(vectorDifference(box[1], box[0]));
    for (int i = 0; i < a->nuCtrlPts(); ++i) {
        double wa = 1.0, wb = 1.0;
        const Vector P = a->pointAndWeight(i, 0, wa), Q = b->pointAndWeight(i, 0, wb);
        if (norm(vectorDifference(P, Q)) > 1e-9 * size || std::fabs(wa - wb) > 1e-9 * std::max(wa, wb))
            return false;
    }
    return true;
}

// Row b (the control points (b, 0 .. ) of a loft) refitted to control point b of every
// section by the constrained Newton fit of an auxiliary curve on N that carries the
// sections' weights there, fixed.
void refitBoundaryRow(NurbsSurf *S, ZQ::Array<NurbsSurf *> &sections, const knots *N, int b, int degree,
                      bool closed) {
    const int L = sections.count - 1;
    NurbsSurf H(N, nullptr);
    CMessPunktArray points;
    for (int j = 0; j <= L; ++j) {
        const Vector P = cartesian(sections[j], b, 0);
        H.setControlPointWeighted(j, 0, P, weightOf(sections[j], b, 0));
        points.append(MessPunkt(P, Vector(0.0, 0.0)));
    }
    H.rational = NurbsSurf::isRational(&H);
    for (int j = 0; j <= L; ++j) {
        const double t = double(j) / std::max(L, 1);
        const double value = t * H.endU() + (1 - t) * H.startU();
        points.items[closed ? (degree + j) % (L + 1) : j].uv[0] = value;
    }
    if (!closed) {
        H.fixControlPoint(0, 0);
        H.fixControlPoint(L, 0);
    }
    CMessPunktSubset all(points);
    all.selectAll();
    PointInversion(&H, &all, 25);
    H.fixWeights(1, 1);
    NurbsSurf *self = &H;
    H.fitSurfaceNewton(&all, &self, 10, false, true, 1, nullptr, 1.0, 0.0, -1.0);
    for (int j = 0; j < H.nuCtrlPts(); ++j)
        S->setControlPointWeighted(b, j, cartesian(&H, j, 0), weightOf(&H, j, 0));
}

// The v knots of the loft from the knot vectors of its two boundary polygons; false when
// one of them or their average cannot be made.
bool knotsFromBoundaries(NurbsSurf *S, int M, int degree) {
    std::unique_ptr<NurbsSurf> first(controlPolygonCurve(S, 0, 2, 0, -1));
    std::unique_ptr<NurbsSurf> last(controlPolygonCurve(S, M, 2, 0, -1));
    if (!first || !last)
        return false;
    std::unique_ptr<knots> k0(knotsFromPoints(first.get(), degree));
    std::unique_ptr<knots> k1(knotsFromPoints(last.get(), degree));
    if (!k0 || !k1)
        return false;
    knots *average = averageKnotVectors(k0.get(), k1.get());
    if (!average)
        return false;
    S->setVKnots(average);
    return true;
}

// Rows 0 and M, keeping their weights, interpolated through the sections' end points (the
// net's own points there) on the loft's v knots.
void interpolateBoundaryRows(NurbsSurf *S, int M) {
    const int L = S->nvCtrlPts() - 1;
    const double u0 = S->startU(), u1 = S->endU(), v0 = S->startV(), v1 = S->endV();
    for (int b = 0; b <= M; b += std::max(M, 1)) {
        // The boundary iso-curve of row b lies at the start or at the end of the u domain.
        std::unique_ptr<NurbsSurf> iso(isoCurve(S, b == 0 ? u0 : u1, 2));
        CMessPunktArray points;
        for (int j = 0; j <= L; ++j) {
            const double u = u0 + double(b) / std::max(M, 1) * (u1 - u0);
            const double v = v0 + double(j) / std::max(L, 1) * (v1 - v0);
            points.append(MessPunkt(cartesian(S, b, j), Vector(u, v)));
        }
        CMessPunktSubset all(points);
        all.selectAll();
        std::unique_ptr<NurbsSurf> curve;
        if (iso) {
            iso->gridStartParameters(all, 8, 1, 1);
            PointInversion(iso.get(), &all, 15);
            curve = rowThroughPoints(S, b, all, false);
        }
        if (!curve) {
            std::cerr << "interpolation j=" << b << " failed" << std::endl;
            continue;
        }
        for (int j = 0; j < curve->nuCtrlPts(); ++j)
            S->setCartesianControlPoint(b, j, cartesian(curve.get(), j, 0));
    }
}

}  // namespace

NurbsSurf *loftByMidCurve(ZQ::Array<NurbsSurf *> &curves, int degree, bool closed) {
    // The grid interpolation below makes a non-rational surface from cartesian points: it
    // cannot pass through a rational curve, so such a row is refused before anything changes.
    for (int t = 0; t < curves.count; ++t)
        if (NurbsSurf::isRational(curves[t])) {
            std::cout << "loftByMidCurve: curve " << t << " is rational, the loft carries no weights" << std::endl;
            return nullptr;
        }
    ZQ::Array<CParametricGeometry *> geometry;
    for (int i = 0; i < curves.count; ++i)
        geometry.append(curves[i]);
    if (mergeKnotVectors(geometry, 1) == 0) {
        std::cout << "merge all knots failed." << std::endl;
        return nullptr;
    }
    const int count = curves.count;
    CMessPunktArray mids;
    for (int t = 0; t < count; ++t) {
        NurbsSurf *c = curves[t];
        mids.append(MessPunkt(c->evalPoint(0.5 * c->endU() + 0.5 * c->startU(), 0.0), Vector(0.0, 0.0)));
    }
    std::unique_ptr<NurbsSurf> Q(midCurveThroughPoints(mids, degree, closed));
    if (!Q)
        return nullptr;  // the curves stay as they came in (merged)

    knots *common = curves[0]->uKnots;
    Vector g;
    common->greville(g);
    ZQ::Grid<MessPunkt> grid(count, curves[0]->nuCtrlPts());
    for (int t = 0; t < count; ++t)
        for (int k = 0; k < curves[t]->nuCtrlPts() && k < g.n; ++k)
            *grid.at(t, k) = MessPunkt(curves[t]->evalPoint(g[k], 0.0), Vector(0.0, 0.0));
    return paramFromBase(grid, Q->uKnots, common, false, true, 3, 3, nullptr, 1e-6);
}

NurbsSurf *loftSections(ZQ::Array<NurbsSurf *> &sections, int degree, int closed, int controlPointLoft,
                        int tierBoundaries, int knotsFromBoundaryPolygons, int tangentAtStart, int tangentAtEnd,
                        int fitBoundaries) {
    const int L = sections.count - 1;
    // A closed loft's cyclic v knots need at least 2 degree + 1 sections.
    if (L < 0 || L < degree || (closed && (degree < 1 || L < 2 * degree))) {
        std::cerr << "loftSections: " << sections.count << " sections cannot carry a loft of degree " << degree
                  << std::endl;
        return nullptr;
    }
    for (int j = 0; j <= L; ++j)
        if (!sections[j] || !sections[j]->uKnots || sections[j]->nuCtrlPts() != sections[0]->nuCtrlPts()) {
            std::cerr << "loftSections: section " << j << " is missing or has another control-point count"
                      << std::endl;
            return nullptr;
        }
    // Every section becomes a column on the first section's u knots, so each must lie on them as
    // it is.
    for (int j = 1; j <= L; ++j)
        if (!sameKnotsUpToRange(sections[0]->uKnots, sections[j]->uKnots)) {
            std::cerr << "loftSections: section " << j << " has another degree, knot vector or end condition than section 0"
                      << std::endl;
            return nullptr;
        }
    // A closed loft has L + 1 - degree columns: sections L + 1 - degree .. L write the columns of
    // sections 0 .. degree - 1 again, so they must be those sections.
    if (closed) {
        for (int k = 0; k < degree; ++k)
            if (!sameControlPoints(sections[k], sections[L + 1 - degree + k])) {
                std::cerr << "loftSections: a closed loft of degree " << degree << " repeats its first " << degree
                          << " sections at its end, but section " << L + 1 - degree + k << " is not section " << k
                          << std::endl;
                return nullptr;
            }
    }
    const int M = sections[0]->uKnots->n;
    std::unique_ptr<knots> N(
        uniformKnots(L, degree, 0.0, 1.0, closed ? knots::CyclicEnd : knots::ClampedEnd));
    NurbsSurf *S = new NurbsSurf(sections[0]->uKnots, N.get());
    for (int j = 0; j <= L; ++j)
        for (int i = 0; i < S->nuCtrlPts(); ++i)
            S->controlPointRef(i, j) = sections[j]->controlPointAt(i, 0);
    S->rational = NurbsSurf::isRational(S);
    // Cyclic sections have no boundary rows: their rows 0 and M are ordinary points of the
    // closed polygons, which the switches below would move off the sections.
    if (S->uKnots->endCondition == knots::CyclicEnd)
        return S;

    if (controlPointLoft) {
        if (fitBoundaries) {
            refitBoundaryRow(S, sections, N.get(), 0, degree, closed);
            refitBoundaryRow(S, sections, N.get(), M, degree, closed);
        }
    } else if (tierBoundaries) {
        if (!tierToBoundary(S, sections, 0))
            std::cerr << "tier to Boundary 0 failed." << std::endl;
        if (!tierToBoundary(S, sections, M))
            std::cerr << "tier to Boundary nu failed." << std::endl;
    } else {
        if (knotsFromBoundaryPolygons && !knotsFromBoundaries(S, M, degree)) {
            delete S;
            return nullptr;
        }
        interpolateBoundaryRows(S, M);
    }

    if (tangentAtStart)
        for (int j = 0; j <= L; ++j) {
            const Vector leg = vectorDifference(cartesian(sections[j], 1, 0), cartesian(sections[j], 0, 0));
            S->setCartesianControlPoint(1, j, vectorSum(cartesian(S, 0, j), leg));
        }
    if (tangentAtEnd)
        for (int j = 0; j <= L; ++j) {
            const Vector leg = vectorDifference(cartesian(sections[j], M - 1, 0), cartesian(sections[j], M, 0));
            S->setCartesianControlPoint(M - 1, j, vectorSum(cartesian(S, M, j), leg));
        }
    S->rational = NurbsSurf::isRational(S);
    return S;
}

bool tierToBoundary(NurbsSurf *surface, ZQ::Array<NurbsSurf *> &sections, int b) {
    knots *vk = surface->vKnots;
    const int m = surface->nvCtrlPts();
    const int M = surface->uKnots->n;
    const double ub = b == 0 ? surface->startU() : surface->endU();
    CMessPunktArray points;
    for (int j = 0; j < m; ++j) {
        const double t = double(j) / std::max(m - 1, 1);
        points.append(MessPunkt(cartesian(sections[j], b, 0), Vector(ub, t * surface->endV() + (1 - t) * surface->startV())));
    }
    CMessPunktSubset all(points);
    all.selectAll();
    surface->gridStartParameters(all, 4, 4, 0);
    PointInversion(surface, &all, 10);

    // The collocation at the found v parameters (the ends pinned on an open vector).
    CMessPunktArray column;
    for (int j = 0; j < m; ++j)
        column.append(MessPunkt(points.items[j].Point, Vector(points.items[j].uv[1], 0.0)));
    if (vk->endCondition != knots::CyclicEnd && m > 0) {
        column.items[0].uv[0] = surface->startV();
        column.items[m - 1].uv[0] = surface->endV();
    }
    CMessPunktSubset columnPoints(column);
    columnPoints.selectAll();
    std::unique_ptr<NurbsSurf> Q(rowThroughPoints(surface, b, columnPoints, true));
    if (!Q)
        return false;

    for (int j = 0; j < m; ++j) {
        const Vector T = cartesian(surface, b, j);
        const Vector O = cartesian(surface, b == 0 ? 1 : b - 1, j);
        const Vector D = vectorDifference(cartesian(Q.get(), j, 0), T);
        const double s = dotProduct(vectorDifference(O, T), D);
        auto move = [&](int i, double f) {
            Vector P = cartesian(surface, i, j);
            for (int c = 0; c < 3; ++c)
                P[c] += f * D[c];
            surface->setCartesianControlPoint(i, j, P);
        };
        if (s > 0.4) {
            if (b == 0)
                for (int i = 0; i <= M - 1; ++i)
                    move(i, 1.0);
            else
                for (int i = b; i >= 1; --i)
                    move(i, 1.0);
        } else if (b == 0) {
            for (int i = 0; i <= M / 3; ++i)
                move(i, double(M - i) / M);
        } else {
            for (int i = b; i >= b / 3; --i)
                move(i, double(i) / M);
        }
    }
    surface->rational = NurbsSurf::isRational(surface);
    return true;
}

knots *averageKnotVectors(knots *first, knots *second) {
    if (first->n != second->n || first->p != second->p)
        return nullptr;
    first->setRange(0.0, 1.0);
    second->setRange(0.0, 1.0);
    const int n = first->n, p = first->p;
    Vector values(n + p);
    for (int i = 0; i < n + p; ++i)
        values[i] = 0.5 * (first->value(i + 1) + second->value(i + 1));
    return new knots(values, n, p);
}

NurbsSurf *interpolateSectionColumn(knots *K, ZQ::Array<NurbsSurf *> &sections, int a) {
    const int n = K->n;
    Vector tau;
    K->basisMaxima(tau);
    CMessPunktArray points;
    for (int r = 0; r <= n; ++r)
        points.append(MessPunkt(cartesian(sections[r], a, 0), Vector(tau[r], 0.0)));
    std::unique_ptr<NurbsSurf> interpolant(denseInterpolant(K, points));
    if (!interpolant)
        return nullptr;
    const knots line(n, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *result = new NurbsSurf(&line, nullptr);
    for (int r = 0; r <= n; ++r)
        result->setControlPointWeighted(r, 0, cartesian(interpolant.get(), r, 0), 1.0);
    return result;
}

void fitNearestBoundaryToCurve(NurbsSurf *surface, NurbsSurf *curve) {
    CMessPunktArray points;
    sampleCurve(points, 200, curve, false, true);
    CMessPunktSubset all(points);
    all.selectAll();
    surface->gridStartParameters(all, 2, 2, 0);
    PointInversion(surface, &all, 10);

    double sum[2] = {0, 0}, squares[2] = {0, 0};
    const int count = all.size();
    for (int k = 0; k < count; ++k)
        for (int d = 0; d < 2; ++d) {
            sum[d] += all[k].uv[d];
            squares[d] += all[k].uv[d] * all[k].uv[d];
        }
    auto sigma = [&](int d) {
        return count < 2 ? DBL_MAX : std::sqrt((squares[d] - sum[d] * sum[d] / count) / (count - 1));
    };
    // Along a u boundary (an iso line running in v) unless u spreads more than v.
    const int d = sigma(0) > sigma(1) ? 1 : 0;
    const double start = d == 0 ? surface->startU() : surface->startV();
    const double end = d == 0 ? surface->endU() : surface->endV();
    const double mean = count > 0 ? sum[d] / count : start;
    const bool atEnd = std::fabs(mean - start) > std::fabs(mean - end);
    std::unique_ptr<NurbsSurf> iso(isoCurve(surface, atEnd ? end : start, d == 0 ? 2 : 3));
    if (!iso)
        return;

    Vector tau;
    if (iso->uKnots->endCondition == knots::CyclicEnd)
        iso->uKnots->greville(tau);
    else
        iso->uKnots->basisMaxima(tau);
    points.clear(false);
    for (int k = 0; k < tau.n; ++k)
        points.append(MessPunkt(iso->evalPoint(tau[k], 0.0), Vector(0.0, 0.0)));
    all.clear();
    all.selectAll();
    curve->gridStartParameters(all, 4, 1, 1);
    PointInversion(curve, &all, 10);
    for (int k = 0; k < all.size(); ++k) {
        MessPunkt &p = all[k];
        p.Point = curve->evalPoint(p.uv[0], 0.0);
        p.uv[0] = tau[all.indices.items[k]];
    }
    std::unique_ptr<NurbsSurf> fit(interpolateWithKnotVector(iso->uKnots, all));
    if (!fit)
        return;
    if (d == 0) {
        const int row = atEnd ? surface->nuCtrlPts() - 1 : 0;
        for (int j = 0; j < surface->nvCtrlPts() && j < fit->nuCtrlPts(); ++j)
            surface->controlPointRef(row, j) = fit->controlPointAt(j, 0);
    } else {
        const int column = atEnd ? surface->nvCtrlPts() - 1 : 0;
        for (int i = 0; i < surface->nuCtrlPts() && i < fit->nuCtrlPts(); ++i)
            surface->controlPointRef(i, column) = fit->controlPointAt(i, 0);
    }
    surface->rational = NurbsSurf::isRational(surface);
}
