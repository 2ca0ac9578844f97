#pragma once
// Control nets with a known border and an interior computed from it: every interior point solves
// the 3 x 3 mask equation of smoothControlGrid (nurbs/control_grid_smoothing.h) with the factor h,
// from the Laplace mask (h = 0) to the mask every bilinear net solves (h = 1).

#include "containers/list.h"

class NurbsSurf;

// Recomputes the control points strictly inside the block between the corners (i0, j0) and
// (i1, j1) (in any order, both inside the net) from the block's border, each point taken as
// (x, y, z, w).  True.  (Beside the refill with an int margin of nurbs/control_polygon_repairs.h:
// this one is reached with a double h.)
bool smoothControlBlock(int i0, int j0, int i1, int j1, NurbsSurf *surface, double h);

// A surface whose border control points are the four control polygons (bottom row, top row,
// left column, right column; rows in +u, columns in +v, the corners taken from the columns) and
// whose interior is smoothed with factor h; degree min(3, count - 1) in each direction on
// uniform knots over [0, 1].  The list copy is the function's.  Null for fewer than four curves
// and when the top row or the right column does not have the count of the bottom row or the
// left column.
NurbsSurf *boundaryNetPatch(ZQ::List<NurbsSurf *> curves, double h);

// The Coons boundary of the loop (coonsPatchFromLoop) as four control polygons, turned into
// boundaryNetPatch surfaces for eleven factors between 0 and 1.05, which are discarded.  0.
int boundaryPatchSweep(ZQ::List<NurbsSurf *> &curves);
