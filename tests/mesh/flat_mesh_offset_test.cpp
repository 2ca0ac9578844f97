#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mesh/flat_mesh.h"
#include "mesh/polygon_normal_estimate.h"
#include "numerics/progress.h"
#include "support/mesh_fixtures.h"
#include "tests/mesh/flat_mesh_ops_helpers.h"

using opstest::buildHeightGrid;
using opstest::captureStdout;
using opstest::contains;

namespace {

// n x n unit quads at height z, facing +z (up) or -z.
void addFacingPlate(CFlatMesh &mesh, int n, double x0, double y0, double z, bool up)
{
    const int base = mesh.getVertexCount(1);
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            meshtest::addPoint(mesh, float(x0 + i), float(y0 + j), float(z));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = base + j * (n + 1) + i;
            if (up)
                meshtest::addFace(mesh, {a, a + 1, a + n + 2, a + n + 1});
            else
                meshtest::addFace(mesh, {a, a + n + 1, a + n + 2, a + 1});
        }
}

int runOffset(CFlatMesh &source, double distance, double clearance, Mesh::CBaseMesh *target,
              CProgress *progress = nullptr, std::string *out = nullptr)
{
    int facets = -1;
    const std::string text = captureStdout([&] { facets = source.offset(distance, clearance, target, progress); });
    if (out)
        *out = text;
    return facets;
}

}  // namespace

TEST(PolygonNormalEstimate, TrianglesQuadsAndDegenerateCorners)
{
    std::vector<CVertex<float, 3>> p = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {4, 0, 0}};
    auto listOf = [&p](std::vector<int> indices) {
        ZQ::List<CVertex<float, 3> *> list;
        for (int i : indices)
            list.append(&p[i]);
        return list;
    };
    CEstimatePolygonNormal estimate;
    estimate.normal[0] = 5.0f;
    EXPECT_FALSE(estimate.estimate(listOf({0, 1})));
    EXPECT_EQ(estimate.normal[0], 5.0f);  // untouched
    ASSERT_TRUE(estimate.estimate(listOf({0, 1, 2})));
    EXPECT_EQ(estimate.normal[2], 1.0f);
    ASSERT_TRUE(estimate.estimate(listOf({0, 3, 2, 1})));
    EXPECT_EQ(estimate.normal[2], -1.0f);
    // Collinear corners: the zero vector.
    ASSERT_TRUE(estimate.estimate(listOf({0, 1, 4})));
    EXPECT_EQ(estimate.normal[0], 0.0f);
    EXPECT_EQ(estimate.normal[1], 0.0f);
    EXPECT_EQ(estimate.normal[2], 0.0f);
}

TEST(FlatMeshOffset, PlateMovesAlongItsNormalAndWelds)
{
    struct Case {
        double distance, clearance;
        double cellSize;  // of the hash the offset builds: |distance + clearance| as passed
    };
    const Case cases[] = {{2.0, 0.0, 2.0}, {2.0, -0.5, 1.5}, {-1.0, 0.25, 0.75}, {0.5, 0.5, 1.0}};
    for (const Case &c : cases) {
        CFlatMesh plate;
        buildHeightGrid(plate, 4, 3, 1.0, opstest::flat);
        CFlatMesh target;
        std::string out;
        EXPECT_EQ(runOffset(plate, c.distance, c.clearance, &target, nullptr, &out), 12) << c.distance;
        EXPECT_TRUE(contains(out, "tumbleCount=0\n")) << out;
        EXPECT_EQ(plate.centroidHash.m_cellSize, c.cellSize) << c.distance;
        EXPECT_EQ(plate.derivedData.vertexRecords, nullptr);
        ASSERT_EQ(target.getVertexCount(1), 20) << c.distance;  // welded
        for (int v = 0; v < 20; ++v) {
            const float *p = target.vertexCoordinates(v);
            EXPECT_EQ(p[2], float(c.distance)) << v;
        }
        EXPECT_EQ(target.getBoundingBox().minCorner[2], float(c.distance));
    }
}

TEST(FlatMeshOffset, ZeroReachCopiesEverythingWithoutAHash)
{
    CFlatMesh mesh;
    buildHeightGrid(mesh, 3, 3, 1.0, [](double x, double y) { return 0.3 * std::sin(x + y); });
    CFlatMesh target;
    std::string out;
    EXPECT_EQ(runOffset(mesh, 0.0, 0.0, &target, nullptr, &out), 9);
    EXPECT_FALSE(contains(out, "Warning")) << out;
    EXPECT_EQ(mesh.centroidHash.cellCount(), 0);
    EXPECT_EQ(target.getVertexCount(1), 16);
    EXPECT_EQ(meshfixture::vertexList(target), meshfixture::vertexList(mesh));
}

TEST(FlatMeshOffset, FacingPlatesCloserThanTheOffsetLoseTheirPolygons)
{
    struct Case {
        double distance;
        int facets;
    };
    // 0.3 toward each other leaves 0.4 between them; 0.8 would pass each through the other.
    const Case cases[] = {{0.3, 32}, {0.8, 0}};
    for (const Case &c : cases) {
        CFlatMesh source;
        addFacingPlate(source, 4, 0, 0, 0.0, true);
        addFacingPlate(source, 4, 0, 0, 1.0, false);
        CFlatMesh target;
        EXPECT_EQ(runOffset(source, c.distance, 0.0, &target), c.facets) << c.distance;
    }
}

TEST(FlatMeshOffset, ClearanceTakesTheSignOfTheDistance)
{
    // A plate with a small facing plate 2.3 above it: an offset of 2 keeps away from it, but
    // with a clearance of 0.5 (given as -0.5) the test points at 2.5 come within reach.
    auto build = [](CFlatMesh &mesh) {
        addFacingPlate(mesh, 8, 0, 0, 0.0, true);
        addFacingPlate(mesh, 1, 3.5, 3.5, 2.3, false);
    };
    CFlatMesh plain, cleared;
    build(plain);
    build(cleared);
    CFlatMesh plainTarget, clearedTarget;
    const int withoutClearance = runOffset(plain, 2.0, 0.0, &plainTarget);
    const int withClearance = runOffset(cleared, 2.0, -0.5, &clearedTarget);
    // Which plate quads survive: every corner's test point at least 0.995 |reach| from the
    // small plate's centroid (4, 4, 2.3); the small plate itself comes within reach of the big one.
    auto expected = [](double reach) {
        int kept = 0;
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i) {
                bool all = true;
                for (int c = 0; c < 4; ++c) {
                    const double x = i + (c == 1 || c == 2), y = j + (c >= 2);
                    const double d = std::sqrt((x - 4) * (x - 4) + (y - 4) * (y - 4) + (reach - 2.3) * (reach - 2.3));
                    all = all && d >= float(0.995 * reach);
                }
                kept += all;
            }
        return kept;
    };
    EXPECT_EQ(withoutClearance, expected(2.0));
    EXPECT_EQ(withClearance, expected(2.5));
    EXPECT_LT(withClearance, withoutClearance);
}

TEST(FlatMeshOffset, NullTargetAbortAndAFilledTarget)
{
    CFlatMesh mesh;
    buildHeightGrid(mesh, 3, 2, 1.0, opstest::flat);
    std::string out;
    EXPECT_EQ(runOffset(mesh, 1.0, 0.0, nullptr, nullptr, &out), 0);
    EXPECT_TRUE(contains(out, "FlatMesh offset: ")) << out;
    EXPECT_EQ(mesh.centroidHash.cellCount(), 0);
    EXPECT_EQ(mesh.polygonEdges.count, 0);

    // A target that already holds a triangle keeps it.
    CFlatMesh target;
    meshtest::addPoint(target, 50, 50, 50);
    meshtest::addPoint(target, 51, 50, 50);
    meshtest::addPoint(target, 50, 51, 50);
    meshtest::addFace(target, {0, 1, 2});
    CSimpleProgress progress;
    progress.setAbort(true);
    EXPECT_EQ(runOffset(mesh, 1.0, 0.0, &target, &progress), 0);
    EXPECT_EQ(target.getFacetCount(), 1);
    EXPECT_EQ(target.getVertexCount(1), 3);
    EXPECT_NE(mesh.derivedData.vertexRecords, nullptr);  // left computed

    progress.setAbort(false);
    EXPECT_EQ(runOffset(mesh, 1.0, 0.0, &target, &progress), 7);
    EXPECT_EQ(target.getVertexCount(1), 15);
}

TEST(FlatMeshOffset, FoldedOverCopiesAreCountedAndDropped)
{
    // Two triangles meeting at a right angle along the ridge r0 - r1. The normals of the two ridge
    // vertices lean toward each other along the ridge, so an offset of 1 carries the two ends
    // past each other and both copies turn over. The hash is filled beforehand with a far-away
    // triangle only, so no vertex is rejected for nearness.
    CFlatMesh mesh;
    meshtest::addPoint(mesh, 100, 100, 100);
    meshtest::addPoint(mesh, 101, 100, 100);
    meshtest::addPoint(mesh, 100, 101, 100);
    meshtest::addFace(mesh, {0, 1, 2});
    mesh.computeBoundingBox();
    captureStdout([&] { mesh.buildCentroidHash(-1.0, 1.0); });
    ASSERT_GT(mesh.centroidHash.cellCount(), 0);
    const int r0 = meshtest::addPoint(mesh, 0, 0, 0), r1 = meshtest::addPoint(mesh, 0, 1, 0);
    const int floor = meshtest::addPoint(mesh, 1, 0.5f, 0), wall = meshtest::addPoint(mesh, 0, 0.5f, 1);
    meshtest::addFace(mesh, {r0, floor, r1});
    meshtest::addFace(mesh, {r0, r1, wall});
    CFlatMesh target;
    std::string out;
    const int facets = runOffset(mesh, 1.0, 0.0, &target, nullptr, &out);
    EXPECT_TRUE(contains(out, "tumbleCount=2\n")) << out;
    EXPECT_EQ(facets, 1);  // the far-away triangle
}
