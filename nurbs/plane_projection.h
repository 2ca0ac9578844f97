#pragma once
// Adapters between curves, point lists and the curve algorithms: the orthogonal
// projection of a curve onto a plane, the mid-curve loft of the curves of a list, and
// the interpolation of a whole point array on a given knot vector.  Every new curve or
// surface belongs to the caller; the caller's curves are never changed.

#include "containers/list.h"
#include "containers/messpunkt.h"

class CParametricGeometry;
class CPlane;
class NurbsSurf;
class Vector;
class knots;

// A NURBS copy of the curve whose cartesian control points are projected orthogonally
// onto the plane (weights kept), so the result is exactly the plane image of the NURBS
// curve.  A curve that is no NurbsSurf is first converted within 0.005 (cubic, without
// the length check); the conversion is deleted again.  Afterwards neighbouring control
// points that fold back are exchanged (unfoldControlPolygon).  Null for a null curve or
// a failed conversion.
NurbsSurf *projectCurveOntoPlane(CParametricGeometry *curve, const CPlane &plane);

// skinCurvesByMidCurve over the curves of the list, in order, with the remaining
// arguments passed unchanged (the list is neither changed nor its curves owned).
NurbsSurf *midCurveOfIndexed(ZQ::List<NurbsSurf *> &curves, int degree, int closed, Vector *parameters,
                             double fraction, int orient);

// The curve on kv through every point of the array in index order: the points'
// parameters come from parametrizeByControlPolygon on kv, then interpolateWithKnots
// with `mode`.  Whatever interpolateWithKnots answers.
NurbsSurf *interpolateArrayOnKnots(knots *kv, CMessPunktArray &points, int mode);
