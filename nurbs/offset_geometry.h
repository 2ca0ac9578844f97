#pragma once
// Offsets of NURBS geometry at a signed distance.

class NurbsSurf;

// A new offset of the geometry at distance d (the input is not changed):
// - a surface: a copy whose control point (i, j) moves by d along the unit surface
//   normal at the basis-function maxima (Gu[i], Gv[j]), its weight kept (d = 0 gives
//   an exact copy);
// - a curve: taken as a plane curve (normal N of its least-squares plane, printed as
//   "plNormal=" N): its points at the u basis maxima (three times as many spans of them
//   for a rational curve; one period of a cyclic curve) move by d along
//   normalize(T x N), T the unit tangent, and a cubic is interpolated through them
//   (closed for a cyclic curve).  That interpolation may answer null.
// The result belongs to the caller.
NurbsSurf *offsetGeometry(NurbsSurf *geometry, double d);
