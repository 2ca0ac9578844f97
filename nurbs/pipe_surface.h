#pragma once
// The pipe of constant radius around a curve: circles in the planes normal to the curve at
// densely spaced parameters, all started on the side of a reference direction carried along
// the curve so that the pipe does not twist, skinned into one surface by a mid-curve.

class NurbsSurf;

// The skin (degree 3 across the circles, closed when the curve is cyclic) through circles of
// radius r about the curve's points at its Greville abscissae refined by its degree, each in
// the plane normal to the tangent there, starting towards the reference direction (the
// previous one without its component along the new tangent, or a perpendicular of the first
// tangent).  A cyclic curve drops the circle that repeats the first.  Null for a null curve
// and when the skinning fails (with its messages).  Owned by the caller.  The skinning uses
// the process-wide sparse solver: one at a time.
NurbsSurf *pipeAlongCurve(NurbsSurf *curve, double r);
