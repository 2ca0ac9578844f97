#pragma once
// Data points made from a control net: one record per control point, placed at the
// control point and carrying its indices (spanU = i, spanV = j) and the parameters of
// its closest point on the geometry itself; and the removal of one control row of a
// surface together with the knot nearest to it.

#include "containers/messpunkt.h"

class NurbsSurf;

// Appends one record per control point, i (u) outer and j (v) inner, so control point
// (i, j) is record i nv + j of an array that starts empty (expected).  uv starts at
// the Greville abscissae and is moved by PointInversion (8 (pu + pv) iterations) to the
// closest point; a surface's records get the unit normal there, a curve's none.
void controlPointParameters(NurbsSurf *geometry, CMessPunktArray &points);

// The knot indices nearest to the closest-point parameters of control point (i, j):
// ku in u, kv in v (0 for a curve).  With keepOffEnds an index at the first end knot
// (p) moves to p + 1 and one at the last (n + 1) to n.
void nearestKnotOfControlPoint(NurbsSurf *geometry, int i, int j, int *ku, int *kv, bool keepOffEnds);

// Removes control row `row` (the u index; direction 2: the v index) and the knot
// nearest to it, keeping the other control points and weights as they are (the shape
// generally changes).  A single Bezier span loses one degree instead of a knot; with
// degree 1 or below nothing changes.  Needs 0 <= row <= n of that direction.
void removeControlRow(NurbsSurf *surface, int row, int direction);
