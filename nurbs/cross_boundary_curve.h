#pragma once
// Curves through sampled points: a point list thinned to the points a simplified
// polyline needs, the curve interpolated through them, and the parameter-plane curve
// (control points (u, v, 0)) through points given by their (u, v) on a surface, which
// follows a point sequence across the seam of a closed surface.

#include "containers/array.h"
#include "containers/list.h"
#include "containers/messpunkt.h"
#include "containers/par_pos.h"

class NurbsSurf;
class knots;

// The positions (0 .. count - 1 within the subset) of the points a simplified polyline
// keeps, left in out (cleared first); returns their number.  Open: position 0 followed by
// the polyline reduction's positions; closed: the closed reduction's positions alone.  A
// single kept position gets the last point appended.  Fewer than 2 points: 0.
int reducePointSubset(const CMessPunktSubset &points, double tolerance, IntArray &out, bool closed);

// The curve through the points the open thinning keeps (parameter method 2, option 1,
// closed as asked), or null.  The subset form works on the subset's points.
NurbsSurf *interpolateReducedPoints(CMessPunktArray &points, int degree, bool closed, double tolerance);
NurbsSurf *interpolateReducedSubset(CMessPunktSubset &points, int degree, bool closed, double tolerance);

// floor((x - lo) / period), the period interval holding x; 0 when the period is not
// positive or the quotient is no finite number.
int periodIndex(double lo, double period, double x);

// Cuts a list of uv positions where consecutive positions cross a period boundary of the
// cyclic knot vector in the given direction (0: u, 1: v); closed also takes the segment
// from the last position back to the first.  Each piece ends (and the next one starts) at
// the crossing position, interpolated linearly, and is moved into the base period.  The
// pieces are appended; returns the number of entries of pieces.  A segment that jumps
// over more than one boundary prints "multiple spans !" and is cut at the upper one.
int splitParPosAtPeriods(const knots &kv, const ZQ::List<MatchG1::CParPos> &positions,
                         ZQ::List<ZQ::List<MatchG1::CParPos>> &pieces, int direction, bool closed);

// The parameter-plane curve (control points (u, v, 0)) through the uv positions, thinned
// with the tolerance and interpolated with the degree.  For each cyclic knot vector given
// the positions are first cut at the seam and replaced by the longest piece (the earliest
// of equally long ones).  Null when no piece or no curve results.
NurbsSurf *uvCurveFromParPos(ZQ::List<MatchG1::CParPos> &positions, const knots *uKnots, const knots *vKnots,
                             bool closed, double tolerance, int degree);

// The curve in the surface's parameter plane through the points' parameters (u, v).  With
// acrossSeam on a surface with a cyclic direction, a sequence that jumps across the seam
// is reordered to run from the seam onwards (closed: extended to both ends of the
// period) and interpolated with degree 2; otherwise the thinned points are interpolated
// with the given degree, closed as asked.  The points are only read.  Null when no curve
// results ("unknown cross-sign, return nothing." when the crossing sense is unknown).
NurbsSurf *crossBoundaryCurve(NurbsSurf *surface, bool closed, const CMessPunktArray &points, bool acrossSeam,
                              double tolerance, int degree);
