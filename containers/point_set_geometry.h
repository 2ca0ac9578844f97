#pragma once
// Geometry of data-point sets: centroid and bounding boxes.

#include "containers/messpunkt.h"
#include "containers/vector.h"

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

// The sum of the distances between consecutive positions, plus the closing leg from the
// last to the first when closed; 0 for fewer than two points.
double polygonLengthOfPoints(const CMessPunktArray &points, bool closed);
