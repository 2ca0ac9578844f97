#pragma once
// Side curves of a face approximated by few control points: how much a curve turns and its
// turning class, the approximation whose interior control points stay in the normal planes
// of the given curve, the pairing of opposite sides, the ordering of sides into a loop, and
// small curve utilities.  Curves answered are new and the caller's; input curves stay as
// they are (orderBoundaryCurves excepted, which reorders the array it is given).

#include "containers/array.h"
#include "containers/list.h"
#include "containers/set.h"
#include "containers/vertex.h"

class CArcLengthParametrisation;
class CParametricGeometry;
class NurbsSurf;

// Degrees the first derivative turns over n + 1 stations of equal arc length; 0 for fewer
// than two stations.
double totalTurningAngle(CParametricGeometry *curve, int n);
// The same on the arc-length table of the curve, built by the caller.
double totalTurningAngle(CArcLengthParametrisation &table, int n);
// 1 (up to 5 degrees), 2, 3, 4, 5, 6, 8 or 9 (220 degrees and more); there is no class 7.
int turningClass(double angle);
// n + 1 control points (degree n with bezier, else min(3, n)) following the curve, the end
// ones fixed at its ends and the others held in its normal planes, each at the arc-length
// fraction of its Greville abscissa (on one span: n + 1 stations of equal arc length); null
// when no fit ran.
NurbsSurf *approximateCurveInNormalPlanes(CParametricGeometry *curve, int n, bool bezier);
// The same on the arc-length table of the curve, built by the caller.
NurbsSurf *approximateCurveInNormalPlanes(CArcLengthParametrisation &table, int n, bool bezier);
// n lowered to what the curve's own turning asks for (never raised), then the approximation.
NurbsSurf *approximateCurveByTurning(CParametricGeometry *curve, int &n, bool bezier);
// Both sides approximated with the same control-point count, chosen by their mean turning; true.
bool makeOppositeSidesCompatible(CParametricGeometry *a, CParametricGeometry *b, NurbsSurf *&aOut,
                                 NurbsSurf *&bOut, int &n, bool bezier);
// Both pairs of opposite sides of a four-sided loop (sides 0 and 2, sides 1 and 3) made
// compatible as makeOppositeSidesCompatible makes each pair, with n for both pairs; the four
// sides are worked on side by side, and the text is that of the two calls in turn.
void makeFacingSidesCompatible(CParametricGeometry *const curves[4], NurbsSurf *out[4], int n, bool bezier);
// The curves ordered head to tail into one closed loop (some reversed in place); false, the
// array unchanged, when they cannot be ordered.
bool orderBoundaryCurves(ZQ::Array<CParametricGeometry *> &curves);
// Parameters where the curve changes its bending side (a surface: its uvSouth side); true
// when any was found.
bool findInflectionParameters(CParametricGeometry *geometry, ZQ::List<double> &parameters);
// The polyline through the points in order (closed with flag set).
NurbsSurf *polylineThroughVertices(const ZQ::List<CVertex<float, 3> *> &points, bool flag);
// Every point of the list is in the set.
bool containsAllVertices(const ZQ::Set<CVertex<float, 3> *> &set, const ZQ::List<CVertex<float, 3> *> &points);
