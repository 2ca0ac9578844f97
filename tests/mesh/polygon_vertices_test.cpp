/*
 * Tests the polygon-vertex helpers on small hand-built CFlatMesh meshes: collecting the sorted
 * distinct corners of chosen polygons, counting the vertices that polygons use, finding a vertex's
 * position in a polygon, reading valences and deleting the polygons around vertices. The builders
 * in the anonymous namespace make the meshes, and trianglesAround supplies reference counts by
 * asking findCornerPosition about every facet. getVertexValence needs computeDerivedData to have
 * run first, while deletePolygonsAtVertices drops the derived vertex records again and records a
 * single undo item.
 */
#include "mesh/polygon_vertices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "tests/mesh/mesh_test_helpers.h"

using meshtest::addFace;
using meshtest::addPoint;

namespace {

ZQ::List<int> listOf(std::initializer_list<int> values)
{
    ZQ::List<int> list;
    for (int v : values)
        list.append(v);
    return list;
}

std::vector<int> toVector(const ZQ::List<int> &list)
{
    // Copies exactly count items from the list's array.
    return std::vector<int>(list.items, list.items + list.count);
}

// Triangles (0, 1, 2) and (2, 1, 3) over four points, plus vertex 4 that no polygon uses.
void buildTwoTriangles(CFlatMesh &mesh)
{
    addPoint(mesh, 0, 0, 0);
    addPoint(mesh, 1, 0, 0);
    addPoint(mesh, 0, 1, 0);
    addPoint(mesh, 1, 1, 0);
    // Vertex 4 lies far off, and no face uses it.
    addPoint(mesh, 5, 5, 5);
    addFace(mesh, {0, 1, 2});
    // The second triangle runs the shared edge 1 - 2 the other way round.
    addFace(mesh, {2, 1, 3});
}

// A strip of n triangles along x: vertices 2i at (i, 0) and 2i + 1 at (i, 1), triangles
// counter-clockwise about +z.  Every vertex lies on the boundary.
void buildStrip(CFlatMesh &mesh, int quads)
{
    for (int i = 0; i <= quads; ++i) {
        addPoint(mesh, float(i), 0, 0);
        addPoint(mesh, float(i), 1, 0);
    }
    for (int i = 0; i < quads; ++i) {
        const int a = 2 * i;
        // Both triangles of cell i walk their shared diagonal between a + 1 and a + 2 in opposite
        // directions.
        addFace(mesh, {a, a + 2, a + 1});
        addFace(mesh, {a + 1, a + 2, a + 3});
    }
}

// Counts the facets that have the vertex as a corner; on a triangle mesh this is the size of its
// fan.
int trianglesAround(const CFlatMesh &mesh, int vertex)
{
    int n = 0;
    for (int p = 0; p < mesh.getFacetCount(); ++p)
        n += findCornerPosition(mesh, p, vertex) >= 0 ? 1 : 0;
    return n;
}

}  // namespace

TEST(PolygonVertices, CollectsSortedDistinctCorners)
{
    CFlatMesh mesh;
    buildTwoTriangles(mesh);
    struct Case {
        const char *name;
        std::initializer_list<int> polygons;
        std::vector<int> vertices;
        bool found;
    } cases[] = {
        {"two triangles", {0, 1}, {0, 1, 2, 3}, true},
        {"second first", {1, 0}, {0, 1, 2, 3}, true},
        {"listed twice", {1, 1}, {1, 2, 3}, true},
        {"out of range adds nothing", {7, 0, -1}, {0, 1, 2}, true},
        {"only out of range", {7}, {}, false},
        {"empty list", {}, {}, false},
    };
    // The cases show that polygon indices in any order give the same sorted list and that a
    // polygon listed twice adds its corners once (polygon 1 is (2, 1, 3), giving 1, 2, 3). Indices
    // outside the mesh are skipped, and the answer is true only when some corner was collected.
    for (const Case &c : cases) {
        ZQ::List<int> vertices = listOf({42, 43});  // stale content is cleared
        EXPECT_EQ(getPolygonVertices(mesh, listOf(c.polygons), vertices), c.found) << c.name;
        EXPECT_EQ(toVector(vertices), c.vertices) << c.name;
    }
}

TEST(PolygonVertices, CountsOnlyUsedVertices)
{
    CFlatMesh mesh;
    buildTwoTriangles(mesh);
    EXPECT_EQ(mesh.getVertexCount(), 5);
    // Five vertices exist, but only 0 to 3 are corners of a polygon.
    EXPECT_EQ(countUsedVertices(mesh), 4);
    CFlatMesh empty;
    EXPECT_EQ(countUsedVertices(empty), 0);
}

TEST(PolygonVertices, FindsCornerPositions)
{
    CFlatMesh mesh;
    buildTwoTriangles(mesh);
    struct Case {
        int polygon;
        int vertex;
        int position;
    } cases[] = {
        {0, 0, 0}, {0, 2, 2}, {1, 2, 0}, {1, 3, 2}, {1, 0, -1}, {0, 4, -1}, {9, 0, -1}, {-1, 0, -1},
    };
    // Positions count from the polygon's first corner: polygon 1 is (2, 1, 3), so vertex 3 is at
    // 2. A vertex missing from the polygon and a polygon index outside the mesh both give -1.
    for (const Case &c : cases)
        EXPECT_EQ(findCornerPosition(mesh, c.polygon, c.vertex), c.position) << c.polygon << " " << c.vertex;
}

TEST(PolygonVertices, ValenceCountsEdgesAtTheVertex)
{
    CFlatMesh closed;
    meshtest::buildOctahedron(closed);
    EXPECT_EQ(getVertexValence(&closed, 0), -1);  // no derived data yet
    closed.computeDerivedData();
    // On a closed mesh every fan is closed, so the number of edges at a vertex equals its number
    // of triangles.
    for (int v = 0; v < closed.getVertexCount(); ++v)
        EXPECT_EQ(getVertexValence(&closed, v), trianglesAround(closed, v)) << v;

    CFlatMesh strip;
    buildStrip(strip, 3);
    strip.computeDerivedData();
    for (int v = 0; v < strip.getVertexCount(); ++v)
        EXPECT_EQ(getVertexValence(&strip, v), trianglesAround(strip, v) + 1) << v;

    // Indices outside the vertex records are refused instead of read.
    EXPECT_EQ(getVertexValence(&strip, -1), -1);
    EXPECT_EQ(getVertexValence(&strip, strip.getVertexCount()), -1);
    EXPECT_EQ(getVertexValence(nullptr, 0), -1);
}

TEST(PolygonVertices, DeletingAroundAVertexRemovesItsFanWithOneUndo)
{
    CFlatMesh mesh;
    meshtest::buildOctahedron(mesh);
    const std::vector<std::vector<int>> before = meshtest::allCorners(mesh);

    ZQ::Set<int> vertices;
    vertices.insert(4);   // the +z apex: four triangles around it
    vertices.insert(99);  // not a vertex: skipped
    // A negative index is skipped as well.
    vertices.insert(-3);
    const int undoBefore = mesh.undoItems.count;
    EXPECT_TRUE(deletePolygonsAtVertices(mesh, vertices));
    EXPECT_EQ(mesh.getFacetCount(), 4);
    EXPECT_EQ(trianglesAround(mesh, 4), 0);
    EXPECT_EQ(mesh.getVertexCount(), 6);  // the vertex stays
    // The whole deletion is one undo item.
    EXPECT_EQ(mesh.undoItems.count, undoBefore + 1);
    // The vertex records are dropped, so derived data must be computed again before valences are
    // read.
    EXPECT_EQ(mesh.derivedData.vertexRecords, nullptr);

    ASSERT_TRUE(mesh.undo());
    std::vector<std::vector<int>> after = meshtest::allCorners(mesh);
    std::vector<std::vector<int>> expected = before;
    // Undo may put the polygons back in another order, so both lists are sorted before comparing.
    std::sort(after.begin(), after.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(after, expected);
}

TEST(PolygonVertices, DeletingAroundNothingChangesNothing)
{
    CFlatMesh mesh;
    buildTwoTriangles(mesh);
    struct Case {
        const char *name;
        std::initializer_list<int> vertices;
    } cases[] = {{"empty set", {}}, {"unused vertex", {4}}, {"outside the mesh", {17, -1}}};
    // One mesh serves every case, so the undo count staying 0 shows that none of them recorded an
    // item, while each still answers true.
    for (const Case &c : cases) {
        ZQ::Set<int> set;
        for (int v : c.vertices)
            set.insert(v);
        EXPECT_TRUE(deletePolygonsAtVertices(mesh, set)) << c.name;
        EXPECT_EQ(mesh.getFacetCount(), 2) << c.name;
        EXPECT_EQ(mesh.undoItems.count, 0) << c.name;
    }
}
