#pragma once
// Four-sided patches from loops of three or four boundary curves, with a discrete Coons blend
// for the interior control points.
//
// The curves come in any order and direction in a ZQ::Array<CParametricGeometry *> of
// NurbsSurf curves.  The builders order them into a loop and change them in place: reversal,
// degree elevation, knot insertion and removal.  After ordering, side 0 is the row v = 0
// running in +u, side 1 the column u = end running in +v, side 2 the row v = end and side 3 the
// column u = 0, both turned to run in +u and +v.  A three-sided loop gets a degenerate fourth
// side at the corner opposite its shortest curve.  Every patch is new and owned by the caller.

#include "containers/array.h"

class CParametricGeometry;
class NurbsSurf;

// The patch of a loop of three or four curves, a and b the blend degrees in u and v (1 and 1:
// bilinear).  sideIndices, when given, receives for each side the input position of its curve
// (-1 for the degenerate side).  Null for an empty list, for a set that does not close
// ("orderCurveLoopsfailed" on standard output, and the input curves' text records in the debug
// file "c:/tmp/orderfailed.out"), for other than three or four curves, and when opposite sides
// cannot be made compatible.
NurbsSurf *surfaceFromCurveLoop(ZQ::Array<CParametricGeometry *> &curves, int a, int b, int *sideIndices);

// The loop made compatible as a whole and thinned by knot removal within the tolerance, then
// the Coons patch of the loop (coonsPatchFromLoop) with a new interior blended with degrees a
// and b.  Null when the loop does not close, cannot be made compatible or gives no patch.
NurbsSurf *surfaceFromCurveLoopReduced(ZQ::Array<CParametricGeometry *> &curves, double tolerance, int a, int b);

// Opposite sides brought to one knot vector by re-approximating the one with fewer control
// points on the other's knots within the tolerance, then surfaceFromCurveLoop (1, 1).  Each
// rebuilt side takes the place of the replaced curve in the caller's list and the replaced
// curve is deleted (the caller owns and deletes the rebuilt one).
NurbsSurf *surfaceFromCurveLoopRefitted(ZQ::Array<CParametricGeometry *> &curves, double tolerance);

// Recomputes the interior control points of the block [i0, i1] x [j0, j1] of the net from the
// block's boundary rows with cubic blends.  The bounds are clamped to the net and put in
// increasing order; a block without interior points changes nothing.
void coonsFillBlock(NurbsSurf *surface, int i0, int i1, int j0, int j1);
