#pragma once
// Surfaces built from curves and point rows without a fit: a surface grown from a base
// curve by the control-point differences of section curves that start on it, and a ruled
// surface between two rows of points turned into cubic Hermite chains.  New surfaces belong
// to the caller.  The row interpolations use the process-wide sparse solver: one at a time.

#include "containers/array.h"
#include "containers/messpunkt.h"
#include "containers/vector.h"

class NurbsSurf;

// Row 0 of the net is the base's control polygon; the rows above it add, per base control
// point, the blended control-point differences of the sections (made compatible in place)
// at the parameter of that control point's basis maximum, the sections placed along the
// base by the parameter of their first control point.  The sections are taken in the order
// of those parameters, whatever their order in the list.  Null for fewer than 2 sections or
// sections that cannot be made compatible.
NurbsSurf *surfaceFromSectionCurves(NurbsSurf *base, ZQ::Array<NurbsSurf *> &sections);

// Cubic in u through both rows (m points each, the tangents shared and re-signed in place so
// that they follow row A's first chord and each other), linear in v: each row becomes the
// Hermite chain through its points (factors b), sampled at 0, a and 1 - a of every segment
// and at the end, and interpolated by a cubic on uniform knots; 3m - 2 control points per
// row.  Null for fewer than two points or tangents, or when a segment or an interpolation
// fails.
NurbsSurf *ruledHermiteSurface(CMessPunktArray &A, CMessPunktArray &B, ZQ::Array<Vector> &tangents, double a,
                               double b);
