/*
 * Unit tests of CFlatMesh: its block storage and header integers, index-checked accessors and
 * their printed messages, the text form of edges, the curve made from a polygon, editing (adding,
 * welding, flipping, undo) and topology. The topology tests build the polygon-edge list, in which
 * a side's two records sit next to each other and name each other's polygon, and then the derived
 * data: per-vertex edge sets pointing into that list, legs per polygon corner, rings and normals.
 * Because the edge sets point into the edge list, rebuilding the list must drop the derived data.
 * Small helpers compare corner lists and check ring orientation with signed areas.
 */
#include "mesh/flat_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

#include "containers/vector.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "platform/debug_file.h"
#include "support/debug_dir.h"
#include "tests/mesh/mesh_test_helpers.h"

using meshtest::addFace;
using meshtest::addPoint;
using meshtest::allCorners;
using meshtest::cornersOf;
typedef CFlatMesh::CPolygonEdge Edge;
typedef std::vector<int> Ints;

namespace {

// Reads the NUL-terminated text stored at a byte position of the mesh header.
std::string headerText(const CFlatMesh &mesh, int position)
{
    return std::string(reinterpret_cast<const char *>(mesh.header + position));
}

// True when no two adjacent records of the list join the same vertices in the same direction.
bool noSameDirectionPairs(const CFlatMesh &mesh)
{
    // Only neighbouring records are compared, which is enough because the list keeps the records
    // of one side next to each other.
    for (int i = 0; i + 1 < mesh.polygonEdges.count; ++i) {
        const Edge &a = mesh.polygonEdges.items[i];
        const Edge &b = mesh.polygonEdges.items[i + 1];
        if (a.from == b.from && a.to == b.to)
            return false;
    }
    return true;
}

// Accumulates in double so the products of float coordinates lose no precision.
double dot3(const float *a, const float *b) { return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2]; }

// Signed area of the ring's positions seen along the normal (positive: counter-clockwise).
double ringTurn(const CFlatMesh &mesh, const ZQ::List<int> &ring, const float *normal)
{
    // Each term is the cross product of consecutive ring positions taken along the normal; the sum
    // is twice the projected signed area, and only its sign is tested.
    double sum = 0.0;
    for (int k = 0; k < ring.count; ++k) {
        const float *p = mesh.vertexCoordinates(ring.items[k]);
        const float *q = mesh.vertexCoordinates(ring.items[(k + 1) % ring.count]);
        const double c[3] = {double(p[1]) * q[2] - double(p[2]) * q[1], double(p[2]) * q[0] - double(p[0]) * q[2],
                             double(p[0]) * q[1] - double(p[1]) * q[0]};
        sum += c[0] * normal[0] + c[1] * normal[1] + c[2] * normal[2];
    }
    return sum;
}

Ints ringOf(const CFlatMesh &mesh, int v)
{
    // Copies the ring into a std::vector so EXPECT_EQ can compare it with a literal.
    ZQ::List<int> ring;
    mesh.getVertexRing(v, ring);
    return Ints(ring.items, ring.items + ring.count);
}

using debugdir::DebugDirGuard;

// Counts directory entries other than . and .., and answers -1 when the directory cannot be
// opened.
int filesIn(const std::string &dir)
{
    int n = 0;
    DIR *d = opendir(dir.c_str());
    if (!d)
        return -1;
    while (dirent *e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            ++n;
    }
    closedir(d);
    return n;
}

}  // namespace

// --- storage -----------------------------------------------------------------------------------

TEST(FlatMeshStorage, DefaultMeshIsEmptyWithRoomAndHeader)
{
    CFlatMesh mesh;
    EXPECT_EQ(mesh.getVertexCount(1), 0);
    EXPECT_EQ(mesh.getFacetCount(), 0);
    EXPECT_EQ(mesh.getTriangleCount(), 0);
    // The vertex and offset arrays have one block of 24000 entries. The index array grows in
    // blocks of 8192 and starts with two of them, 16384 entries.
    EXPECT_EQ(mesh.vertexArray.capacity, 24000);
    EXPECT_EQ(mesh.polygonIndices.capacity, 16384);
    EXPECT_EQ(mesh.polygonOffsets.capacity, 24000);
    EXPECT_EQ(mesh.vertexArray.blockSize, 24000);
    EXPECT_EQ(mesh.polygonIndices.blockSize, 8192);
    EXPECT_EQ(mesh.polygonOffsets.blockSize, 24000);
    EXPECT_EQ(headerText(mesh, CFlatMesh::headerFormatText), "PolyWorks File Ver 1.0");
    EXPECT_EQ(headerText(mesh, CFlatMesh::headerOriginText), "Tarvo GmbH Zevazo");
    // The six header integers at bytes 196 to 216 start at zero. A new mesh counts as modified and
    // has nothing to undo.
    for (int f : {196, 200, 204, 208, 212, 216})
        EXPECT_EQ(mesh.headerInt(f), 0) << f;
    EXPECT_TRUE(mesh.modified);
    EXPECT_FALSE(mesh.canUndo());
}

TEST(FlatMeshStorage, HeaderCountsAreLittleEndian)
{
    CFlatMesh mesh;
    // 0x01020304 stored at the polygon-count position puts the low byte 0x04 at byte 204 and 0x01
    // at byte 207. getTriangleCount reads the same field back.
    mesh.setHeaderInt(CFlatMesh::headerPolygonCount, 0x01020304);
    EXPECT_EQ(mesh.header[204], 0x04);
    EXPECT_EQ(mesh.header[207], 0x01);
    EXPECT_EQ(mesh.getTriangleCount(), 0x01020304);
    mesh.setHeaderInt(CFlatMesh::headerUnused, -2);
    EXPECT_EQ(mesh.headerInt(CFlatMesh::headerUnused), -2);
}

TEST(FlatMeshStorage, AppendedVerticesNeverMove)
{
    CFlatMesh mesh;
    addPoint(mesh, 1, 2, 3);
    const float *first = mesh.vertexCoordinates(0);
    // A block holds 24000 floats, which is 8000 vertices of three coordinates, so vertex 8000 is
    // the first one in a second block.
    for (int i = 1; i < 8000; ++i)
        addPoint(mesh, float(i), 0, 0);
    EXPECT_EQ(mesh.vertexArray.blockCount, 1);
    EXPECT_EQ(addPoint(mesh, -1, -2, -3), 8000);
    EXPECT_EQ(mesh.vertexArray.blockCount, 2);
    // The first vertex keeps its address when the second block is added, so coordinate pointers
    // stay valid while vertices are appended.
    EXPECT_EQ(mesh.vertexCoordinates(0), first);
    EXPECT_EQ(first[2], 3.0f);
    CVertex<float, 3> v;
    ASSERT_TRUE(mesh.getVertex(8000, v));
    EXPECT_EQ(v[2], -3.0f);
    EXPECT_EQ(mesh.getVertexCount(1), 8001);
    EXPECT_EQ(mesh.headerInt(CFlatMesh::headerVertexCount), 8001);
}

TEST(FlatMeshStorage, ConstructorFromArraysBuildsTrianglesEdgesAndBox)
{
    const float xyz[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 2};
    // Each polygon record here is five integers: a leading 1, the corner count 3, then the three
    // vertex indices. That is why polygon 1 starts at index 5.
    const int records[] = {1, 3, 0, 1, 2, 1, 3, 2, 1, 3};
    CFlatMesh mesh(4, 2, xyz, records);
    EXPECT_EQ(mesh.getVertexCount(1), 4);
    EXPECT_EQ(mesh.getFacetCount(), 2);
    // The byte counts are 12 floats * 4 = 48 for the vertices and 10 integers * 4 = 40 for the
    // polygons. The constructor also builds one edge record per side (6) and the bounding box.
    EXPECT_EQ(mesh.headerInt(CFlatMesh::headerVertexBytes), 48);
    EXPECT_EQ(mesh.headerInt(CFlatMesh::headerPolygonBytes), 40);
    EXPECT_EQ(mesh.getPolygonStart(1), 5);
    EXPECT_EQ(cornersOf(mesh, 1), (Ints{2, 1, 3}));
    EXPECT_EQ(mesh.polygonEdges.count, 6);
    EXPECT_EQ(mesh.getBoundingBox().maxCorner[2], 2.0f);
    EXPECT_TRUE(mesh.modified);
}

TEST(FlatMeshAccessors, PolygonStartStlFacetAndCornerBefore)
{
    CFlatMesh mesh;
    for (int i = 0; i < 7; ++i)
        addPoint(mesh, float(i), float(i * i), 1.0f);
    addFace(mesh, {0, 1, 2, 3});
    addFace(mesh, {4, 5, 6});
    // The quad takes 2 + 4 index entries, so the triangle starts at 6. Negative or past-the-end
    // polygons answer -1.
    EXPECT_EQ(mesh.getPolygonStart(-1), -1);
    EXPECT_EQ(mesh.getPolygonStart(2), -1);
    EXPECT_EQ(mesh.getPolygonStart(1), 6);
    EXPECT_EQ(mesh.getPolygonSize(0), 4);

    CStlFacet record;
    std::memset(&record, 0x7f, sizeof(record));
    CStlFacet before = record;
    // A four-corner polygon has no STL facet, so the record stays byte for byte as filled.
    EXPECT_FALSE(mesh.getStlFacet(0, record));
    EXPECT_EQ(std::memcmp(&record, &before, sizeof(record)), 0);
    // For a triangle only the three corners are written; the normal and attribute keep their 0x7f
    // fill.
    ASSERT_TRUE(mesh.getStlFacet(1, record));
    EXPECT_EQ(record.corner0[0], 4.0f);
    EXPECT_EQ(record.corner1[1], 25.0f);
    EXPECT_EQ(record.corner2[2], 1.0f);
    EXPECT_EQ(std::memcmp(record.normal, before.normal, sizeof(record.normal)), 0);
    EXPECT_EQ(record.attribute, before.attribute);

    struct Case {
        int b, c, expected;
    };
    // getCornerBefore(p, b, c) answers the corner before b when c follows b, so (4, 5) in (4, 5,
    // 6) gives 6. When c does not follow b, as in (5, 4), or the polygon is out of range, it
    // answers -1.
    for (const Case &k : {Case{4, 5, 6}, Case{5, 6, 4}, Case{6, 4, 5}, Case{5, 4, -1}})
        EXPECT_EQ(mesh.getCornerBefore(1, k.b, k.c), k.expected) << k.b << " " << k.c;
    EXPECT_EQ(mesh.getCornerBefore(0, 1, 2), 0);  // the quad: b's neighbour away from c
    EXPECT_EQ(mesh.getCornerBefore(7, 1, 2), -1);
}

TEST(FlatMeshAccessors, CornersAreCyclicAndRangeFailuresAreReported)
{
    CFlatMesh mesh;
    for (int i = 0; i < 4; ++i)
        addPoint(mesh, float(i), 0, 0);
    addFace(mesh, {0, 1, 2, 3});
    addFace(mesh, {3, 2, 1});
    addFace(mesh, {1, 2, 3});
    // Corner positions wrap in both directions: with four corners -1 and -5 give corner 3, and 4
    // gives corner 0.
    EXPECT_EQ(mesh.getCornerIndex(0, -1), 3);
    EXPECT_EQ(mesh.getCornerIndex(0, 4), 0);
    EXPECT_EQ(mesh.getCornerIndex(0, -5), 3);
    EXPECT_EQ(mesh.getCornerCount(3), 0);
    EXPECT_EQ(mesh.getCornerCount(-1), 0);

    testing::internal::CaptureStdout();
    // An out-of-range polygon prints its message and still answers vertex 0 from getCornerIndex.
    EXPECT_EQ(mesh.getCornerIndex(3, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "pol out of range. 3 3\n");

    // A polygon out of range has no corner, although its index message answers vertex 0.
    CVertex<float, 3> v(9, 9, 9);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(mesh.getCorner(3, 0, v));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "pol out of range. 3 3\n");
    EXPECT_EQ(v[0], 9.0f);

    // Vertex 9 does not exist, so corner 1 fails with a message. Corner 2 of a two-corner polygon
    // wraps to corner 0, vertex 0, which exists.
    const int bad = addFace(mesh, {0, 9});
    testing::internal::CaptureStdout();
    EXPECT_FALSE(mesh.getCorner(bad, 1, v));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "pIndex out of range. 9 12\n");
    EXPECT_TRUE(mesh.getCorner(bad, 2, v));

    // With four vertices, index 4 is past the end and -1 is rejected; setVertex on a valid index
    // is read back through getVertex.
    EXPECT_FALSE(mesh.getVertex(4, v));
    EXPECT_FALSE(mesh.setVertex(-1, v));
    CVertex<float, 3> w(5, 6, 7);
    EXPECT_TRUE(mesh.setVertex(2, w));
    EXPECT_TRUE(mesh.getVertex(2, v));
    EXPECT_EQ(v[1], 6.0f);
    CVertex<float, 3> t;
    EXPECT_FALSE(mesh.getTriangleCorner(1, 0, t));
}

TEST(FlatMeshAccessors, DamagedRecordsHaveNoCorners)
{
    CFlatMesh mesh;
    for (int i = 0; i < 3; ++i)
        addPoint(mesh, float(i), 0, 0);
    const int p = addFace(mesh, {0, 1, 2});
    // A null corner array or a zero count adds no polygon and answers -1.
    EXPECT_EQ(mesh.addPolygon(nullptr, 3), -1);
    EXPECT_EQ(mesh.addPolygon(Ints{1}.data(), 0), -1);
    EXPECT_EQ(mesh.getFacetCount(), 1);
    // A corner count that runs past the end of the index list (as a damaged file could give).
    *mesh.polygonIndices.at(mesh.getPolygonStart(p) + 1) = 1000;
    EXPECT_EQ(mesh.getCornerCount(p), 0);
    EXPECT_EQ(mesh.getCornerIndex(p, 0), -1);
    CVertex<float, 3> v;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(mesh.getCorner(p, 0, v));
    testing::internal::GetCapturedStdout();
    // Building the edge list still succeeds and just skips the damaged polygon, leaving no
    // records.
    EXPECT_TRUE(mesh.buildPolygonEdges());
    EXPECT_EQ(mesh.polygonEdges.count, 0);
}

TEST(FlatMeshText, EdgeStatusAndPolygonEdge)
{
    std::ostringstream s;
    // Statuses 1, 2, 4 and 8 have names. 3, a combination of two of them, prints as unknown.
    s << EdgeStatus(1) << "|" << EdgeStatus(2) << "|" << EdgeStatus(4) << "|" << EdgeStatus(8) << "|"
      << EdgeStatus(3);
    EXPECT_EQ(s.str(), "free edge|boundary edge|interior edge|colliding edge|unknown Edge-Status");
    Edge e(3, 7);
    e.length = 1.5f;
    std::ostringstream t;
    t << e;
    EXPECT_EQ(t.str(), "3 - 7 dij=1.5\n");
}

TEST(FlatMeshText, PolygonCurveRunsThroughEveryCorner)
{
    CFlatMesh mesh;
    addPoint(mesh, 0, 0, 0);
    addPoint(mesh, 2, 0, 0);
    addPoint(mesh, 2, 2, 0);
    addPoint(mesh, 0, 2, 1);
    const int quad = addFace(mesh, {0, 1, 2, 3});
    const int single = addFace(mesh, {2});
    ZQ::List<CParametricGeometry *> curves;
    // A one-corner polygon makes no curve and adds nothing to the list.
    EXPECT_FALSE(makePolygonCurve(mesh, single, curves));
    EXPECT_EQ(curves.count, 0);
    ASSERT_TRUE(makePolygonCurve(mesh, quad, curves));
    ASSERT_EQ(curves.count, 1);
    NurbsSurf *curve = static_cast<NurbsSurf *>(curves.items[0]);
    EXPECT_EQ(curve->nuCtrlPts(), 4);
    // The curve is degree 1 with cyclic ends and one control point per corner. Here the four spans
    // have equal length in parameter.
    EXPECT_EQ(curve->uKnots->endCondition, knots::CyclicEnd);
    EXPECT_EQ(curve->uKnots->p, 1);
    // Corner k at the start of span k; the last span closes the polygon back to corner 0.
    const double t0 = curve->uKnots->ustart;
    const double span = (curve->uKnots->uend - t0) / 4.0;
    CVertex<float, 3> corner;
    for (int k = 0; k <= 4; ++k) {
        mesh.getCorner(quad, k, corner);
        const Vector p = curve->evalPoint(t0 + k * span, 0.0);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(p[i], corner[i], 1e-9) << k << " " << i;
    }
    // Halfway through the last span the curve is midway between corner 3 (0, 2, 1) and corner 0
    // (0, 0, 0), giving y = 1 and z = 0.5.
    const Vector mid = curve->evalPoint(t0 + 3.5 * span, 0.0);
    EXPECT_NEAR(mid[1], 1.0, 1e-9);
    EXPECT_NEAR(mid[2], 0.5, 1e-9);
    delete curve;
}

// The curve of a polygon is closed over its own domain: corner k at the start of span k (knot
// k + 1), every span of positive length from corner k to corner k + 1, the last one back to
// corner 0, which the curve reaches at the domain end without wrapping.
TEST(FlatMeshText, PolygonCurveClosesOverItsDomain)
{
    struct Case {
        const char *name;
        std::vector<std::vector<float>> corners;
    };
    const Case cases[] = {
        {"square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
        {"pentagon", {{0, 0, 0}, {2, 0, 0.5f}, {3, 2, 0}, {1, 3, -0.5f}, {-1, 2, 0}}},
        {"two corners", {{0, 0, 0}, {3, 1, 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CFlatMesh mesh;
        std::vector<int> indices;
        for (const std::vector<float> &p : c.corners)
            indices.push_back(addPoint(mesh, p[0], p[1], p[2]));
        const int n = static_cast<int>(indices.size());
        const int polygon = mesh.addPolygon(indices.data(), n);
        ZQ::List<CParametricGeometry *> curves;
        ASSERT_TRUE(makePolygonCurve(mesh, polygon, curves));
        ASSERT_EQ(curves.count, 1);
        NurbsSurf *curve = static_cast<NurbsSurf *>(curves.items[0]);
        ASSERT_EQ(curve->nuCtrlPts(), n);
        ASSERT_TRUE(curve->uKnots->isHealthy);
        const Interval domain = *curve->domain(0);
        auto corner = [&c, n](int k) { return c.corners[static_cast<size_t>(k % n)]; };
        auto expectAt = [curve](double t, const std::vector<float> &q, const char *what, int k) {
            const Vector p = curve->evalPoint(t, 0.0);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(p[i], q[i], 1e-9) << what << " " << k << " coordinate " << i;
        };
        expectAt(domain.lo, corner(0), "domain start", 0);
        expectAt(domain.hi, corner(0), "domain end", n);
        for (int k = 0; k < n; ++k) {
            // Span k runs from knot k + 1 to knot k + 2, and its middle must be the midpoint of
            // corners k and k + 1.
            const double t0 = curve->uKnots->value(k + 1);
            const double t1 = curve->uKnots->value(k + 2);
            EXPECT_GT(t1 - t0, 1e-6) << "span " << k;
            expectAt(t0, corner(k), "knot", k + 1);
            std::vector<float> mid(3);
            for (int i = 0; i < 3; ++i)
                mid[static_cast<size_t>(i)] = 0.5f * (corner(k)[static_cast<size_t>(i)] + corner(k + 1)[static_cast<size_t>(i)]);
            expectAt(0.5 * (t0 + t1), mid, "span middle", k);
        }
        // The domain starts at knot 1 and ends at knot n + 1, so the whole domain is exactly the n
        // spans.
        EXPECT_DOUBLE_EQ(curve->uKnots->value(1), domain.lo);
        EXPECT_DOUBLE_EQ(curve->uKnots->value(n + 1), domain.hi);
        // Just inside the end the curve is still on the closing side, next to corner 0.
        const Vector nearEnd = curve->evalPoint(domain.hi - 1e-9 * (domain.hi - domain.lo), 0.0);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(nearEnd[i], corner(0)[static_cast<size_t>(i)], 1e-6);
        delete curve;
    }
}

// --- editing -----------------------------------------------------------------------------------

TEST(FlatMeshEditing, AddQuadWithAndWithoutSplit)
{
    CFlatMesh mesh;
    CVertex<float, 3> a(0, 0, 0), b(1, 0, 0), c(1, 1, 0), d(0, 1, 0);
    // Each add appends fresh vertices: 4 for the plain quad, 4 for the split quad and 3 for the
    // triangle, 11 in all. The split quad becomes (a, b, c) and (a, c, d), and addQuad answers the
    // index of the last polygon.
    EXPECT_EQ(mesh.addQuad(a, b, c, d, false), 0);
    EXPECT_EQ(cornersOf(mesh, 0), (Ints{0, 1, 2, 3}));
    EXPECT_EQ(mesh.addQuad(a, b, c, d, true), 2);
    EXPECT_EQ(cornersOf(mesh, 1), (Ints{4, 5, 6}));
    EXPECT_EQ(cornersOf(mesh, 2), (Ints{4, 6, 7}));
    EXPECT_EQ(mesh.addTriangle(a, b, c), 3);
    EXPECT_EQ(cornersOf(mesh, 3), (Ints{8, 9, 10}));
    EXPECT_EQ(mesh.getVertexCount(1), 11);
    // The count read from the header counts polygons, so the unsplit quad counts once: 1 + 2 + 1 =
    // 4.
    EXPECT_EQ(mesh.getTriangleCount(), 4);
}

TEST(FlatMeshEditing, StitchWeldsExactDuplicatesInLexicographicOrder)
{
    CFlatMesh mesh;
    // Two triangles sharing the side (1,0,0)-(0,1,0), each with its own copies.
    CVertex<float, 3> p(0, 0, 0), q(1, 0, 0), r(0, 1, 0), s(1, 1, 0);
    mesh.addTriangle(q, r, p);
    mesh.addTriangle(r, q, s);
    testing::internal::CaptureStdout();
    // The shared side's two points are stored twice, so two of the six vertices go. The float
    // array shrinks to 4 * 3 = 12 entries.
    EXPECT_TRUE(mesh.stitchVertices(1e-8));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Stitch Vertices: will delete 2 Vertices. wiht dTol=1e-08\n");
    ASSERT_EQ(mesh.getVertexCount(1), 4);
    EXPECT_EQ(mesh.vertexArray.count, 12);
    // Ascending (x, y, z): (0,0,0), (0,1,0), (1,0,0), (1,1,0).
    const float expected[4][3] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
    for (int v = 0; v < 4; ++v)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(mesh.vertexCoordinates(v)[i], expected[v][i]) << v;
    // The kept vertices are renumbered in ascending (x, y, z) order, so (q, r, p) becomes (2, 1,
    // 0).
    EXPECT_EQ(cornersOf(mesh, 0), (Ints{2, 1, 0}));
    EXPECT_EQ(cornersOf(mesh, 1), (Ints{1, 2, 3}));
    EXPECT_EQ(mesh.getBoundingBox().maxCorner[0], 1.0f);
}

TEST(FlatMeshEditing, StitchRenumbersOrphanedRecordsAndNeedsThreeVertices)
{
    CFlatMesh small;
    addPoint(small, 0, 0, 0);
    addPoint(small, 0, 0, 0);
    small.buildPolygonEdges();
    // Fewer than three vertices makes stitching answer false and leaves both duplicates in place.
    EXPECT_FALSE(small.stitchVertices(1e-8));
    EXPECT_EQ(small.getVertexCount(1), 2);

    CFlatMesh mesh;
    CVertex<float, 3> p(0, 0, 0), q(1, 0, 0), r(0, 1, 0);
    mesh.addTriangle(r, q, p);
    mesh.addTriangle(p, q, r);
    const int gone = 0;
    // The true argument keeps the deleted polygon for undo. Stitching then renumbers that polygon
    // too, so after undo both polygons use the three welded vertices.
    mesh.deleteFacets(&gone, 1, true);
    testing::internal::CaptureStdout();
    mesh.stitchVertices(1e-8);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(mesh.getVertexCount(1), 3);
    mesh.undo();
    // The restored record was renumbered while it was an orphan.
    EXPECT_EQ(allCorners(mesh), (std::vector<Ints>{{0, 2, 1}, {1, 2, 0}}));
}

TEST(FlatMeshEditing, FlipReversesCornerOrder)
{
    CFlatMesh mesh;
    for (int i = 0; i < 4; ++i)
        addPoint(mesh, float(i), 0, 0);
    addFace(mesh, {0, 1, 2, 3});
    addFace(mesh, {0, 1, 2});
    mesh.modified = false;
    // A null array or a zero count answers false without touching modified.
    EXPECT_FALSE(mesh.flipPolygons(nullptr, 1));
    EXPECT_FALSE(mesh.flipPolygons(Ints{0}.data(), 0));
    EXPECT_FALSE(mesh.modified);
    // flipPolygon reverses the corner list without setting modified. flipPolygons does set it.
    EXPECT_TRUE(mesh.flipPolygon(0));
    EXPECT_EQ(cornersOf(mesh, 0), (Ints{3, 2, 1, 0}));
    EXPECT_FALSE(mesh.modified);
    const Ints both{0, 1, 7};
    // Index 7 is out of range and is passed over, while the other two flips still happen and the
    // call answers true.
    EXPECT_TRUE(mesh.flipPolygons(both.data(), 3));
    EXPECT_EQ(cornersOf(mesh, 0), (Ints{0, 1, 2, 3}));
    EXPECT_EQ(cornersOf(mesh, 1), (Ints{2, 1, 0}));
    EXPECT_TRUE(mesh.modified);
    EXPECT_FALSE(mesh.flipPolygon(2));
}

// --- topology ----------------------------------------------------------------------------------

TEST(FlatMeshTopology, TooFewCornersLeaveTheListAlone)
{
    CFlatMesh mesh;
    addPoint(mesh, 0, 0, 0);
    addPoint(mesh, 1, 0, 0);
    addFace(mesh, {0, 1});
    // A foreign record put in by hand survives: with no polygon of three or more corners, the
    // existing list is not rebuilt.
    mesh.polygonEdges.append(Edge(5, 6));
    EXPECT_TRUE(mesh.buildPolygonEdges());
    ASSERT_EQ(mesh.polygonEdges.count, 1);
    EXPECT_EQ(mesh.polygonEdges.items[0].from, 5);
}

// The vertex edge sets of the derived data point into the polygon-edge list; building the list
// again frees those records, so the derived data must go with them.
TEST(FlatMeshTopology, RebuildingTheEdgesDropsTheDerivedData)
{
    CFlatMesh mesh;
    meshtest::buildOctahedron(mesh);
    auto edgeSetsInList = [&mesh]() {
        const CFlatMesh::CDerivedData &d = mesh.derivedData;
        const Edge *first = mesh.polygonEdges.items;
        const Edge *end = first + mesh.polygonEdges.count;
        // Checks that every edge pointer of every vertex lies inside the current edge list. After
        // the edges are rebuilt this holds trivially, because the derived data is gone.
        for (int v = 0; d.vertexRecords && v < d.vertexCount; ++v) {
            const ZQ::SubSet<Edge> &edges = d.vertexRecords[v].edges;
            for (int e = 0; e < edges.count; ++e) {
                if (edges.items[e] < first || edges.items[e] >= end)
                    return false;
            }
        }
        return true;
    };
    // computeDerivedData reports its time on stdout.
    auto compute = [](CFlatMesh &m) {
        testing::internal::CaptureStdout();
        const bool done = m.computeDerivedData();
        testing::internal::GetCapturedStdout();
        return done;
    };
    ASSERT_TRUE(compute(mesh));
    EXPECT_TRUE(edgeSetsInList());
    ASSERT_TRUE(mesh.buildPolygonEdges());
    EXPECT_TRUE(edgeSetsInList());
    EXPECT_EQ(mesh.derivedData.vertexRecords, nullptr);
    EXPECT_EQ(mesh.derivedData.legs, nullptr);
    // A user of the edge sets finds nothing to read (rather than the freed records) ...
    EXPECT_FALSE(mesh.buildPolygonLegs());
    CVector<float, 3> normal;
    EXPECT_FALSE(mesh.getVertexNormal(4, normal));
    // ... and computing again gives the full, consistent data.
    ASSERT_TRUE(compute(mesh));
    EXPECT_TRUE(edgeSetsInList());
    for (int v = 0; v < 6; ++v) {
        // Each octahedron vertex touches four sides and keeps one record per side, so four edges
        // and four ring neighbours.
        EXPECT_EQ(mesh.derivedData.vertexRecords[v].edges.count, 4) << v;
        EXPECT_EQ(ringOf(mesh, v).size(), 4u) << v;
    }
    ASSERT_TRUE(mesh.getVertexNormal(4, normal));
    EXPECT_NEAR(normal[2], 1.0f, 1e-6);

    // The orientation repair builds the list twice; the derived data goes as well.
    CFlatMesh flipped;
    meshtest::buildOctahedron(flipped);
    ASSERT_TRUE(compute(flipped));
    flipped.flipPolygon(0);
    // Building the edges after a flip repairs the orientation, which rebuilds the list twice. The
    // derived data must still go, and polygon 0 is turned back to (0, 2, 4).
    ASSERT_TRUE(flipped.buildPolygonEdges());
    EXPECT_EQ(flipped.derivedData.vertexRecords, nullptr);
    ASSERT_TRUE(compute(flipped));
    const Edge *first = flipped.polygonEdges.items;
    for (int v = 0; v < 6; ++v) {
        const ZQ::SubSet<Edge> &edges = flipped.derivedData.vertexRecords[v].edges;
        for (int e = 0; e < edges.count; ++e)
            EXPECT_TRUE(edges.items[e] >= first && edges.items[e] < first + flipped.polygonEdges.count);
    }
    EXPECT_EQ(cornersOf(flipped, 0), (Ints{0, 2, 4}));
}

TEST(FlatMeshTopology, SingleTriangle)
{
    CFlatMesh mesh;
    addPoint(mesh, 0, 0, 0);
    addPoint(mesh, 1, 0, 0);
    addPoint(mesh, 0, 0, 1);
    addFace(mesh, {0, 1, 2});
    testing::internal::CaptureStdout();
    ASSERT_TRUE(mesh.computeDerivedData());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("compute Derived Data", 0), 0u) << out;
    ASSERT_EQ(mesh.polygonEdges.count, 3);
    for (int i = 0; i < 3; ++i) {
        // A lone triangle's records have no partner (other -1) and all belong to polygon 0.
        EXPECT_EQ(mesh.polygonEdges.items[i].other, -1);
        EXPECT_EQ(mesh.polygonEdges.items[i].polygon, 0);
    }
    for (int v = 0; v < 3; ++v) {
        const CFlatMesh::MeshVertex &mv = mesh.derivedData.vertexRecords[v];
        EXPECT_EQ(mv.edges.count, 2) << v;
        // Each corner has two side records (one outgoing, one incoming) and one leg, and its
        // coordinates pointer is the vertex array's own.
        EXPECT_EQ(mv.legs.count, 1) << v;
        EXPECT_EQ(mv.coords, mesh.vertexCoordinates(v));
        CVector<float, 3> n;
        EXPECT_TRUE(mesh.getVertexNormal(v, n));
        // The corners (0, 0, 0), (1, 0, 0), (0, 0, 1) give (1, 0, 0) x (0, 0, 1) = (0, -1, 0) for
        // every vertex.
        EXPECT_FLOAT_EQ(n[1], -1.0f) << v;
        EXPECT_EQ(ringOf(mesh, v).size(), 2u);
    }
    EXPECT_EQ(ringOf(mesh, 0), (Ints{1, 2}));
    EXPECT_FLOAT_EQ(mesh.derivedData.polygonRecords[0].area, 0.5f);
    // Area 0.5 for the unit right triangle, and one leg per corner: 3.
    EXPECT_EQ(mesh.derivedData.legCount, 3);
}

TEST(FlatMeshTopology, TwoTrianglesSharingOneSide)
{
    CFlatMesh mesh;
    addPoint(mesh, 0, 0, 0);
    addPoint(mesh, 1, 0, 0);
    addPoint(mesh, 1, 1, 0);
    addPoint(mesh, 0, 1, 0);
    addFace(mesh, {0, 1, 2});
    addFace(mesh, {0, 2, 3});
    ASSERT_TRUE(mesh.buildPolygonEdges());
    const int a = mesh.findPolygonEdge(0, 2);
    const int b = mesh.findPolygonEdge(2, 0);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // The two records of the shared side sit next to each other. Record 0 to 2 belongs to polygon
    // 1, (0, 2, 3), and names polygon 0 as the one across.
    EXPECT_EQ(std::abs(a - b), 1);
    EXPECT_EQ(mesh.polygonEdges.items[a].polygon, 1);
    EXPECT_EQ(mesh.polygonEdges.items[a].other, 0);
    EXPECT_EQ(mesh.polygonEdges.items[b].other, 1);

    testing::internal::CaptureStdout();
    ASSERT_TRUE(mesh.computeDerivedData());
    testing::internal::GetCapturedStdout();
    const CFlatMesh::MeshVertex &v0 = mesh.derivedData.vertexRecords[0];
    ASSERT_EQ(v0.edges.count, 3);
    std::vector<std::pair<int, int>> sides;
    for (int e = 0; e < 3; ++e)
        sides.emplace_back(v0.edges.items[e]->from, v0.edges.items[e]->to);
    // Vertex 0 keeps one record per side: 0-1 and 0-2 outgoing, and 3-0, the incoming boundary
    // side; the shared side appears once.
    EXPECT_EQ(sides, (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {3, 0}}));
    ASSERT_EQ(v0.legs.count, 2);
    // Each leg names the corners after and before the vertex in its polygon: (1, 2) in (0, 1, 2)
    // and (2, 3) in (0, 2, 3).
    EXPECT_EQ(v0.legs.items[0].next, 1);
    EXPECT_EQ(v0.legs.items[0].previous, 2);
    EXPECT_EQ(v0.legs.items[0].polygon, 0);
    EXPECT_EQ(v0.legs.items[1].next, 2);
    EXPECT_EQ(v0.legs.items[1].previous, 3);
    EXPECT_EQ(v0.legs.items[1].polygon, 1);
    // At a boundary vertex the ring runs from one boundary neighbour round to the other: 1, 2, 3
    // at vertex 0 and 3, 0, 1 at vertex 2.
    EXPECT_EQ(ringOf(mesh, 0), (Ints{1, 2, 3}));
    EXPECT_EQ(ringOf(mesh, 2), (Ints{3, 0, 1}));
    for (int v = 0; v < 4; ++v) {
        CVector<float, 3> n;
        ASSERT_TRUE(mesh.getVertexNormal(v, n)) << v;
        EXPECT_FLOAT_EQ(n[2], 1.0f) << v;
    }
}

TEST(FlatMeshTopology, SameDirectionPairAloneIsNotFlipped)
{
    CFlatMesh mesh;
    addPoint(mesh, 0, 0, 0);
    addPoint(mesh, 1, 0, 0);
    addPoint(mesh, 0.5f, 1, 0);
    addPoint(mesh, 0.5f, -1, 0);
    addFace(mesh, {0, 1, 2});
    addFace(mesh, {0, 1, 3});
    mesh.modified = false;
    // Both triangles run 0 to 1, but this pair alone changes nothing: no corners flipped, modified
    // stays false, six records.
    ASSERT_TRUE(mesh.buildPolygonEdges());
    EXPECT_EQ(allCorners(mesh), (std::vector<Ints>{{0, 1, 2}, {0, 1, 3}}));
    EXPECT_FALSE(mesh.modified);
    EXPECT_EQ(mesh.polygonEdges.count, 6);
}

TEST(FlatMeshTopology, PolygonWrittenTwiceTurnsOnlyItsLaterCopy)
{
    struct Case {
        const char *name;
        std::vector<Ints> faces;
        std::vector<Ints> after;
    };
    // A repeated polygon, even one starting at another corner, has only its later copy reversed;
    // (1, 2, 0) reversed is (0, 2, 1).
    const Case cases[] = {
        {"triangle twice", {{0, 1, 2}, {0, 1, 2}}, {{0, 1, 2}, {2, 1, 0}}},
        {"quad twice", {{0, 1, 2, 3}, {0, 1, 2, 3}}, {{0, 1, 2, 3}, {3, 2, 1, 0}}},
        {"same corner order from another corner", {{0, 1, 2}, {1, 2, 0}}, {{0, 1, 2}, {0, 2, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CFlatMesh mesh;
        addPoint(mesh, 0, 0, 0);
        addPoint(mesh, 1, 0, 0);
        addPoint(mesh, 1, 1, 0);
        addPoint(mesh, 0, 1, 0);
        for (const Ints &f : c.faces)
            mesh.addPolygon(f.data(), int(f.size()));
        mesh.modified = false;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(mesh.buildPolygonEdges());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(allCorners(mesh), c.after);
        EXPECT_TRUE(mesh.modified);
    }
}

TEST(FlatMeshTopology, ClosedOctahedronWithOneReversedTriangle)
{
    CFlatMesh mesh;
    meshtest::buildOctahedron(mesh);
    mesh.flipPolygon(0);  // (0, 2, 4) now runs (4, 2, 0)
    mesh.modified = false;
    ASSERT_TRUE(mesh.buildPolygonEdges());
    // The orientation repair turns polygon 0 back to match its neighbours and leaves polygon 1 as
    // built. All 24 records (8 triangles * 3) find a partner.
    EXPECT_EQ(cornersOf(mesh, 0), (Ints{0, 2, 4}));
    EXPECT_EQ(cornersOf(mesh, 1), (Ints{2, 1, 4}));
    EXPECT_TRUE(mesh.modified);
    EXPECT_EQ(mesh.polygonEdges.count, 24);
    EXPECT_TRUE(noSameDirectionPairs(mesh));
    for (int i = 0; i < 24; ++i)
        EXPECT_GE(mesh.polygonEdges.items[i].other, 0) << i;

    testing::internal::CaptureStdout();
    ASSERT_TRUE(mesh.computeDerivedData());
    testing::internal::GetCapturedStdout();
    for (int v = 0; v < 6; ++v) {
        CVector<float, 3> n;
        ASSERT_TRUE(mesh.getVertexNormal(v, n)) << v;
        const float *p = mesh.vertexCoordinates(v);
        // The octahedron's vertices are at unit distance, so a normal along the position has a dot
        // product of 1 with it. A positive ringTurn means the ring runs counter-clockwise about
        // the normal.
        EXPECT_NEAR(dot3(n.coords, p), 1.0, 1e-6) << v;  // along the outward position
        ZQ::List<int> ring;
        ASSERT_TRUE(mesh.getVertexRing(v, ring));
        EXPECT_EQ(ring.count, 4) << v;
        EXPECT_GT(ringTurn(mesh, ring, n.coords), 0.0) << v;
    }
    // Around the top vertex the ring runs +x, +y, -x, -y (counter-clockwise seen from above).
    Ints top = ringOf(mesh, 4);
    ASSERT_EQ(top.size(), 4u);
    // Rotates the ring so it starts at vertex 0, since the ring of a closed fan has no fixed first
    // entry.
    while (top[0] != 0)
        std::rotate(top.begin(), top.begin() + 1, top.end());
    EXPECT_EQ(top, (Ints{0, 2, 1, 3}));
}

TEST(FlatMeshTopology, ClosedFiveFanVertexNormal)
{
    // Five triangles around vertex 0 whose ring lies in a tilted plane; the apex sits above it.
    const double nx = 0.3, ny = -0.2, nz = 0.9;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    const double n[3] = {nx / len, ny / len, nz / len};
    // (n1, -n0, 0) has zero dot product with n, and e2 = n x e1 completes an orthonormal basis of
    // the ring's plane.
    double e1[3] = {n[1], -n[0], 0.0};  // perpendicular to n
    const double l1 = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1]);
    for (double &c : e1)
        c /= l1;
    const double e2[3] = {n[1] * e1[2] - n[2] * e1[1], n[2] * e1[0] - n[0] * e1[2], n[0] * e1[1] - n[1] * e1[0]};
    CFlatMesh mesh;
    addPoint(mesh, float(0.4 * n[0]), float(0.4 * n[1]), float(0.4 * n[2]));
    for (int k = 0; k < 5; ++k) {
        // Uneven angles and alternating radii 1 and 1.2 check that the normal still comes out
        // along n, within 1e-5.
        const double a = 2.0 * M_PI * k / 5.0 + 0.1 * k;  // irregular spacing
        const double r = 1.0 + 0.2 * (k % 2);
        addPoint(mesh, float(r * (std::cos(a) * e1[0] + std::sin(a) * e2[0])),
                 float(r * (std::cos(a) * e1[1] + std::sin(a) * e2[1])),
                 float(r * (std::cos(a) * e1[2] + std::sin(a) * e2[2])));
    }
    for (int k = 1; k <= 5; ++k)
        addFace(mesh, {0, k, k % 5 + 1});
    testing::internal::CaptureStdout();
    ASSERT_TRUE(mesh.computeDerivedData());
    testing::internal::GetCapturedStdout();
    // A closed fan's ring starts at vertex 2 here, not at vertex 1.
    EXPECT_EQ(ringOf(mesh, 0), (Ints{2, 3, 4, 5, 1}));
    EXPECT_EQ(mesh.derivedData.vertexRecords[0].legs.count, 5);
    CVector<float, 3> normal;
    ASSERT_TRUE(mesh.getVertexNormal(0, normal));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(normal[i], n[i], 1e-5) << i;

    // The same fan turned the other way round gets the opposite normal.
    for (int p = 0; p < 5; ++p)
        mesh.flipPolygon(p);
    testing::internal::CaptureStdout();
    // The derived data is cleared explicitly before recomputing, so the reversed fan's normal is
    // computed fresh.
    mesh.clearDerivedData();
    ASSERT_TRUE(mesh.computeDerivedData());
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(mesh.getVertexNormal(0, normal));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(normal[i], -n[i], 1e-5) << i;
}

TEST(FlatMeshTopology, ZeroLengthSideAndDamagedSides)
{
    CFlatMesh mesh;
    addPoint(mesh, 0, 0, 0);
    addPoint(mesh, 0, 0, 0);
    addPoint(mesh, 1, 0, 0);
    addFace(mesh, {0, 1, 2});
    ASSERT_TRUE(mesh.buildPolygonEdges());
    const int i = mesh.findPolygonEdge(0, 1);
    ASSERT_GE(i, 0);
    // A side of zero length is stored as 2.2e-16 rather than 0.
    EXPECT_EQ(mesh.polygonEdges.items[i].length, 2.2e-16f);

    // Sides too long for single precision are reported and kept.
    CFlatMesh bad;
    addPoint(bad, 0, 0, 0);
    addPoint(bad, 1, 0, 0);
    addPoint(bad, 3.0e38f, 0, 0);
    addFace(bad, {0, 1, 2});
    testing::internal::CaptureStdout();
    // The two sides that reach the far vertex at 3e38 are each reported once, and all three
    // records are still kept.
    ASSERT_TRUE(bad.buildPolygonEdges());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "dij is bad\ndij is bad\n");
    EXPECT_EQ(bad.polygonEdges.count, 3);
}

TEST(FlatMeshTopology, RingsWithoutLegsAndAtBoundaries)
{
    CFlatMesh mesh;
    ZQ::List<int> ring;
    // Without derived data there is no ring.
    EXPECT_FALSE(mesh.getVertexRing(0, ring));
    meshtest::buildQuadGrid(mesh, 2, 2);
    addPoint(mesh, 9, 9, 9);  // vertex 9 belongs to no polygon
    testing::internal::CaptureStdout();
    ASSERT_TRUE(mesh.computeDerivedData());
    testing::internal::GetCapturedStdout();
    // The 42 shows that a failing call clears the list: vertex 9 is in no polygon, and vertex 10
    // does not exist.
    ring.append(42);
    EXPECT_FALSE(mesh.getVertexRing(9, ring));
    EXPECT_EQ(ring.count, 0);
    EXPECT_FALSE(mesh.getVertexRing(10, ring));
    // A corner of the grid: one quad, its two neighbours.
    EXPECT_EQ(ringOf(mesh, 0), (Ints{1, 3}));
    // The middle of a side: from one boundary neighbour round to the other.
    EXPECT_EQ(ringOf(mesh, 1), (Ints{2, 4, 0}));
    // The centre: four neighbours counter-clockwise.
    Ints centre = ringOf(mesh, 4);
    ASSERT_EQ(centre.size(), 4u);
    while (centre[0] != 1)
        std::rotate(centre.begin(), centre.begin() + 1, centre.end());
    // The grid centre's four neighbours run counter-clockwise seen from +z.
    EXPECT_EQ(centre, (Ints{1, 5, 7, 3}));
    CVector<float, 3> n;
    // The isolated vertex has no normal, while the centre's normal is +z.
    EXPECT_FALSE(mesh.getVertexNormal(9, n));
    EXPECT_TRUE(mesh.getVertexNormal(4, n));
    EXPECT_FLOAT_EQ(n[2], 1.0f);
}

TEST(FlatMeshTopology, LegArrayFollowsTheLegCount)
{
    CFlatMesh mesh;
    addPoint(mesh, 0, 0, 0);
    addPoint(mesh, 1, 0, 0);
    addPoint(mesh, 1, 1, 0);
    addPoint(mesh, 0, 1, 0);
    addFace(mesh, {0, 1, 2});
    addFace(mesh, {0, 2, 3});
    testing::internal::CaptureStdout();
    ASSERT_TRUE(mesh.computeDerivedData());
    testing::internal::GetCapturedStdout();
    // Two triangles give one leg per polygon corner: 6.
    ASSERT_EQ(mesh.derivedData.legCount, 6);
    // One more outgoing record at vertex 1 than when the legs were made: the leg array must grow.
    Edge extra(1, 0);
    extra.polygon = 0;
    // The extra record is a stack object put into vertex 1's edge set by hand. No second leg
    // matches it, which is reported, and the leg array grows to 7.
    mesh.derivedData.vertexRecords[1].edges.append(&extra);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(mesh.buildPolygonLegs());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "second leg not found.\n");
    EXPECT_EQ(mesh.derivedData.legCount, 7);
    EXPECT_EQ(mesh.derivedData.vertexRecords[1].legs.count, 2);
    EXPECT_EQ(mesh.derivedData.vertexRecords[3].legs.count, 1);
    EXPECT_EQ(mesh.derivedData.vertexRecords[3].legs.items[0].next, 0);
    // The record is taken out again before it goes out of scope, so the mesh is left holding no
    // pointer to it.
    mesh.derivedData.vertexRecords[1].edges.remove(&extra, false);
}

TEST(FlatMeshTopology, ClearDerivedDataDropsEdgesAndValues)
{
    CFlatMesh mesh;
    meshtest::buildOctahedron(mesh);
    testing::internal::CaptureStdout();
    mesh.computeDerivedData();
    testing::internal::GetCapturedStdout();
    mesh.facetValues.values.append(1.0f);
    // Clearing drops the vertex and leg records, the edge list and the facet values alike.
    EXPECT_TRUE(mesh.clearDerivedData());
    EXPECT_EQ(mesh.derivedData.vertexRecords, nullptr);
    EXPECT_EQ(mesh.derivedData.legs, nullptr);
    EXPECT_EQ(mesh.derivedData.vertexCount, 0);
    EXPECT_EQ(mesh.polygonEdges.count, 0);
    EXPECT_EQ(mesh.facetValues.values.count, 0);
    CVector<float, 3> n(3, 3, 3);
    EXPECT_FALSE(mesh.getVertexNormal(0, n));
    // A false getVertexNormal leaves the output vector as it was.
    EXPECT_EQ(n[0], 3.0f);
    EXPECT_FALSE(mesh.buildPolygonLegs());
}

TEST(FlatMeshTopology, SidesTwiceInOnePolygonAreReportedAndTraced)
{
    char dir[] = "/tmp/velmora-m1-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/coedge-error.out";
    CFlatMesh mesh;
    addPoint(mesh, 0, 0, 0);
    addPoint(mesh, 1, 0, 0);
    addPoint(mesh, 1, 1, 0);
    addFace(mesh, {0, 1, 2, 1});
    {
        // With no debug directory nothing is written, and debugFilePath answers an empty path.
        DebugDirGuard guard(nullptr);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(mesh.buildPolygonEdges());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(filesIn(dir), 0);
        EXPECT_EQ(Platform::debugFilePath("c:/tmp/coedge-error.out"), "");
    }
    {
        DebugDirGuard guard(dir);
        testing::internal::CaptureStdout();
        // Polygon (0, 1, 2, 1) uses side 1-2 in both directions, and each such case is printed;
        // the report appears twice, and the trace file gets a geometry dump.
        ASSERT_TRUE(mesh.buildPolygonEdges());
        const std::string out = testing::internal::GetCapturedStdout();
        int reports = 0;
        for (size_t p = out.find("uups coedges on the same polygon ! 0\n"); p != std::string::npos;
             p = out.find("uups coedges on the same polygon ! 0\n", p + 1))
            ++reports;
        EXPECT_EQ(reports, 2);
        std::ifstream in(path);
        ASSERT_TRUE(in.good());
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find("GeoObject Begin"), std::string::npos);
    }
    {
        // Without anything to report the file is still made afresh (empty).
        DebugDirGuard guard(dir);
        CFlatMesh clean;
        meshtest::buildOctahedron(clean);
        ASSERT_TRUE(clean.buildPolygonEdges());
        std::ifstream in(path);
        ASSERT_TRUE(in.good());
        EXPECT_EQ(in.peek(), std::ifstream::traits_type::eof());
    }
    // Removes the trace file and the temporary directory made for this test.
    std::remove(path.c_str());
    rmdir(dir);
}

// --- normals and offsets -----------------------------------------------------------------------

TEST(FlatMeshNormals, FacetNormalsFromDerivedDataOrGeometry)
{
    CFlatMesh mesh;
    addPoint(mesh, 0, 0, 0);
    addPoint(mesh, 1, 0, 0);
    addPoint(mesh, 1, 1, 0);
    addPoint(mesh, 0, 1, 0);
    const int quad = addFace(mesh, {0, 1, 2, 3});
    CVector<float, 3> n;
    // Polygon 1 does not exist. Without derived data, the quad's normal comes from its corners,
    // +z.
    EXPECT_FALSE(mesh.getFacetNormal(1, n));
    ASSERT_TRUE(mesh.getFacetNormal(quad, n));
    EXPECT_FLOAT_EQ(n[2], 1.0f);
    testing::internal::CaptureStdout();
    mesh.computeDerivedData();
    testing::internal::GetCapturedStdout();
    // The derived normal is what the mesh answers while the derived data lasts.
    mesh.derivedData.polygonNormals[2] = 0.5f;
    ASSERT_TRUE(mesh.getFacetNormal(quad, n));
    EXPECT_EQ(n[2], 0.5f);
    // A polygon added afterwards has no derived normal: it is answered from its corners.
    const int later = addFace(mesh, {0, 3, 2});
    // (0, 3, 2) runs clockwise seen from +z, so the normal computed from its corners is -z.
    ASSERT_TRUE(mesh.getFacetNormal(later, n));
    EXPECT_FLOAT_EQ(n[2], -1.0f);
    EXPECT_FALSE(mesh.getFacetNormal(-1, n));
}

TEST(FlatMeshNormals, VertexNormalZeroAnswersFalse)
{
    CFlatMesh mesh;
    addPoint(mesh, 0, 0, 0);
    addPoint(mesh, 1, 0, 0);
    addPoint(mesh, 1, 1, 0);
    addPoint(mesh, 5, 5, 5);
    addFace(mesh, {0, 1, 2});
    testing::internal::CaptureStdout();
    mesh.computeDerivedData();
    testing::internal::GetCapturedStdout();
    CVector<float, 3> n(1, 1, 1);
    // Vertex 3 is in no polygon, so its zero normal is copied out and the call answers false.
    // Index 4 is out of range.
    EXPECT_FALSE(mesh.getVertexNormal(3, n));  // no polygon: zero normal, copied
    EXPECT_EQ(n[0], 0.0f);
    EXPECT_EQ(n[2], 0.0f);
    EXPECT_FALSE(mesh.getVertexNormal(4, n));
}

TEST(FlatMeshNormals, OffsetAlongVertexNormals)
{
    CFlatMesh mesh;
    meshtest::buildOctahedron(mesh);
    testing::internal::CaptureStdout();
    // An offset of 0 moves no vertex but still frees the derived data and the edge list and sets
    // modified.
    ASSERT_TRUE(mesh.offsetAlongVertexNormals(0.0));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(mesh.vertexCoordinates(0)[0], 1.0f);
    EXPECT_EQ(mesh.derivedData.vertexRecords, nullptr);
    EXPECT_EQ(mesh.polygonEdges.count, 0);
    EXPECT_TRUE(mesh.modified);

    // A hand-made centroid at the origin fills the hash so the next offset can be seen to empty
    // it.
    mesh.centroids = new Mesh::CFacetCentroid[1];
    mesh.centroids[0].position[0] = mesh.centroids[0].position[1] = mesh.centroids[0].position[2] = 0.0f;
    mesh.centroidHash.insert(&mesh.centroids[0], false, true);
    mesh.modified = false;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(mesh.offsetAlongVertexNormals(0.5));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(mesh.centroidHash.cellCount(), 0);
    EXPECT_TRUE(mesh.modified);
    for (int v = 0; v < 6; ++v) {
        const float *p = mesh.vertexCoordinates(v);
        // The octahedron's vertices lie at distance 1 along their own normals, so an offset of 0.5
        // puts every one at 1.5.
        EXPECT_NEAR(std::sqrt(dot3(p, p)), 1.5, 1e-6) << v;
    }
}
