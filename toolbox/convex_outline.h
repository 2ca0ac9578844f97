#pragma once
// The planar convex outline of a set of curves or points: the samples are laid into their
// best-fit plane (or a given one), points closer than 1e-6 in that plane counted once, and the
// convex hull of the plane coordinates returned as a closed degree-1 curve in space.

#include "containers/list.h"
#include "containers/vector.h"

class CPlane;
class NurbsSurf;

// convexOutlineOfPoints of the points of every curve at its facet parameters (chord 0.01, at
// most 2000 points a span).  Null for an empty list or fewer than three hull points.
NurbsSurf *convexOutlineOfCurves(ZQ::List<NurbsSurf *> &curves, CPlane *plane);

// With plane null, the plane through the centroid normal to the smallest eigenvector of the
// points' scatter matrix; frame e1 = unit perpendicular of the normal, e2 = n x e1.  The hull
// of the kept plane coordinates (float) as a closed polygon counter-clockwise about n, starting
// at the hull point of largest polar angle about the pivot (smallest y, then largest x), the
// pivot second.  Null for fewer than three hull points; the caller owns the result.
NurbsSurf *convexOutlineOfPoints(ZQ::List<Vector> &points, CPlane *plane);
