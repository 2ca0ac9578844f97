#pragma once
// The grid-driven tangent-plane estimators of point sets: one least-squares plane per point
// whose grid neighbourhood holds more than 5 points, appended to a plane list with index -1.
// They print their progress ("... Normals", "% done." lines and the final plane count) on the
// standard output.

#include "containers/array.h"
#include "containers/messpunkt.h"
#include "mesh/point_grids.h"
#include "numerics/interval.h"

// Over a block grid built on the same point Vector: the neighbourhood of every point of the
// block is the set of points closer than 0.95 cell sizes; the plane is anchored at the
// neighbourhood's centroid.
void estimatePlanesFromGrid(const CPointBlock &points, ZQ::Array<CIndexedPlane> &planes, const CBlockGrid &grid);

// Rewrites the block's bounding box, builds a cell grid with the cell size box diagonal / (2 x)
// and takes for every point the points within 0.3 cell sizes on each axis; the plane is anchored
// at the point itself.
void estimatePlanes(CPointBlock &points, ZQ::Array<CIndexedPlane> &planes, double x);
