#pragma once
// Tools on the control polygon of a curve rather than on the curve: reduction of a closed
// polygon to a few corners, a mitred outward offset, and snapping the control points onto a
// coarser polyline through chordal samples of the polygon.

#include "containers/list.h"
#include "containers/vector.h"

class NurbsSurf;

// A node of the doubly linked ring over a control polygon: its point (the Vector itself) and
// the points that would replace it and a neighbour if the edge between them were removed.
class CVInfo : public Vector {
public:
    CVInfo *next;
    CVInfo *prev;
    double shiftWithPrev;   // |cornerWithPrev - point|
    double shiftWithNext;   // |cornerWithNext - point|
    Vector cornerWithPrev;  // the meeting point of the edge lines before prev and after this node
    Vector cornerWithNext;  // the meeting point of the edge lines before this node and after next

    explicit CVInfo(const Vector &point);
    ~CVInfo() override;

    // Recomputes both corners (closestPointsOfLines of the neighbouring edge lines; the middle
    // of the removed edge for parallel lines) and both shifts.
    void updateCorners();
};

// The closed degree-1 polygon of `target` corners (fewer when the curve has fewer control
// points; a target below 3 counts as 3) from the closed control polygon of the curve: the edge
// whose removal moves a point least is removed, the points beside it replaced by the meeting
// point of the neighbouring edge lines, until `target` remain.  The result starts at the last
// merged corner; the caller owns it.  Null for fewer than 3 control points.
NurbsSurf *reduceToCornerPolygon(NurbsSurf *curve, int target);

// Moves every control point of the closed polygon outward by d with mitred corners (the mitre
// at most 10 d; straight-on points move by nothing): control point k becomes the offset of
// former point k + 1.  `unused` is accepted and ignored.  True.
bool offsetControlPolygon(NurbsSurf *curve, double d, const Vector &unused);

// Snaps the control points of row 0 onto the reduced polyline of its control polygon
// (snapToReducedPolyline); the weights stay.  True.
bool simplifyControlPolygon(NurbsSurf *surface, double dTol);

// The degree-1 curve is faceted within dTol (at most as many points as it has control points)
// and each control point moved onto its projection on the polyline through the facet points;
// prints "reduction at dTol=<dTol> perc=<percentage of points kept>" and one
// "distance=<d> param=<t>" line per control point.  True.
bool snapToReducedPolyline(NurbsSurf *polyline, double dTol);

// The degree-1 curve through the curve's points at the listed parameters on [0, k - 2] (k the
// count; [0, 1] for two), closed (cyclic) when the curve is; owned by the caller.  Null for
// fewer than two parameters.
NurbsSurf *polylineThroughParameters(NurbsSurf *curve, const ZQ::List<double> &parameters);
