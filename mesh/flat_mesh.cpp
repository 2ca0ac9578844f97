// CFlatMesh: storage, construction, small accessors, text forms and the polygon curve.
#include "mesh/flat_mesh.h"

#include <cstring>
#include <ostream>
#include <vector>

#include "containers/vector.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/line_curve.h"

// --- construction ------------------------------------------------------------------------------

void CFlatMesh::initialiseStorage()
{
    vertexArray.resize(10000, vertexBlockSize);
    polygonIndices.resize(10000, indexBlockSize);
    polygonOffsets.resize(10000, offsetBlockSize);
    // Zeroing the whole header first leaves each text zero-padded within its 64-byte field and
    // every unused byte at 0.
    std::memset(header, 0, sizeof(header));
    std::strcpy(reinterpret_cast<char *>(header + headerFormatText), "PolyWorks File Ver 1.0");
    std::strcpy(reinterpret_cast<char *>(header + headerOriginText), "Tarvo GmbH Zevazo");
    setHeaderInt(headerVertexCount, 0);
    setHeaderInt(headerVertexBytes, 0);
    setHeaderInt(headerPolygonCount, 0);
    setHeaderInt(headerPolygonBytes, 0);
    setHeaderInt(headerUnused, 0);
    setHeaderInt(headerThirdBytes, 0);
}

CFlatMesh::CFlatMesh() : Mesh::CBaseMesh(), derivedData()
{
    initialiseStorage();
    modified = true;
}

CFlatMesh::CFlatMesh(int vertexCount, int polygonCount, const float *coordinates, const int *records)
    : Mesh::CBaseMesh(), derivedData()
{
    initialiseStorage();
    // A negative count or a null array yields an empty part of the mesh instead of a read through
    // null.
    if (vertexCount < 0 || !coordinates)
        vertexCount = 0;
    if (polygonCount < 0 || !records)
        polygonCount = 0;
    setHeaderInt(headerPolygonCount, polygonCount);
    setHeaderInt(headerVertexCount, vertexCount);
    // 12 bytes per vertex are its three floats; 20 bytes per polygon are its five ints (1, 3, i0,
    // i1, i2), e.g. 2 triangles give 40.
    setHeaderInt(headerVertexBytes, 12 * vertexCount);
    setHeaderInt(headerPolygonBytes, 20 * polygonCount);
    setHeaderInt(headerUnused, 0);
    setHeaderInt(headerThirdBytes, 0);
    for (int i = 0; i < 3 * vertexCount; ++i)
        vertexArray.append(coordinates[i]);
    for (int i = 0; i < 5 * polygonCount; ++i)
        polygonIndices.append(records[i]);
    // Every record has the fixed length 5, so polygon p starts at 5 p: polygon 2 starts at
    // position 10.
    for (int p = 0; p < polygonCount; ++p)
        polygonOffsets.append(5 * p);
    buildPolygonEdges();
    modified = true;
    computeBoundingBox();
}

CFlatMesh::~CFlatMesh()
{
    polygonOffsets.resize(0, offsetBlockSize);
    polygonIndices.resize(0, indexBlockSize);
    vertexArray.resize(0, vertexBlockSize);
    derivedData.clear();
}

// --- header ------------------------------------------------------------------------------------

int CFlatMesh::headerInt(int position) const
{
    // Bytes are assembled little-endian whatever the host order; memcpy turns the unsigned pattern
    // into an int, so bytes ff ff ff ff read as -1.
    const unsigned char *b = header + position;
    const unsigned int u = unsigned(b[0]) | (unsigned(b[1]) << 8) | (unsigned(b[2]) << 16) | (unsigned(b[3]) << 24);
    int value;
    std::memcpy(&value, &u, sizeof(value));
    return value;
}

// The exact inverse of headerInt: the int's bit pattern is split low byte first.
void CFlatMesh::setHeaderInt(int position, int value)
{
    unsigned int u;
    std::memcpy(&u, &value, sizeof(u));
    unsigned char *b = header + position;
    b[0] = static_cast<unsigned char>(u & 0xffu);
    b[1] = static_cast<unsigned char>((u >> 8) & 0xffu);
    b[2] = static_cast<unsigned char>((u >> 16) & 0xffu);
    b[3] = static_cast<unsigned char>((u >> 24) & 0xffu);
}

// --- accessors ---------------------------------------------------------------------------------

const float *CFlatMesh::vertexCoordinates(int i) const
{
    // Both the header count and the stored floats must cover the vertex; the long long product
    // keeps 3 i + 2 from overflowing for large i.
    if (i < 0 || i >= headerInt(headerVertexCount) || 3 * static_cast<long long>(i) + 2 >= vertexArray.count)
        return nullptr;
    return vertexArray.at(3 * i);
}

float *CFlatMesh::vertexCoordinates(int i)
{
    if (i < 0 || i >= headerInt(headerVertexCount) || 3 * static_cast<long long>(i) + 2 >= vertexArray.count)
        return nullptr;
    return vertexArray.at(3 * i);
}

bool CFlatMesh::getStlFacet(int polygon, CStlFacet &record)
{
    if (getCornerCount(polygon) != 3)
        return false;
    CLocalVertex3f c;
    float *targets[3] = {record.corner0, record.corner1, record.corner2};
    for (int k = 0; k < 3; ++k) {
        getCorner(polygon, k, c);
        for (int i = 0; i < 3; ++i)
            targets[k][i] = c[i];
    }
    return true;
}

int CFlatMesh::getPolygonStart(int polygon) const
{
    // Polygons are addressed through the offset table, so polygons whose entries a deletion
    // removed cannot be reached here.
    if (polygon < 0 || polygon >= polygonOffsets.count)
        return -1;
    return *polygonOffsets.at(polygon);
}

// Pairs (d, e) run over consecutive corners up to i = n, where the cyclic corner n closes the side
// back to corner 0. For corners (4, 7, 9) with b = 7 and c = 9, the match is at i = 2 and the
// answer is corner 0, vertex 4.
int CFlatMesh::getCornerBefore(int a, int b, int c) const
{
    const int n = getCornerCount(a);
    if (n < 1)
        return -1;
    int d = getCornerIndex(a, 0);
    for (int i = 1; i <= n; ++i) {
        const int e = getCornerIndex(a, i);
        if (d == b && e == c)
            return getCornerIndex(a, i - 2);
        d = e;
    }
    return -1;
}

// --- text forms --------------------------------------------------------------------------------

std::ostream &operator<<(std::ostream &stream, EdgeStatus status)
{
    // Switching on the int value lets a value outside the four bits reach the default text.
    switch (static_cast<int>(status)) {
    case edgeStatusFree:
        return stream << "free edge";
    case edgeStatusBoundary:
        return stream << "boundary edge";
    case edgeStatusInterior:
        return stream << "interior edge";
    case edgeStatusColliding:
        return stream << "colliding edge";
    default:
        return stream << "unknown Edge-Status";
    }
}

namespace Mesh {

std::ostream &operator<<(std::ostream &stream, const CBaseMesh::CPolygonEdge &edge)
{
    // Unlike the EdgeStatus form, this one ends the line itself.
    return stream << edge.from << " - " << edge.to << " dij=" << edge.length << std::endl;
}

}  // namespace Mesh

// --- polygon curve -----------------------------------------------------------------------------

bool makePolygonCurve(Mesh::CBaseMesh &mesh, int a, ZQ::List<CParametricGeometry *> &curves)
{
    const int n = mesh.getCornerCount(a);
    // This also rejects a polygon out of range, whose corner count is 0.
    if (n <= 1)
        return false;
    // One control point and one span per corner; the cyclic knot vector closes the last span
    // back to corner 0.
    std::vector<Vector> corners;
    corners.reserve(static_cast<size_t>(n));
    CLocalVertex3f corner;
    for (int i = 0; i < n; ++i) {
        mesh.getCorner(a, i, corner);
        corners.push_back(Vector(double(corner[0]), double(corner[1]), double(corner[2])));
    }
    // The curve is made new here and only appended; the list does not free it, the caller does.
    curves.append(makeClosedPolylineCurve(corners.data(), n));
    return true;
}
