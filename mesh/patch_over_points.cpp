/*
 * Builds a plane NURBS patch over measured points. It projects them into a frame perpendicular to
 * N through the plane-fit point M and turns that frame by the angle minAreaRectangle finds. It
 * sets each point's uv to its coordinates in the turned frame and lays a 2 by 2 control net over
 * the enlarged bounds. Finally it inverts the points onto the patch and, for n > 2, imprints
 * through them; both of these run only after every uv is set.
 */
#include "mesh/patch_over_points.h"

#include <cmath>

#include "containers/list.h"
#include "containers/messpunkt.h"
#include "containers/vertex.h"
#include "mesh/min_area_rectangle.h"
#include "numerics/matrix.h"
#include "numerics/plane_fit.h"
#include "numerics/rotation.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"
#include "nurbs/surface_imprint.h"

namespace {

// This keeps only the first three components.
Vector p3(const Vector &v) { return Vector(v[0], v[1], v[2]); }

// The point M + a K + b J.
Vector framePoint(const Vector &M, const Vector &K, double a, const Vector &J, double b)
{
    return Vector(M[0] + a * K[0] + b * J[0], M[1] + a * K[1] + b * J[1], M[2] + a * K[2] + b * J[2]);
}

}  // namespace

NurbsSurf *fitPatchOverPoints(CMessPunktSubset *points, Vector N, int n)
{
    // A direction of any length gives the same patch: the frame is made of unit vectors.
    N = p3(N);
    // The check comes before normalising, which would otherwise divide by a zero length.
    if (norm(N) <= 0.0) return nullptr;
    N = normalizedVector(N);
    Vector M(3), unusedNormal(3);
    fitPlaneToSubset(*points, M, unusedNormal);
    M = p3(M);
    // K is a unit vector perpendicular to N, and J = N x K completes the frame; the fitted plane's
    // own normal is not used.
    Vector K = normalizedVector(perpendicularTo(N, 0.0));
    Vector J = crossProduct(N, K);

    ZQ::List<CVertex<float, 2>> planar;
    for (int k = 0; k < points->size(); ++k) {
        const Vector d = vectorDifference(p3((*points)[k].Point), M);
        CVertex<float, 2> q;
        q[0] = (float)dotProduct(d, K);
        q[1] = (float)dotProduct(d, J);
        planar.append(q);
    }
    ZQ::List<CVertex<float, 2>> corners;
    double theta = 0.0;
    // Only the winning angle is used; the corners, given in the unturned frame, are discarded.
    minAreaRectangle(planar, corners, theta, 0.0);
    const CRotation R(N, theta * M_PI / 180.0);
    K = p3(matrixTimesVector(R, K));
    J = p3(matrixTimesVector(R, J));

    double aMin = 0.0, aMax = 0.0, bMin = 0.0, bMax = 0.0;
    for (int k = 0; k < points->size(); ++k) {
        MessPunkt &p = (*points)[k];
        const Vector d = vectorDifference(p3(p.Point), M);
        const double a = dotProduct(d, K), b = dotProduct(d, J);
        // The first point sets all four bounds. The else-if holds because a value above the
        // maximum cannot also be below the minimum.
        if (k == 0) {
            aMin = aMax = a;
            bMin = bMax = b;
        } else {
            if (a > aMax) aMax = a;
            else if (a < aMin) aMin = a;
            if (b > bMax) bMax = b;
            else if (b < bMin) bMin = b;
        }
        p.uv = Vector(a, b);
    }
    const double da = std::fabs(aMax - aMin), db = std::fabs(bMax - bMin), f = 0.05;

    // Degree 1 with one span each way, and setRange puts the parameters on the points' own bounds.
    // So a point's frame coordinates fall inside the parameter ranges.
    knots ku(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform), kv(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    ku.setRange(aMin, aMax);
    kv.setRange(bMin, bMax);
    NurbsSurf *patch = new NurbsSurf(&ku, &kv);
    // The control points sit 5 % beyond each bound while the parameter range stays at the bounds.
    // Example: a from 0 to 10 puts the control points at a = -0.5 and 10.5.
    const double a0 = aMin - f * da, a1 = aMax + f * da, b0 = bMin - f * db, b1 = bMax + f * db;
    patch->setCartesianControlPointAt(0, 0, framePoint(M, K, a0, J, b0));
    patch->setCartesianControlPointAt(0, 1, framePoint(M, K, a0, J, b1));
    patch->setCartesianControlPointAt(1, 0, framePoint(M, K, a1, J, b0));
    patch->setCartesianControlPointAt(1, 1, framePoint(M, K, a1, J, b1));
    PointInversion(patch, points, 10);

    // Both extents being zero skips the imprint, so the divisions below never meet a zero divisor:
    // da >= db with da = 0 forces db = 0 too.
    if (n > 2 && (da > 0.0 || db > 0.0)) {
        int cu = n, cv = n;
        // The longer side gets n spans and the shorter one a proportional count rounded up.
        // Example: n = 8, da = 10, db = 3 gives cv = ceil(2.4) = 3.
        if (da >= db)
            cv = (int)std::ceil(n * db / da);
        else
            cu = (int)std::ceil(n * da / db);
        Imprint(*patch, *points, 1, cu + 1, cv + 1);
    }
    return patch;
}
