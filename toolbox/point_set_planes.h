#pragma once
// Tangent planes of point sets: a least-squares plane through the neighbourhood of
// every point, appended to a plane list with index -1, for analysis pictures that need
// normals of scanned data.  The pieces below are what the grid-driven estimators do per
// point and around the loop; the neighbourhood queries are those of the point-cloud
// grids.

#include "containers/array.h"
#include "containers/messpunkt.h"
#include "numerics/interval.h"

// Sets the block's box to the bounds of its points (CPointBlock::computeBoundingBox) and
// answers the box diagonal.
double resetBlockBox(CPointBlock &block);

// When the neighbourhood holds more than 5 points: fits a plane through them, anchors
// it at anchor (null: the neighbourhood's centroid), appends it with index -1 and
// answers true.  Otherwise false and nothing appended.
bool appendNeighbourhoodPlane(const CPointBlock &neighbourhood, const Vector *anchor,
                              ZQ::Array<CIndexedPlane> &planes);

// The progress line of point i of n: "<percent> % done." when i is a multiple of
// max(1, n / 10).
void printPlaneProgress(int i, int n);
