/*
 * Turns uv curves lying in a surface's parameter plane into model-space NURBS curves.
 * parCurveToNurbs orders the two arguments and routes degree-1 uv polylines with more than two
 * points to parCurveToCons, which samples, maps the samples onto the surface and interpolates or
 * approximates them. A uv curve that isIsoParCurve finds constant in u or v gives an exact piece
 * of the surface's iso-curve. Any other curve is faceted by chord tolerance and interpolated.
 */
#include "nurbs/parameter_curves.h"

#include <cmath>
#include <iostream>

#include "numerics/interval.h"
#include "containers/messpunkt.h"
#include "nurbs/curve_faceting.h"
#include "nurbs/curve_interpolation.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_approximation.h"
#include "nurbs/sampling.h"
#include "nurbs/line_curve.h"

namespace {

void widen(Interval &range, double x) {
    if (x < range.lo) range.lo = x;
    if (x > range.hi) range.hi = x;
}

bool hasV(const NurbsSurf *s) { return s->vKnots != nullptr && s->vKnots->n > 0; }

bool isCyclic(const NurbsSurf *curve) {
    return curve->uKnots != nullptr && curve->uKnots->endCondition == knots::CyclicEnd;
}

}  // namespace

bool isIsoParCurve(CParametricGeometry *uvCurve, CParametricGeometry *surface, double &start, double &end, int &kind,
                   double &value) {
    kind = 0;
    const Vector first = uvCurve->startPoint();
    Interval us(first[0]), vs(first[1]);
    const Interval range = *uvCurve->domain(0);
    // Samples eleven points: the start point plus ten evenly spaced parameters up to the end of
    // the domain, widening the u and v ranges.
    for (int i = 1; i <= 10; ++i) {
        const double c = i / 10.0;
        const Vector q = uvCurve->pointAt(c * range.hi + (1.0 - c) * range.lo, 0.0);
        widen(us, q[0]);
        widen(vs, q[1]);
    }
    if (us.hi - us.lo < 1e-8) {
        kind = 3;
        value = 0.5 * us.hi + 0.5 * us.lo;
        start = first[1];
        end = uvCurve->endPoint()[1];
        if (std::fabs(value - surface->endU()) < 1e-8) kind = 4;
        return true;
    }
    if (vs.hi - vs.lo < 1e-8) {
        kind = 1;
        value = 0.5 * vs.hi + 0.5 * vs.lo;
        start = first[0];
        end = uvCurve->endPoint()[0];
        if (std::fabs(value - surface->endV()) < 1e-8) kind = 2;
        return true;
    }
    return false;
}

NurbsSurf *parCurveToCons(NurbsSurf *uvCurve, NurbsSurf *surface, bool interpolate, int degree, double tolerance) {
    if (!uvCurve || !surface) return nullptr;
    // The sample count is the sum of the surface degrees times the uv curve's control-point count,
    // clamped to 50..200. For example, a bicubic with 12 points gives 72, and a bilinear with 5
    // points gives 10, raised to 50.
    int n = (surface->uKnots ? surface->uKnots->p : 0) + (surface->vKnots ? surface->vKnots->p : 0);
    n *= uvCurve->uKnots ? uvCurve->uKnots->numCtrlPts() : 1;
    n = n < 50 ? 50 : (n > 200 ? 200 : n);

    // Samples along the uv curve, moved onto the surface; their parameters stay
    // those of the uv curve.
    CMessPunktArray points;
    sampleCurve(points, n, uvCurve, false, false);
    for (int k = 0; k < points.count; ++k) {
        Vector &p = points.items[k].Point;
        // Only Point is replaced; the parameter of each sample stays the one sampled on the uv
        // curve.
        p = surface->evalPoint(p[0], p[1]);
    }
    const bool closed = isCyclic(uvCurve);
    CMessPunktSubset subset(points);
    subset.selectAll();
    NurbsSurf *result = nullptr;
    if (interpolate) {
        result = interpolateCurve(subset, 2, degree, true, closed);
        if (!result) std::cout << "parCurveToCons: fallback to polyline!" << std::endl;
    }
    if (!result) {
        // The polyline through the samples, approximated within the tolerance.
        NurbsSurf *polyline = polylineThroughSubset(subset, closed ? 1 : 0);
        result = approximateControlPoints(polyline, tolerance, degree, 0, 0, 1);
        delete polyline;
    }
    return result;
}

NurbsSurf *parCurveToNurbs(NurbsSurf *a, NurbsSurf *b, bool interpolate, int degree, double tolerance) {
    if (!a || !b) return nullptr;
    NurbsSurf *uvCurve = a, *surface = b;
    // Swaps only when exactly a has a v direction; if both or neither do, a stays the uv curve.
    if (hasV(a) && !hasV(b)) {
        uvCurve = b;
        surface = a;
    }
    if (uvCurve->uKnots && uvCurve->uKnots->p == 1 && uvCurve->nuCtrlPts() > 2)
        return parCurveToCons(uvCurve, surface, interpolate, degree, tolerance);

    double start = 0.0, end = 0.0, value = 0.0;
    int kind = 0;
    if (isIsoParCurve(uvCurve, surface, start, end, kind, value)) {
        const Vector &corner = uvCurve->controlNet[0];
        // Kinds 1 and 2 (v constant) pass the first control point's v, and kinds 3 and 4 pass its
        // u.
        NurbsSurf *iso = kind <= 2 ? isoCurve(surface, corner[1], 3) : isoCurve(surface, corner[0], 2);
        if (!iso) return nullptr;
        // The bounds are ordered, so the piece always runs with increasing parameter, whatever the
        // direction of the uv curve.
        NurbsSurf *piece = subSurface(iso, start < end ? start : end, start < end ? end : start);
        delete iso;
        return piece;
    }

    CMessPunktArray points;
    // Fewer than two facet points gives null.
    if (facetCons(surface, uvCurve, points, tolerance, false) < 2) return nullptr;
    return interpolateCurve(points, 2, degree, true, isCyclic(uvCurve));
}
