#pragma once
// traceByPairwiseDistances: the simplest of the point tracers.  It orders a small point set by
// rolling the disc of CTraceFrame about a fixed axis, taking its candidates from a full table of
// pairwise distances instead of a spatial grid.  The disc is only turned about each new point,
// never moved back onto a plane, so the trace suits points in one plane perpendicular to the axis,
// such as the boundary of a planar point set.  The table holds n (n + 1) / 2 doubles.
//
// randomInRange, a small random-integer function, lies with the tracers.

#include "containers/array.h"
#include "containers/messpunkt.h"
#include "containers/vector.h"

// points:    the points to trace.
// result:    the array indices in trace order are appended (the array is not emptied; its count
//            takes part in the stop at n entries and in the test for a point already traced).
// radius:    the disc radius r; candidates lie farther than 0.01 and nearer than 2 r.
// axis:      the disc axis (normalised here).
// reference: the trace starts at the point nearest to this location.
// centres:   when given, receives the disc centre at the start and after every step.
//
// The trace ends when every point is in the result, when the best turn is negative or (from the
// second point on) more than pi, when it comes to a traced point again, and when no point lies in
// the distance window of the current one, which writes its line.  An empty point set adds nothing.
void traceByPairwiseDistances(const CMessPunktSubset *points, ZQ::Array<int> *result, double radius,
                              const Vector *axis, const Vector *reference, ZQ::Array<Vector> *centres);

// A random integer in [a, b] from the process-wide 15-bit generator: r / 32767 (b - a + 1) + a for
// a draw r, rounded down and lowered to b when above it (r = 32767 alone gives b + 1).
int randomInRange(int a, int b);
