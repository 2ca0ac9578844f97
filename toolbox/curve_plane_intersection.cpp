/*
 * Finds where a curve meets a plane by minimising half the squared signed distance of the curve
 * point from the plane over the single parameter t. intersectCurvePlane scans a sample list for
 * spans that touch or straddle the plane. It runs one bounded minimisation per span and checks the
 * distance again afterwards. The faceted variant supplies the curve's facet parameters as that
 * list. findCurvePlaneIntersection runs one unbounded minimisation from a given start or from the
 * nearest facet point. The problem object reads only the curve's derivative table and the plane
 * point and normal copied at construction.
 */
#include "toolbox/curve_plane_intersection.h"

#include <cmath>
#include <iostream>

#include "nurbs/parametric_geometry.h"

namespace {

// (c(t) - Q).n over three coordinates.
double signedDistance(CParametricGeometry *curve, const CPlane &plane, double t) {
    const Vector c = curve->pointAt(t, 0.0);
    // The sign is the reverse of the problem's s. The caller uses only its magnitude and the sign
    // of a product of two such values, so the reversal does not matter.
    double s = 0.0;
    for (int i = 0; i < 3; ++i)
        s += (c[i] - plane.origin[i]) * plane.normal[i];
    return s;
}

}  // namespace

CIntersectCurvePlane::CIntersectCurvePlane(CParametricGeometry *c, const CPlane &plane)
    : CConjugateGradient(1, true), curve(c), planePoint(3), planeNormal(3), work(3) {
    // The gradient comes from evaluate itself rather than from finite differences.
    m_bFiniteDifferences = false;
    for (int i = 0; i < 3; ++i) {
        planePoint[i] = plane.origin[i];
        planeNormal[i] = plane.normal[i];
    }
}

CIntersectCurvePlane::~CIntersectCurvePlane() {}

double CIntersectCurvePlane::evaluate(int mode, Vector &g, Vector &x, double alpha, Vector &d) {
    const double t = x[0] + alpha * d[0];
    Vector **table = curve->derivatives(1, t, 0.0);
    const Vector &c = table[0][0], &dc = table[1][0];
    double s = 0.0, slope = 0.0;
    for (int i = 0; i < 3; ++i) {
        work[i] = planePoint[i] - c[i];
        s += work[i] * planeNormal[i];
        slope += dc[i] * planeNormal[i];
    }
    if (mode == 1)
        g[0] = -s * slope;
    return 0.5 * s * s;
}

bool intersectCurvePlane(CParametricGeometry *curve, const CPlane &plane, const ZQ::List<double> &params,
                         ZQ::List<double> &result, double eps) {
    if (params.count < 2)
        return false;
    ZQ::List<Interval> candidates;
    double previous = signedDistance(curve, plane, params[0]);
    for (int i = 1; i < params.count; ++i) {
        const double s = signedDistance(curve, plane, params[i]);
        // A product below 0.001 covers both a change of side (a negative product) and two ends
        // near the plane. Distances 0.02 and 0.03 give 0.0006, a candidate; 0.5 and 0.5 give 0.25,
        // none.
        if (std::fabs(previous) < eps || std::fabs(s) < eps || previous * s < 0.001)
            candidates.append(Interval(params[i - 1], params[i]));
        previous = s;
    }
    CIntersectCurvePlane problem(curve, plane);
    Vector x(1), bound(1);
    for (int k = 0; k < candidates.count; ++k) {
        const Interval &span = candidates[k];
        // Each span starts from its middle and is bounded by its own ends, so a refinement stays
        // inside it. The same problem gets new bounds for every span.
        x[0] = 0.5 * span.hi + 0.5 * span.lo;
        bound[0] = span.lo;
        problem.setLowerBounds(bound);
        bound[0] = span.hi;
        problem.setUpperBounds(bound);
        problem.minimize(x, 30, 0);
        Vector **table = curve->derivatives(1, x[0], 0.0);
        // The kept test is on |s| itself, not on the objective that minimize returns, so eps here
        // is a distance.
        double d = 0.0;
        for (int i = 0; i < 3; ++i)
            d += (problem.planePoint[i] - table[0][0][i]) * problem.planeNormal[i];
        if (std::fabs(d) < eps)
            result.append(x[0]);
    }
    return result.count > 0;
}

bool intersectCurvePlaneFaceted(CParametricGeometry *curve, const CPlane &plane, ZQ::List<double> &result, double eps,
                                double chordTol) {
    ZQ::List<double> params;
    curve->facetCurve(params, chordTol, false, 2000, false, false, -1);
    return intersectCurvePlane(curve, plane, params, result, eps);
}

bool findCurvePlaneIntersection(CParametricGeometry *curve, const CPlane &plane, double &t, const double *start,
                                double eps) {
    if (start != nullptr) {
        t = *start;
    } else {
        // The facet parameter whose point is nearest to the plane's point (the first of equals).
        ZQ::List<double> params;
        curve->facetCurve(params, 0.01, false, 2000, false, false, -1);
        double best = 0.0;
        for (int i = 0; i < params.count; ++i) {
            // Only the point row of the table is needed, so order 0 is requested.
            const Vector &c = curve->derivatives(0, params[i], 0.0)[0][0];
            double d2 = 0.0;
            for (int k = 0; k < 3; ++k)
                d2 += (plane.origin[k] - c[k]) * (plane.origin[k] - c[k]);
            if (i == 0 || d2 < best) {
                best = d2;
                t = params[i];
            }
        }
    }
    CIntersectCurvePlane problem(curve, plane);
    Vector x(1);
    x[0] = t;
    // f is the objective s^2 / 2, so eps bounds half a squared distance. Example: eps = 1e-8
    // accepts |s| below about 1.4e-4.
    const double f = problem.minimize(x, 20, 0);
    t = x[0];
    return f < eps;
}
