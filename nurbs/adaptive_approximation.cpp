#include "nurbs/adaptive_approximation.h"

#include <cmath>
#include <iostream>

#include "containers/point_set_geometry.h"
#include "containers/set.h"
#include "numerics/statistics.h"
#include "nurbs/curve_operations.h"
#include "nurbs/knots.h"
#include "nurbs/least_squares_curve.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_approximation.h"
#include "nurbs/point_inversion.h"
#include "nurbs/tolerance_fit.h"

namespace {

const int passLimit = 6;
const int controlPointLimit = 10000;

// The start curve; a degree below the requested one is retried with the finer tolerance.
NurbsSurf *startCurve(CMessPunktArray &points, double tol, int degree, bool closed) {
    NurbsSurf *curve = approximatePoints(points, closed, closed ? 0.1 * tol : tol, degree, true);
    if (curve && curve->uKnots->p < degree) {
        delete curve;
        curve = approximatePoints(points, closed, 0.1 * tol, degree, true);
    }
    return curve;
}

// The distances of the points into the statistics; the spans of the points beyond tol
// (and the neighbouring span for a point in the outer quarter of its span) into spans.
void measure(CMessPunktSubset &all, NurbsSurf *curve, double tol, CStatistics &stats, ZQ::Set<int> &spans) {
    knots *kv = curve->uKnots;
    const int p = kv->p, n = kv->n;
    for (int i = 0; i < all.size(); ++i) {
        const MessPunkt &point = all[i];
        stats.add(std::sqrt(point.dist2));
        if (!(point.dist2 > tol * tol))
            continue;
        double u = point.uv[0];
        const int s = kv->findSpan(u);
        spans.insert(s);
        const double width = kv->value(s + 1) - kv->value(s);
        const double x = width < 2.2e-15 ? 0.0 : (u - kv->value(s)) / width;
        if (x < 0.25 && s > p)
            spans.insert(s - 1);
        if (x > 0.75 && s < n)
            spans.insert(s + 1);
    }
}

}  // namespace

bool approximatePointsAdaptive(CMessPunktArray &points, double tol, int degree, NurbsSurf **curve, bool closed) {
    const double L = polygonLengthOfPoints(points, closed);
    *curve = startCurve(points, tol, degree, closed);
    NurbsSurf *C = *curve;
    if (!C)
        return false;

    CMessPunktSubset all(points);
    all.selectAll();
    C->gridStartParameters(all, 4, 1, 0);
    PointInversion(C, &all, 10);
    CStatistics stats;
    for (int i = 0; i < all.size(); ++i)
        stats.add(std::sqrt(all[i].dist2));
    // A largest distance equal to tol still has every point within tol.
    if (stats.max <= tol)
        return true;

    for (int pass = 1; pass <= passLimit; ++pass) {
        if (C->nuCtrlPts() >= controlPointLimit)
            return false;
        stats.reset();
        ZQ::Set<int> spans;
        measure(all, C, tol, stats, spans);
        if (stats.max <= tol)
            return true;
        if (pass < passLimit)
            insertSpanMidpoints(C, spans, nullptr);
        C->setUKnots(uniformKnotsLike(*C->uKnots, C->startU(), C->endU()));
        // The re-spacing moves the curve along itself by up to several spans, so the old
        // parameters are no start values for any end condition: they are taken afresh.
        C->gridStartParameters(all, 4, 1, 0);
        PointInversion(C, &all, 20);

        C->freeConstraintElimination();
        C->constraintElimination();
        NurbsSurf fallback(*C);
        C->fitSurfaceNewton(&all, curve, 5, false, true, 1, nullptr, 1.0, 0.0, -1.0);
        const double Lc =
            C->isClosed() ? L : arcLengthByBreakpoints(C, all[0].uv[0], all[all.size() - 1].uv[0]);
        if (0.75 * L > Lc || Lc > 1.25 * L) {
            std::cout << "approximation failure in length=" << L << " " << Lc << std::endl;
            C->assign(fallback);
            return false;
        }
    }
    return false;
}

bool tierToPoints(CMessPunktArray &points, double, double tol, double, int degree, NurbsSurf **curve, bool closed) {
    if (!approximatePointsAdaptive(points, tol, degree, curve, closed))
        return false;
    NurbsSurf *C = *curve;
    const double first = points.items[0].uv[0], last = points.items[points.count - 1].uv[0];
    if (NurbsSurf *trimmed = subSurface(C, first, last)) {
        delete C;
        C = *curve = trimmed;
    }
    while (C->uKnots->p < 3)
        elevateDegree(C, 0);
    CMessPunktSubset all(points);
    all.selectAll();
    NurbsSurf *held = enforceInterpolationContract(C, all);
    if (!held)
        return false;
    if (held != C) {
        delete C;
        *curve = held;
    }
    return true;
}
