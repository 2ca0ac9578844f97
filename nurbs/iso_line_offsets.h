#pragma once
// Offsets of surface iso-lines and of whole surfaces built on the linear offset of curves
// on surfaces (nurbs/linear_offsets.h).  An offset iso-line is sampled at the Greville
// abscissae of the surface's knot vector in its running direction and comes back on that
// knot vector, so that its control points can stand in for one row or column of the
// surface's control net.
//
// Debug output: "c:/tmp/offset-lin.out" (a debug file, see platform/debug_file.h) is
// truncated by every iso-line offset and receives its offset polyline in the geometry
// text form.

class NurbsSurf;

// The offset of the iso-line of the surface at `value` (direction 2: u = value, running in
// v; 3: v = value, running in u) by the normal and side distances: the linear offset at
// the Greville abscissae of the running knot vector (another direction facets the line
// itself), a cubic through the kept points, whose points stand in for the dropped samples
// (evenly in its parameter between their kept neighbours; dropped ends between the first
// or last two kept ones), a cubic through all of them, and that curve's knots replaced by
// the surface's running knot vector.  Null for a null surface, for a line that runs round a
// cyclic (closed) knot vector, when no sample is kept or when an interpolation fails.  The
// caller owns the result.
NurbsSurf *offsetIsoLineLinear(NurbsSurf *surface, int direction, double value, double normalDistance,
                               double sideDistance);

// offsetIsoLineLinear of boundary side 1 (v = start of v), 2 (v = end of v), 3 (u = start
// of u) or 4 (u = end of u); null for another side.
NurbsSurf *offsetBoundaryLinear(NurbsSurf *surface, int side, double normalDistance, double sideDistance);

// A copy of the surface moved by `distance` along its normal: the iso-lines at the
// Greville abscissae that run in the direction of the larger root-mean-square normal
// curvature over the Greville grid (the lines v = const on a tie) are offset, and their
// control points become the rows or columns of the copy (knot vectors kept).  Null for a
// null surface and, with the line "offsetSurfaceLinear: no offset of an iso-line", when a
// line gives no offset, as the lines round a closed direction do (no surface is half moved).  The caller owns the result.
NurbsSurf *offsetSurfaceLinear(NurbsSurf *surface, double distance);
