// The indexed triangle mesh: storage, facet access, building, the edge set and the hit query
// with its nearest-vertex fallback. Drawing is in indexed_mesh_render.cpp, the smoothing
// operators in indexed_mesh_smooth.cpp.
#include "mesh/indexed_mesh.h"

#include <cfloat>
#include <cmath>

#include "containers/subset.h"
#include "mesh/mesh_hits.h"
#include "numerics/geometry_solvers.h"

namespace Mesh {

// A new mesh starts with no vertices, facets or edges; a drawOffset of -1 makes render draw the
// facets themselves, and creases are taken at the 30 degree default.
template <class V>
CMesh<V>::CMesh()
    : CBaseMesh(),
      drawOffset(-1.0f),
      creaseThreshold(defaultCreaseThreshold),
      vertexHash(),
      triangles(),
      quads(),
      edgeSet(false)
{
}

// The edge set deletes its edges, the lists their records, the hash its vertices.
template <class V>
CMesh<V>::~CMesh()
{
}

template <class V>
CBox<float, 3> CMesh<V>::getBoundingBox() const
{
    // The cell boxes are a cache of the hash; refreshing them changes no vertex.
    return const_cast<CVertexHash &>(vertexHash).boundingBox();
}

template <class V>
void CMesh<V>::computeBoundingBox()
{
    boundingBox = getBoundingBox();
}

template <class V>
bool CMesh<V>::getStlFacet(int facet, CStlFacet &record)
{
    // Quads, numbered T and above, are refused here, so only triangles with their stored normal
    // give a record.
    if (facet < 0 || facet > getTriangleCount() - 1)
        return false;
    const CTriData &t = triangles.items[facet];
    fillStlFacet(record, *t.corner0, *t.corner1, *t.corner2, t.normal);
    record.attribute = 0;
    return true;
}

template <class V>
int CMesh<V>::getCornerCount(int facet) const
{
    if (facet < 0)
        return 0;
    const int t = getTriangleCount();
    if (facet < t)
        return 3;
    // Quads follow the triangles in the facet numbering: with T = 5 triangles and 2 quads, facet 6
    // is quad 1 and answers 4, while facet 7 is past the last quad and answers 0.
    return facet - t < quads.count ? 4 : 0;
}

template <class V>
bool CMesh<V>::getCorner(int facet, int corner, CVertex<float, 3> &v) const
{
    if (facet < 0)
        return false;
    const int t = getTriangleCount();
    if (facet < t)
        return getTriangleCorner(facet, corner, v);
    if (facet >= getFacetCount())
        return false;
    // Here t <= facet < getFacetCount(), so facet - t is a valid quad index.
    const CQuadData &q = quads.items[facet - t];
    const V *corners[4] = {q.corner0, q.corner1, q.corner2, q.corner3};
    v = *corners[cyclicIndex(corner, 4)];
    return true;
}

template <class V>
bool CMesh<V>::getTriangleCorner(int facet, int corner, CVertex<float, 3> &v) const
{
    if (facet < 0 || facet >= getTriangleCount())
        return false;
    const CTriData &t = triangles.items[facet];
    const V *corners[3] = {t.corner0, t.corner1, t.corner2};
    v = *corners[cyclicIndex(corner, 3)];
    return true;
}

template <class V>
bool CMesh<V>::getHitsOrNearestVertex(const CVertex<float, 3> &origin, const CVector<float, 3> &direction,
                                      ZQ::Set<CBaseHitInfo> &hits, bool bothSides, bool nearestIfNone,
                                      bool firstOnly)
{
    // When getHits found something, or no fallback was asked for, the answer rests on getHits
    // alone.
    getHits(origin, direction, hits, bothSides, nearestIfNone, firstOnly, nullptr, 0.0);
    if (hits.count > 0 || !nearestIfNone)
        return hits.count > 0;

    setHitLine(origin, direction);
    const CVertex<float, 3> &P = hitLine.origin;
    const CVector<float, 3> &D = hitLine.direction;
    // The cell boxes are not kept up to date while vertices are filed.
    vertexHash.updateCellBoxes();
    // The search has two stages: first the non-empty cell whose box centre lies nearest to the
    // line, then the nearest vertex inside that cell only. The vertex found can therefore be
    // farther from the line than a vertex in another cell.
    const C3DCell<V, float> *cell = nullptr;
    double best = FLT_MAX;
    CLocalVertex3f centre;
    for (int c = 0; c < vertexHash.m_cells.count; ++c) {
        const C3DCell<V, float> *candidate = vertexHash.m_cells.items[c];
        if (candidate->m_elements.count == 0)
            continue;
        candidate->m_box.center(centre);
        const double d = distanceToLine(centre, P, D);
        if (d < best) {
            best = d;
            cell = candidate;
        }
    }
    // No cell is left only when every cell is empty, for example in a mesh without vertices.
    if (!cell)
        return false;
    const V *nearest = nullptr;
    best = FLT_MAX;
    for (int e = 0; e < cell->m_elements.count; ++e) {
        const V *v = cell->m_elements.items[e];
        const double d = distanceToLine(*v, P, D);
        if (d < best) {
            best = d;
            nearest = v;
        }
    }
    if (!nearest)
        return false;

    const CVector<float, 3> &n = nearest->normal;
    float toVertexN = 0.0f, alongN = 0.0f, toVertexD = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float w = (*nearest)[i] - P[i];
        toVertexN += w * n[i];
        alongN += n[i] * D[i];
        toVertexD += w * D[i];
    }
    // t solves (P + t D - v) . n = 0, the line's crossing with the vertex's tangent plane. With P
    // = (0,0,0), D = (0,0,1), v = (1,0,2) and n = (0,0,1): toVertexN = 2, alongN = 1, so t = 2 and
    // the hit is (0,0,2).
    float t = alongN != 0.0f ? toVertexN / alongN : 0.0f;
    // A line parallel to the tangent plane (or a vertex without normal) takes the vertex's foot.
    if (alongN == 0.0f || !std::isfinite(t))
        t = toVertexD;
    CBaseHitInfo hit;
    for (int i = 0; i < 3; ++i)
        hit[i] = P[i] + t * D[i];
    // Facet -1 marks a hit that lies on no facet; its distance is measured from the vertex, not
    // from the line's origin.
    hit.facet = -1;
    hit.distance = std::sqrt(double(distance2<float, 3>(*nearest, hit)));
    hit.normal = n;
    hit.isFallback = 0;
    insertHitByPoint(hits, hit);
    return hits.count > 0;
}

template <class V>
bool CMesh<V>::addTriangle(V *a, V *b, V *c, bool accumulateNormals)
{
    // The null check comes before the edge set is cleared, so a refused triangle leaves the mesh
    // exactly as it was.
    if (!a || !b || !c)
        return false;
    // The edges point into the triangle list, which may move as it grows.
    if (edgeSet.count > 0)
        edgeSet.clear(true, false);
    // Each corner records the new triangle's index in `triangles`, and the render and smoothing
    // code find a vertex's facets through these entries.
    const int index = triangles.append(CTriData(a, b, c));
    a->indices.append(index);
    b->indices.append(index);
    c->indices.append(index);
    if (accumulateNormals) {
        const CTriData &t = triangles.items[index];
        // The normal is weighted by the absolute area, so larger triangles pull a corner's normal
        // more.
        const CVector<float, 3> weighted = float(std::fabs(t.area)) * t.normal;
        a->addNormal(weighted);
        b->addNormal(weighted);
        c->addNormal(weighted);
    }
    return true;
}

template <class V>
bool CMesh<V>::addQuad(V *a, V *b, V *c, V *d, bool accumulateNormals)
{
    if (!a || !b || !c || !d)
        return false;
    quads.append(CQuadData(a, b, c, d));
    // After the append, quads.count is q + 1, and ~(q + 1) equals -(q + 2). The first quad
    // therefore enters -2, which keeps quad entries negative and apart from the triangle indices,
    // which start at 0.
    const int entry = ~quads.count;
    a->indices.append(entry);
    b->indices.append(entry);
    c->indices.append(entry);
    d->indices.append(entry);
    // The quad is split along the diagonal a-c, and each half adds its own area-weighted normal to
    // its three corners.
    if (accumulateNormals) {
        CVector<float, 3> n;
        const double area = triangleAreaNormal(*a, *b, *c, n);
        const CVector<float, 3> first = float(std::fabs(area)) * n;
        a->addNormal(first);
        b->addNormal(first);
        c->addNormal(first);
        const double otherArea = triangleAreaNormal(*c, *d, *a, n);
        const CVector<float, 3> second = float(std::fabs(otherArea)) * n;
        c->addNormal(second);
        d->addNormal(second);
        a->addNormal(second);
    }
    return true;
}

template <class V>
void CMesh<V>::normalizeVertexNormals()
{
    for (typename CVertexHash::CIterator it(vertexHash); it.current(); it.next())
        it.current()->normal.normalize();
}

template <class V>
void CMesh<V>::buildEdgeSet()
{
    // A non-empty set is taken as current, because addTriangle empties it whenever the triangle
    // list changes.
    if (edgeSet.count > 0)
        return;
    const int t = triangles.count;
    if (t == 0)
        return;
    // Each triangle gives three records. Their end order does not matter, because setEnds orders
    // the ends by address.
    CTriangularEdge *records = new CTriangularEdge[3 * std::size_t(t)];
    for (int i = 0; i < t; ++i) {
        CTriData *triangle = &triangles.items[i];
        records[3 * i].init(triangle->corner0, triangle->corner1, triangle);
        records[3 * i + 1].init(triangle->corner1, triangle->corner2, triangle);
        records[3 * i + 2].init(triangle->corner0, triangle->corner2, triangle);
    }
    ZQ::SubSet<CTriangularEdge> sorted;
    sorted.reserve(3 * t);
    for (int i = 0; i < 3 * t; ++i)
        sorted.append(&records[i]);
    // Sorting puts the records of the same vertex pair next to each other.
    sorted.sort(nullptr);
    edgeSet.insertAt(new CTriangularEdge(*sorted.items[0]), -1);
    for (int r = 1; r < sorted.count; ++r) {
        const CTriangularEdge &record = *sorted.items[r];
        // A record greater than the one before it opens a new edge. An equal record adds its
        // triangle to the last edge: the second triangle sets t1 and the product of the normals,
        // and a third is refused with a message.
        if (*sorted.items[r - 1] < record)
            edgeSet.insertAt(new CTriangularEdge(record), edgeSet.count - 1);
        else
            edgeSet.items[edgeSet.count - 1]->addTriangle(record.t0);
    }
    // The edge set holds copies made with new, so the array of records can be freed.
    delete[] records;
}

template class CMesh<CSTLVertex>;

}  // namespace Mesh

Mesh::CMesh<Mesh::CSTLVertex> *toStlMesh(Mesh::CBaseMesh *mesh)
{
    // Answers null for a mesh of any other type.
    return dynamic_cast<Mesh::CMesh<Mesh::CSTLVertex> *>(mesh);
}

double triangleNormal(const CVertex<float, 3> &p0, const CVertex<float, 3> &p1, const CVertex<float, 3> &p2,
                      CVector<float, 3> &n)
{
    crossOfEdges<float>(p0, p1, p2, n);
    // Half the length of the cross product is the triangle's area.
    return 0.5 * std::sqrt(dot(n, n));
}

float planeDistance(const CVertex<float, 3> &origin, const CVector<float, 3> &normal, const CVertex<float, 3> &p)
{
    // This is a signed distance only when the normal has unit length; otherwise the result is
    // scaled by the normal's length.
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
        sum += (p[i] - origin[i]) * normal[i];
    return sum;
}

// The projection of p - P onto D is subtracted, which assumes D has unit length. For p = (1,2,0),
// P = 0 and D = (1,0,0): s = 1, the remainder is (0,2,0) and the distance is 2.
double distanceToLine(const CVertex<float, 3> &p, const CVertex<float, 3> &P, const CVector<float, 3> &D)
{
    double w[3], s = 0.0;
    for (int i = 0; i < 3; ++i) {
        w[i] = double(p[i]) - double(P[i]);
        s += double(D[i]) * w[i];
    }
    double d2 = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double r = w[i] - s * double(D[i]);
        d2 += r * r;
    }
    return std::sqrt(d2);
}
