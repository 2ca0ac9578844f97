/*
 * Moves a boundary row of control points by turning the wanted side of the surface to the u end,
 * working there, and turning it back. orientSideToUEnd and restoreSideOrientation must be called
 * as a pair with the same flags.
 */
#include "toolbox/boundary_side.h"

#include <algorithm>

#include "containers/vector.h"
#include "nurbs/constraint.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/surface_frame.h"

namespace {

// A missing v knot vector, or one whose n is 0, marks a curve.
bool isCurve(const NurbsSurf *s) { return !s->vKnots || s->vKnots->n == 0; }

}  // namespace

bool orientSideToUEnd(NurbsSurf *surface, int side, bool &reversed, bool &swapped)
{
    reversed = false;
    swapped = false;
    if (!surface)
        return false;
    if (isCurve(surface)) {
        if (side == uvSouth || side == uvWest) {
            surface->reverse(0);
            reversed = true;
        }
        return true;
    }
    switch (side) {
    case undefinedPosition:
        return false;
    case uvSouth:
        // Swapping turns the v-start row into the u-start row, and reversing u then carries it to
        // the u end.
        surface->swapUV();
        surface->reverse(0);
        swapped = true;
        reversed = true;
        return true;
    case uvNorth:
        surface->swapUV();
        swapped = true;
        return true;
    case uvWest:
        surface->reverse(0);
        reversed = true;
        return true;
    default:
        return true;
    }
}

bool restoreSideOrientation(NurbsSurf *surface, bool reversed, bool swapped)
{
    if (!surface)
        return false;
    // Reversing before swapping undoes the swap-then-reverse of orientSideToUEnd; the other order
    // would leave a uvSouth surface reversed in both directions.
    if (reversed)
        surface->reverse(0);
    if (swapped)
        surface->swapUV();
    return true;
}

bool offsetBoundaryRow(NurbsSurf *surface, double distance, int side)
{
    bool reversed = false, swapped = false;
    // The returned flag is not checked; a failed turn leaves both flags false, so the restore does
    // nothing.
    orientSideToUEnd(surface, side, reversed, swapped);
    if (surface)
        offsetLastRow(surface, distance);
    return restoreSideOrientation(surface, reversed, swapped);
}

void offsetLastRow(NurbsSurf *surface, double distance)
{
    Vector samples;
    // A curve takes one sample in place of the v basis maxima.
    if (isCurve(surface))
        samples = Vector(1);
    else
        surface->vKnots->basisMaxima(samples);
    const double u0 = surface->endU();
    Vector b(3), su, sv, normal;
    for (int j = 0; j < samples.n; ++j) {
        surfaceUnitFrame(surface, u0, samples[j], su, sv, normal);
        for (int c = 0; c < 3; ++c)
            b[c] += su[c];
    }
    // The floor avoids a division by zero; a zero sum then stays zero and the row does not move.
    b.divideBy(std::max(norm(b), 2.2e-16));
    const int last = surface->nuCtrlPts() - 1;
    for (int j = 0; j < surface->nvCtrlPts(); ++j) {
        double w = 1.0;
        // The weight is returned separately and goes back unchanged in slot 3 of the moved point.
        const Vector P = surface->pointAndWeight(last, j, w);
        Vector moved(4);
        for (int c = 0; c < 3; ++c)
            moved[c] = P[c] + distance * b[c];
        moved[3] = w;
        surface->setControlPoint(last, j, moved);
    }
}
