// Deformation by a mesh map: the linear mapping from a seed pair and the radial-basis mapping of
// the displacements.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "containers/vector.h"
#include "mesh/flat_mesh.h"
#include "mesh/mesh_map.h"
#include "numerics/rbf_interpolation.h"
#include "support/debug_dir.h"
#include "support/capture_output.h"
#include "tests/mesh/mesh_map_fixtures.h"

using namespace mapfixture;
using testsupport::captureStdout;
using testsupport::countOf;

namespace {

// A map whose source is `source` and whose vertexMap is reset; the build itself is of no interest
// to the linear mapping, which fills the map anew.
std::unique_ptr<CMeshMap> mapOf(CFlatMesh &source, CFlatMesh &target)
{
    std::unique_ptr<CMeshMap> map;
    // The map is built inside the capture so that whatever its constructor prints stays out of the
    // test log; the returned unique_ptr is the map's only owner here.
    captureStdout([&] { map.reset(new CMeshMap(&source, &target)); });
    return map;
}

}  // namespace

// A 10 by 10 sheet has 11 x 11 = 121 vertices, hence "121 out of 121". The target has the same
// shape moved by 0.3 along x, with its vertices renumbered by one permutation and its polygons
// reordered by another.
TEST(LinearMap, TranslatedCopyLandsExactlyOnTheTarget)
{
    CFlatMesh source, target;
    buildSheet(source, 10, 10);
    const std::vector<int> order = permutation(source.getVertexCount(), 17);
    copyMesh(source, target, order, permutation(source.getFacetCount(), 18), false, 0.3);
    auto map = mapOf(source, target);
    const int facets = source.getFacetCount(), vertices = source.getVertexCount();

    debugdir::DebugDirGuard off(nullptr);
    // The seed pairs source vertex 0 with order[0], its image in the target, so the mapping can
    // start from a known correspondence despite the renumbering.
    const std::string out = captureStdout([&] { map->linearMap(MapSeed{&target, 0, order[0]}); });
    EXPECT_TRUE(contains(out, "sucessfull map=121 out of 121\n")) << out;
    EXPECT_TRUE(contains(out, "skipping 0 unmapped vertices out of 121\n")) << out;
    EXPECT_TRUE(contains(out, "% done, finish in ")) << out;
    EXPECT_EQ(source.getFacetCount(), facets) << "nothing deleted";
    EXPECT_TRUE(source.modified);
    CLocalVertex3f p, q;
    for (int v = 0; v < vertices; ++v) {
        EXPECT_EQ(map->vertexMap[v], order[v]) << v;
        source.getVertex(v, p);
        target.getVertex(order[v], q);
        // Exact equality, not EXPECT_NEAR: each mapped source vertex must take its partner's
        // position exactly, which the 0.3 shift makes visible on x.
        EXPECT_EQ(p[0], q[0]) << v;
        EXPECT_EQ(p[1], q[1]) << v;
        EXPECT_EQ(p[2], q[2]) << v;
    }
}

// A 10 by 6 sheet has 11 x 7 = 77 vertices. The target keeps all 77 vertices, because copyMesh
// copies every vertex, but only the polygons lying fully within x <= 6 refer to them.
TEST(LinearMap, LargerSourceLosesItsPolygonsOutsideTheTarget)
{
    // The target is the part of the sheet with x <= 6 (its polygons only), moved by 0.25.
    CFlatMesh source, target;
    buildSheet(source, 10, 6);
    std::vector<int> inside;
    for (int p = 0; p < source.getFacetCount(); ++p) {
        bool in = true;
        CLocalVertex3f c;
        for (int k = 0; k < 3; ++k) {
            source.getCorner(p, k, c);
            in = in && c[0] <= 6.0f;
        }
        if (in)
            inside.push_back(p);
    }
    copyMesh(source, target, {}, inside, false, 0.25);
    auto map = mapOf(source, target);
    const int vertices = source.getVertexCount();

    debugdir::DebugDirGuard off(nullptr);
    const std::string out = captureStdout([&] { map->linearMap(MapSeed{&target, 0, 0}); });
    // Columns x = 0 .. 6 map (7 x 7 vertices); the columns beyond stay unmapped.
    EXPECT_TRUE(contains(out, "sucessfull map=49 out of 77\n")) << out;
    // 77 - 49 = 28: every vertex of columns 7 to 10 is left without a partner.
    EXPECT_TRUE(contains(out, "skipping 28 unmapped vertices out of 77\n")) << out;
    // The polygons outside the target's reach are deleted from the source, while its vertex count
    // stays the same.
    EXPECT_EQ(source.getFacetCount(), int(inside.size()));
    EXPECT_EQ(source.getVertexCount(), vertices) << "the vertices stay";
    CLocalVertex3f p;
    for (int v = 0; v < vertices; ++v) {
        source.getVertex(v, p);
        // Vertex (i, j) has index j (nx + 1) + i, so with nx = 10 the column is the index modulo
        // 11.
        const int column = v % 11;
        if (column <= 6) {
            // The copy kept the vertex order, so each mapped vertex pairs with the same index.
            EXPECT_EQ(map->vertexMap[v], v);
            EXPECT_NEAR(p[0], column + 0.25, 1e-5) << v;
        } else {
            EXPECT_EQ(map->vertexMap[v], -1);
            EXPECT_NEAR(p[0], column, 1e-5) << "unmapped vertices stay where they were";
        }
    }
}

// The 4 by 4 sheet has 25 vertices and 32 triangles; the 2 by 2 one has 9 vertices. The seeds
// give, in turn, target vertex -1, source vertex -1, source vertex 25 (one past the source's
// last), target vertex 9 (one past the last of `other`), and no mesh at all.
TEST(LinearMap, InvalidSeedChangesNothing)
{
    CFlatMesh source, target;
    buildSheet(source, 4, 4);
    copyMesh(source, target, {}, {}, false, 0.2);
    auto map = mapOf(source, target);
    // A snapshot of the map before any call, so each rejected seed can be shown to leave it
    // untouched.
    const std::vector<int> before(map->vertexMap.items, map->vertexMap.items + map->vertexMap.count);
    CFlatMesh other;
    buildSheet(other, 2, 2);
    const MapSeed seeds[] = {{&other, 0, -1}, {&other, -1, 0}, {&other, 25, 0}, {&other, 0, 9}, {nullptr, 0, 0}};
    for (const MapSeed &seed : seeds) {
        const std::string out = captureStdout([&] { map->linearMap(seed); });
        // A rejected seed prints a single line and nothing more.
        EXPECT_EQ(countOf(out, "\n"), 1) << out;
        EXPECT_TRUE(contains(out, "invalid seed")) << out;
        EXPECT_EQ(map->target, &target) << "the target stays";
        EXPECT_EQ(source.getFacetCount(), 32);
        EXPECT_EQ(std::vector<int>(map->vertexMap.items, map->vertexMap.items + map->vertexMap.count), before);
    }
}

TEST(LinearMap, DebugFilesOnlyUnderTheDebugFolder)
{
    debugdir::ScratchDir dir("linear-map");
    ASSERT_FALSE(dir.path.empty());
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "debug folder set" : "debug folder unset");
        CFlatMesh source, target;
        buildSheet(source, 5, 5);
        copyMesh(source, target, {}, {}, false, 0.3);
        auto map = mapOf(source, target);
        // The guard sets the debug folder, or unsets it when `on` is false, for the rest of this
        // pass of the loop.
        debugdir::DebugDirGuard guard(on ? dir.path.c_str() : nullptr);
        captureStdout([&] { map->linearMap(MapSeed{&target, 7, 7}); });
        const std::string linear = dir.path + "/linear.out";
        EXPECT_EQ(debugdir::fileExists(linear), on);
        EXPECT_EQ(debugdir::fileExists(dir.path + "/MeshOrig.stl"), on);
        EXPECT_EQ(debugdir::fileExists(dir.path + "/MeshMapped.stl"), on);
        if (on) {
            // One line record per accepted pair (every vertex but the seed), each followed by an
            // empty line; the first runs from a neighbour of the seed to its partner.
            const std::string text = debugdir::fileText(linear);
            // A 5 by 5 sheet has 36 vertices; leaving out the seed gives 35 records.
            EXPECT_EQ(countOf(text, "\n\n"), 35) << text.substr(0, 400);
        }
    }
}

// A flat, fully mapped square: 31 x 31 vertices, the target lifted by a smooth bump.
class RbfMapping : public ::testing::Test {
protected:
    CFlatMesh source, target;
    std::unique_ptr<CMeshMap> map;

    // A smooth height of at most 0.5 in absolute value; the expected z displacement at each
    // selected vertex.
    static double bump(double x, double y) { return 0.5 * std::sin(0.2 * x) * std::cos(0.15 * y); }

    void build(bool lifted)
    {
        meshtest::buildQuadGrid(source, 30, 30);
        CLocalVertex3f p;
        for (int v = 0; v < source.getVertexCount(); ++v) {
            source.getVertex(v, p);
            // Only z changes. The target repeats the source's vertex indices and corner lists, so
            // vertex v of one mesh lies over vertex v of the other.
            if (lifted)
                p[2] = float(bump(p[0], p[1]));
            meshtest::addPoint(target, p[0], p[1], p[2]);
        }
        for (int f = 0; f < source.getFacetCount(); ++f) {
            const std::vector<int> c = meshtest::cornersOf(source, f);
            target.addPolygon(c.data(), int(c.size()));
        }
        captureStdout([&] { map.reset(new CMeshMap(&source, &target)); });
        // A failed ASSERT in this helper leaves only build; the test body still runs after it.
        ASSERT_TRUE(map->valid);
    }
};

TEST_F(RbfMapping, SelectsAboutTheWishedCountOnePerCellAndReproducesIt)
{
    build(true);
    ZQ::List<int> selected;
    // The count is only approximate (90 to 110 for 100 asked), and a duplicate index would mean
    // two picks from one cell.
    EXPECT_TRUE(selectSpreadVertices(&source, *map, 100, selected));
    EXPECT_GE(selected.count, 90);
    EXPECT_LE(selected.count, 110);
    std::set<int> distinct(selected.items, selected.items + selected.count);
    EXPECT_EQ(int(distinct.size()), selected.count) << "one vertex per cell";

    debugdir::DebugDirGuard off(nullptr);
    iPolScatteredData *rbf = nullptr;
    const std::string out = captureStdout([&] { rbf = map->createRbfMapping(100); });
    std::ostringstream expected;
    // createRbfMapping reports the same number of points that selectSpreadVertices picked for the
    // same count.
    expected << "#points = " << selected.count << "\n";
    EXPECT_TRUE(contains(out, expected.str())) << out;
    EXPECT_TRUE(contains(out, "rbf3: init equations: ")) << out;
    ASSERT_TRUE(rbf->isReady());
    CLocalVertex3f p;
    for (int k = 0; k < selected.count; ++k) {
        source.getVertex(selected[k], p);
        // At the selected vertices the interpolant reproduces the displacement from source to
        // target: none in x and y, and bump in z.
        const Vector d = rbf->evaluate(Vector(double(p[0]), double(p[1]), double(p[2])));
        EXPECT_NEAR(d[0], 0.0, 1e-6);
        EXPECT_NEAR(d[1], 0.0, 1e-6);
        EXPECT_NEAR(d[2], bump(p[0], p[1]), 1e-6) << selected[k];
    }
    // The caller owns the object that createRbfMapping returns.
    delete rbf;
}

TEST_F(RbfMapping, CoincidingMeshesGiveZeroAndNoPointsGiveNoData)
{
    build(false);
    debugdir::DebugDirGuard off(nullptr);
    iPolScatteredData *rbf = nullptr;
    captureStdout([&] { rbf = map->createRbfMapping(50); });
    // The points include z = 3, away from the sheet, so the result is zero off the data as well as
    // on it.
    for (double x : {0.5, 7.25, 29.0})
        for (double y : {1.0, 15.5})
            for (double z : {0.0, 3.0}) {
                const Vector d = rbf->evaluate(Vector(x, y, z));
                EXPECT_NEAR(std::fabs(d[0]) + std::fabs(d[1]) + std::fabs(d[2]), 0.0, 1e-9);
            }
    delete rbf;

    // A count below 1 selects nothing (no division by zero in the tuning).
    ZQ::List<int> selected;
    EXPECT_TRUE(selectSpreadVertices(&source, *map, 0, selected));
    EXPECT_EQ(selected.count, 0);
    // A count of 0 still yields an object to delete, reporting zero points.
    const std::string out = captureStdout([&] { rbf = map->createRbfMapping(0); });
    EXPECT_TRUE(contains(out, "#points = 0\n")) << out;
    delete rbf;

    // No mapped vertex: nothing selected either.
    for (int v = 0; v < map->vertexMap.count; ++v)
        map->unmapVertex(v);
    EXPECT_TRUE(selectSpreadVertices(&source, *map, 100, selected));
    EXPECT_EQ(selected.count, 0);
}
