/*
 * Converts between NurbsSurf and the host's ON_NurbsSurface and ON_NurbsCurve by copying control
 * points as homogeneous points and copying knots with an index shift of one. A missing knot vector
 * counts as one control point of degree zero, so a curve stored as a surface converts with nv = 1.
 * Each direction copies pu + nu - 1 knots, our values 1 to pu + nu - 1.
 */
#include "plugin/host_nurbs.h"

#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "platform/host/on_types.h"

namespace {

int controlPointCount(const knots *k) { return k ? k->numCtrlPts() : 1; }
int degreeOf(const knots *k) { return k ? k->p : 0; }

ON_4dPoint homogeneous(const NurbsSurf *s, int i, int j)
{
    // Control points are stored with u varying fastest: with nu = 4, point (1, 2) is entry 9.
    const Vector &h = s->controlNet[i + j * controlPointCount(s->uKnots)];
    // A three-component point gets weight 1; a fourth component goes over unchanged as w.
    return ON_4dPoint(h[0], h[1], h[2], h.n > 3 ? h[3] : 1.0);
}

}  // namespace

ON_NurbsSurface *toONNurbsSurface(const NurbsSurf *s)
{
    if (s == nullptr)
        return nullptr;
    const int nu = controlPointCount(s->uKnots), nv = controlPointCount(s->vKnots);
    const int pu = degreeOf(s->uKnots), pv = degreeOf(s->vKnots);
    // For a bicubic surface with 4 x 4 points this gives orders 4 and 4, and 3 + 4 - 1 = 6 knots
    // copied per direction below.
    ON_NurbsSurface *result = new ON_NurbsSurface(3, s->rational, pu + 1, pv + 1, nu, nv);
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j)
            result->SetCV(i, j, homogeneous(s, i, j));
    // The uKnots test in the loop condition skips the copy when the vector is missing, which
    // leaves the host's knots unset.
    for (int k = 0; s->uKnots && k <= pu + nu - 2; ++k)
        result->SetKnot(0, k, s->uKnots->value(k + 1));
    for (int k = 0; s->vKnots && k <= pv + nv - 2; ++k)
        result->SetKnot(1, k, s->vKnots->value(k + 1));
    return result;
}

ON_NurbsCurve *toONNurbsCurve(const NurbsSurf *s)
{
    if (s == nullptr)
        return nullptr;
    const int nu = controlPointCount(s->uKnots), nv = controlPointCount(s->vKnots);
    const int pu = degreeOf(s->uKnots);
    ON_NurbsCurve *result = new ON_NurbsCurve(3, s->rational, pu + 1, nu);
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j)
            result->SetCV(i, homogeneous(s, i, j));  // the last row stays
    for (int k = 0; s->uKnots && k <= pu + nu - 2; ++k)
        result->SetKnot(k, s->uKnots->value(k + 1));
    return result;
}

NurbsSurf *fromONNurbsSurface(const ON_NurbsSurface &surface)
{
    if (!surface.IsValid())
        return nullptr;
    const int nu = surface.CVCount(0), nv = surface.CVCount(1);
    Vector uValues(surface.KnotCount(0)), vValues(surface.KnotCount(1));
    for (int k = 0; k < uValues.n; ++k)
        uValues[k] = surface.Knot(0, k);
    for (int k = 0; k < vValues.n; ++k)
        vValues[k] = surface.Knot(1, k);
    // The knots are built from the host's full knot array, with n = CV count - 1 and degree =
    // order - 1; an unhealthy result returns null before anything is allocated.
    const knots u(uValues, nu - 1, surface.Order(0) - 1), v(vValues, nv - 1, surface.Order(1) - 1);
    if (!u.isHealthy || !v.isHealthy)
        return nullptr;
    NurbsSurf *result = new NurbsSurf(&u, &v);
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const ON_4dPoint cv = surface.CV(i, j);
            // A zero weight is replaced by 1 to avoid dividing by zero; the point is divided by
            // its weight before it is stored together with that weight.
            const double w = cv.w != 0 ? cv.w : 1.0;
            result->setControlPointWeighted(i, j, Vector(cv.x / w, cv.y / w, cv.z / w), w);
        }
    if (surface.IsRational())
        result->rational = true;
    return result;
}
