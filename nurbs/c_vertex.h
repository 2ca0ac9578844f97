// cVertex: the plain float point of the curve toolbox's duplicate filter, kept in a
// Mesh::C3DHash<cVertex, float> in the lexicographic order of its coordinates.
#pragma once

#include "containers/hash3d.h"
#include "containers/pair.h"
#include "containers/vertex.h"

class cVertex : public CVertex<float, 3> {
public:
    cVertex() : CVertex<float, 3>() {}
    cVertex(float x, float y, float z) : CVertex<float, 3>(x, y, z) {}
    // The position into storage of its own.
    cVertex(const CVertex<float, 3>& position) : CVertex<float, 3>(position) {}
    cVertex(const cVertex& other) : CVertex<float, 3>(other) {}
    cVertex& operator=(const cVertex& other)
    {
        CVertex<float, 3>::operator=(other);
        return *this;
    }
    ~cVertex() override {}
};

namespace ZQ {

template <>
struct DefaultLess<cVertex> {
    static bool less(const cVertex& a, const cVertex& b) { return vertexOrder(a, b); }
};

}  // namespace ZQ
