/*
 * Gathers per-vertex and per-polygon information from a polygon mesh. Some functions collect
 * corner indices into lists, then sort them and drop duplicates. Others read the vertex records in
 * a flat mesh's derived data. The valence query needs derived data that the caller has already
 * computed. The polygon deletion computes the derived data itself and frees it afterwards.
 */
#include "mesh/polygon_vertices.h"

namespace {

// Appends the corner vertices of one polygon, corner 0 first.
void appendCorners(const Mesh::CBaseMesh &mesh, int polygon, ZQ::List<int> &vertices)
{
    const int n = mesh.getCornerCount(polygon);
    for (int k = 0; k < n; ++k)
        vertices.append(mesh.getCornerIndex(polygon, k));
}

}  // namespace

bool getPolygonVertices(const Mesh::CBaseMesh &mesh, const ZQ::List<int> &polygons, ZQ::List<int> &vertices)
{
    vertices.clear();
    for (int i = 0; i < polygons.count; ++i)
        appendCorners(mesh, polygons.items[i], vertices);
    // Sorting also merges a vertex shared by several listed polygons into a single entry.
    vertices.sortUnique(nullptr);
    return vertices.count > 0;
}

int countUsedVertices(const Mesh::CBaseMesh &mesh)
{
    ZQ::List<int> used;
    const int polygons = mesh.getFacetCount();
    for (int p = 0; p < polygons; ++p)
        appendCorners(mesh, p, used);
    used.sortUnique(nullptr);
    return used.count;
}

int findCornerPosition(const Mesh::CBaseMesh &mesh, int polygon, int vertex)
{
    const int n = mesh.getCornerCount(polygon);
    for (int k = 0; k < n; ++k) {
        if (mesh.getCornerIndex(polygon, k) == vertex)
            return k;
    }
    return -1;
}

int getVertexValence(const CFlatMesh *mesh, int vertex)
{
    if (!mesh || !mesh->derivedData.vertexRecords)
        return -1;
    if (vertex < 0 || vertex >= mesh->derivedData.vertexCount)
        return -1;
    return mesh->derivedData.vertexRecords[vertex].edges.count;
}

bool deletePolygonsAtVertices(CFlatMesh &mesh, const ZQ::Set<int> &vertices)
{
    // The per-vertex edge records read below exist only in the derived data.
    mesh.computeDerivedData();
    ZQ::List<int> polygons;
    const CFlatMesh::CDerivedData &derived = mesh.derivedData;
    for (int i = 0; i < vertices.count; ++i) {
        const int v = *vertices.items[i];
        if (v < 0 || v >= derived.vertexCount)
            continue;
        const ZQ::SubSet<CFlatMesh::CPolygonEdge> &edges = derived.vertexRecords[v].edges;
        for (int e = 0; e < edges.count; ++e)
            polygons.append(edges.items[e]->polygon);
    }
    // A polygon touching two of the given vertices was appended twice. Keeping one entry each
    // stops deleteFacets from seeing it twice.
    polygons.sortUnique(nullptr);
    mesh.deleteFacets(polygons.items, polygons.count, true);
    mesh.clearDerivedData();
    return true;
}
