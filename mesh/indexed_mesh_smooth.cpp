// The three smoothing operators of the indexed mesh: z-move, umbrella and normal filter.
//
// All three work on the triangles (quad entries of a vertex's index list are passed over), visit
// the vertices in the hash's order and move them in place, so a later vertex sees the moves of
// the earlier ones. A vertex on no triangle edge is left alone. Every operator ends by filing the
// vertices again at their new positions, so that exact lookups in the hash find them.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

#include "mesh/indexed_mesh.h"
#include "numerics/statistics.h"
#include "containers/vector.h"
#include "platform/random15.h"

namespace Mesh {

namespace {

// The umbrella operator smooths a normal over at most this many edge values.
const int maxUmbrellaValues = 100;

// This is a named function template so that &positionOrder<V> yields the plain function pointer
// that find takes.
template <class V>
bool positionOrder(const V &a, const V &b)
{
    return vertexOrder(a, b);
}

// s += weight ((g - v) . n) n, g the mean of the triangle's corners: the offset of the triangle's
// centroid from v along n.
template <class T>
void addCentroidOffset(const T &triangle, const CVertex<float, 3> &v, const CVector<float, 3> &n, double weight,
                       double s[3])
{
    // Example: corners (0,0,0), (3,0,0) and (0,3,3) have centroid (1,1,1). With v at the origin
    // and n = (0,0,1), along is 1 and s gains weight times (0,0,1). Any part of the centroid
    // offset across n is dropped.
    double along = 0.0;
    for (int a = 0; a < 3; ++a) {
        const double g =
            (double((*triangle.corner0)[a]) + double((*triangle.corner1)[a]) + double((*triangle.corner2)[a])) / 3.0;
        along += (g - double(v[a])) * double(n[a]);
    }
    for (int a = 0; a < 3; ++a)
        s[a] += weight * along * double(n[a]);
}

// normal = 0, then the area-weighted normals of the triangles on the vertex's edges (each
// triangle once per edge), normalised.
template <class V>
void sumEdgeTriangleNormals(V &v)
{
    v.normal.setAll(0.0f);
    v.hasNormal = false;
    // Callers only pass vertices whose edge list exists.
    for (int e = 0; e < v.edges->count; ++e) {
        const auto *edge = v.edges->items[e];
        for (const auto *t : {edge->t0, edge->t1}) {
            if (t)
                v.addNormal(float(t->area) * t->normal);
        }
    }
    v.normal.normalize();
}

}  // namespace

// Gives each vertex the list of edge-set entries it ends, so the operators can walk its
// neighbours. Lists are created only for vertices that end an edge. Every other vertex keeps a
// null list, which the operators read as on no triangle edge. The lists are freed by
// deleteVertexEdgeLists, which each operator calls before refiling.
template <class V>
void CMesh<V>::buildVertexEdgeLists()
{
    buildEdgeSet();
    // Every pointer is nulled first so the lazy allocation below starts afresh for each vertex.
    for (typename CVertexHash::CIterator it(vertexHash); it.current(); it.next())
        it.current()->edges = nullptr;
    for (int e = 0; e < edgeSet.count; ++e) {
        CTriangularEdge *edge = edgeSet.items[e];
        for (V *end : {edge->va, edge->vb}) {
            if (!end->edges)
                end->edges = new ZQ::List<CTriangularEdge *>();
            end->edges->append(edge);
        }
    }
}

template <class V>
void CMesh<V>::deleteVertexEdgeLists()
{
    // Frees and nulls each list, so a null list again means no list.
    for (typename CVertexHash::CIterator it(vertexHash); it.current(); it.next()) {
        delete it.current()->edges;
        it.current()->edges = nullptr;
    }
}

template <class V>
void CMesh<V>::refileVertices()
{
    // The vertex pointers are collected before the hash is cleared, since the iterator walks the
    // hash's cells. The refiling relies on clear leaving the vertex objects alive, because the
    // pointers in all are filed again below.
    ZQ::List<V *> all;
    all.reserve(vertexHash.elementCount(), false);
    for (typename CVertexHash::CIterator it(vertexHash); it.current(); it.next())
        all.append(it.current());
    vertexHash.clear();
    for (int n = 0; n < all.count; ++n) {
        V *v = all.items[n];
        int i = 0, j = 0, k = 0;
        vertexHash.cellIndex(*v, i, j, k);
        C3DCell<V, float> *cell = vertexHash.getCell(i, j, k);
        // Next to an equal position when there is one: coincident vertices stay apart.
        int pos = -1;
        // find writes the sorted insert position to pos whether or not an equal vertex is there.
        cell->m_elements.find(*v, pos, &positionOrder<V>);
        cell->m_elements.insertAt(v, pos);
    }
    // The cell boxes are updated once, after every vertex is back.
    vertexHash.updateCellBoxes();
}

// Moves each vertex that has edges along its own normal n by m, half the mean of (r + cosA) times
// di over its usable edges. Here di is the edge length, cosA the cosine between n and the edge,
// and cosB the cosine between the two end normals. A neighbour straight above at distance 1 with a
// parallel normal gives cosA = 1, cosB = 1, q = 0 and r = 1e-8, so m is about 0.5. Perpendicular
// normals with the edge in the tangent plane give q = 1 and m = di/2.
template <class V>
void CMesh<V>::zMoveSmooth()
{
    buildVertexEdgeLists();
    const double d0 = vertexHash.m_cellSize;
    CStatistics moves(false);
    moves.reset();
    CVector<float, 3> n;
    for (typename CVertexHash::CIterator it(vertexHash); it.current(); it.next()) {
        V *v = it.current();
        if (!v->edges)
            continue;
        n = v->normal;
        double sum = 0.0;
        int used = 0;
        for (int e = 0; e < v->edges->count; ++e) {
            const CTriangularEdge *edge = v->edges->items[e];
            V *o = edge->va == v ? edge->vb : edge->va;
            if (edge->va != v && edge->vb != v)
                std::cout << "wrong edge !" << std::endl;
            double d[3], di2 = 0.0;
            for (int i = 0; i < 3; ++i) {
                d[i] = double((*o)[i]) - double((*v)[i]);
                di2 += d[i] * d[i];
            }
            const double di = std::sqrt(di2);
            // Edges shorter than 1e-6 are left out and do not count in used.
            if (di < 1e-6) {
                std::cout << "di too small di=" << di << std::endl;
                continue;
            }
            double nd = 0.0;
            for (int i = 0; i < 3; ++i)
                nd += double(n[i]) * d[i];
            const double cosA = nd / di;
            const double cosB = dot(n, o->normal);
            // A neighbour whose normal faces away is left out.
            if (cosB < 0.0)
                continue;
            const double q = (1.0 - cosA * cosA) * (1.0 - cosB) / std::max(1.0 + cosB, 1e-8);
            // The floor keeps the root defined when rounding pushes q slightly below zero.
            const double r = std::sqrt(std::max(q, 1e-16));
            sum += (r + cosA) * di;
            ++used;
        }
        // With no usable edge m is 0, and that value still enters the statistics.
        const double m = sum / (2.0 * double(std::max(used, 1)));
        if (used > 0) {
            for (int i = 0; i < 3; ++i)
                (*v)[i] = float(double((*v)[i]) + m * double(n[i]));
            // The vertex's own triangles have moved: their normals afresh, then its normal.
            for (int e = 0; e < v->edges->count; ++e) {
                CTriangularEdge *edge = v->edges->items[e];
                for (CTriData *t : {edge->t0, edge->t1}) {
                    if (t)
                        t->updateNormal();
                }
            }
            sumEdgeTriangleNormals(*v);
            // The neighbours' normals from the triangles as they now stand.
            for (int e = 0; e < v->edges->count; ++e) {
                V *o = v->edges->items[e]->otherEnd(v);
                if (o->edges)
                    sumEdgeTriangleNormals(*o);
            }
        }
        moves.add(std::fabs(m));
    }
    deleteVertexEdgeLists();
    if (moves.count >= 1) {
        std::cout << "zMove-Statistics = ";
        printStatistics(std::cout, moves) << std::endl;
        std::cout << " with d0=" << d0 << std::endl;
    }
    refileVertices();
}

// Runs in three stages. First, passes times vertex-count random visits each replace a vertex's
// normal with its own normal plus the middle part of its neighbours' normals, ranked by their dot
// product with it, then normalised; later visits see earlier results. Next, each vertex's
// displacement is stored in baseVector: half the mean centroid offset of its triangles along
// workNormal. Only after all displacements are computed are they added to the positions. Triangle
// normals are recomputed at the end, while vertex normals keep their smoothed values.
template <class V>
void CMesh<V>::umbrellaSmooth(int passes)
{
    // No passes or an empty hash changes nothing and builds no lists.
    if (passes <= 0 || vertexHash.elementCount() == 0)
        return;
    buildVertexEdgeLists();
    // The displacement record holds this run's displacement only.
    for (typename CVertexHash::CIterator it(vertexHash); it.current(); it.next()) {
        V *v = it.current();
        // Seeding workNormal lets vertices that are never visited below still move along their own
        // normal.
        v->workNormal = v->normal;
        v->baseVector().setAll(0.0f);
    }
    // Kept in 64 bits: 50000 passes over 100000 vertices already exceed the int range.
    const long long visits = (long long)passes * vertexHash.elementCount();
    double values[maxUmbrellaValues];
    V *others[maxUmbrellaValues];
    int order[maxUmbrellaValues];
    int *permutation = order;
    for (long long visit = 0; visit < visits; ++visit) {
        const int cells = vertexHash.m_cells.count;
        // A random cell is chosen, then a random element in it, so vertices in sparsely filled
        // cells are picked more often. A draw equal to random15Max gives index cells, hence the
        // clamp.
        int c = int(Platform::random15() / double(Platform::random15Max) * cells);
        c = std::min(std::max(c, 0), cells - 1);
        const C3DCell<V, float> *cell = vertexHash.m_cells.items[c];
        const int count = cell->m_elements.count;
        int e = int(Platform::random15() / double(Platform::random15Max) * count);
        // An empty cell still uses up the visit.
        if (count == 0)
            continue;
        e = std::min(std::max(e, 0), count - 1);
        V *v = cell->m_elements.items[e];
        // Reset before the skip, so a vertex without edges keeps workNormal equal to its normal.
        v->workNormal = v->normal;
        if (!v->edges)
            continue;
        int k = 0;
        bool tooMany = false;
        for (int i = 0; i < v->edges->count; ++i) {
            const CTriangularEdge *edge = v->edges->items[i];
            if (edge->va != v && edge->vb != v)
                continue;
            // At most 100 neighbours fit; a vertex with more is reported and left unchanged.
            if (k == maxUmbrellaValues) {
                tooMany = true;
                break;
            }
            V *o = edge->otherEnd(v);
            float product = 0.0f;
            for (int a = 0; a < 3; ++a)
                product += o->normal[a] * v->normal[a];
            values[k] = product;
            others[k] = o;
            ++k;
        }
        if (tooMany || k >= maxUmbrellaValues) {
            std::cout << "more than 100 spValues, expect problems. eList=" << v->edges->count << " elems."
                      << std::endl;
            continue;
        }
        if (k >= 1) {
            // Ranks the k dot products; the ranked neighbour indices are read from order, which
            // permutation points at.
            sortIndicesByComponent(values, &permutation, k, 1, true);
            // Keeps ranks floor(0.2k) through ceil(0.8(k-1)): k = 6 keeps ranks 1 to 4, k = 2
            // keeps both and k = 1 keeps the single one.
            int lo = int(std::floor(0.2 * k));
            int hi = int(std::ceil(0.8 * (k - 1)));
            if (lo > hi)
                lo = hi = k / 2;
            lo = std::min(std::max(lo, 0), k - 1);
            hi = std::min(std::max(hi, 0), k - 1);
            for (int s = lo; s <= hi; ++s)
                v->workNormal += others[order[s]]->normal;
        }
        v->workNormal.normalize();
        // Written back at once, so later visits read the smoothed normal.
        v->normal = v->workNormal;
    }

    std::cout << "applying Umbrella operator" << std::endl;
    for (typename CVertexHash::CIterator it(vertexHash); it.current(); it.next()) {
        V *v = it.current();
        double s[3] = {0.0, 0.0, 0.0};
        int used = 0;
        // Only entries that index a triangle count; with used = 0, s stays zero and the vertex
        // stays in place.
        for (int i = 0; i < v->indices.count; ++i) {
            const int index = v->indices.items[i];
            if (index < 0 || index >= triangles.count)
                continue;
            addCentroidOffset(triangles.items[index], *v, v->workNormal, 1.0, s);
            ++used;
        }
        // Half the mean: offsets of 0.2 and 0.4 along workNormal move the vertex by 0.15.
        for (int a = 0; a < 3; ++a)
            v->baseVector()[a] += float(0.5 * s[a] / double(std::max(used, 1)));
    }
    std::cout << "applygin changes" << std::endl;
    // Applied only now, so every displacement above was computed from the unmoved positions.
    for (typename CVertexHash::CIterator it(vertexHash); it.current(); it.next())
        *it.current() += it.current()->baseVector();
    std::cout << "deleting data" << std::endl;
    deleteVertexEdgeLists();
    // The triangle normals follow the moved corners.
    for (int t = 0; t < triangles.count; ++t)
        triangles.items[t].updateNormal();
    refileVertices();
}

// Each pass first gives every triangle a filtered normal: the normalised sum of the normals of all
// other triangles in its corners' index lists, where a triangle sharing two corners counts twice.
// Then every vertex moves in place by the area-weighted mean offset of its triangles' centroids
// along their filtered normals. The same step is added to baseVector on top of whatever it already
// held. After the last pass, vertex normals are rebuilt from the triangles on their edges.
template <class V>
void CMesh<V>::normalFilterSmooth(int passes)
{
    if (passes <= 0)
        return;
    buildVertexEdgeLists();
    for (int pass = 0; pass < passes; ++pass) {
        for (int t = 0; t < triangles.count; ++t) {
            CTriData &triangle = triangles.items[t];
            // Triangles are updated in list order, so a lower-indexed neighbour contributes its
            // normal for the current positions and a higher-indexed one the normal it had before.
            triangle.updateNormal();
            triangle.filteredNormal.setAll(0.0f);
            for (const V *corner : {triangle.corner0, triangle.corner1, triangle.corner2}) {
                for (int i = 0; i < corner->indices.count; ++i) {
                    const int index = corner->indices.items[i];
                    if (index < 0 || index >= triangles.count || index == t)
                        continue;
                    triangle.filteredNormal += triangles.items[index].normal;
                }
            }
            triangle.filteredNormal.normalize();
        }
        for (typename CVertexHash::CIterator it(vertexHash); it.current(); it.next()) {
            V *v = it.current();
            double s[3] = {0.0, 0.0, 0.0};
            double area = 0.0;
            for (int i = 0; i < v->indices.count; ++i) {
                const int index = v->indices.items[i];
                if (index < 0 || index >= triangles.count)
                    continue;
                const CTriData &triangle = triangles.items[index];
                area += triangle.area;
                addCentroidOffset(triangle, *v, triangle.filteredNormal, triangle.area, s);
            }
            // The floor keeps the scale finite for a vertex with no triangle area; s is then zero
            // as well.
            const double scale = 1.0 / std::max(area, 2.2e-16);
            for (int a = 0; a < 3; ++a) {
                const float step = float(s[a] * scale);
                v->baseVector()[a] += step;
                (*v)[a] += step;
            }
        }
    }
    for (typename CVertexHash::CIterator it(vertexHash); it.current(); it.next()) {
        V *v = it.current();
        // Vertices without edges keep their normal. The triangle normals read here are those set
        // at the start of the last pass.
        if (v->edges)
            sumEdgeTriangleNormals(*v);
    }
    deleteVertexEdgeLists();
    refileVertices();
}

// From this file, only CSTLVertex gets these member definitions.
template void CMesh<CSTLVertex>::buildVertexEdgeLists();
template void CMesh<CSTLVertex>::deleteVertexEdgeLists();
template void CMesh<CSTLVertex>::refileVertices();
template void CMesh<CSTLVertex>::zMoveSmooth();
template void CMesh<CSTLVertex>::umbrellaSmooth(int);
template void CMesh<CSTLVertex>::normalFilterSmooth(int);

}  // namespace Mesh
