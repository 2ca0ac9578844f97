// CEdgeVertex_: a point where a section plane crosses a mesh edge, merged with the other end
// points that lie within the edge-vertex tolerance. The points live in a
// Mesh::C3DHash<CEdgeVertex_, float>, which tells two of them apart by edgeVertexDiffers and owns
// them; `neighbours` links the points joined by a section segment (not owning).
#pragma once

#include "containers/hash3d.h"
#include "containers/hash_vertex.h"
#include "containers/list.h"
#include "containers/pair.h"

// The squared merge tolerance of edge vertices, process-wide; 1e-16 at load. The section path
// continuation and the mesh/mesh intersection write their own before they fill an edge-vertex
// hash. edgeMergeTolerance2 is the same value under the name the section code uses.
extern float edgeVertexTolerance2;
extern float& edgeMergeTolerance2;

// True when a and b lie at least the tolerance apart: their squared distance, summed axis by
// axis in single precision, is not below edgeVertexTolerance2 (a NaN distance counts as apart).
// Points closer than the tolerance are the same edge vertex.
inline bool edgeVertexDiffers(const CVertex<float, 3>& a, const CVertex<float, 3>& b)
{
    float d2 = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float d = a[i] - b[i];
        d2 = d2 + d * d;
    }
    return !(d2 < edgeVertexTolerance2);
}

class CEdgeVertex_ : public Mesh::CBaseHashVertex<3> {
public:
    ZQ::List<CEdgeVertex_*> neighbours;  // the points joined to this one; its count is the degree
    bool mark;

    CEdgeVertex_() : Mesh::CBaseHashVertex<3>(), neighbours(), mark(false) {}

    explicit CEdgeVertex_(const CVertex<float, 3>& position)
        : Mesh::CBaseHashVertex<3>(position), neighbours(), mark(false)
    {
    }

    // The base part as its own copy, the same neighbour pointers in a buffer of exactly the
    // source's count, and the mark.
    CEdgeVertex_(const CEdgeVertex_& other)
        : Mesh::CBaseHashVertex<3>(other), neighbours(other.neighbours), mark(other.mark)
    {
    }

    CEdgeVertex_& operator=(const CEdgeVertex_& other)
    {
        Mesh::CBaseHashVertex<3>::operator=(other);
        neighbours = other.neighbours;
        mark = other.mark;
        return *this;
    }

    ~CEdgeVertex_() override {}
};

namespace Mesh {

// Edge vertices are told apart by distance.
template <>
struct C3DHashTraits<CEdgeVertex_, float> {
    static const CVertex<float, 3>& position(const CEdgeVertex_& e) { return e; }
    static bool less(const CVertex<float, 3>& a, const CVertex<float, 3>& b) { return edgeVertexDiffers(a, b); }
    static constexpr bool byDistance = true;
};

}  // namespace Mesh

namespace ZQ {

template <>
struct DefaultLess<CEdgeVertex_> {
    static bool less(const CEdgeVertex_& a, const CEdgeVertex_& b) { return edgeVertexDiffers(a, b); }
};

}  // namespace ZQ
