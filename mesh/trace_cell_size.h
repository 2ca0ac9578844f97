#pragma once
// The cell size of the point tracers' grids: a first estimate from the bounding box and the number
// of points, then one correction from the number of points per occupied cell, steering the grid
// towards 10 to 50 points per cell.

#include "containers/grid.h"
#include "containers/voxel_grid.h"
#include "containers/messpunkt.h"

// The edge of a cube of which (n / a) * 9 (integer division) fill the points' bounding box, flat
// axes (extent at most 1e-4 of the diagonal D) counting as length 1: solved for the logarithms of
// the cell counts and the cell size.  1.0 for a box with D < 1e-8; D / 42 when the system cannot
// be solved or the solution is not finite (fewer points than a).  A divisor below 1 counts as 1.
double estimateCellSize(const CMessPunktArray &points, int densityDivisor);

// The density correction: with average = pointCount / max(1, occupiedCells), a cell size averaging
// more than 50 points per cell is halved and one averaging fewer than 10 is multiplied by 1.5.
// True when the size changed, so that the caller rebuilds its grid once with it.
bool correctCellSize(int pointCount, int occupiedCells, double &cellSize);

// The voxel grid of the edge-roll trace over the whole array: built with the estimate, corrected
// once and rebuilt when needed.  The caller owns the grid; cellSize receives the size used.
CVoxelGrid *buildTraceVoxelGrid(CMessPunktArray &points, int densityDivisor, double &cellSize);

// The point hash grid of the cylinder trace over the subset's whole point array, estimated and
// corrected the same way; cellSize receives the size used.  Owned by the caller; null when the
// memory for a rebuilt grid cannot be had.
CPointHashGrid *buildTraceHashGrid(const CMessPunktSubset &points, int densityDivisor, double &cellSize);
