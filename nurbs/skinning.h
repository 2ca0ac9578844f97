#pragma once
// Surfaces through rows of curves by a mid-curve, and the filtering of a row of
// curves down to the ones needed to describe it within a tolerance.
//
// Both interpolate a curve through one point of every curve (parameter method:
// accumulated chord length, control-polygon reparametrisation on) and reject it as
// oscillating when it is more than twice as long as the polygon of those points
// (closing leg included for a closed row).  They use the process-wide sparse solver.

#include "containers/array.h"
#include "containers/messpunkt.h"
#include "containers/vector.h"

class NurbsSurf;

// The mid-curve of a row through one point per curve (its parameters rewritten): the
// interpolation of degree `degree` by accumulated chord length with the control-polygon
// reparametrisation.  Null after "interpolation to mid-curve failed " n " curves" when there
// is none, and after " interpolation is oscillatory. len=" L " target=" len when it is more
// than twice as long as the polygon of the points (closing leg included when closed).
NurbsSurf *midCurveThroughPoints(CMessPunktArray &points, int degree, bool closed);

// The surface through the non-null curves of the row: copies of them (turned to run
// alike first when the row is open and `orient` is set, then given one common u knot
// vector), sampled at the fraction x of each one's domain; the mid-curve of degree
// `degree` through those samples gives one parameter per curve and the knot vector
// across the curves, at which the copies are collocated.  Curve i is the result's
// iso-curve at v = parameter i.  `parameters`, when given, receives the parameters
// once the mid-curve passed (also when the final interpolation fails).  Null for fewer
// than two curves (silently) and after one of "merge all knots failed.",
// "interpolation to mid-curve failed " n " curves", " interpolation is oscillatory.
// len=" L " target=" len, "final curve interpolation failed.".  The caller's curves
// are never changed; the result belongs to the caller.
NurbsSurf *skinCurvesByMidCurve(ZQ::Array<NurbsSurf *> &curves, int degree, bool closed, Vector *parameters,
                                double x, bool orient);

// The curves of the row needed within dTol: a curve of degree `degree` through the
// curves' midpoints loses every knot the tolerance allows; for each Greville abscissa
// left, the curve whose midpoint lies nearest to that point of it is kept (in the
// order of the abscissae, each curve once).  No knot removed, or a curve left out farther
// than dTol from the skin of the kept ones (nine points along each): the whole row.  A failed
// or oscillating (" filterCurves is oscillatory. len=" L " target=" len) interpolation
// gives an empty row.  Prints "filterCurves dTol=" dTol " removed " D " curves ", D the
// number of knots removed, 0 when the whole row comes back.  The
// new array belongs to the caller, the curves it points to do not.
ZQ::Array<NurbsSurf *> *filterCurves(ZQ::Array<NurbsSurf *> &curves, int degree, bool closed, double dTol);
