#pragma once
// Mesh::CSTLVertex: the welded vertex of the indexed triangle mesh, and the float-triangle
// functions with which the readers and the mesh operations accumulate vertex normals.
//
// Welding: a reader keeps one probe vertex, sets its coordinates to each corner it reads and
// files it in the mesh's vertex hash (weldVertex). The hash hands back the one stored vertex of
// that position: corners weld only when their three float coordinates are equal (+0 equals -0),
// with no tolerance; the hash's cell size affects only speed. A new position is stored as a copy
// of the probe; a later corner at the same position takes over nothing of its probe.
//
// Field names: the base's `normal` serves as the vertex's displacement record (reach it through
// baseVector()), the base's `number` as the vertex's identifier from the file; the accumulated
// vertex normal is the vertex's own `normal`, which hides the base's.

#include "containers/facet_records.h"
#include "containers/hash3d.h"
#include "containers/hash_vertex.h"
#include "containers/list.h"
#include "containers/vertex.h"

namespace Mesh {

template <class V>
struct CTriangularEdge;

class CSTLVertex : public CBaseHashVertex<3> {
public:
    bool drawAbove;  // draw offset copies of the facets around it (see the indexed mesh's render)
    bool drawBelow;
    // The incident edges, built and freed inside one smoothing operation; null outside it.
    ZQ::List<CTriangularEdge<CSTLVertex> *> *edges;
    CVector<float, 3> workNormal;  // working normal of the umbrella smoothing
    bool hasNormal;                // set once a facet normal has been added
    CVector<float, 3> normal;      // accumulated normal; a sum until it is normalised
    int tag;                       // copied with the vertex; read by nothing

    // Position and all vectors zero, no indices, flags false, number 0, no edge list.
    CSTLVertex();
    // Position and normal copied from the arguments, hasNormal set; the rest as above.
    CSTLVertex(const CVertex<float, 3> &position, const CVector<float, 3> &normal);
    // Member-wise, the indices, flags, number, edge list and tag included.
    CSTLVertex(const CSTLVertex &other);
    ~CSTLVertex() override {}

    // The record of the displacements the smoothing operators applied (the base's vector).
    CVector<float, 3> &baseVector() { return CBaseHashVertex<3>::normal; }
    const CVector<float, 3> &baseVector() const { return CBaseHashVertex<3>::normal; }

    // Adds v to the accumulated normal and sets hasNormal.
    void addNormal(const CVector<float, 3> &v);

private:
    CSTLVertex &operator=(const CSTLVertex &) = delete;
};

typedef C3DHash<CSTLVertex, float> CSTLVertexHash;

// The stored vertex at (x, y, z): probe gets the coordinates and is filed without box update and
// without being adopted; the answer is the vertex already stored at that position or a new copy
// of probe. probe stays the caller's.
CSTLVertex *weldVertex(CSTLVertexHash &hash, CSTLVertex &probe, float x, float y, float z);

// The edge vectors e0 = p1 - p0, e1 = p2 - p1, e2 = p0 - p2 and the interior angles (radians) at
// p1, p2 and p0, in the order of the arguments a1, a2, a0. Lengths are floored at 2.2e-16 and
// every cosine is clamped to [-1, 1], so no angle is NaN; a degenerate triangle gives right
// angles where an edge vanishes. Writes "angle sum violated !" when the three angles differ from
// pi by more than 0.0001.
void triangleAngles(const CVertex<float, 3> &p0, const CVertex<float, 3> &p1, const CVertex<float, 3> &p2,
                    CVector<float, 3> &e0, CVector<float, 3> &e1, CVector<float, 3> &e2, float &a1, float &a2,
                    float &a0);

}  // namespace Mesh
