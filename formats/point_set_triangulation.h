#pragma once
// Delaunay triangulation of a planar point set, constrained by the point set's traced boundary.

// Triangulates the n points (x, y pairs) inside their traced outer boundary (the boundary
// tracer's neighbourhood 12, else 7): triangles receives a new array (delete[] by the caller) of
// three input-point indices per triangle and the answer is the triangle count.  Points the
// triangulator had to add (where boundary segments cross) are reported by "size schanged from "
// n " to " <output point count> and the triangles touching them dropped, so every index is below
// n.  0 triangles and a null array when nothing could be triangulated.
int triangulatePointSet(const double *xy, const int &n, int *&triangles);

// The same with the boundary given: the b point indices of a closed polygon (none when b < 3:
// the triangulation then covers the convex hull).
int triangulatePointSetInside(const double *xy, int n, const int *boundary, int b, int *&triangles);
