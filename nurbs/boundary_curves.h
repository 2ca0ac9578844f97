#pragma once
// The four sides of a four-sided patch as curves.  Sides by BoundaryPosition:
// 1 uvSouth (v = vmin), 2 uvNorth (v = vmax), 3 uvWest (u = umin), 4 uvEast
// (u = umax).  Every returned object belongs to the caller.

class CCONS;
class CParametricGeometry;
class NurbsSurf;

// The side as a curve on the surface whose uv curve is the straight edge of the
// parameter domain, degree 1 on [0, 1]: t = 0 at the first corner, t = 1 at the
// second, the four sides running counter-clockwise (south with u increasing,
// east with v increasing, north with u decreasing, west with v decreasing).  The
// curve on the surface owns its uv curve and refers to the surface.  Another side
// prints "unknown boundaryposition!" and answers null; so does (silently) a null
// surface.
CCONS *boundaryCons(CParametricGeometry *surface, int side);

// The side as a curve in model space with the surface's own parametrisation and
// control points (its iso-curve: sides 1 and 2 run with u, 3 and 4 with v), carrying
// copies of the surface's single control-point constraints on that side, indexed
// along the side (j = 0) and with the curve's control point snapped onto their
// plane or line; no other constraint is carried.  A curve asked for side 1 gives a
// copy of itself without constraints.  Null for another side or when no
// iso-curve exists.
NurbsSurf *getBoundaryCurveWithConstraints(NurbsSurf *surface, int side);

// The piece between t0 and t1 of the side's iso-curve (running with the surface's
// own parameter).  t0 below the side's start becomes the start; then t1 below t0
// becomes the side's end.  Null for another side or when no iso-curve exists (a
// curve asked for side 3 or 4).
NurbsSurf *getBoundarySubCurve(NurbsSurf *surface, int side, double t0, double t1);
