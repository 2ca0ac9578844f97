/*
 * Gathers the mesh's boundary edges and links them into loops by walking from the end of one edge
 * to an edge that starts there. getBoundaryLoops copies the boundary edges out of the mesh's
 * polygon-edge list and passes them to chainBoundaryEdges. That function sorts them by start
 * vertex, so all edges leaving a vertex sit together and binary search can find them. Each edge's
 * flag is the visited mark shared by the whole walk, and every new walk begins at the first
 * unflagged edge in sorted order.
 */
#include "mesh/boundary_loops.h"

#include "containers/sort.h"
#include "containers/vertex.h"

typedef Mesh::CBaseMesh::CPolygonEdge CPolygonEdge;

bool lessByStartVertex(const CPolygonEdge &a, const CPolygonEdge &b) { return a.from < b.from; }

bool getBoundaryLoops(Mesh::CBaseMesh &mesh, ZQ::List<CPolygonEdge> &edges, ZQ::List<ZQ::List<CPolygonEdge *>> &loops)
{
    // An empty polygon-edge list is taken to mean it has not been built yet.
    if (mesh.polygonEdges.count == 0)
        mesh.buildPolygonEdges();
    for (int i = 0; i < mesh.polygonEdges.count; ++i) {
        const CPolygonEdge &e = mesh.polygonEdges.items[i];
        if (e.isBoundary())
            edges.append(e);
    }
    chainBoundaryEdges(edges, loops, mesh);
    return true;
}

namespace {

// The unit direction of an edge in single precision, its length floored at 2.2e-16.
void edgeDirection(Mesh::CBaseMesh &mesh, const CPolygonEdge &e, CLocalVertex3f &start, CLocalVertex3f &end,
                   float *direction)
{
    mesh.getVertex(e.from, start);
    mesh.getVertex(e.to, end);
    float length = e.length;
    if (!(length > 2.2e-16f))
        length = 2.2e-16f;
    for (int i = 0; i < 3; ++i)
        direction[i] = (end[i] - start[i]) / length;
}

}  // namespace

bool chainBoundaryEdges(ZQ::List<CPolygonEdge> &edges, ZQ::List<ZQ::List<CPolygonEdge *>> &loops, Mesh::CBaseMesh &mesh)
{
    const int count = edges.count;
    for (int i = 0; i < count; ++i)
        edges.items[i].flag = 0;
    if (count == 0)
        return false;
    loops.clear();
    if (count > 1)
        quickSort(edges.items, 0, count - 1, &lessByStartVertex);

    CLocalVertex3f start, end;
    float d[3], e[3];
    ZQ::List<CPolygonEdge *> chain;
    int firstUnvisited = 0;
    for (;;) {
        // firstUnvisited only moves forward: every edge before it is already flagged, and no flag
        // is cleared during the walk.
        while (firstUnvisited < count && edges.items[firstUnvisited].flag)
            ++firstUnvisited;
        if (firstUnvisited >= count)
            return true;
        CPolygonEdge *current = &edges.items[firstUnvisited];
        const int loopStart = current->from;
        chain.truncate(0);
        for (;;) {
            current->flag = 1;
            chain.append(current);
            edgeDirection(mesh, *current, start, end, d);

            CPolygonEdge key(current->to, -1);
            // The search returns some edge that starts at the current end vertex, not necessarily
            // the first one, so the two scans below run down and up from it to reach every edge
            // with that start vertex.
            const int found = binarySearch(key, edges.items, count, &lessByStartVertex);
            if (found < 0)
                break;  // no continuation: the chain is dropped

            // The straightest continuation; the first examined wins among equal ones.
            CPolygonEdge *best = nullptr;
            // Dot products of unit directions lie in [-1, 1], so the first candidate with a finite
            // dot product replaces this start value. Example: leaving along (1, 0, 0), candidates
            // along (0, 1, 0) and (0.8, 0.6, 0) score 0 and 0.8, and the second is taken.
            float bestDot = -1e10f;
            auto consider = [&](int j) {
                CPolygonEdge *candidate = &edges.items[j];
                edgeDirection(mesh, *candidate, start, end, e);
                const float dot = d[0] * e[0] + d[1] * e[1] + d[2] * e[2];
                if (dot > bestDot) {
                    bestDot = dot;
                    best = candidate;
                }
            };
            for (int j = found; j >= 0 && edges.items[j].from == current->to; --j)
                consider(j);
            for (int j = found + 1; j < count && edges.items[j].from == current->to; ++j)
                consider(j);
            if (!best)
                best = &edges.items[found];

            if (best->to == loopStart || best->flag) {
                // An edge that is already flagged is not appended a second time; an edge that
                // closes the loop at its start vertex is appended as the last edge.
                if (!best->flag)
                    chain.append(best);
                if (chain.count > 2)
                    loops.append(chain);
                chain.truncate(0);
                best->flag = 1;
                break;
            }
            best->flag = 1;
            current = best;
        }
    }
}
