#pragma once
// Discrete curvature measures of polygon meshes: solid angles of triangles and polygons seen
// from the origin (from positions or from unit normals, where the latter is the spherical area
// of the polygon's normal image), the radius of the circle through two points with given
// normals, and the extremes of a double array. The flat mesh's own measures (curvature values,
// normal areas, Laplacian smoothing) are members of CFlatMesh.

#include "containers/vertex.h"
#include "mesh/base_mesh.h"

// a . (b x c).
double tripleProduct(const CVertex<float, 3> &a, const CVertex<float, 3> &b, const CVertex<float, 3> &c);

// The signed solid angle of the triangle a, b, c seen from the origin, in (-2 pi, 2 pi]:
// 2 atan2(a . (b x c), |a||b||c| + |c| a.b + |b| a.c + |a| b.c).
double solidAngle(const CVertex<float, 3> &a, const CVertex<float, 3> &b, const CVertex<float, 3> &c);

// The sum of the solid angles of the polygon's CPolyTriangulator triangles, from the vertex
// positions.
double polygonSolidAngle(Mesh::CBaseMesh *mesh, int polygon);

// The same from the vertex normals: the signed spherical area of the polygon's normal image;
// with absolute the magnitudes of the triangles' angles are summed.
double polygonNormalSolidAngle(Mesh::CBaseMesh *mesh, int polygon, bool absolute);

// The signed radius of the circle through P and Q with the unit normals M and N there: the mean
// distance from P and Q to the closest approach of the two normal lines, negative when the
// normals converge (D . (N - M) < 0 with D = Q - P). 3.4028235e38 for parallel normals.
float normalLinesRadius(const CVertex<float, 3> &P, const CVertex<float, 3> &M, const CVertex<float, 3> &Q,
                        const CVertex<float, 3> &N);

// The smallest (largest) of values[0 .. n - 1]; -3.4028235e38 (3.4028235e38) for n < 1.
double minOfDoubles(const double *values, int n);
double maxOfDoubles(const double *values, int n);
