// The mesh vertex map: which kind of map the builder settles on for the usual relations between
// two meshes, and the queries and the blend of a built map.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "mesh/flat_mesh.h"
#include "mesh/mesh_map.h"
#include "support/mesh_fixtures.h"
#include "support/capture_output.h"
#include "tests/mesh/mesh_map_fixtures.h"

using namespace mapfixture;
using testsupport::captureStdout;

namespace {

// What the builder printed, without the timing lines of the derived data.
std::string builderOutput(const std::string &out)
{
    std::string kept, line;
    std::istringstream lines(out);
    while (std::getline(lines, line))
        if (line.rfind("compute Derived Data", 0) != 0)
            kept += line + "\n";
    return kept;
}

// True when every source vertex is mapped onto the target vertex at its own position.
::testing::AssertionResult mapsOntoOwnPositions(CMeshMap &map, CFlatMesh &source, CFlatMesh &target)
{
    CLocalVertex3f p, q;
    if (map.vertexMap.count != source.getVertexCount())
        return ::testing::AssertionFailure() << "map of " << map.vertexMap.count << " entries";
    for (int v = 0; v < map.vertexMap.count; ++v) {
        const int t = map.vertexMap[v];
        if (t < 0 || t >= target.getVertexCount())
            return ::testing::AssertionFailure() << "vertex " << v << " mapped to " << t;
        source.getVertex(v, p);
        target.getVertex(t, q);
        if (distance2(p, q) > 1e-10f)
            return ::testing::AssertionFailure() << "vertex " << v << " mapped to " << t << " elsewhere";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

// One row per relation between source and target.
TEST(MeshMapBuilder, SettlesOnTheFirstKindOfMapThatFits)
{
    struct Case {
        const char *name;
        int cells;              // the sheet has cells x cells cells
        bool renumberVertices;  // vertex indices permuted
        bool reorderPolygons;   // polygon order permuted
        bool reverse;           // every polygon's corners reversed
        std::vector<const char *> printed;
        std::vector<const char *> notPrinted;
    };
    const std::vector<Case> cases = {
        {"identical copy", 8, false, false, false, {}, {}},
        {"renumbered vertices", 8, true, false, false, {"default map doesnt fit, create polygon map \n"},
         {"checking inverse polygon mode", "create a general map"}},
        {"reversed corners", 8, true, false, true,
         {"default map doesnt fit, create polygon map \n", "checking inverse polygon mode\n"},
         {"inverse polygon map doesnt fit", "create a general map"}},
        {"renumbered small mesh", 8, true, true, false, {"inverse polygon map doesnt fit\n", " give NN a try: \n"},
         {"create a general map"}},
        // 2601 vertices: the nearest-vertex map is not tried, the walk maps the copy.
        {"renumbered vertices and polygons", 50, true, true, false,
         {"inverse polygon map doesnt fit\n", "create a general map \n", "Create General Map: "},
         {"give NN a try", "create an incompatible map"}},
        {"renumbered and reversed", 50, true, true, true, {"create a general map \n"}, {"give NN a try"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CFlatMesh source, target;
        buildSheet(source, c.cells, c.cells);
        const int nv = source.getVertexCount(), np = source.getFacetCount();
        copyMesh(source, target, c.renumberVertices ? permutation(nv, 11) : std::vector<int>(),
                 c.reorderPolygons ? permutation(np, 23) : std::vector<int>(), c.reverse);
        CMeshMap *map = nullptr;
        const std::string out = builderOutput(captureStdout([&] { map = new CMeshMap(&source, &target); }));
        EXPECT_TRUE(map->valid);
        EXPECT_TRUE(mapsOntoOwnPositions(*map, source, target));
        if (c.printed.empty()) {
            EXPECT_EQ(out, "");
        }
        for (const char *text : c.printed)
            EXPECT_TRUE(contains(out, text)) << text << " in\n" << out.substr(0, 2000);
        for (const char *text : c.notPrinted)
            EXPECT_FALSE(contains(out, text)) << text << " in\n" << out.substr(0, 2000);
        // The derived data lives only while the build runs.
        EXPECT_EQ(source.derivedData.vertexRecords, nullptr);
        EXPECT_EQ(target.derivedData.vertexRecords, nullptr);
        delete map;
    }
}

TEST(MeshMapBuilder, ReversedCopyIsPairedWithAReversedOffset)
{
    CFlatMesh source, target;
    buildSheet(source, 6, 6);
    copyMesh(source, target, permutation(source.getVertexCount(), 5), {}, true);
    CMeshMap map(&source, &target);
    ASSERT_TRUE(map.valid);
    // Target corner k is source corner -k: the reversed pairing with offset 3 (that is 0 mod 3).
    for (int p = 0; p < source.getFacetCount(); ++p)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(map.vertexMap[source.getCornerIndex(p, j)], target.getCornerIndex(p, (3 - j) % 3));
}

TEST(MeshMapBuilder, DifferentVertexCountsPairPolygonsByIndex)
{
    CFlatMesh source, target;
    buildSheet(source, 5, 5);
    copyMesh(source, target, {}, {}, false);
    meshtest::addPoint(target, 100.0f, 100.0f, 0.0f);  // a spare vertex no polygon uses
    CMeshMap *map = nullptr;
    const std::string out = builderOutput(captureStdout([&] { map = new CMeshMap(&source, &target); }));
    EXPECT_TRUE(map->valid);
    EXPECT_EQ(out, "") << "polygon pairing prints nothing";
    EXPECT_TRUE(mapsOntoOwnPositions(*map, source, target));
    delete map;

    // Different polygon counts as well: the pick map decides by the valence test; a failed build
    // frees the derived data too.
    CFlatMesh small;
    buildSheet(small, 3, 3);
    captureStdout([&] { map = new CMeshMap(&source, &small); });
    EXPECT_EQ(source.derivedData.vertexRecords, nullptr);
    EXPECT_EQ(small.derivedData.vertexRecords, nullptr);
    delete map;
}

TEST(MeshMapBuilder, ClosedMeshHasNoBorderCornerToWalkFrom)
{
    // 2562 vertices: no nearest-vertex map; every polygon map fails on the renumbered copy.
    CFlatMesh source, target;
    meshfixture::buildIcosphere(source, 4, 10.0);
    copyMesh(source, target, permutation(source.getVertexCount(), 3), permutation(source.getFacetCount(), 4), false);
    CMeshMap *map = nullptr;
    const std::string out = builderOutput(captureStdout([&] { map = new CMeshMap(&source, &target); }));
    EXPECT_TRUE(contains(out, "create a general map \nn=0 in [-infty,infty]\n")) << out.substr(0, 2000);
    // An all-unmapped map passes the valence test.
    EXPECT_TRUE(map->valid);
    for (int v = 0; v < map->vertexMap.count; ++v)
        ASSERT_EQ(map->vertexMap[v], -1) << v;
    delete map;
}

TEST(MeshMapBuilder, NoMeshesNoMap)
{
    CMeshMap map;
    EXPECT_FALSE(map.valid);
    EXPECT_EQ(map.vertexMap.count, 0);
    CFlatMesh mesh;
    buildSheet(mesh, 2, 2);
    EXPECT_FALSE(map.setSource(&mesh)) << "target still missing";
    EXPECT_TRUE(map.setTarget(&mesh));
}

TEST(MeshMapQueries, NearestVertexLeavesFarVerticesUnmapped)
{
    CFlatMesh source, target;
    buildSheet(source, 2, 2);
    copyMesh(source, target, permutation(source.getVertexCount(), 9), {}, false, 0.2);
    const int far = meshtest::addPoint(source, 2e10f, 0.0f, 0.0f);
    CMeshMap map(&source, &target);
    map.vertexMap.truncate(0);
    for (int i = 0; i < source.getVertexCount(); ++i)
        map.vertexMap.append(i);
    map.mapByNearestVertex();
    EXPECT_EQ(map.vertexMap[far], -1) << "nothing lies within 1e10";
    CLocalVertex3f p, q;
    for (int v = 0; v < far; ++v) {
        ASSERT_TRUE(map.getPair(v, p, q));
        EXPECT_NEAR(q[0] - p[0], 0.2, 1e-5);
        EXPECT_NEAR(q[1] - p[1], 0.0, 1e-6);
    }
    EXPECT_FALSE(map.getPair(far, p, q));
    EXPECT_EQ(p[0], 2e10f) << "the source point is filled all the same";
    EXPECT_FALSE(map.getPair(far + 1, p, q));

    Vector d(5);
    d[4] = 7.0;
    EXPECT_FALSE(map.getDisplacement(far, d));
    EXPECT_EQ(d.n, 3);
    EXPECT_TRUE(map.getDisplacement(0, d));
    EXPECT_NEAR(d[0], 0.2, 1e-5);

    // findSourceVertex: the first source vertex of a partner; -1 once nothing maps to it.
    const int t = map.vertexMap[4];
    EXPECT_EQ(map.findSourceVertex(t), 4);
    EXPECT_TRUE(map.unmapVertex(4));
    EXPECT_EQ(map.findSourceVertex(t), -1);
    EXPECT_FALSE(map.unmapVertex(source.getVertexCount()));
    EXPECT_FALSE(map.unmapVertex(-1));
}

TEST(MeshMapQueries, BlendMovesTargetTowardsAndThroughTheSource)
{
    CFlatMesh source, target;
    buildSheet(source, 3, 3);
    copyMesh(source, target, {}, {}, false, 0.0);
    CMeshMap map(&source, &target);
    ASSERT_TRUE(map.valid);
    CLocalVertex3f p, q;
    // Move the target up by 4 in z, then blend.
    for (int v = 0; v < target.getVertexCount(); ++v) {
        target.getVertex(v, q);
        q[2] += 4.0f;
        target.setVertex(v, q);
    }
    target.modified = false;
    map.blendTarget(-0.5);
    map.blendTarget(-0.5);
    EXPECT_TRUE(target.modified);
    for (int v = 0; v < source.getVertexCount(); ++v) {
        source.getVertex(v, p);
        target.getVertex(v, q);
        EXPECT_NEAR(q[2] - p[2], 1.0, 1e-5) << "three quarters of the way";
    }
    map.blendTarget(1.0);
    for (int v = 0; v < source.getVertexCount(); ++v) {
        source.getVertex(v, p);
        target.getVertex(v, q);
        EXPECT_NEAR(q[2] - p[2], -1.0, 1e-5) << "mirrored at the source vertex";
        EXPECT_NEAR(q[0], p[0], 1e-6);
    }
}

TEST(MeshMapBuilder, IncompatibleMeshesGrowFromSeedsOfARareValence)
{
    // The source carries a spare triangle far away: vertex and polygon counts differ, so the pick
    // map runs at once; the target is the sheet moved by a fifth of an edge.
    CFlatMesh source, target;
    buildSheet(source, 12, 12);
    copyMesh(source, target, permutation(source.getVertexCount(), 31), {}, false, 0.2);
    const int sheetVertices = source.getVertexCount();
    const int a = meshtest::addPoint(source, 500.0f, 0.0f, 0.0f);
    const int b = meshtest::addPoint(source, 501.0f, 0.0f, 0.0f);
    const int c = meshtest::addPoint(source, 500.0f, 1.0f, 0.0f);
    meshtest::addFace(source, {a, b, c});
    CMeshMap *map = nullptr;
    const std::string out = builderOutput(captureStdout([&] { map = new CMeshMap(&source, &target); }));
    EXPECT_TRUE(contains(out, "vNums0=")) << out.substr(0, 2000);
    EXPECT_TRUE(contains(out, "dMin = 0.2")) << out.substr(0, 2000);
    EXPECT_TRUE(map->valid);
    CLocalVertex3f p, q;
    for (int v = 0; v < sheetVertices; ++v) {
        ASSERT_TRUE(map->getPair(v, p, q)) << v;
        EXPECT_NEAR(q[0] - p[0], 0.2, 1e-5) << v;
        EXPECT_NEAR(q[1], p[1], 1e-6) << v;
    }
    EXPECT_EQ(map->vertexMap[a], -1);
    EXPECT_EQ(map->vertexMap[c], -1);
    delete map;
}
