#pragma once
// Offset curves that keep the knot vector of the curve they come from, and the moving of
// the seam of a closed curve to a reference start.

class CParametricGeometry;
class NurbsSurf;
class Vector;

#include "containers/messpunkt.h"

// The offset of the curve along the reference direction (offsetCurveAlongDirection with
// the along and cross distances) at the maxima of its basis functions, one sample per
// control point.  A cubic through the kept offset points (closed for a cyclic curve) is
// the answer without matchKnots, simplified by toNurbsLengthChecked within
// sqrt(a^2 + b^2) / 10 (kept within [0.1, 5.0]) when the offset distance exceeds 1.0.
// With matchKnots the answer is matchOffsetRecordsToKnots of the records.  Null for a null
// curve, a curve without a u knot vector, a direction of other than three components and
// when the interpolations fail.  The caller owns the result.
NurbsSurf *offsetCurveCompatible(NurbsSurf *curve, double alongDistance, double crossDistance,
                                 const Vector &direction, bool matchKnots);

// The offset records of the curve's samples (side = sample index, one sample per control
// point; uv[0] their parameters on `first`, the cubic interpolated through them) made into
// a curve on the curve's u knot vector: the gaps are filled from `first`
// (fillOffsetRecordGaps, across the seam of a cyclic curve), a cyclic curve's records
// are turned to start at the index that is a multiple of their count, and the cubic through
// all of them (closed for a cyclic curve) gets a copy of the curve's knot vector.  Prints
// and answers null when the filled records are not one per control point ("dimension do
// not match!"); prints " index set NOT ok. " with the numbers of distinct indices and of
// records when an index repeats (no turning then), and " cyclic ReOrder: Start Point could
// not be found." when no index is a multiple of the count.  Null when the interpolation
// fails or there is no record.  The records may change; the caller owns the result.
NurbsSurf *matchOffsetRecordsToKnots(NurbsSurf *curve, CMessPunktArray &records, NurbsSurf *first);

// Moves the seam of the cyclic curve to its point nearest to the reference's start point,
// and with sameDirection reverses the curve when its start tangent points against the
// reference's (the seam is then moved to that point again, since the reversal of a cyclic
// curve may shift its start).  A curve that is not cyclic keeps its seam (moveSeam prints
// why).  Nothing happens for a null argument.
void alignCyclicCurveStart(CParametricGeometry *reference, NurbsSurf *curve, bool sameDirection);
