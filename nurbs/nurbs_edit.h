#pragma once
// Shape-keeping editing of NurbsSurf that is not a member operation: knot
// removal over a whole direction and simplification, refinement, rebuilt knot
// vectors, collapsed boundary rows, sub-curves and sub-surfaces, segmenting,
// and degree elevation.
//
// The member operations (insertKnot, removeKnot, moveSeam, ...) are declared with
// NurbsSurf in nurbs/nurbs_surf.h.  Every new surface or knot vector returned here
// belongs to the caller.  Direction arguments are 0 for u and 1 for v.

#include "containers/array.h"
#include "containers/list.h"
#include "nurbs/nurbs_surf.h"

class CMessPunktSubset;
class CProgress;

// --- knot removal (nurbs_remove.cpp) -------------------------------------------------

// Removes every removable interior u knot within tol; answers the copies removed.
// A progress object, when given, is stepped once per attempt and ends the sweep
// when it reports abortion.
int removeRemovableKnots(NurbsSurf *surface, double tol, CProgress *progress);
// removeRemovableKnots in u and then in v (progress text "simplify"); the sum.
int simplify(NurbsSurf *surface, double tol, CProgress *progress);
// Moves a non-cyclic curve onto its length-checked conversion within tol (its own degree,
// ends held on an open curve): each control point by the step from the curve's point at
// its Greville parameter to the conversion, so the curve stays within the longest step,
// at most tol, of itself; knots, weights and count stay.  False, the curve unchanged and
// one line on the standard output, for a cyclic curve, when the conversion gives nothing
// or when it misses the curve by more than tol at a Greville parameter (a step longer than
// tol, as at a corner that no curve of the degree within tol can follow).  flag has no effect.
bool reapproximateCurve(NurbsSurf *curve, double tol, bool flag);

// --- refinement, rebuilt knot vectors, collapsed boundaries (nurbs_insert.cpp) -------

// perSpan knots into every span of a direction, or (endsOnly) one knot near each
// end of it.  False for an invalid surface, a curve's v direction or another direction.
bool refineKnots(NurbsSurf *surface, int direction, int perSpan, bool endsOnly);
// A clamped knot vector on [0, 1] by the averaging rule from the points' parameters
// (first parameter component, in subset order); null for fewer than p + 1 points.
knots *knotVectorFromParameters(CMessPunktSubset *points, int p);
// An open copy of a surface that is cyclic in u or in v (u first); null otherwise.
NurbsSurf *openCyclicSurface(NurbsSurf *surface);
// Which boundary rows of a direction collapsed to a point: 0 none, 1 the first,
// 2 the last, 3 both (direction 0: rows v = start / end; 1: columns u = start / end).
int degenerateBoundaryRows(NurbsSurf *surface, int direction);
// Inserts the knot that puts a new Greville abscissa midway between abscissae
// index and index + 1; false when it falls outside the domain or nothing went in.
bool insertKnotAtGrevilleMidpoint(NurbsSurf *surface, int index, int direction);

// --- sub-curves, sub-surfaces and segmenting (nurbs_subpieces.cpp) -------------------

// The piece of s between t0 and t1 in u (v kept whole); over the seam of a cyclic
// u direction when t1 < t0.  Null for an empty or degenerate range.
NurbsSurf *subSurface(NurbsSurf *s, double t0, double t1);
// The piece for t0 < t1 within one period.
NurbsSurf *getTrivialSubCurve(NurbsSurf *s, double t0, double t1);
// Cyclic u and t1 < t0: the piece from the span of t0 over the seam to t1, on an
// OpenEnd knot vector.
NurbsSurf *subCurveAcrossSeam(NurbsSurf *s, double t0, double t1);
// The two pieces at t in u (in v); true when both were made.  Pieces that were
// made go to the caller in either case.
bool splitSurfaceInU(NurbsSurf *s, double t, NurbsSurf **left, NurbsSurf **right);
bool splitSurfaceInV(NurbsSurf *s, double t, NurbsSurf **left, NurbsSurf **right);
// Splits a curve at t; c itself receives the knot t up to its degree.
void splitCurveAt(NurbsSurf *c, double t, NurbsSurf **left, NurbsSurf **right);
// A row (kind 0, 3) or column (kind 1, 2) of the control net as a degree-1 curve.
NurbsSurf *controlPolygonCurve(NurbsSurf *s, int index, int kind, int first, int last);
// A new surface with u and v exchanged (constraints and boundaries not carried over).
NurbsSurf *swapUVCopy(NurbsSurf *s);
// Cuts a surface (a curve) into patches along its breakpoints and appends them to
// list; answers the number of u cut values.  a > 0 refines the cut lists, a < 0
// samples them, c > 1 thins them by the degree; b gives the patches the source's
// orientation back, d alternates the orientation of neighbours.
int segmentSurface(NurbsSurf *surface, ZQ::List<NurbsSurf *> &list, int a, bool b, int c, bool d);

// --- degree elevation (nurbs_elevate.cpp) ------------------------------------------

// Raises the degree of a curve, or of a surface in direction 0 or 1, by one.
void elevateDegree(NurbsSurf *surface, int direction);
void elevateDegreeByRows(NurbsSurf *surface, int direction);
// Inserts every u breakpoint up to the degree; values receives the breakpoints and
// counts the copies inserted for each.  Either output may be null.
void decomposeToBezier(NurbsSurf *surface, ZQ::Array<int> *counts, ZQ::Array<double> *values);
// A new curve of degree p + 1 by the direct formula (exact for one Bezier segment).
NurbsSurf *elevateBezierCurve(NurbsSurf *curve);

// --- iso-parametric curves (iso_curve.cpp) --------------------------------------------

// The exact curve of a surface at a fixed parameter, as a new curve owned by the caller:
// kind 2 fixes u = t and runs along v (on a copy of the v knot vector), kind 3 fixes v = t
// and runs along u.  Its homogeneous control points are the basis-weighted sums of the
// surface's.  Null for another kind, and for kind 2 on a curve.
NurbsSurf *isoCurve(NurbsSurf *surface, double t, int kind);
