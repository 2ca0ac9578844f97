#pragma once
// Checks and edits of the shape of one curve, and the repair of a surface edge whose tangent
// twists against the opposite edge.

#include "containers/list.h"
#include "containers/parameter_value_pair.h"
#include "containers/set.h"
#include "numerics/interval.h"

class NurbsSurf;
class Vector;

// True when in every piece between C0 breaks the smallest of the curvatures at the nine
// parameters i / 11 (i = 1 .. 9) of the piece is at least 0.75 times the largest (a largest
// curvature below 1e-8 passes).
bool hasNearlyConstantCurvature(NurbsSurf *curve);

// The number of polynomial spans of the curve's u direction.
int spanCount(NurbsSurf *curve);

// Bends the curve sideways along d by the values at the start, the middle and the end of its arc
// length (displaceControlPointsByProfile); tHalf receives the parameter at half the length before
// the change.
bool bendCurveAlongDirection(NurbsSurf *curve, const Vector &d, double &tHalf, double valueAtStart,
                             double valueAtMiddle, double valueAtEnd);

// Moves every control point by -v d, v the profile (arc-length fraction, value) interpolated by
// radial basis functions at the arc-length fraction of the control point's Greville abscissa;
// weights kept.  False, nothing changed, for fewer than two profile records or a failed
// interpolation.
bool displaceControlPointsByProfile(NurbsSurf *curve, const Vector &d, ZQ::Set<CParameterValuePair<double>> &profile);

// A new curve of the degree interpolating the curve at the parameters i / b of its domain
// (i = 0 .. b; a closed curve leaves out the end, which repeats its start, and is interpolated
// closed).  Null for b <= 0 and when the interpolation fails.
NurbsSurf *resampleCurve(NurbsSurf *curve, int degree, int b);

// The ranges of Greville abscissae of the u direction over which the angle of the u tangent to r
// differs between the edges v start and v end by more than 15 degrees (each opened two samples
// early and closed at the fourth sample within 15 degrees, or at the last sample); the parameter
// ranges go to standard output after "list of ranges=".  Over every range of at least four
// indices, the control points of row 1 that stray from the Hermite bridge of the edge v end are
// moved onto it; the bridges are written to the debug file "c:/tmp/hermite.out".
void bridgeTwistedEdgeRanges(NurbsSurf *surface, const Vector &r);

// The ranges alone: parameter intervals and the Greville index intervals beside them.
void twistedEdgeRanges(NurbsSurf *surface, const Vector &r, ZQ::List<Interval> &parameterRanges,
                       ZQ::List<Interval> &indexRanges);
