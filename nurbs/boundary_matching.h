#pragma once
// Pulling a curve, and through it one side of a surface, onto another surface.
//
// The push step of matchBoundaryToSurface refines curve/surface intersections through
// the process-wide current intersection record (nurbs/curve_surface_intersection.h):
// one such match at a time, on one thread, and never beside another user of that
// record.

class CParametricGeometry;
class NurbsSurf;

// Moves every control point of the curve that lies off the surface roughly along the
// surface normal (the unit offset from its closest surface point within about 18.2
// degrees of the normal: |e . N| >= 0.95) onto that closest point, weights kept.  The
// closest points are found in control-point order, each projection started from the
// one before (the first from nearestSurfaceParameters on a 20 x 20 grid).  Where the u
// parameters of those points run backwards, each backward run is replaced by u values
// spaced between its neighbours and its control points are moved onto the surface at
// them (their v kept).  Answers the number of control points moved onto their closest
// point (the straightening is not counted); 0 when either argument is null.
int matchCurveToSurface(NurbsSurf *curve, CParametricGeometry *surface);

// Pulls side `side` of surface a (1: v = v start, 2: v = v end, 3: u = u start, 4:
// u = u end) onto surface b: the side is taken as a curve (getBoundaryCurveWithConstraints);
// with pushFirst each of its control points is first moved along a's in-surface side
// direction at its Greville abscissa onto b (where the line through it meets b within
// 0.001); then matchCurveToSurface(side curve, b), and the curve becomes the side of a
// again (setBoundaryFromCurve, neighbour row unchanged).  Answers matchCurveToSurface's
// count; 0, with a unchanged, for a null surface, a side outside 1 .. 4 or a side that
// gives no curve.
int matchBoundaryToSurface(NurbsSurf *a, CParametricGeometry *b, int side, bool pushFirst);

// A test of a matched curve against its surface: answers false and changes nothing.
bool checkMatchedCurve(NurbsSurf *curve, CParametricGeometry *surface, double tolerance);
