#pragma once
// Coons patches from a closed loop of two, three or four boundary curves.
//
// The curves are ordered into a loop whose end-point tolerance is half the shortest curve length
// (controlPolygonLengths).  Around the parameter square the loop runs: c0 row 0 (in +u when its
// flag is +1), c1 column nu (+v when +1), c2 row nv (+u when -1), c3 column 0 (+v when -1).  Two
// curves make a lens whose sides u = 0 and u = nu collapse to the two junctions; three curves a
// triangle whose row nv collapses to the apex where c1 and c2 meet.  The interior is filled by
// marching inwards from two opposite sides or by Hermite cubics spanned between them.

#include "containers/array.h"
#include "containers/list.h"

class CParametricGeometry;
class NurbsSurf;

// Orders the curves into a loop with the tolerance half the shortest length; false for fewer than
// two curves and, after "orderCurveLoopsfailed" on standard output, when they do not close.
bool orderBoundaryLoop(ZQ::List<NurbsSurf *> &curves, ZQ::Array<CParametricGeometry *> &loop,
                       ZQ::Array<int> &orientation);

// The patch of an unordered list of curves: loop ordered ("orderCurveLoopsfailed" on standard
// output when it does not close), boundary from coonsPatchFromLoop, interior by
// marchInteriorControlPoints (byMarching non-zero) or hermiteInteriorControlPoints with the
// given direction.  Null for fewer than two curves and whenever the boundary cannot be made.
NurbsSurf *coonsPatchFromCurves(ZQ::List<NurbsSurf *> &curves, int direction, int byMarching);

// A new surface whose boundary control points come from the ordered loop (flags +1 along the
// loop, -1 against it); the interior is left unset.  Four curves are refined (opposite sides
// merged onto one knot vector) and possibly reversed in place, with the copied flags following
// them; their control points are copied with their weights, the two- and three-curve cases and
// the interiors store cartesian points with weight 1.  A two- or three-curve loop that starts
// against its first curve is read the other way round.  Five curves print "no longer
// handled."; null for them, for other counts and for curves whose control-point counts do not
// fit the sides they share.
NurbsSurf *coonsPatchFromLoop(ZQ::Array<CParametricGeometry *> &loop, ZQ::Array<int> orientation);

// Interior by marching: direction 1 fills the columns 1 .. nu - 1 from the sides u = 0 and u = nu
// inwards (a middle column left over is the mean of its neighbours), direction 0 the rows.
// Another direction changes nothing.  Answers the surface (null stays null).
NurbsSurf *marchInteriorControlPoints(NurbsSurf *surface, int direction);

// Interior by Hermite cubics: direction 1 makes every interior column a cubic from row 0 to row
// nv whose end tangents blend those of the side columns u = 0 and u = nu; direction 0 the rows
// likewise.  Appends two diagnostic cubics of the sides to the debug file "c:/tmp/rc.out".
NurbsSurf *hermiteInteriorControlPoints(NurbsSurf *surface, int direction);
