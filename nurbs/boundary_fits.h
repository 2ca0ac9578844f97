#pragma once
// Making one side of a surface follow a curve by editing its control net in place:
// the boundary row of control points is replaced and the row next to it (which sets
// the tangent across the side) is moved along or turned.
//
// Sides (BoundaryPosition): uvSouth (1) row j = 0, neighbour row j = 1, running in u;
// uvNorth (2) row j = nv - 1, neighbour nv - 2; uvWest (3) column i = 0, neighbour 1,
// running in v; uvEast (4) column nu - 1, neighbour nu - 2.  Indices wrap, so on a curve
// (nv = 1) the neighbour row of uvSouth is the boundary row itself.  Other sides answer
// false with nothing changed.

#include "containers/messpunkt.h"

class CParametricGeometry;
class NurbsSurf;

// Copies the curve's control points (homogeneous, as stored) into the boundary row;
// with moveNeighbour every neighbour point moves by its boundary point's displacement.
// False when the curve's control-point count differs from the side's.
bool setBoundaryFromCurve(NurbsSurf *surface, int side, NurbsSurf *curve, bool moveNeighbour);

// Removes from every leg boundary point k -> neighbour point k its component along the
// Normal of record k (used as stored).  False for a record count other than the side's.
bool alignNeighbourRowToNormals(NurbsSurf *surface, int side, CMessPunktArray &records);

// Projects every neighbour point onto the line from its boundary point towards the
// ribbon's control point (1, k).  False when the ribbon's v count differs from the side's.
bool alignNeighbourRowToRibbon(NurbsSurf *surface, int side, NurbsSurf *ribbon);

// Puts the boundary control points on the curve at the arc-length fractions of the
// boundary polygon's legs (the curve taken reversed when that matches its ends better),
// then, for a curve with normals, turns the neighbour row into the curve's normal planes.
bool fitBoundaryToCurve(NurbsSurf *surface, int side, CParametricGeometry *curve);

// Fits the side within tol to the target curve (as a rule a curve on a surface): a
// two-point direction along the side is first raised to degree 3 (this stays); the side
// as a curve (with the surface's single control-point constraints of that side) gets its
// ends snapped to the target (snapNearestEnd: the nearest end pair; snapBothEnds: also
// the opposite one) and fixed (fixEnds), is fitted by tierToCurve (least squares, sharp
// turns rejected, at most nuMax control points), the surface gains the fit's knots in
// their order, and the fitted curve becomes the boundary row.  With iterate a failed fit
// answers false and leaves the boundary; otherwise the answer is true.  matchTangentPlane
// turns the neighbour row so that the tangent plane along the side is the target's and
// prints " dStat = " and " aStat = " with the distance and angle (degrees) statistics.
bool fitBoundaryToCons(NurbsSurf *surface, int side, CParametricGeometry *target, bool matchTangentPlane,
                       bool snapBothEnds, bool snapNearestEnd, bool fixEnds, bool iterate, double tol, int nuMax);
