/*
 * Converts any parametric curve into a NURBS curve by sampling it into data points, approximating
 * them by least squares, then fitting that approximation onto the curve and checking it against
 * the curve. toNurbsWithinTolerance makes up to two attempts, each at a tolerance five times
 * smaller than the last. toNurbsLengthChecked wraps it with an arc-length check and one retry.
 * toNurbsByPolyline instead starts from the facet polyline with a uniform knot vector. Returned
 * curves are new objects: every discarded intermediate is deleted here.
 */
#include "nurbs/curve_conversion.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include "containers/list.h"
#include "numerics/interval.h"
#include "containers/messpunkt.h"
#include "containers/vector.h"
#include "nurbs/arc_length_samplers.h"
#include "nurbs/control_polygon_turns.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/parametric_geometry.h"
#include "nurbs/point_approximation.h"
#include "nurbs/projection_problems.h"
#include "nurbs/tolerance_fit.h"
#include "nurbs/line_curve.h"

namespace {

// A curve without u knots counts as open, so trimToEnds still applies to it.
bool isCyclic(const NurbsSurf *c) { return c->uKnots && c->uKnots->endCondition == knots::CyclicEnd; }

// A data point at t with the curve's tangent when it is longer than minTangent.
void appendSample(CMessPunktArray &points, CParametricGeometry *curve, double t, bool withTangent, double minTangent)
{
    MessPunkt p(curve->pointAt(t, 0.0), Vector(t, 0.0));
    if (withTangent) {
        const Vector T = curve->tangentAt(t);
        if (norm(T) > minTangent)
            p.Tangent = T;
    }
    points.append(p);
}

void sampleForApproximation(CParametricGeometry *curve, bool withTangents, CMessPunktArray &points)
{
    NurbsSurf *nurbs = dynamic_cast<NurbsSurf *>(curve);
    // A degree-1 NURBS curve is taken exactly: its control points become the data points, each
    // with parameter (0, 0) and no tangent, and no grid sampling is done.
    if (nurbs && nurbs->isCurve() && nurbs->uKnots && nurbs->uKnots->p == 1) {
        for (int i = 0; i < nurbs->nuCtrlPts(); ++i)
            points.append(MessPunkt(nurbs->cartesianControlPointValue(i, 0), Vector(0.0, 0.0)));
        return;
    }
    ZQ::List<double> t;
    spacedParameterGrid(curve, 0.75, t);
    const int n = t.size();
    for (int i = 0; i + 1 < n; ++i)
        appendSample(points, curve, t[i], withTangents, 1e-6);
    // The last parameter of a closed curve repeats its first point and is left out. On an open
    // curve it gets minTangent -1, so a requested tangent is stored there even when it is zero.
    if (!curve->isClosed() && n > 0)
        appendSample(points, curve, t[n - 1], withTangents, -1.0);
}

// Raises a straight two-point segment to the requested degree.
void raiseSegment(NurbsSurf *c, int degree)
{
    // Only a degree-1 curve with two control points is touched, and elevateDegree is called degree
    // - 1 times. For degree 3 that is two calls; any other curve is left as it is.
    if (c->uKnots && c->uKnots->p == 1 && c->nuCtrlPts() == 2)
        for (int k = 1; k < degree; ++k)
            elevateDegree(c, 0);
}

// c replaced by its piece between the projections of the curve's end points.
void trimToEnds(NurbsSurf *&c, CParametricGeometry *curve)
{
    // Both projections start from c's domain ends. When subSurface answers null, c is kept
    // untrimmed; otherwise the old curve is deleted and the caller's pointer now refers to the
    // piece.
    double s0 = c->startU(), s1 = c->endU();
    projectPointOnCurve(c, curve->startPoint(), s0);
    projectPointOnCurve(c, curve->endPoint(), s1);
    if (NurbsSurf *piece = subSurface(c, s0, s1)) {
        delete c;
        c = piece;
    }
}

// Example: L = 10 accepts new lengths from 8.5 to 11.5, with the ends decided by
// Interval::contains.
bool lengthAgrees(double L, double Lnew) { return Interval(0.85 * L, 1.15 * L).contains(Lnew); }

double pointDistance(const Vector &a, const Vector &b)
{
    double sum = 0.0;
    for (int k = 0; k < 3; ++k)
        sum += (a[k] - b[k]) * (a[k] - b[k]);
    return std::sqrt(sum);
}

// The largest distance between the curve and c, measured both ways: 16 points a knot
// span of c (at least 64) along each, evenly spaced in its parameter, each projected
// onto the other from the foot of the point before.  Infinite when a distance is not a
// number.
double largestDistanceBetween(CParametricGeometry *curve, NurbsSurf *c)
{
    // Spans are counted as n - p + 1 from the knot vector. With n = 9 and p = 3 that is 7 spans
    // and 112 samples; 3 spans still give the minimum of 64.
    const int spans = c->uKnots ? std::max(1, c->uKnots->n - c->uKnots->p + 1) : 1;
    const int n = std::max(64, 16 * spans);
    double worst = 0.0;
    const auto farthest = [&](CParametricGeometry *from, CParametricGeometry *onto) {
        const double a = from->startU(), b = from->endU();
        double t = onto->startU();
        for (int k = 0; k <= n; ++k) {
            const Vector P = from->pointAt(a + (b - a) * k / n, 0.0);
            projectPointOnCurve(onto, P, t);
            const double d = pointDistance(P, onto->pointAt(t, 0.0));
            // Once a distance is not finite, worst is infinite, and std::max keeps it infinite for
            // every later sample and for the second direction.
            worst = std::isfinite(d) ? std::max(worst, d) : std::numeric_limits<double>::infinity();
        }
    };
    farthest(curve, c);
    farthest(c, curve);
    return worst;
}

}  // namespace

NurbsSurf *toNurbsWithinTolerance(CParametricGeometry *curve, double tol, int degree, bool refine, bool uniformKnots,
                                  bool fixEnds, bool withTangents, bool *ok)
{
    if (!curve)
        return nullptr;
    CMessPunktArray points;
    sampleForApproximation(curve, withTangents, points);
    const bool closed = curve->isClosed();
    // The first approximation is a fraction of the tolerance, never coarser than two thirds
    // of the spacing of its data points (0.5 at their nominal spacing of 0.75).
    const double callersTol = tol, coarsest = (2.0 / 3.0) * curve->length() / std::max(1, points.count - 1);
    NurbsSurf *result = nullptr;
    for (int attempt = 0; attempt < 2; ++attempt) {
        delete result;
        // Example: tol 0.3 gives fraction 0.02. With 101 points on a curve of length 75, coarsest
        // is 0.5, so tApprox is 0.02. A negative tol gives 0.
        const double fraction = std::max(0.0, tol / 15.0);
        const double tApprox = coarsest > 0.0 ? std::min(coarsest, fraction) : fraction;
        result = approximatePoints(points, closed, tApprox, degree, false);
        bool accepted = true;
        if (refine && result) {
            raiseSegment(result, degree);
            // A failed fit sets ok false and rejects the attempt. A sharp turn rejects it too but
            // leaves ok as it was.
            if (!tierToCurve(&result, curve, tol, nullptr, true, true, uniformKnots, fixEnds, false, 2500)) {
                if (ok)
                    *ok = false;
                accepted = false;
            } else if (hasSharpTurn(result)) {
                accepted = false;
            } else {
                if (!isCyclic(result) && !fixEnds)
                    trimToEnds(result, curve);
                // The fit accepts a little more than its tolerance: the result counts only
                // when it lies within the caller's tolerance of the curve.
                accepted = largestDistanceBetween(curve, result) <= callersTol;
                if (ok)
                    *ok = accepted;
            }
        }
        // tol shrinks after every attempt, but acceptance is still judged against callersTol.
        // Without refine, accepted stays true, so only one attempt is made.
        tol /= 5.0;
        if (accepted)
            break;
    }
    return result;
}

NurbsSurf *toNurbsLengthChecked(CParametricGeometry *curve, double tol, int degree, bool refine, bool uniformKnots,
                                bool fixEnds, bool withTangents, bool *ok)
{
    if (ok)
        *ok = false;
    if (!curve)
        return nullptr;
    const double L = curve->length();
    NurbsSurf *r = toNurbsWithinTolerance(curve, tol, degree, refine, uniformKnots, fixEnds, withTangents, ok);
    // Without refine the length is never checked, and r is returned as it is.
    if (!refine || !r)
        return r;
    double Lnew = r->length();
    if (lengthAgrees(L, Lnew))
        return r;
    std::cout << "Length of Curves do not match. " << L << " " << Lnew << std::endl;
    delete r;
    // The retry starts at tol / 5, and toNurbsWithinTolerance may divide that by 5 again inside.
    r = toNurbsWithinTolerance(curve, tol / 5.0, degree, refine, uniformKnots, fixEnds, withTangents, ok);
    if (!r)
        return nullptr;
    Lnew = r->length();
    if (lengthAgrees(L, Lnew))
        return r;
    std::cout << " lNew not Reached at second stage, returning NULL lNew=" << Lnew << "current l=" << L << std::endl;
    delete r;
    return nullptr;
}

NurbsSurf *toNurbsByPolyline(CParametricGeometry *curve, double tol, int degree)
{
    if (!curve)
        return nullptr;
    // Closedness here comes from the end points lying nearer than 0.02, not from isClosed.
    const bool closed = norm(vectorDifference(curve->startPoint(), curve->endPoint())) < 0.02;
    ZQ::List<double> t;
    // Facets at 0.9 tol with verification, at most 5000 points per span, no exact stage, C0 breaks
    // ignored and no maxChord splitting.
    curve->facetCurve(t, 0.9 * tol, true, 5000, false, true, -1.0);
    const int n = t.size();
    CMessPunktArray points(n + 1);
    for (int i = 0; i + 1 < n; ++i)
        appendSample(points, curve, t[i], true, 1e-6);
    if (!closed && n > 0)
        appendSample(points, curve, t[n - 1], true, -1.0);
    if (points.count < 2)
        return nullptr;
    NurbsSurf *c = polylineThroughArray(points, closed ? 1 : 0);
    if (!c)
        return nullptr;
    const int m = c->nuCtrlPts();
    // Degree is capped at m - 1 and kept at least 1. For example, 3 control points with degree 3
    // give p = 2.
    const int p = std::min(degree, std::max(1, m - 1));
    c->setUKnots(new knots(m - 1, p, 0.0, 1.0, closed ? knots::CyclicEnd : knots::ClampedEnd,
                           knots::Uniform));
    raiseSegment(c, degree);
    // trimToEnds runs only when the fit succeeds, the curve counts as closed and the result is not
    // cyclic. The curve is returned whether or not the fit succeeded.
    if (tierToCurve(&c, curve, tol, nullptr, true, true, false, !closed, false, 2500) && !isCyclic(c) && closed)
        trimToEnds(c, curve);
    return c;
}
