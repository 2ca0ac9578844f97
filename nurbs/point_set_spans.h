#pragma once
// Selections of data points by the knot windows of control points.

#include "containers/messpunkt.h"

class NurbsSurf;

// Empties target, then appends in source order every source point whose
// parameters lie in the knot window of control points i0..i1 x j0..j1: in u from
// the knot (span of the basis maximum of i0) - (pu/2 + 1), not below index pu, to
// the knot (span of the maximum of i1) + pu/2 + 1, not above n + 1; in v
// likewise (a curve has no v window).
void selectPointsInSpans(const CMessPunktSubset &source, CMessPunktSubset &target, int i0, int i1, int j0, int j1,
                         NurbsSurf *surface);
// The window of the single control point (i, j).
void selectPointsInSpan(const CMessPunktSubset &source, CMessPunktSubset &target, int i, int j, NurbsSurf *surface);
