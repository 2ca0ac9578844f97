#pragma once
// Frames and transforms of data-point sets: the parameter range inside a band, a plane
// frame with the extents of the points, the local plane normal from a point grid, affine
// transforms of a point array, and the convex hull of the points' parameters.

#include "containers/grid.h"
#include "numerics/convex_hull.h"
#include "numerics/geometry_solvers.h"
#include "containers/messpunkt.h"
#include "containers/vector.h"

// lo, hi = the range of v over the points with a <= u <= b (direction 2), or of u over the
// points with a <= v <= b (direction 3); lo = largest double and hi = its negative when no
// point lies in the band or for any other direction.
void parameterRangeInBand(const CMessPunktSubset &points, int direction, double &lo, double &hi, double a, double b);

// A plane frame of the points and their extents along its two axes.  A normal without
// three components is replaced, with the centre, by the least-squares plane; an axis1
// without three components by the principal direction of the points.  axis2 = the unit
// vector of normal x axis1; min1 .. max1 and min2 .. max2 the extents of (p - centre) along
// the unit axis1 and along axis2 (1e10 and -1e10 without points).
void planeFrameOfPoints(const CMessPunktSubset &points, Vector &normal, Vector &axis1, Vector &axis2, Vector &centre,
                        double &min1, double &max1, double &min2, double &max2);

// Normal of the least-squares plane through the grid's points near the point (within 0.49
// cell sizes, or 1.5 when that finds fewer than 3); (0, 0, 0) with fewer than 3 points.
Vector localPlaneNormal(const Vector &point, const CPointHashGrid &grid);

// Point = M Point + t, and a non-empty Normal = M Normal (not made unit again) for every
// point; returns the number of points.
int transformPointArray(CMessPunktArray &points, const CTransform &M);
// The linear part of M times v (three components).
Vector applyLinearPart(const CTransform &M, const Vector &v);

// A new hull (owned by the caller) of the points' parameters (u, v) in subset order.
CConvexHull2D *convexHullOfParameters(const CMessPunktSubset &points);
