/*
 * Fits B-spline curves to ordered measured points and refines them, with the points' uv[0] and
 * dist2 as shared state: PointInversion and the Newton fits rewrite them, and the error routines
 * read them. Per-span error vectors have one entry per nonzero span. refinePolylineToPoints grows
 * a degree-1 polyline through the worst points. adaptCurve alternates refits with knot insertion
 * at the midpoints of chosen spans. fitCurveToPointRun and approximateCubicUniform build clamped
 * uniform start curves with evenly spread parameters before fitting. orientCurveChain turns a
 * sequence of curves to run the same way.
 */
#include "nurbs/adaptive_curve_fit.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/newton_fit.h"
#include "nurbs/point_inversion.h"
#include "nurbs/curve_loops.h"

namespace {

// findSpan gives an index in p .. n, so this returns 0 .. n - p, which fits the n - p + 1 entries
// of the error vectors; for p = 3 and n = 6 that is spans 0 to 3.
int spanOf(MessPunkt &point, NurbsSurf *curve) {
    knots *kv = curve->uKnots;
    return kv->findSpan(point.uv[0]) - kv->p;
}

}  // namespace

void spanSquaredErrors(CMessPunktSubset &points, NurbsSurf *curve, Vector &err) {
    // Each point's dist2 is added to the entry of the span that holds its parameter.
    err = Vector(curve->uKnots->n - curve->uKnots->p + 1);
    for (int k = 0; k < points.size(); ++k) {
        MessPunkt &pt = points[k];
        err[spanOf(pt, curve)] += pt.dist2;
    }
}

void spanNormalErrors(CMessPunktSubset &points, NurbsSurf *curve, Vector &err, double *dmax) {
    err = Vector(curve->uKnots->n - curve->uKnots->p + 1);
    *dmax = 0.0;
    for (int k = 0; k < points.size(); ++k) {
        MessPunkt &pt = points[k];
        // Points without a Normal add nothing and cannot raise dmax.
        if (pt.Normal.n == 0) continue;
        const int s = spanOf(pt, curve);
        const Vector P = curve->evalPoint(pt.uv[0], pt.uv.n > 1 ? pt.uv[1] : 0.0);
        double d = 0.0;
        // Only the Normal's components of the offset from the measured point to the curve point
        // are projected; for a unit normal this is the distance along it.
        for (int c = 0; c < pt.Normal.n; ++c) d += pt.Normal[c] * (P[c] - pt.Point[c]);
        d = std::fabs(d);
        err[s] += d;
        if (d > *dmax) *dmax = d;
    }
}

// Each round projects the points again and halves the sum of dist2 into *half. It finds the worst
// point among those coded 1 (start), 2 (end) and the rest, then moves a free end control point
// onto the worst end point or splits the polyline at the worst inner point. It stops at limit - 1
// knots, when the knot count reaches the point count plus one, or when no distance exceeds tol.
void refinePolylineToPoints(NurbsSurf *&L, CMessPunktSubset &points, int limit, double *half, double tol) {
    PointInversion(L, &points, 1);
    while (L->uKnots->n < limit - 1 && points.size() > L->uKnots->n - 1) {
        PointInversion(L, &points, 1);
        int atStart = -1, atEnd = -1, inner = -1;
        double bestStart = -1.0, bestEnd = -1.0, bestInner = -1.0, dbig = 0.0;
        *half = 0.0;
        for (int k = 0; k < points.size(); ++k) {
            const MessPunkt &pt = points[k];
            *half += pt.dist2;
            if (pt.dist2 > dbig) dbig = pt.dist2;
            double &best = pt.boundaryCode == 1 ? bestStart : pt.boundaryCode == 2 ? bestEnd : bestInner;
            int &at = pt.boundaryCode == 1 ? atStart : pt.boundaryCode == 2 ? atEnd : inner;
            if (pt.dist2 > best) {
                best = pt.dist2;
                at = k;
            }
        }
        *half /= 2.0;
        // A NaN distance also ends the loop; with tol 0.0 the loop runs until one of the count
        // limits.
        if (!(std::sqrt(dbig) > tol)) break;
        const int n = L->uKnots->n;
        // End points are handled before inner ones, and each move leads to a new projection in the
        // next round.
        if (atStart >= 0 && !L->fixedControlPoints.contains(0)) {
            L->setControlPointWeighted(0, 0, points[atStart].Point, 1.0);
            continue;
        }
        if (atEnd >= 0 && !L->fixedControlPoints.contains(n)) {
            L->setControlPointWeighted(n, 0, points[atEnd].Point, 1.0);
            continue;
        }
        if (inner < 0) break;  // every remaining point lies beyond a fixed end
        double u = points[inner].uv[0];
        const Vector P = points[inner].Point;
        L->insertKnot(u, 1, 0);
        // For a degree-1 polyline, control point i lies at knot i + 1, so one below the span of u
        // is the vertex at the new knot.
        const int i = L->uKnots->findSpan(u) - 1;
        L->setControlPointWeighted(i, 0, P, 1.0);
        // The point now lies on a vertex and leaves the selection so that it cannot be chosen
        // again.
        points.indices.removeAt(inner);
    }
    PointInversion(L, &points, 1);
    *half = 0.0;
    for (int k = 0; k < points.size(); ++k) *half += points[k].dist2;
    *half /= 2.0;
}

void orientCurveChain(ZQ::Array<NurbsSurf *> &curves) {
    auto chord = [](NurbsSurf *c) {
        Vector a, b;
        curveStartPoint(a, c);
        curveEndPoint(b, c);
        return normalizedVector(vectorDifference(b, a));
    };
    // The curves are processed left to right, and each chord is taken from the predecessor after
    // any reversal. A reversed curve is one whose chord points against that chord, or whose dot
    // product is NaN, as with a chord of zero length.
    for (int i = 1; i < curves.count; ++i) {
        const double product = dotProduct(chord(curves.items[i - 1]), chord(curves.items[i]));
        if (product < 0.0 || std::isnan(product)) curves.items[i]->reverse(0);
    }
}

namespace {

// The plain fit of adaptCurve and its measure: err per span, dmax the largest distance.
void fitAndMeasurePlain(NurbsSurf *&curve, CMessPunktSubset &points, int iterations, int correction, Vector &err,
                        double &dmax) {
    // The elimination is built for the fit and released afterwards, because the next pass of
    // adaptCurve inserts knots and changes the control points.
    curve->constraintElimination();
    curve->fitSurfaceNewton(&points, &curve, iterations, false, true, correction, nullptr, 1.0, 0.0, -1.0);
    curve->freeConstraintElimination();
    spanSquaredErrors(points, curve, err);
    dmax = 0.0;
    for (int k = 0; k < points.size(); ++k) {
        const double d = std::sqrt(points[k].dist2);
        // A NaN distance makes dmax NaN, and the while test in adaptCurve is then false.
        if (d > dmax || std::isnan(d)) dmax = d;
    }
}

}  // namespace

void adaptCurve(NurbsSurf *&curve, double tol, CMessPunktSubset &points, int limit, bool orthogonal, double,
                double r2, double r3) {
    Vector err;
    double dmax = 0.0;
    // The orthogonal fit weighs each deviation by r2 along the point's normal and by r3
    // across it, and measures the distances along the normals.
    const auto fitAndMeasure = [&](int iterations, int correction) {
        if (!orthogonal) {
            fitAndMeasurePlain(curve, points, iterations, correction, err, dmax);
            return;
        }
        curve->approximateSurfaceOrtho(points, 8, true, r2, r3);
        curve->freeConstraintElimination();  // the next pass inserts knots
        spanNormalErrors(points, curve, err, &dmax);
        std::cout << "ortho: maxDist=" << dmax << std::endl;
    };
    // The first fit uses two iterations without parameter correction; each later refit uses four
    // with correction.
    fitAndMeasure(2, 0);
    int insertCount = 0, passes = 0;
    while (dmax > tol) {
        // The test comes before the increment, so at most limit passes insert knots.
        const bool stop = passes >= limit;
        ++passes;
        if (stop) break;
        int *order = nullptr;
        err.sortIndices(&order, 0, true);
        knots *kv = curve->uKnots;
        const int p = kv->p;
        // Up to three spans are split per pass, taken first in the order that sortIndices gives
        // for err.
        const int take = std::min(3, kv->n - p + 1);
        std::vector<double> values;
        for (int r = 0; r < take; ++r) {
            const int k = order[r];
            // Relative span k lies between knots k + p and k + p + 1; for p = 3, span 0 is split
            // at the midpoint of knots 3 and 4.
            values.push_back(0.5 * kv->value(k + p) + 0.5 * kv->value(k + p + 1));
        }
        delete[] order;
        // All values are gathered before any insertion, because each insertion shifts the knot
        // indices.
        for (double u : values) {
            curve->insertKnot(u, 1, 0);
            std::cout << "inserting" << u << std::endl;
            ++insertCount;
        }
        fitAndMeasure(4, 1);
    }
    if (passes >= limit) std::cout << "maxiter reached in adaptcurve" << std::endl;
    std::cout << "insertCount in adaptCurve=" << insertCount << std::endl;
}

NurbsSurf *fitCurveToPointRun(CMessPunktArray &points, int first, int last, int p, int n, double tol,
                              bool orthogonal, double r1, double r2, double r3) {
    const int N = points.count;
    const int w = n - p + 1;
    const knots kv(n, p, 0.0, double(w), knots::ClampedEnd, knots::Uniform);
    NurbsSurf *S = new NurbsSurf(&kv, nullptr);
    // A run that passes the end of a closed array wraps: for N = 10, first = 8 and last = 2, q
    // runs from 8 to 12 over points 8, 9, 0, 1, 2, with parameters 0, w/4, ... w.
    if (last < first) last += N;
    CMessPunktSubset subset(points);
    for (int q = first; q <= last; ++q) {
        MessPunkt &r = points.items[q % N];
        subset.append(q % N);
        r.uv.resize(2);
        r.uv[0] = double(q - first) * w / (last - first);
        r.uv[1] = 0.0;
    }
    const int m = subset.size();
    // The start points are sampled by integer division: for m = 11 and n = 4, points 0, 2, 5, 7
    // and 10 are used.
    for (int j = 0; j <= n; ++j) S->setControlPointWeighted(j, 0, subset[j * (m - 1) / n].Point, 1.0);
    // Start polygon through the worst points; its inner vertices become the inner
    // control points (the uniform ones stay where the polygon has too few vertices).
    const knots segment(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *L = new NurbsSurf(&segment, nullptr);
    L->setControlPointWeighted(0, 0, subset[0].Point, 1.0);
    L->setControlPointWeighted(1, 0, subset[m - 1].Point, 1.0);
    // The polyline works on its own selection and its projections rewrite the points'
    // parameters: the fit below keeps every point of the run and its even parameters.
    CMessPunktSubset polylinePoints(points);
    polylinePoints.indices.assign(subset.indices);
    double half = 0.0;
    // With tol 0.0, only the limit of n + 1 knots or the point count stops the polyline growth.
    refinePolylineToPoints(L, polylinePoints, n + 1, &half, 0.0);
    for (int q = first; q <= last; ++q) points.items[q % N].uv[0] = double(q - first) * w / (last - first);
    // Polyline vertices replace the uniform inner points only where the polyline has them.
    for (int j = 1; j < n && j < L->nuCtrlPts(); ++j) {
        double weight;
        S->setControlPointWeighted(j, 0, L->pointAndWeight(j, 0, weight), 1.0);
    }
    delete L;
    PointInversion(S, &subset, 10);
    // The end control points stay on the run's first and last point while adaptCurve inserts
    // knots.
    S->fixControlPoint(0, 0);
    S->fixControlPoint(n, 0);
    S->fixWeights(1, 1);
    // A run of fewer than ten points gives a limit of 0, so adaptCurve does only its first fit.
    adaptCurve(S, tol, subset, m / 10, orthogonal, r1, r2, r3);
    return S;
}

NurbsSurf *approximateCubicUniform(CMessPunktArray &points, int perSpan) {
    const int N = points.count;
    // A perSpan of 0, or a small N, still gives at least four control points; for N = 100 and
    // perSpan = 10, n = 10 and point 99 * i / 10 becomes control point i.
    const int n = std::max(perSpan != 0 ? N / perSpan : 0, 3);
    const knots kv(n, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *S = new NurbsSurf(&kv, nullptr);
    for (int i = 0; i <= n; ++i) S->setControlPointWeighted(i, 0, points.items[(N - 1) * i / std::max(n, 1)].Point, 1.0);
    for (int r = 0; r < N; ++r) {
        points.items[r].uv.resize(2);
        // Parameters are spread evenly by index over 0 .. 1, and PointInversion then corrects them
        // before the fit.
        points.items[r].uv[0] = N > 1 ? double(r) / (N - 1) : double(r);
        points.items[r].uv[1] = 0.0;
    }
    CMessPunktSubset subset(points);
    subset.selectAll();
    PointInversion(S, &subset, 8);
    S->fixWeights(1, 1);
    S->fitSurfaceNewton(&subset, &S, 5, false, true, 0, nullptr, 1.0, 0.0, -1.0);
    return S;
}
