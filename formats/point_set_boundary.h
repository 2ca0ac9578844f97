#pragma once
// The closed outer boundary of a set of points in the plane.

// Traces the border of the points (n pairs x, y) seen along z with the edge-roll tracer in
// boundary mode, its grid sized from `density`.  When the trace closes, `out` receives a new
// array (delete[] by the caller) of the boundary points' input indices in trace order and the
// answer is their count.  Fewer than three points answer 0 silently; a trace that does not
// close prints "expected a cyclic boundary " and answers 0; `out` is then not touched.
int boundaryOfPointSet2d(const double *points, int n, int *&out, int density);
