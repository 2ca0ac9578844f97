#pragma once
// Whole-net edits of a fitted surface that move its control points without refitting to
// data: the local smoothing of a block of the net by a low-degree patch, the respacing of
// rows and columns after the spacing of the boundary rows, and the removal of control
// rows and columns across which the net is nearly straight.  All change the surface in
// place; every weight is kept.

class NurbsSurf;

// Fits a patch of the given degree (at least 1) to the control points of the block
// (i0 .. i1) x (j0 .. j1): the bilinear patch through the four corners (paramFromBase),
// raised to the degree in both directions, gets start parameters and a point inversion
// for the block's points and three iterations of the constrained Newton fit with its
// step limited (factor 1.0).  The control points at least `margin` rows and columns inside
// the block then move to the fitted patch at their own parameters.  False, with the
// surface unchanged, for a null surface, indices outside the net or reversed (i0 > i1,
// j0 > j1), a degree below 1, or when no corner patch results; otherwise true.
bool refitControlBlock(int i0, int j0, int i1, int j1, NurbsSurf *surface, int margin, int degree);

// The boundary rows (v index 0 and nV - 1) and columns (u index 0 and nU - 1), as
// polygons with chord-length knots, give the averaged length fractions u^_i of the
// control points along u (v^_j along v).  Every row is then respaced along its own
// control polygon to the fractions u^_i, after that every column (of the moved rows) to
// v^_j, and both knot vectors become uniform with their counts, degrees, domains and end
// conditions.  Always true.
bool respaceControlRowsByBoundary(NurbsSurf *surface);

// Removes interior control rows and columns across which the net is nearly straight:
// along u, while more than three u indices are kept, the kept interior index k whose
// interior angles (control points (kept[k], j) between kept[k - 1] and kept[k + 1], j =
// 1 .. nV - 2) deviate least from 180 degrees in the root-mean-square sense (the first of
// equal scores) is removed while that score stays below `tolerance` (degrees); then the
// same along v.  Writes "total removing=" with the count of each direction.  The surface
// is rebuilt on the kept control points with uniform clamped-style knot vectors on
// [0, 1] of degree min(count - 1, max(1, old degree)) and the old end conditions.  True
// when a row or column was removed.
bool removeStraightControlRows(NurbsSurf *surface, double tolerance);
