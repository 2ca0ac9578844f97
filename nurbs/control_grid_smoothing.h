#pragma once
// Filling the missing points of a control grid from the given ones by a 3 x 3 mask equation.
//
// A point grid is a ZQ::Grid of Vectors: an entry with no components is empty, every other entry
// is a given point of 3 (x, y, z) or 4 (x, y, z, w) components. Every empty entry must satisfy
//   P = (1 + h)/4 * (sum of its edge neighbours) - h/4 * (sum of its diagonal neighbours),
// neighbours outside the grid left out, while the given entries stay. h = 0 is the discrete
// Laplace mask, h = 1 the mask of vanishing mixed fourth differences (every bilinear net solves
// it).

#include "containers/grid.h"
#include "containers/vector.h"

// Solves the mask equations coordinate by coordinate (a sparse system of one row per entry, from
// start values interpolated along the entry's row and column) and makes every entry a
// 4-component point; the weight is set to 1 unless some given weight differs from 1 by more than
// 0.01. A grid without a given entry is left as it is. Answers 1.
int smoothControlGrid(ZQ::Grid<Vector> &grid, double h);
