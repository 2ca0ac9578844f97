#include "mesh/mesh_undo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mesh/flat_mesh.h"
#include "tests/mesh/mesh_test_helpers.h"

using meshtest::addFace;
using meshtest::addPoint;
using meshtest::allCorners;
using meshtest::cornersOf;
typedef std::vector<int> Ints;

namespace {

// Five triangles whose first corner is their own number (the vertices exist).
void buildFive(CFlatMesh &mesh)
{
    for (int i = 0; i < 7; ++i)
        addPoint(mesh, float(i), float(i % 2), 0);
    for (int p = 0; p < 5; ++p)
        addFace(mesh, {p, p + 1, p + 2});
}

std::vector<int> firstCorners(const CFlatMesh &mesh)
{
    std::vector<int> f;
    for (int p = 0; p < mesh.getFacetCount(); ++p)
        f.push_back(mesh.getCornerIndex(p, 0));
    return f;
}

void fillCentroidHash(CFlatMesh &mesh)
{
    mesh.centroids = new Mesh::CFacetCentroid[1];
    mesh.centroids[0].position[0] = mesh.centroids[0].position[1] = mesh.centroids[0].position[2] = 0.5f;
    mesh.centroids[0].facet = 0;
    mesh.centroidHash.insert(&mesh.centroids[0], false, true);
}

}  // namespace

TEST(MeshUndo, DeletionRecordsOffsetsAndUndoRestoresThemLast)
{
    CFlatMesh mesh;
    buildFive(mesh);
    mesh.buildPolygonEdges();
    const Ints doomed{1, 3};
    mesh.modified = false;
    ASSERT_TRUE(mesh.deleteFacets(doomed.data(), 2, true));
    EXPECT_TRUE(mesh.modified);
    EXPECT_EQ(firstCorners(mesh), (Ints{0, 2, 4}));
    EXPECT_EQ(mesh.getTriangleCount(), 5);  // the header keeps the count of the last append
    EXPECT_EQ(mesh.polygonEdges.count, 0);
    ASSERT_EQ(mesh.undoItems.count, 1);
    CUndoDelete *item = dynamic_cast<CUndoDelete *>(mesh.undoItems.items[0]);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Ints(item->offsets.items, item->offsets.items + item->offsets.count), (Ints{5, 15}));
    EXPECT_FALSE(item->undo());  // its own undo does nothing

    fillCentroidHash(mesh);
    mesh.modified = false;
    ASSERT_TRUE(mesh.canUndo());
    ASSERT_TRUE(mesh.undo());
    EXPECT_EQ(firstCorners(mesh), (Ints{0, 2, 4, 1, 3}));
    EXPECT_EQ(mesh.centroidHash.cellCount(), 0);
    EXPECT_EQ(mesh.centroids, nullptr);
    EXPECT_TRUE(mesh.modified);
    EXPECT_FALSE(mesh.canUndo());
    EXPECT_EQ(mesh.getTriangleCount(), 5);
}

TEST(MeshUndo, UndoneDeletionRebuildsTheEdgesOfTheWholeMesh)
{
    CFlatMesh mesh;
    buildFive(mesh);
    mesh.buildPolygonEdges();
    const int before = mesh.polygonEdges.count;
    std::vector<int> scratch;
    const size_t openBefore = mesh.openSidesOf(scratch).size();
    ASSERT_TRUE(mesh.deleteFacets(Ints{1, 3}.data(), 2, true));
    mesh.buildPolygonEdges();
    ASSERT_LT(mesh.polygonEdges.count, before);
    ASSERT_TRUE(mesh.undo());
    // Edges built for the three polygons left would leave the restored two without edges and
    // their shared sides counted as open.
    EXPECT_EQ(mesh.polygonEdges.count, 0);
    mesh.buildPolygonEdges();
    EXPECT_EQ(mesh.polygonEdges.count, before);
    EXPECT_EQ(mesh.openSidesOf(scratch).size(), openBefore);
}

TEST(MeshUndo, DeletionEntriesOutOfRangeOrRepeatedDeleteNothing)
{
    CFlatMesh mesh;
    buildFive(mesh);
    EXPECT_FALSE(mesh.deleteFacets(nullptr, 2, true));
    EXPECT_FALSE(mesh.deleteFacets(Ints{1}.data(), 0, true));
    EXPECT_FALSE(mesh.canUndo());
    const Ints list{5, -1, 2, 2};
    ASSERT_TRUE(mesh.deleteFacets(list.data(), 4, true));
    EXPECT_EQ(firstCorners(mesh), (Ints{0, 1, 3, 4}));
    CUndoDelete *item = dynamic_cast<CUndoDelete *>(mesh.undoItems.items[0]);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->offsets.count, 1);
    mesh.undo();
    EXPECT_EQ(firstCorners(mesh), (Ints{0, 1, 3, 4, 2}));
    // Without undo nothing is recorded.
    ASSERT_TRUE(mesh.deleteFacet(0) && mesh.deleteFacets(Ints{0}.data(), 1, false));
    EXPECT_EQ(mesh.undoItems.count, 1);
}

TEST(MeshUndo, UndoOfAnEmptyListAnswersFalse)
{
    CFlatMesh mesh;
    buildFive(mesh);
    EXPECT_FALSE(mesh.undo());
    EXPECT_EQ(mesh.getFacetCount(), 5);
}

TEST(MeshUndo, AddedPolygonsAreDeletedWithoutANewItem)
{
    CFlatMesh mesh;
    buildFive(mesh);
    CMeshUndoAddPolygons *item = new CMeshUndoAddPolygons(&mesh);
    item->polygons.append(addFace(mesh, {0, 2, 4}));
    item->polygons.append(addFace(mesh, {1, 3, 5}));
    ASSERT_TRUE(mesh.pushUndo(item));
    EXPECT_EQ(mesh.getFacetCount(), 7);
    ASSERT_TRUE(mesh.undo());
    EXPECT_EQ(mesh.getFacetCount(), 5);
    EXPECT_EQ(firstCorners(mesh), (Ints{0, 1, 2, 3, 4}));
    EXPECT_FALSE(mesh.canUndo());
}

TEST(MeshUndo, ItemsAreTakenBackNewestFirst)
{
    CFlatMesh mesh;
    buildFive(mesh);
    mesh.deleteFacets(Ints{0}.data(), 1, true);  // polygons 1 2 3 4
    mesh.deleteFacets(Ints{0}.data(), 1, true);  // polygons 2 3 4
    ASSERT_TRUE(mesh.undo());
    EXPECT_EQ(firstCorners(mesh), (Ints{2, 3, 4, 1}));
    ASSERT_TRUE(mesh.undo());
    EXPECT_EQ(firstCorners(mesh), (Ints{2, 3, 4, 1, 0}));
    EXPECT_FALSE(mesh.canUndo());
}

TEST(MeshUndo, RestoringGrowsAFullOffsetTableByABlock)
{
    CFlatMesh mesh;
    addPoint(mesh, 0, 0, 0);
    addPoint(mesh, 1, 0, 0);
    addPoint(mesh, 0, 1, 0);
    const Ints t{0, 1, 2};
    for (int p = 0; p < 24000; ++p)
        mesh.addPolygon(t.data(), 3);
    ASSERT_EQ(mesh.polygonOffsets.capacity, 24000);
    mesh.deleteFacets(Ints{7}.data(), 1, true);
    mesh.addPolygon(t.data(), 3);  // takes the room the deletion left
    ASSERT_EQ(mesh.polygonOffsets.count, 24000);
    ASSERT_TRUE(mesh.undo());
    EXPECT_EQ(mesh.getFacetCount(), 24001);
    EXPECT_EQ(mesh.polygonOffsets.capacity, 48000);
    EXPECT_EQ(mesh.getPolygonStart(24000), 7 * 5);
    EXPECT_EQ(cornersOf(mesh, 24000), (Ints{0, 1, 2}));
}

TEST(MeshUndo, TriangulationIsTakenBackAsAWhole)
{
    CFlatMesh mesh;
    for (int k = 0; k < 7; ++k) {
        const double a = 2.0 * 3.14159265358979323846 * k / 7.0;
        addPoint(mesh, float(std::cos(a)), float(std::sin(a)), 0);
    }
    addPoint(mesh, 3, 0, 0);
    addPoint(mesh, 4, 0, 0);
    addPoint(mesh, 4, 1, 0);
    addPoint(mesh, 3, 1, 0);
    addFace(mesh, {7, 8, 9, 10});
    addFace(mesh, {0, 1, 2, 3, 4, 5, 6});
    const std::vector<Ints> original = allCorners(mesh);

    ASSERT_TRUE(mesh.triangulatePolygons());
    EXPECT_EQ(allCorners(mesh), (std::vector<Ints>{{7, 8, 9}, {9, 10, 7}, {0, 1, 2}, {2, 3, 4}, {4, 5, 6}, {0, 2, 4}, {4, 6, 0}}));
    ASSERT_EQ(mesh.undoItems.count, 1);
    EXPECT_NE(dynamic_cast<CMeshUndoReplacePolygons *>(mesh.undoItems.items[0]), nullptr);

    fillCentroidHash(mesh);
    mesh.modified = false;
    ASSERT_TRUE(mesh.undo());
    EXPECT_EQ(allCorners(mesh), original);
    EXPECT_FALSE(mesh.canUndo());
    EXPECT_TRUE(mesh.modified);
    EXPECT_EQ(mesh.centroidHash.cellCount(), 0);
}

TEST(MeshUndo, TriangulationKeepsTrianglesAndReplacesTheRest)
{
    CFlatMesh mesh;
    for (int i = 0; i < 6; ++i)
        addPoint(mesh, float(i), float(i * i % 5), 0);
    addFace(mesh, {0, 1, 2});
    EXPECT_FALSE(mesh.triangulatePolygons());
    EXPECT_FALSE(mesh.canUndo());
    addFace(mesh, {0, 1, 2, 3, 4});
    addFace(mesh, {3, 4, 5});
    ASSERT_TRUE(mesh.triangulatePolygons());
    EXPECT_EQ(allCorners(mesh), (std::vector<Ints>{{0, 1, 2}, {3, 4, 5}, {0, 1, 2}, {2, 3, 4}, {0, 2, 4}}));
    ASSERT_TRUE(mesh.undo());
    // The replaced polygon comes back behind the polygons that stayed.
    EXPECT_EQ(allCorners(mesh), (std::vector<Ints>{{0, 1, 2}, {3, 4, 5}, {0, 1, 2, 3, 4}}));
}

// Items of one action gathered into one: a single undo takes all of them back, newest first; a
// bare deletion, which only the mesh itself restores, is never gathered, nor is a single item.
TEST(MeshUndo, GroupedItemsAreTakenBackByOneUndo)
{
    CFlatMesh mesh;
    buildFive(mesh);
    mesh.deleteFacets(Ints{4}.data(), 1, true);  // the one item kept out of the group
    const std::vector<std::vector<int>> before = allCorners(mesh);
    // Two additions, the second of a polygon over the first one's corners, then both taken back.
    addFace(mesh, {0, 2, 4});
    recordAddedPolygons(mesh, 4);
    addFace(mesh, {1, 3, 5});
    addFace(mesh, {2, 4, 6});
    recordAddedPolygons(mesh, 5);
    EXPECT_FALSE(groupUndoItems(mesh, 2));
    EXPECT_FALSE(groupUndoItems(mesh, 0));  // the deletion is among them
    ASSERT_EQ(mesh.undoItems.count, 3);
    ASSERT_TRUE(groupUndoItems(mesh, 1));
    ASSERT_EQ(mesh.undoItems.count, 2);
    ASSERT_TRUE(mesh.undo());
    EXPECT_EQ(allCorners(mesh), before);
    ASSERT_TRUE(mesh.undo());
    EXPECT_EQ(firstCorners(mesh), (Ints{0, 1, 2, 3, 4}));
    EXPECT_FALSE(mesh.canUndo());
}

// Polygons put back at the indices they had keep the ones between in their order; positions that
// the table cannot hold, or out of order, append them as a plain restoration does.
TEST(MeshUndo, PolygonsRestoredAtTheirIndicesKeepTheOrder)
{
    struct Case {
        const char *name;
        Ints positions;
        Ints order;  // first corners afterwards
    };
    const Case cases[] = {{"in place", {1, 3}, {0, 1, 2, 3, 4}},
                          {"at the ends", {0, 4}, {1, 0, 2, 4, 3}},
                          {"out of order", {3, 1}, {0, 2, 4, 1, 3}},
                          {"beyond the table", {1, 5}, {0, 2, 4, 1, 3}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CFlatMesh mesh;
        buildFive(mesh);
        const Ints doomed{1, 3};
        const Ints offsets{mesh.getPolygonStart(1), mesh.getPolygonStart(3)};
        ASSERT_TRUE(mesh.deleteFacets(doomed.data(), 2, false));
        EXPECT_TRUE(mesh.restorePolygonsAt(offsets.data(), c.positions.data(), 2));
        EXPECT_EQ(firstCorners(mesh), c.order);
    }
}
