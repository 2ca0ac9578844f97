#pragma once
// Vertex sets of polygon lists and small per-vertex queries of a polygon mesh: the sorted distinct
// corners of some polygons, the number of vertices in use, the corner position of a vertex in a
// polygon, the valence of a vertex, and the deletion of every polygon around some vertices.

#include "containers/list.h"
#include "containers/set.h"
#include "mesh/base_mesh.h"
#include "mesh/flat_mesh.h"

// Clears `vertices`, collects the corner vertices of every listed polygon (in list order, corner 0
// first), sorts them ascending and keeps each index once.  A polygon without corners (on a flat
// mesh: one out of range) adds nothing.  True when at least one vertex was found.
bool getPolygonVertices(const Mesh::CBaseMesh &mesh, const ZQ::List<int> &polygons, ZQ::List<int> &vertices);

// The number of distinct vertex indices used as corners by the mesh's polygons; vertices that no
// polygon uses are not counted.
int countUsedVertices(const Mesh::CBaseMesh &mesh);

// The first corner position (0 .. n - 1) at which `vertex` stands in `polygon`; -1 when it is not
// a corner or the polygon has no corners.
int findCornerPosition(const Mesh::CBaseMesh &mesh, int polygon, int vertex);

// The number of mesh edges meeting at the vertex, read from the mesh's derived data (computed by
// the caller): the polygons around an inner vertex, one more at a boundary vertex.  -1 for a null
// mesh, a mesh without derived data, or a vertex outside the derived vertex records.
int getVertexValence(const CFlatMesh *mesh, int vertex);

// Computes the derived data, deletes every polygon that has one of the vertices as a corner in one
// deletion recorded for undo, and frees the derived data again.  Vertices outside the mesh, or used
// by no polygon, delete nothing; the vertices themselves stay.  Always true.
bool deletePolygonsAtVertices(CFlatMesh &mesh, const ZQ::Set<int> &vertices);
