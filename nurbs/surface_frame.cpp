/*
 * Reads a surface's first partial derivatives from one derivative table of order 1 and builds the
 * frame from them. Both frame functions share this helper, so the table is evaluated and freed in
 * one place.
 */
#include "nurbs/surface_frame.h"

#include "containers/vector.h"
#include "nurbs/nurbs_surf.h"

namespace {

// The first derivatives at (u, v); false for a curve (only su written).
bool firstDerivatives(NurbsSurf *surface, double u, double v, Vector &su, Vector &sv)
{
    Vector **table = surface->evalDerivatives(1, u, v, nullptr);
    su = table[1][0];
    // A missing v knot vector or one with n = 0 marks a curve; sv is then not read and keeps the
    // caller's value.
    const bool isSurface = surface->vKnots && surface->vKnots->n != 0;
    if (isSurface)
        sv = table[0][1];
    freeDerivativeTable(table, 2);
    return isSurface;
}

}  // namespace

void surfaceFrame(NurbsSurf *surface, double u, double v, Vector &su, Vector &sv, Vector &normal)
{
    if (!firstDerivatives(surface, u, v, su, sv))
        return;
    normal = normalizedVector(crossProduct(su, sv));
}

void surfaceUnitFrame(NurbsSurf *surface, double u, double v, Vector &su, Vector &sv, Vector &normal)
{
    const bool isSurface = firstDerivatives(surface, u, v, su, sv);
    su = normalizedVector(su);
    if (!isSurface)
        return;
    sv = normalizedVector(sv);
    normal = normalizedVector(crossProduct(su, sv));
}
