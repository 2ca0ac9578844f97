#pragma once
// Pulling a curve onto a base surface within a distance tolerance: pass by pass the curve's
// samples are projected onto the surface, knots go into the spans whose samples lie too far
// away, and the control points are recomputed by interpolating the surface points found
// for the Greville abscissae.  A two-row strip finally has the legs from its first to its
// second row turned into the surface's tangent planes.  The interpolations use the
// process-wide sparse solver: one at a time.

#include "containers/list.h"
#include "containers/par_pos.h"

class CParametricGeometry;
class NurbsSurf;

// Row 0 of *curve (changed in place: u knots and control points) pulled within tol of the
// surface in at most eleven passes; params (in: n + 1 entries, n the curve's last u index,
// give the start parameters in their first entry, otherwise the surface is searched near the
// curve's start) receives the surface parameters of the samples of the last pass, maxErr the
// largest sample distance of every pass.  True when a pass finds every sample within tol.
// Otherwise false, after the last refit and, for a strip (a v knot vector with n != 0), row
// 1 turned into the tangent planes at the Greville points.  "Interpolation to a new curve
// failed." when a refit gives no curve (the pass goes on with the control points it has).
bool tierToCurveOnSurface(NurbsSurf **curve, CParametricGeometry *surface, double tol,
                          ZQ::List<MatchG1::CParPos> &params, double &maxErr);
