#pragma once
// The open boundary of a polygon mesh as loops: runs of boundary edges (edges with one polygon)
// in which every edge ends where the next one starts.

#include "containers/list.h"
#include "mesh/base_mesh.h"

// True when a starts at a smaller vertex than b: the order in which the boundary edges are sorted
// and searched.
bool lessByStartVertex(const Mesh::CBaseMesh::CPolygonEdge &a, const Mesh::CBaseMesh::CPolygonEdge &b);

// Builds the mesh's polygon-edge list when it is empty, appends a copy of every boundary edge to
// `edges` (in the order of the list; `edges` is not cleared first) and chains them into `loops`.
// Always true.
bool getBoundaryLoops(Mesh::CBaseMesh &mesh, ZQ::List<Mesh::CBaseMesh::CPolygonEdge> &edges,
                      ZQ::List<ZQ::List<Mesh::CBaseMesh::CPolygonEdge *>> &loops);

// Chains the boundary edges into loops of pointers into `edges`, in walking order. `edges` is
// sorted by start vertex and every entry's flag ends up set (the visited mark); it must stay
// unchanged while the loops are in use. At every vertex the walk takes the straightest
// continuation; a chain that cannot be continued is dropped, a chain that ends on an edge already
// taken is kept, and only chains of more than two edges are emitted. False (loops untouched) when
// `edges` is empty.
bool chainBoundaryEdges(ZQ::List<Mesh::CBaseMesh::CPolygonEdge> &edges,
                        ZQ::List<ZQ::List<Mesh::CBaseMesh::CPolygonEdge *>> &loops, Mesh::CBaseMesh &mesh);
