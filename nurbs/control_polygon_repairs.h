#pragma once
// Repairs and measures on the control net of a fitted surface, used between the steps of the
// whole-region surface fit: spike healing, block-wise refilling of the net from a block's border,
// even respacing of the rows and columns, and the smallest radius of curvature of a curve.

class NurbsSurf;
class CProgress;
class Vector;

// Every interior control point whose control polygon turns back (interior angle below minAngle
// degrees, or no angle at all), first along u, then along v, is moved to the midpoint of its two
// neighbours; each healed point's 5 x 5 block is then refilled from its border
// (smoothControlBlock with margin 1). Writes "healed #spikes=<count>" when it healed any. True
// when more points were healed than a tenth of the control points (integer division): the net
// has become too spiky to go on with.
bool healSpikes(NurbsSurf *surface, double minAngle);

// Refills the control points of the block between the corners (i0, j0) and (i1, j1) (clamped
// into the net, in any order) from the block's border by smoothControlGrid with factor 0.98;
// points closer than `margin` to the border are not written (margin 1: exactly the inner points
// change). False, changing nothing, for a null surface or a block one row or column thick.
bool smoothControlBlock(int i0, int j0, int i1, int j1, NurbsSurf *surface, int margin);

// Reshapes the block [ia, ib] x [ja, jb] of the net (bounds in any order, limited to the
// net).  mode below 3: the block's control points from smoothControlGrid with factor `mode`
// over the block's border.  mode 3 or more: every control point of the block moved onto the
// biquadratic patch fitted to the block's control points (corner patch raised, then the
// constrained Newton fit), at its own fitted parameters, keeping its weight; false, nothing
// changed, for a block of one row or column or when the corner patch cannot be made.
// Neither overload calls the other.  The fitting mode runs the grid interpolation and the
// constrained Newton fit, which keep process-wide solver state: one fit at a time.
bool smoothControlBlock(NurbsSurf *surface, int ia, int ib, int ja, int jb, double mode);

// smoothControlBlock over the whole net in size x size blocks (size clamped to 1 .. 20), stepping
// min(size, step) along u and size - 1 along v (1 for size 1). False for a null surface, a net
// smaller than size in u or v, or an abort seen after a block; true when every block was done.
bool smoothControlNetInBlocks(NurbsSurf *surface, int size, int step, int margin, CProgress *progress);

// Spaces the control points of every row, then of every column, evenly along their own control
// polygon (weights kept), then gives both directions uniform knots for their counts and degrees.
// Always true.
bool respaceControlRows(NurbsSurf *surface);

// Moves the control points of row `index` (alongU: the points (i, index)) or of column `index`
// (the points (index, j)) along the row's own control polygon, taken with chord-length knots, to
// the given fractions of its length (one per point, weights kept); null fractions space them
// evenly (a cyclic row over its whole ring).  Nothing changes when the row cannot be made.
void respaceControlLine(NurbsSurf *surface, int index, bool alongU, const Vector *fractions);

// 1 / the largest curvature of the curve over 3n + 1 evenly spaced samples (n control points);
// 1e16 for a straight curve.
double controlPolygonRoughness(NurbsSurf *curve);
