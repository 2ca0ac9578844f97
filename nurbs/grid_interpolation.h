#pragma once
// Surface interpolation through a rectangular grid of data points: one control point per
// grid point, found from the collocation system that makes the surface at the
// parameters of grid point (i, j) equal to that point.  The parameters come from the
// Greville abscissae of the knot vectors, from the points themselves, or from a base
// surface whose control net is the grid (recompute).
//
// The solves go through the sparse solver: one grid interpolation at a time.

#include "containers/grid.h"
#include "containers/messpunkt.h"

class CProgress;
class knots;
class NurbsSurf;
struct CSparseMatrix;

// A new non-rational surface (owned by the caller) through the grid, or null.
// uKnots / vKnots (copied) may be null: then clamped uniform knots on [0, 1] of degree
// min(uDegree, nu - 1) with one control point per grid column (likewise v).  Only grid
// points (i, j) with i, j below the control-point counts are used.  useGreville: the
// parameters of (i, j) are the Greville abscissae i and j; otherwise the points' uv.
// recompute: baseSurfaceParameters first (the grid's uv are overwritten).  Each
// coordinate is solved by linear conjugate gradients from the data points with at most
// (pu + pv) 10 iterations down to `tolerance` (squared residual); a best squared
// residual above 0.1 (or no number) prints "resx too large:" (resy, resz) with the value and gives
// null.  A progress reporter, when given, gets "create system" and "solve system" and may
// abort: null without a message.
NurbsSurf *paramFromBase(ZQ::Grid<MessPunkt> &grid, const knots *uKnots, const knots *vKnots, bool useGreville,
                         bool recompute, int uDegree, int vDegree, CProgress *progress, double tolerance);

// The collocation matrix of paramFromBase for the knot vectors of surface (N rows and
// columns, N its control-point count; row and column r = i + j nu belong to grid point and
// control point (i, j); columns wrap on cyclic knot vectors), with the Greville or the
// grid's parameters.  A progress reporter, when given, is stepped once a row and its
// abort answers null.  The caller owns the matrix.
CSparseMatrix *gridCollocationMatrix(NurbsSurf *surface, ZQ::Grid<MessPunkt> &grid, bool useGreville,
                                     CProgress *progress);

// Writes into the uv of every used grid point its parameters on the base surface whose
// control net is the grid (degree min(count - 1, 3) clamped uniform knots, or the given
// ones): start values from the surface's sample grid, then 20 Newton steps.  Knots with
// more control points than the grid has points leave the grid as it is.
void baseSurfaceParameters(ZQ::Grid<MessPunkt> &grid, const knots *uKnots, const knots *vKnots);
