#pragma once
// The scan of the planar convex hull: see the members of CConvexHull2D in
// numerics/convex_hull.h.

#include "numerics/convex_hull.h"

// Twice the signed area of (p, q, r) over their offsets, without threshold.
double hullRelativeOrientation(const CHullPoint &p, const CHullPoint &q, const CHullPoint &r);
