#pragma once
// The sweep of a four-sided region along two rails: the boundary curves are chained into
// four chains, two arc-like ones become the profiles and the other two the rails, each
// profile is replaced by a corner profile, and the swept surface comes back as one
// sub-surface per u knot span.  Also the curvature tools the split uses and a few
// further curve tools of the same family.

#include "containers/list.h"
#include "containers/vector.h"
#include "numerics/statistics.h"

class CParametricGeometry;
class NurbsSurf;

// A profile candidate: a chain and its mean radius.
struct CRailItem {
    int chainIndex = 0;
    double meanRadius = 0.0;
};
// Ascending by meanRadius.
bool railItemLess(const CRailItem &a, const CRailItem &b);

// The surfaces of the sweep (new, the caller's; empty on failure).  roundCorners rounds
// the profiles' corners by cornerShift (sharp corners otherwise, followed in the result
// by the iso-curves at each piece's inner u breakpoints); minArcRadius limits the
// rounding.  Very short curves are removed from the caller's list.
ZQ::List<NurbsSurf *> sweepAlongTwoRails(ZQ::List<CParametricGeometry *> &curves, bool roundCorners,
                                         double cornerShift, double minArcRadius);

// Splits the boundary curves into two profiles and two rails (new chains, the caller's);
// with a reference curve the profiles are the chain matching it and its opposite,
// otherwise the two most strongly curved arc-like chains.  Rail 0 starts at profile 0's
// start, rail 1 at its end; profile 1 starts at rail 0's end.  False unless there are
// exactly four chains and two of each.
bool splitProfilesAndRails(ZQ::List<CParametricGeometry *> &curves, ZQ::List<CParametricGeometry *> &profiles,
                           ZQ::List<CParametricGeometry *> &rails, CParametricGeometry *reference);

// Curvature at 25 even parameters of [a, b] (values kept); the second form over the domain.
CStatistics curvatureStatistics(CParametricGeometry *curve, double a, double b);
CStatistics curvatureStatistics(CParametricGeometry *curve);

// The mean radius of the trimmed curvature samples (DBL_MAX for a straight curve); true
// for a straight curve and for one whose trimmed curvature varies by at most 1 / 0.75.
bool estimateArcRadius(CParametricGeometry *curve, double &radius);

// The corner polyline (start, corner of the end tangents, end) for r <= 0, otherwise a
// line-arc-line profile whose arc is the curve's arc moved towards the corner by r (at
// most 0.8 of the way, and not below the radius minArcRadius when that is above 0).  A
// straight curve gives the rounded profile over the corner polyline.  *used receives the
// shift taken (-1 for the polyline).  New curve.
NurbsSurf *cornerProfile(CParametricGeometry *curve, double r, double minArcRadius, double *used = nullptr);
// The rounded corner profile with a shift of at most 1 from an arc estimate of the corner.
NurbsSurf *simpleCornerProfile(CParametricGeometry *curve);

// The iso-curves (running in v) at the inner breakpoints of each surface's u knots.
void isoCurvesAtInnerBreaks(ZQ::List<NurbsSurf *> &surfaces, ZQ::List<NurbsSurf *> &out);
void isoCurvesAtInnerBreaks(NurbsSurf *surface, ZQ::List<NurbsSurf *> &out);

// Tilts the curve's end leg so that its part perpendicular to the axis has length
// sin(angle) times the leg, shearing the inner control points with it; the end points
// stay.  Curves of fewer than three control points are left alone.  True.
bool tiltCurveEnd(NurbsSurf *curve, double angle, Vector axis);

// No mid iso-curve is made: always null.
NurbsSurf *midIsoCurve(NurbsSurf *surface, int direction);
