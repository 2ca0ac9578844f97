#pragma once
// findFeature: follows a line across a surface-like point set from a given start.  The rolling
// disc (CTraceFrame) stands upright on the points, its axis in the local tangent plane across the
// direction of travel, and rolls forward; only the points inside a flat cylinder around the
// disc's plane (within radius / 3 of it) are candidates for the next step.  Neighbours come from a
// point hash grid (buildTraceHashGrid); the trace stops after one tenth of the points.  Progress
// and stop reasons are single lines on the standard output.

#include "containers/array.h"
#include "mesh/trace_frame.h"
#include "containers/messpunkt.h"
#include "containers/vector.h"

// points:          the points to trace (indices into one data-point array).
// result:          receives the array indices of the traced points in trace order; emptied first.
// startIndex:      position in `points` of the start point.
// direction:       the disc centre starts at the start point plus radius times this direction.
// reference:       the start axis is the local normal crossed with this direction.
// radius:          the disc radius and the cylinder radius r.
// densityDivisor:  passed to the cell-size estimate.
// centres:         when given, receives the disc centres.
//
// Result: 1 when the trace came back to its start; k + 1 when it ended on a false loop at position
// k of the result; 0 otherwise.  Fewer than three points come back in input order with 0; a start
// outside the points leaves the result empty and answers 0 with a message.
int findFeature(CMessPunktSubset *points, CMessPunktSubset *result, int startIndex, Vector direction,
                Vector reference, double radius, int densityDivisor, ZQ::Array<Vector> *centres);

// Keeps, in order, the entries whose position x satisfies |(x - p) . n| < tolerance for n the unit
// normal (its length raised to at least 2.2e-16); the subset's array stays.
void selectNearPlane(CMessPunktSubset &subset, const Vector &p, const Vector &normal, double tolerance);

// The entry deepest inside the disc: the most negative signedDistance among those below -1e-6 (a
// later entry replaces only when strictly deeper).  depth starts at 1e10 and position at -1; true
// when one was found.
bool deepestInside(const CMessPunktSubset &subset, const CTraceFrame &frame, double &depth, int &position);
