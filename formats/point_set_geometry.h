#pragma once
// Geometry of data-point sets: centroid and bounding boxes.

#include "numerics/messpunkt.h"
#include "numerics/vector.h"

// The mean of the selected points' positions (three components; each point adds
// its first components up to three); (0, 0, 0) for an empty subset.
Vector centroidOfPoints(const CMessPunktSubset &points);
// The mean of the Vectors in the same way (each adds its first components up to
// three); (0, 0, 0) for an empty array.
Vector centroidOfVectors(const ZQ::Array<Vector> &vectors);

// A new array of two Vectors {minimum, maximum} of the positions' first three
// coordinates, which the caller releases with delete[]; two zero Vectors of three
// components when there is no point.
Vector *subsetBoundingBox(const CMessPunktSubset &points);
Vector *pointArrayBoundingBox(const CMessPunktArray &points);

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
