// CFlatMesh: facet and vertex normals, the offset along vertex normals and the triangulation of
// polygons.
#include <cmath>
#include <iostream>

#include "mesh/flat_mesh.h"
#include "mesh/mesh_undo.h"

namespace {

// Entry i of a block of three floats per entry, into normal; answers the floats.
const float *derivedVector(const float *block, int i, CVector<float, 3> &normal)
{
    const float *n = block + 3 * static_cast<size_t>(i);
    normal[0] = n[0];
    normal[1] = n[1];
    normal[2] = n[2];
    return n;
}

// The derived normal of the polygon into normal; false when the derived data does not cover it.
bool derivedPolygonNormal(const CFlatMesh::CDerivedData &derived, int polygon, CVector<float, 3> &normal)
{
    if (!derived.polygonNormals || polygon < 0 || polygon >= derived.polygonCount)
        return false;
    derivedVector(derived.polygonNormals, polygon, normal);
    return true;
}

}  // namespace

bool CFlatMesh::getFacetNormal(int polygon, CVector<float, 3> &normal)
{
    // Polygons added after the derived data was built have no derived normal: they are answered
    // from their corners.
    return derivedPolygonNormal(derivedData, polygon, normal) || Mesh::CBaseMesh::getFacetNormal(polygon, normal);
}

bool CFlatMesh::getFacetNormalReading(int polygon, CVector<float, 3> &normal) const
{
    return derivedPolygonNormal(derivedData, polygon, normal) ||
           Mesh::CBaseMesh::getFacetNormalReading(polygon, normal);
}

bool CFlatMesh::getVertexNormal(int vertex, CVector<float, 3> &normal) const
{
    if (!derivedData.vertexRecords || vertex < 0 || vertex >= derivedData.vertexCount)
        return false;
    const float *n = derivedVector(derivedData.vertexVectors, vertex, normal);
    return std::fabs(n[0]) + std::fabs(n[1]) + std::fabs(n[2]) > 1e-8;
}

bool CFlatMesh::offsetAlongVertexNormals(double d)
{
    computeDerivedData();
    const int vertices = getVertexCount(1) < derivedData.vertexCount ? getVertexCount(1) : derivedData.vertexCount;
    CLocalVertex3f position;
    for (int i = 0; i < vertices; ++i) {
        if (!getVertex(i, position))
            continue;
        const float *n = derivedData.vertexRecords[i].normal.coords;
        for (int c = 0; c < 3; ++c)
            position[c] = float(double(position[c]) + d * double(n[c]));
        setVertex(i, position);
    }
    clearDerivedData();
    clearCentroidHash();
    modified = true;
    return true;
}

bool CFlatMesh::triangulatePolygons()
{
    const int polygons = getFacetCount();
    ZQ::List<int> replaced;
    int addedCount = 0;
    Mesh::CPolyTriangulator fan(this, 0);
    int corners[3];
    int triangle[3];
    for (int j = 0; j < polygons; ++j) {
        const int n = getCornerCount(j);
        if (n <= 3)
            continue;
        replaced.append(j);
        fan.start(j);
        for (int t = 0; t < n - 2; ++t) {
            if (!fan.nextTriangle(corners[0], corners[1], corners[2])) {
                std::cout << "expected to return a Triangle!" << std::endl;
                continue;
            }
            for (int k = 0; k < 3; ++k)
                triangle[k] = getCornerIndex(j, corners[k]);
            addPolygon(triangle, 3);
            ++addedCount;
        }
    }
    return replacePolygons(replaced, addedCount);
}
