// The bookkeeping of the point-cloud triangulation: vertex states from the signed edge lists, the
// front refilled from the mesh's boundary, and the components of the triangulation.

#include "containers/mesh_sorts.h"
#include "containers/pair.h"
#include "containers/sort.h"
#include "mesh/flat_mesh.h"
#include "mesh/point_cloud_triangulation.h"

// --- vertex states -----------------------------------------------------------------------------

int classifyVertex(ZQ::List<int> &edges)
{
    const int n = edges.count;
    if (n == 0)
        return vertexFree;
    // Each polygon side adds one entry to each of its two ends, so a vertex whose polygons fit
    // together has an even count.
    if (n % 2 != 0)
        return vertexDefect;
    quickSortInts(edges.items, n, &lessInt);
    const int *e = edges.items;
    int matched = 0;
    int i = n - 1;
    // Sorted ascending, the incoming (negative) entries come first, largest magnitude first; i
    // walks down from the outgoing end as -e[j] shrinks, so one pass pairs them. Example: {-5, -3,
    // 3, 5} matches 2 = n/2 and gives interior; {-5, 3} matches none and gives boundary.
    for (int j = 0; j < i && e[j] < 0; ++j) {
        while (i >= 0 && e[i] > -e[j])
            --i;
        if (i >= 0 && e[i] == -e[j])
            ++matched;
    }
    return matched == n / 2 ? vertexInterior : vertexBoundary;
}

bool testOpenEdgeTriangle(int a, int b, const CSearchV &point, ZQ::List<int> *edgeLists, Mesh::CBaseMesh &mesh)
{
    ZQ::List<int> &list = edgeLists[point.index];
    const int n = list.count;
    quickSortInts(list.items, n, &lessInt);
    const int *e = list.items;
    bool unmatchedOutgoing = false;
    int i = 0;
    int j = n - 1;
    // Two ends close in: an outgoing entry at j larger than the magnitude of the incoming entry at
    // i has no partner; an equal pair consumes both; any other positive entry met alone sets the
    // flag.
    while (j >= i) {
        while (i < j && -e[i] < e[j]) {
            unmatchedOutgoing = unmatchedOutgoing || e[j] > 0;
            --j;
        }
        if (i < j) {
            if (e[i] + e[j] == 0)
                --j;
            else
                unmatchedOutgoing = unmatchedOutgoing || e[i] > 0;
        } else if (i == j) {
            unmatchedOutgoing = unmatchedOutgoing || e[j] > 0;
        }
        ++i;
    }
    if (!unmatchedOutgoing)
        return false;
    CVector<float, 3> normal;
    // Reached only when an outgoing side is unmatched; the normal is discarded and only the mesh's
    // answer is returned.
    return mesh.getTriangleNormal(b, a, point.index, normal);
}

bool CFlatMesh::addPolygonToEdgeLists(ZQ::List<int> *edgeLists, int polygon, CSearchV *states)
{
    const int c = getCornerCount(polygon);
    for (int k = 0; k < c; ++k) {
        const int u = getCornerIndex(polygon, k);
        const int w = getCornerIndex(polygon, k + 1);
        // Indices are stored shifted by one so the sign survives for vertex 0: the side 0 -> 4
        // adds +5 to the list of 0 and -1 to the list of 4.
        edgeLists[u].append(w + 1);
        edgeLists[w].append(-(u + 1));
    }
    if (states) {
        for (int k = 0; k < c; ++k) {
            const int v = getCornerIndex(polygon, k);
            // classifyVertex sorts the list in place while classifying it.
            if (edgeLists[v].count > 0)
                states[v].state = static_cast<unsigned char>(classifyVertex(edgeLists[v]));
        }
    }
    return true;
}

bool CFlatMesh::collectBoundaryEdges(ZQ::Set<CPolygonEdge> &front)
{
    front.clear(true, false);
    for (int i = 0; i < polygonEdges.count; ++i) {
        CPolygonEdge &record = polygonEdges.items[i];
        // A side that has a polygon but no polygon on its other side is open and enters the front;
        // every other record is marked closed.
        if (record.polygon != -1 && record.other == -1) {
            record.flag = frontActive;
            front.insertAt(new CPolygonEdge(record), front.count - 1);
        } else {
            record.flag = frontClosed;
        }
    }
    // The records are appended unordered and sorted once at the end, so the set is ordered for
    // later searches by lessPolygonEdge.
    sortIndirect(front.items, front.count, &Mesh::lessPolygonEdge);
    return true;
}

// --- components --------------------------------------------------------------------------------

bool componentLess(const CMeshComponent &a, const CMeshComponent &b) { return a.id < b.id; }

CMeshComponent *findComponentOfPolygon(int polygon, const CComponentSet &components)
{
    for (int c = 0; c < components.count; ++c) {
        CMeshComponent *component = components.items[c];
        int position = 0;
        // Each component's polygons are ascending, so a binary find with lessInt works; the outer
        // scan is linear and returns the first component in set order.
        if (component->polygons.find(polygon, position, &lessInt))
            return component;
    }
    return nullptr;
}

bool getComponentId(int polygon, int &id, const CComponentSet &components)
{
    const CMeshComponent *component = findComponentOfPolygon(polygon, components);
    if (!component)
        return false;
    id = component->id;
    return true;
}

bool invertComponent(Mesh::CBaseMesh &mesh, CMeshComponent &component)
{
    for (int i = 0; i < component.polygons.count; ++i)
        mesh.flipPolygon(*component.polygons.items[i]);
    return true;
}

bool mergeComponents(CMeshComponent &target, CMeshComponent &source)
{
    ZQ::Set<int> &polygons = target.polygons;
    for (int i = 0; i < source.polygons.count; ++i)
        polygons.insertAt(new int(*source.polygons.items[i]), polygons.count - 1);
    // The appended copies are unordered, so the target is sorted again to keep find working; the
    // source component stays in its set, only emptied.
    if (polygons.count > 1)
        sortIndirect(polygons.items, polygons.count, &lessInt);
    source.polygons.clear(true, false);
    return true;
}
