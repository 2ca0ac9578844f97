/*
 * Builds flat NURBS start patches in the fitted plane of a point set. A bilinear patch spans the
 * scaled extent of the points in that plane. Knot insertion refines it to nu x nv evenly spaced
 * control points, which are then copied into a surface of the requested degrees.
 */
#include "nurbs/planar_base_patch.h"

#include <algorithm>

#include "numerics/point_set_frames.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"

NurbsSurf *planarBasePatch(CMessPunktSubset &points, int nu, int nv, int pu, int pv, double fu, double fv) {
    Vector normal, a1, a2, c;
    double min1, max1, min2, max2;
    // The frame gives the plane's axes a1, a2, its centre c and the points' extents along both
    // axes.
    planeFrameOfPoints(points, normal, a1, a2, c, min1, max1, min2, max2);

    // The degree is capped by the control point count, e.g. nu = 3 with pu = 5 gives degree 2.
    const knots uk(nu - 1, std::min(pu, nu - 1), 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    const knots vk(nv - 1, std::min(pv, nv - 1), 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *S = new NurbsSurf(&uk, &vk);

    // The bilinear corner patch, refined to nu x nv evenly spaced control points.
    const knots bilinear(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf B(&bilinear, &bilinear);
    // A corner is the centre moved by s1 along a1 and s2 along a2.
    auto corner = [&](double s1, double s2) {
        Vector p(c);
        for (int k = 0; k < 3; ++k)
            p[k] += s1 * a1[k] + s2 * a2[k];
        return p;
    };
    B.setCartesianControlPoint(0, 0, corner(fu * min1, fv * min2));
    B.setCartesianControlPoint(1, 0, corner(fu * max1, fv * min2));
    B.setCartesianControlPoint(0, 1, corner(fu * min1, fv * max2));
    B.setCartesianControlPoint(1, 1, corner(fu * max1, fv * max2));
    // A degree-1 patch interpolates its control points at the knots, so inserting i/(nu - 1)
    // spreads them evenly; nu = 4 inserts 1/3 and 2/3, giving control points at 0, 1/3, 2/3 and 1
    // of the extent.
    for (int i = 1; i <= nu - 2; ++i)
        B.insertKnot(double(i) / (nu - 1), 1, 0);
    for (int j = 1; j <= nv - 2; ++j)
        B.insertKnot(double(j) / (nv - 1), 1, 1);

    // All copied control points lie in the plane, so S stays flat whatever its degrees.
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const Vector h = B.homogeneousControlPoint(i, j);  // divided by its weight
            S->setControlPointWeighted(i, j, Vector(h[0], h[1], h[2]), 1.0);
        }
    return S;
}

NurbsSurf *planarBasePatchOfDegree(CMessPunktSubset &points, int nu, int nv, double fu, double fv, int p) {
    return planarBasePatch(points, nu, nv, p, p, fu, fv);
}
