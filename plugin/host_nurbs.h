#pragma once
// Our NURBS surfaces and curves as the host's: new objects the caller owns.  The control points
// go over as homogeneous points; of each knot vector every value but the first and the last.

class NurbsSurf;
class ON_NurbsSurface;
class ON_NurbsCurve;

// Orders p + 1, the control-point counts of the knot vectors (n + 1, less p when cyclic; 1 for a
// missing one), control point (i, j) as CV (i, j), knot k := the input's knot value k + 1.
ON_NurbsSurface *toONNurbsSurface(const NurbsSurf *surface);
// The u direction as a curve; CV i is the control point (i, nv - 1) (a curve has nv = 1).
ON_NurbsCurve *toONNurbsCurve(const NurbsSurf *curve);
// The host's surface as ours, the way back of toONNurbsSurface: the knot vectors from the host's
// knots (the outermost ones repeat their neighbours), CV (i, j) as control point (i, j).  Null
// for an invalid surface.
NurbsSurf *fromONNurbsSurface(const ON_NurbsSurface &surface);
