#pragma once
// The offset of a space curve along a fixed reference direction V: at each sample the
// offset plane is spanned by J, the unit part of V perpendicular to the tangent T, and
// I = unit(T x V); the point moves by one distance along J and by another along I.
// Samples whose offset would fold back over the curve are dropped (look-ahead test), and
// spikes are removed from the kept points afterwards.  The records are those of the
// linear offsets (nurbs/linear_offsets.h) with SurfNormal = J.

#include "containers/list.h"
#include "containers/messpunkt.h"

class CParametricGeometry;
class NurbsSurf;
class Vector;

// The offset by a = alongDistance along J (towards V for a > 0) and b = crossDistance
// along I: the point P + d0 D, d0 = sqrt(a^2 + b^2), D the unit direction of b I + a J,
// at the samples (facet parameters at 0.005, verified, at most 2000, written into
// `samples` when it comes in empty).  On a NurbsSurf the tangent is the bisector of the
// one-sided unit tangents 1e-6 before and after the sample.  A tangent within one degree
// of V prints "instable Cross " with the sample index, T and V, and the offset goes on.
// D is turned back when it turns by more than about 154 degrees (cosine below -0.9) from
// the previous sample's.  A sample is kept when d0 = 0 or when its look-ahead point
// P + 1.25 d0 D lies farther than 0.9995 x 1.25 x d0 from the curve.  The kept records,
// appended to `points`, lose their sharp turns (removeSharpTurns at 0.9 pi).  Answers the
// degree-1 curve through every record of `points`, closed when the curve is closed; null
// below two records, for a null curve and for a direction of other than three
// components.
NurbsSurf *offsetCurveAlongDirection(CParametricGeometry *curve, double alongDistance, double crossDistance,
                                     const Vector &direction, ZQ::List<double> &samples, CMessPunktArray &points);

// Removes every record at which the polyline through the record points turns by more than
// maxAngle (radians), walking forward and testing the point before a removal again with
// its new neighbour; a leg shorter than 1e-8 counts as a turn of 90 degrees.  Answers the
// number of records removed (none below three records).
int removeSharpTurns(CMessPunktArray &points, double maxAngle);
