#pragma once
// Polygon-edge records as the mesh editing code keeps them: the directed order of edge-record
// arrays, and the boundary edge filed in a 3D hash by its midpoint (the stitching of open
// boundaries looks for the edge nearest to another one there).

#include "containers/hash3d.h"
#include "containers/vertex.h"
#include "containers/vertex_order.h"
#include "mesh/base_mesh.h"

// The order of edge-record arrays: by first vertex, then by second vertex, signed.  Directed,
// unlike the mesh's own list (lessPolygonEdge), so (3, 7) and (7, 3) are different places.
inline bool comparePolygonEdges(const Mesh::CBaseMesh::CPolygonEdge &a, const Mesh::CBaseMesh::CPolygonEdge &b)
{
    if (a.from != b.from)
        return a.from < b.from;
    return a.to < b.to;
}

namespace MeshFunctions {

// A copy of an edge record placed at a position (the edge midpoint) and the index of the edge in
// the mesh's polygon-edge list.  Destroying it frees the position's coordinates when it owns them.
class CSearchPolygonEdge : public CVertex<float, 3>, public Mesh::CBaseMesh::CPolygonEdge {
public:
    int edgeIndex;  // position of the edge in the mesh's polygon-edge list; -1 when none

    CSearchPolygonEdge() : CVertex<float, 3>(), Mesh::CBaseMesh::CPolygonEdge(), edgeIndex(-1) {}
    // The record by value, the position into storage of its own.
    CSearchPolygonEdge(const Mesh::CBaseMesh::CPolygonEdge &edge, const CVertex<float, 3> &position, int index)
        : CVertex<float, 3>(position), Mesh::CBaseMesh::CPolygonEdge(edge), edgeIndex(index)
    {
    }
    CSearchPolygonEdge(const CSearchPolygonEdge &other)
        : CVertex<float, 3>(other), Mesh::CBaseMesh::CPolygonEdge(other), edgeIndex(other.edgeIndex)
    {
    }
    CSearchPolygonEdge &operator=(const CSearchPolygonEdge &other)
    {
        CVertex<float, 3>::operator=(other);
        Mesh::CBaseMesh::CPolygonEdge::operator=(other);
        edgeIndex = other.edgeIndex;
        return *this;
    }
    ~CSearchPolygonEdge() override {}
};

// The hash of boundary edges by midpoint.
typedef Mesh::C3DHash<CSearchPolygonEdge, float> CSearchPolygonEdgeHash;

}  // namespace MeshFunctions

namespace ZQ {

// Edge records in a cell are kept in the order of their positions.
template <>
struct DefaultLess<MeshFunctions::CSearchPolygonEdge> {
    static bool less(const MeshFunctions::CSearchPolygonEdge &a, const MeshFunctions::CSearchPolygonEdge &b)
    {
        return vertexOrder(a, b);
    }
};

}  // namespace ZQ

extern template class Mesh::C3DHash<MeshFunctions::CSearchPolygonEdge, float>;
