#pragma once
// Ordering a set of curves head to tail into a chain or a closed loop.
//
// Two curves are neighbours when an end of one lies strictly closer than the tolerance to an
// end of the other.  The ordering starts from the first curve of the set and reports for every
// curve its direction in the chain (the orientation list: +1 traversed from its start point to
// its end point, -1 from its end point to its start point).  The ordered list holds the
// caller's curve pointers; nothing is copied or owned.  Any curve type works: only the start
// and end points are read; orderCurveLoopsScaled measures and reverses and so needs NurbsSurf
// curves.

#include "containers/array.h"

class CParametricGeometry;
class Vector;

// The curve's start point (end point; point at the middle of its u domain, v = 0) into result,
// which is returned.
Vector &curveStartPoint(Vector &result, CParametricGeometry *curve);
Vector &curveEndPoint(Vector &result, CParametricGeometry *curve);
Vector &curveMidPoint(Vector &result, CParametricGeometry *curve);

// The input index of the candidate curve with an end nearest to point and strictly below the
// tolerance, or -1.  direction: +1 when that end is the curve's start point, -1 when it is its
// end point.  Ties go to the earlier candidate, and a start point to its own end point.
int nearestFreeCurveEnd(const Vector &point, const ZQ::Array<int> &candidates,
                        ZQ::Array<CParametricGeometry *> &curves, double tolerance, int &direction);

// One pass of the ordering from the first input curve in the given start orientation (+1 or
// -1): 0 when it used every curve or closed the chain, -1 when the chain broke open.  An empty
// input answers -1 and touches nothing.  ordered and orientation are emptied first (storage
// kept); indices (optional) receives the input positions, appended.
int followCurveChain(ZQ::Array<CParametricGeometry *> &curves, ZQ::Array<CParametricGeometry *> &ordered,
                     ZQ::Array<int> &orientation, double tolerance, int startOrientation, ZQ::Array<int> *indices);

// The ordering: forward from the first curve; when that pass breaks open, a backward pass from
// the first curve's start point, joined in front of the forward chain.  0 on success, -1 on
// failure; after a failure the outputs hold the chain that was built.  indices, when given,
// must be empty on entry.
int orderCurveLoops(ZQ::Array<CParametricGeometry *> &curves, ZQ::Array<CParametricGeometry *> &ordered,
                    ZQ::Array<int> &orientation, double tolerance, ZQ::Array<int> *indices);

// orderCurveLoops with the tolerance = shortest curve length (controlPolygonLengths) / factor;
// -1, touching nothing, for an empty list and when an entry is not a NurbsSurf curve.
int orderCurveLoopsByShortest(ZQ::Array<CParametricGeometry *> &curves, ZQ::Array<CParametricGeometry *> &ordered,
                              ZQ::Array<int> &orientation, double factor);

// Orders NurbsSurf curves with the tolerance = shortest curve length / factor and reverses
// (in place) every curve traversed backwards, so that all of ordered runs head to tail.  False
// when the ordering fails, for an empty list, and when an entry is not a NurbsSurf curve.
bool orderCurveLoopsScaled(ZQ::Array<CParametricGeometry *> &curves, ZQ::Array<CParametricGeometry *> &ordered,
                           double factor);
