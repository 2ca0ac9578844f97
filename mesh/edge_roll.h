#pragma once
// edgeroll: puts an unordered set of data points into order along the line they describe by
// rolling a disc (CTraceFrame) from point to point.
//
// Boundary mode: the disc lies in the local tangent plane of the points (or in the plane of a
// given normal) and rolls around the outside of the set, so the result is the set's boundary,
// closed when the disc comes back to its start.  Ordering mode: the disc stands across a band of
// points, its axis perpendicular to the band's principal direction, and rolls along the band, so
// the result is the band's points in curve order.
//
// Neighbours come from a voxel grid over the whole point array whose cell size h is estimated and
// density-corrected (buildTraceVoxelGrid); the step never exceeds the cell size.  Progress and stop
// reasons are single lines on the standard output.

#include "containers/array.h"
#include "containers/messpunkt.h"
#include "containers/vector.h"

// points:          the points to trace (indices into one data-point array).
// result:          receives the array indices in trace order; emptied first; its array is the
//                  caller's business (as a rule the points' array).
// boundaryMode:    1 boundary mode, 0 ordering mode.
// densityDivisor:  passed to the cell-size estimate (callers pass 5 or their own value).
// reverse:         1 negates the start axis, so the disc rolls the other way round.
// startIndex:      position in `points` of the start; negative: the point farthest from the
//                  centroid, and `direction` is ignored.
// stepLength:      the disc radius; a value above h is cut to 0.9 h; below 1e-16 the radius is
//                  h * stepFactor with stepFactor clamped to [0.01, 0.95].
// direction:       start direction (used when it has 3 components and the start is given);
//                  otherwise the start moves away from the centroid.
// followPrincipal: in boundary mode without a normal the axis is turned across the principal
//                  direction of the neighbourhood; in both modes the trace stops once 5 percent of
//                  the points are traced.
// centres:         when given, receives a copy of the disc centre for every traced point.
// normal:          when given, the disc axis is this normal throughout.
//
// Side effect in boundary mode: every traced point whose Normal does not have 3 components gets
// the current disc axis as its Normal.
//
// Result: 1 when the trace came back to its start (closed); k + 1 when it ran into the traced
// point at position k >= 1 of the result (a false loop); 0 otherwise (open).  Fewer than three
// points come back in input order with 0; a start index past the points leaves the result empty
// and answers 0 with a message.
int edgeroll(CMessPunktSubset *points, CMessPunktSubset *result, int boundaryMode, int densityDivisor, int reverse,
             int startIndex, double stepLength, double stepFactor, Vector direction, int followPrincipal,
             ZQ::Array<Vector> *centres, Vector *normal);
