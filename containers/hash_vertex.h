// Mesh::CBaseHashVertex: the vertex record of the mesh library that lives in a 3D hash. Its float
// position is the CVertex base itself; it carries a normal, the number the vertex had in the file
// it was read from, and a list of integer indices (the facets a mesh attaches to it). It is the
// base of the welded mesh vertex and of the edge points of the plane sections. All three arrays
// (position, normal, index buffer) belong to the vertex.
#pragma once

#include "containers/list.h"
#include "containers/vertex.h"

namespace Mesh {

template <int N>
class CBaseHashVertex : public CVertex<float, N> {
public:
    CVector<float, N> normal;  // zero after construction
    int number;                // set by the mesh readers once the vertex is in the hash
    ZQ::List<int> indices;     // empty, without a buffer, after construction

    // Position and normal (0, ..., 0).
    CBaseHashVertex() : CVertex<float, N>(), normal(), number(0), indices() {}

    // An owned copy of the given position; zero normal, no indices.
    explicit CBaseHashVertex(const CVertex<float, N>& position)
        : CVertex<float, N>(position), normal(), number(0), indices()
    {
    }

    // Position and normal into arrays of its own, the number, and the indices in a buffer of
    // exactly the source's count (none for an empty source).
    CBaseHashVertex(const CBaseHashVertex& other)
        : CVertex<float, N>(other), normal(other.normal), number(other.number), indices(other.indices)
    {
    }

    // Writes the values into the storage this vertex already has.
    CBaseHashVertex& operator=(const CBaseHashVertex& other)
    {
        CVertex<float, N>::operator=(other);
        normal = other.normal;
        number = other.number;
        indices = other.indices;
        return *this;
    }

    ~CBaseHashVertex() override {}
};

}  // namespace Mesh
