// Offsets of curves along a reference direction.
#include "nurbs/directional_offsets.h"

#include <cmath>
#include <iostream>

#include "containers/vector.h"
#include "nurbs/line_curve.h"
#include "nurbs/linear_offsets.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/parametric_geometry.h"
#include "nurbs/projection_problems.h"

namespace {

// The clamp keeps rounding just beyond [-1, 1] away from acos.
double clampedAcos(double c) { return std::acos(c < -1.0 ? -1.0 : (c > 1.0 ? 1.0 : c)); }

// The unit tangent at t; on a NurbsSurf the bisector of the tangents just before and after t.
Vector offsetTangent(CParametricGeometry *curve, NurbsSurf *nurbs, double t) {
    if (!nurbs) return normalizedVector(curve->tangentAt(t));
    // A step of 1e-6 on each side, so a tangent at a knot averages the two one-sided directions.
    const double delta = 100.0 * 1e-8;
    const Vector after = normalizedVector(curve->tangentAt(t + delta));
    const Vector before = normalizedVector(curve->tangentAt(t - delta));
    return normalizedVector(vectorSum(after, before));
}

}  // namespace

NurbsSurf *offsetCurveAlongDirection(CParametricGeometry *curve, double a, double b, const Vector &V,
                                     ZQ::List<double> &samples, CMessPunktArray &points) {
    if (!curve || V.n != 3) return nullptr;
    if (samples.count == 0) curve->facetCurve(samples, 0.005, true, 2000, false, false, -1.0);
    NurbsSurf *nurbs = dynamic_cast<NurbsSurf *>(curve);
    const double d0 = std::sqrt(a * a + b * b);
    // Supplies a start parameter for projecting each look-ahead point back onto the curve.
    CEstimateCurveParam estimator(curve);
    Vector K;

    for (int i = 0; i < samples.count; ++i) {
        const double t = samples[i];
        const Vector P = curve->pointAt(t, 0.0);
        const Vector T = offsetTangent(curve, nurbs, t);
        Vector I = normalizedVector(crossProduct(T, V));
        if (clampedAcos(cosAngle(T, V)) < 0.017453292519943295)
            std::cout << "instable Cross " << i << T << V << std::endl;
        const double tv = dotProduct(T, V);
        Vector J(V);
        // J is V with its component along the unit tangent removed, which makes it perpendicular
        // to T before normalizing.
        for (int c = 0; c < 3; ++c) J[c] -= tv * T[c];
        J.normalize();
        if (a < 0.0) J.scaleBy(-1.0);
        if (b < 0.0) I.scaleBy(-1.0);

        I = offsetDirection(I, b, J, a);
        // K holds the previous sample's direction. A cosine below -0.9 means the frame flipped,
        // and D is turned back to stay continuous.
        if (i >= 1 && dotProduct(K, I) < -0.9) I.scaleBy(-1.0);

        Vector L(P);
        // The look-ahead point lies 1.25 d0 out. If any part of the curve is closer to it than
        // that distance, the offset would fold over the curve.
        for (int c = 0; c < 3; ++c) L[c] += 1.25 * d0 * I[c];
        double tEst = estimator.estimate(L);
        projectPointOnCurve(curve, L, tEst);
        const double dd = projectPointOnCurve(curve, L, tEst);

        // The record is kept only when the look-ahead point is almost as far from the curve as
        // intended; d0 = 0 always keeps it.
        if (d0 == 0.0 || dd > 0.9995 * 1.25 * d0) appendOffsetRecord(points, P, d0, I, tEst, J, i);
        K = I;
    }
    removeSharpTurns(points, 0.9 * M_PI);
    // The closed flag is 1 for a closed curve, so the polyline closes too.
    return polylineThroughArray(points, curve->isClosed() ? 1 : 0);
}

int removeSharpTurns(CMessPunktArray &points, double maxAngle) {
    const int m = points.count;
    int p = 1;
    // The bound reads points.count on each pass, since removals shorten the array.
    while (p < points.count - 1) {
        const Vector e0 = vectorDifference(points[p].Point, points[p - 1].Point);
        const Vector e1 = vectorDifference(points[p + 1].Point, points[p].Point);
        if (clampedAcos(cosAngle(e0, e1)) > maxAngle) {
            points.removeAt(p);
            // Steps back so that the previous point is tested with its new neighbour. Removing
            // point 3 re-tests point 2; p never drops below 1.
            if (p >= 2) --p;
        } else {
            ++p;
        }
    }
    return m - points.count;
}
