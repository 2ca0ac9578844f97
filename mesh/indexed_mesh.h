#pragma once
// Mesh::CMesh<Mesh::CSTLVertex>: the indexed triangle and quad mesh over welded vertices.
//
// The vertices are Mesh::CSTLVertex records owned by a 3D hash (vertexHash), one per distinct
// position; the facets point at them: triangles and quads held by value in two lists, and, built
// on demand, a sorted set of the triangles' edges with their one or two triangles. Every facet is
// entered in the `indices` of each of its corners: a triangle as its index t in `triangles`, quad
// q as -(q + 2). In the facet numbering of the base class quad q is facet T + q (T triangles).
//
// The welded readers (STL, .pol, base64 images, af files, finite-element decks) and the faceter
// of trimmed faces fill it; its own drawing shows facets, boundary and crease edges or curvature
// lines, and three smoothing operators move its vertices.
//
// The edge set refers to triangles by their address inside `triangles`; appending a triangle
// empties it (the list may move), and the next operation that needs it builds it again.

#include <functional>
#include <iostream>

#include "containers/box.h"
#include "containers/facet_records.h"
#include "containers/hash3d.h"
#include "containers/list.h"
#include "containers/mesh_sorts.h"
#include "containers/set.h"
#include "containers/vertex.h"
#include "containers/welded_vertex.h"
#include "mesh/base_mesh.h"


namespace Mesh {

// One edge of the indexed mesh's triangles: the two end vertices, ordered by address, and the
// triangles on either side.
template <class V>
struct CTriangularEdge {
    V *va;  // the end with the lower address
    V *vb;
    CTriData<V> *t0;  // first triangle; a boundary edge has t0 and no t1
    CTriData<V> *t1;
    float value;  // 10 while the edge has one triangle; the dot product of the two normals once it has two

    CTriangularEdge() : va(nullptr), vb(nullptr), t0(nullptr), t1(nullptr), value(10.0f) {}

    // The key of the vertex pair, without triangles.
    CTriangularEdge(V *a, V *b) : va(nullptr), vb(nullptr), t0(nullptr), t1(nullptr), value(10.0f) { setEnds(a, b); }

    // The pair (p, q) ordered by address and the triangle added as addTriangle does.
    bool init(V *p, V *q, CTriData<V> *triangle)
    {
        setEnds(p, q);
        return addTriangle(triangle);
    }

    // Null clears both triangles; otherwise the first free side takes the triangle. A third
    // triangle is refused with "adding a third triangle !" and false.
    bool addTriangle(CTriData<V> *triangle)
    {
        if (!triangle) {
            t0 = t1 = nullptr;
            value = 10.0f;
        } else if (!t0) {
            t0 = triangle;
            value = 10.0f;
        } else if (!t1) {
            t1 = triangle;
            float d = 0.0f;
            for (int i = 0; i < 3; ++i)
                d += t0->normal[i] * t1->normal[i];
            value = d;
        } else {
            std::cout << "adding a third triangle !" << std::endl;
            return false;
        }
        return true;
    }

    // vb - va.
    CVector<float, 3> direction() const { return *vb - *va; }

    // The end that is not v (va when v is neither end).
    V *otherEnd(const V *v) const { return va == v ? vb : va; }

    bool operator<(const CTriangularEdge &other) const { return lessVertexPointerPair(*this, other); }
    bool operator==(const CTriangularEdge &other) const { return va == other.va && vb == other.vb; }

private:
    void setEnds(V *p, V *q)
    {
        const bool swap = std::less<const void *>()(static_cast<const void *>(q), static_cast<const void *>(p));
        va = swap ? q : p;
        vb = swap ? p : q;
    }
};

template <class V>
class CMesh : public CBaseMesh {
public:
    typedef Mesh::CTriData<V> CTriData;
    typedef Mesh::CQuadData<V> CQuadData;
    typedef Mesh::CTriangularEdge<V> CTriangularEdge;
    typedef C3DHash<V, float> CVertexHash;

    // The offset along the vertex normals of the copies that render draws of flagged facets;
    // not above 0 (the default -1) draws the facets themselves.
    float drawOffset;
    // render with the crease bit draws every two-triangle edge whose normal product is below it.
    double creaseThreshold;
    CVertexHash vertexHash;  // owns every vertex; cell size 5.0 unless a reader sets another
    ZQ::List<CTriData> triangles;
    ZQ::List<CQuadData> quads;
    ZQ::Set<CTriangularEdge> edgeSet;  // owning; in edge order; empty until buildEdgeSet

    // The crease threshold of a new mesh: edges whose facets meet at more than 30 degrees.
    static constexpr double defaultCreaseThreshold = 0.8660254037844386;

    CMesh();
    ~CMesh() override;

    // --- the base interface -------------------------------------------------------------
    // Recomputes every cell box of the vertex hash and answers their union.
    CBox<float, 3> getBoundingBox() const override;
    // boundingBox = getBoundingBox().
    void computeBoundingBox() override;
    int getTriangleCount() const override { return triangles.count; }
    // A triangle's stored normal and corners; false outside 0 .. T - 1 (quads are not reachable).
    bool getStlFacet(int facet, CStlFacet &record) override;
    int getFacetCount() const override { return quads.count + getTriangleCount(); }
    // 3 for a triangle, 4 for a quad, 0 outside.
    int getCornerCount(int facet) const override;
    // Corner k (taken cyclically) of a triangle or quad; false outside.
    bool getCorner(int facet, int corner, CVertex<float, 3> &v) const override;
    bool getTriangleCorner(int facet, int corner, CVertex<float, 3> &v) const override;
    // Facets (with boundary edges for bit 0x10, crease edges for 0x20) or, for bit 0x40, only the
    // curvature lines. Needs a current OpenGL context.
    void render(int flags) override;

    // The hits of getHits (no cell list, tolerance 0); when there is none and nearestIfNone: one
    // hit (facet -1) built from the vertex nearest to the line, found in the cell whose box centre
    // is nearest to it, at the line's crossing with the vertex's tangent plane (at the foot of the
    // vertex on the line when the line runs parallel to that plane). True when hits holds a hit.
    virtual bool getHitsOrNearestVertex(const CVertex<float, 3> &origin, const CVector<float, 3> &direction,
                                        ZQ::Set<CBaseHitInfo> &hits, bool bothSides, bool nearestIfNone,
                                        bool firstOnly);

    // --- building -----------------------------------------------------------------------
    using CBaseMesh::addQuad;
    using CBaseMesh::addTriangle;
    // Appends the triangle (the edge set is emptied), enters it in its corners' indices and,
    // with accumulateNormals, adds area times unit normal to each corner's normal. False, mesh
    // unchanged, when a corner is null.
    bool addTriangle(V *a, V *b, V *c, bool accumulateNormals);
    // Appends the quad (a, b, c, d), enters -(q + 2) in its corners' indices and, with
    // accumulateNormals, adds the area-weighted unit normals of (a, b, c) and (c, d, a) to their
    // corners. False when a corner is null.
    bool addQuad(V *a, V *b, V *c, V *d, bool accumulateNormals);
    // Every vertex normal to unit length (a zero normal stays zero).
    void normalizeVertexNormals();
    // Builds the edge set from the triangles when it is empty: one edge per distinct vertex pair,
    // with its first two triangles; a third one on a pair is reported and not recorded. Quads
    // contribute no edges.
    void buildEdgeSet();

    // --- smoothing (each operator ends with every vertex filed again at its new position) ---
    // Moves every vertex along its normal by an estimate from circles through it and each
    // neighbour; prints statistics of the moves.
    void zMoveSmooth();
    // Smooths the vertex normals by a trimmed mean over passes * N random visits, then moves every
    // vertex along its smoothed normal, half way toward the mean of its triangles' centroids.
    void umbrellaSmooth(int passes);
    // passes times: every triangle normal replaced by the mean normal of its neighbours, every
    // vertex moved to fit the planes of its triangles better.
    void normalFilterSmooth(int passes);

    // Files every vertex again at its current position, coincident vertices side by side, so
    // that the hash's lookups find moved vertices; no vertex is dropped or copied.
    void refileVertices();

private:
    CMesh(const CMesh &) = delete;
    CMesh &operator=(const CMesh &) = delete;

    // The smoothing operators' per-vertex edge lists: every vertex gets the edges of edgeSet that
    // end at it (a vertex on no edge keeps none); freed again by deleteVertexEdgeLists.
    void buildVertexEdgeLists();
    void deleteVertexEdgeLists();
    // The curvature lines of render.
    void renderCurvatureLines();
    void renderFacets();
    void renderOffsetCopies();
};

typedef CMesh<CSTLVertex> CSTLMesh;

extern template class CMesh<CSTLVertex>;

}  // namespace Mesh

// The mesh as an indexed triangle mesh when it is one, else null.
Mesh::CMesh<Mesh::CSTLVertex> *toStlMesh(Mesh::CBaseMesh *mesh);

// (p1 - p0) x (p2 - p0), not normalised, into n; answers half its length.
double triangleNormal(const CVertex<float, 3> &p0, const CVertex<float, 3> &p1, const CVertex<float, 3> &p2,
                      CVector<float, 3> &n);

// (p - origin) . normal, accumulated in float.
float planeDistance(const CVertex<float, 3> &origin, const CVector<float, 3> &normal, const CVertex<float, 3> &p);

// The distance of p from the line through P along the unit direction D.
double distanceToLine(const CVertex<float, 3> &p, const CVertex<float, 3> &P, const CVector<float, 3> &D);
