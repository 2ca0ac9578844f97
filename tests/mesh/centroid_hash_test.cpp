/*
 * Tests the hash that files facet centroids, plus extra sample points for large facets, into cells
 * of a box-derived size, and the walk that finds cells near a line. Each test builds a small mesh,
 * calls buildCentroidHash and then reads the hash's cells and elements directly. The checks cover
 * the cell size, which facets get filed and where their samples lie. They also check that
 * visitCellsNearLine matches a brute-force search, with and without the column index the build
 * leaves in centroidColumns. That index stays valid only until the cell set changes or the hash is
 * cleared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <functional>
#include <random>
#include <vector>

#include "mesh/centroid_hash.h"
#include "mesh/flat_mesh.h"
#include "support/mesh_fixtures.h"
#include "support/capture_output.h"

using namespace meshfixture;

namespace {

using testsupport::captureStdout;

// Sums, over every cell, the elements whose facet matches. That is the facet's centroid plus its
// interior samples, so 0 means the facet was not filed at all.
int filedPointsOf(Mesh::CBaseMesh &mesh, int facet)
{
    int n = 0;
    for (int c = 0; c < mesh.centroidHash.cellCount(); ++c) {
        const auto *cell = mesh.centroidHash.m_cells.items[c];
        for (int e = 0; e < cell->m_elements.count; ++e)
            n += cell->m_elements.items[e]->facet == facet ? 1 : 0;
    }
    return n;
}

// A unit right triangle with corners (0,0), (1,0) and (0,1). The box is computed here because a
// build with a negative second argument takes its cell size from it.
void buildRightTriangle(CFlatMesh &mesh)
{
    addFace(mesh, {addPoint(mesh, 0, 0, 0), addPoint(mesh, 1, 0, 0), addPoint(mesh, 0, 1, 0)});
    mesh.computeBoundingBox();
}

}  // namespace

TEST(CentroidHash, CellSizeFromTheBoxAndFirstBuildWins)
{
    // Small facets spread over a box 0..10 along x and less across.
    CFlatMesh mesh;
    for (int i = 0; i <= 10; ++i) {
        const float x = float(i);
        // The second corner lies 0.01 along x from the first, backwards for the last facet, so the
        // box ends exactly at x = 10. The third corner's y cycles through 0.01, 0.02 and 0.03,
        // which keeps the other extents small.
        addFace(mesh, {addPoint(mesh, x, 0, 0), addPoint(mesh, x + (i < 10 ? 0.01f : -0.01f), 0, 0),
                       addPoint(mesh, x, 0.01f * float(i % 3 + 1), 0.02f)});
    }
    mesh.computeBoundingBox();
    ASSERT_EQ(mesh.boundingBox.minCorner[0], 0.0f);
    ASSERT_EQ(mesh.boundingBox.maxCorner[0], 10.0f);
    mesh.buildCentroidHash(500.0, -1.0);
    // 2 * 10 / 500 = 0.04. With a negative second argument, the cell size is twice the largest box
    // extent (x here) divided by the first argument.
    EXPECT_DOUBLE_EQ(mesh.centroidHash.m_cellSize, 0.04);
    EXPECT_GT(mesh.centroidHash.cellCount(), 0);
    // A second build on a hash that already exists keeps the first cell size, even though 1.0 is
    // given here.
    mesh.buildCentroidHash(100.0, 1.0);
    EXPECT_DOUBLE_EQ(mesh.centroidHash.m_cellSize, 0.04);

    // Every facet is filed, and every cell box is the box of its points.
    for (int f = 0; f < mesh.getFacetCount(); ++f)
        EXPECT_GE(filedPointsOf(mesh, f), 1);
    for (int c = 0; c < mesh.centroidHash.cellCount(); ++c) {
        const auto *cell = mesh.centroidHash.m_cells.items[c];
        // Each cell box is rebuilt from that cell's own elements. Equality means the stored box is
        // neither grown by points filed elsewhere nor left stale.
        CBox<float, 3> box;
        for (int e = 0; e < cell->m_elements.count; ++e)
            box.add(*cell->m_elements.items[e]);
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(cell->m_box.minCorner[a], box.minCorner[a]);
            EXPECT_EQ(cell->m_box.maxCorner[a], box.maxCorner[a]);
        }
    }

    // Cleared, it builds again with new arguments; too small meshes build nothing.
    mesh.clearCentroidHash();
    mesh.buildCentroidHash(100.0, 1.0);
    // A positive second argument is used as the cell size as it stands, once clearing allows a new
    // build.
    EXPECT_DOUBLE_EQ(mesh.centroidHash.m_cellSize, 1.0);
    CFlatMesh two;
    addPoint(two, 0, 0, 0);
    addPoint(two, 1, 0, 0);
    // A single two-corner face on two points. The build must leave this mesh with no cells at all.
    addFace(two, {0, 1});
    two.buildCentroidHash(500.0, -1.0);
    EXPECT_EQ(two.centroidHash.cellCount(), 0);
}

TEST(CentroidHash, InteriorSamplesOfLargeFacets)
{
    // The right triangle with cell 0.1 (2 * 1 / 20): its sides have 12, 16 and 12 divisions,
    // so 15 segments between side 1 and side 2, each cut into ceil(length / 0.09) parts.
    CFlatMesh mesh;
    buildRightTriangle(mesh);
    int expected = 0;
    // Worked example: i = 1 gives t = 0.0625 and length 0.9375, so ceil(10.42) = 11 parts and 10
    // interior points. i = 15 gives length 0.0625, so ceil(0.69) = 1, which is clamped up to 2 and
    // gives 1 point.
    for (int i = 1; i < 16; ++i) {
        const double t = i / 16.0;
        // a on side 1 (c1 -> c2), b on side 2 (c2 -> c0) at parameter 1 - t.
        const double ax = 1 - t, ay = t, bx = 0, by = t;
        const double length = std::hypot(bx - ax, by - ay);
        int m = int(std::ceil(length / 0.09));
        // The parts per segment are held between 2 and 100. A segment therefore always adds at
        // least one point and at most 99.
        m = m < 2 ? 2 : (m > 100 ? 100 : m);
        expected += m - 1;
    }
    // The build reports the number of added samples on stdout. The output is captured so that the
    // exact message can be compared.
    const std::string out = captureStdout([&] { mesh.buildCentroidHash(20.0, -1.0); });
    EXPECT_DOUBLE_EQ(mesh.centroidHash.m_cellSize, 0.1);
    EXPECT_EQ(out, "adding " + std::to_string(expected) + " additional Centroids rGiven=0.1\n");
    // The facet is filed once for its centroid and once for each sample.
    EXPECT_EQ(filedPointsOf(mesh, 0), 1 + expected);
    // Every sample lies inside the triangle.
    for (int c = 0; c < mesh.centroidHash.cellCount(); ++c) {
        const auto *cell = mesh.centroidHash.m_cells.items[c];
        for (int e = 0; e < cell->m_elements.count; ++e) {
            const auto *p = cell->m_elements.items[e];
            // The strict bounds mean no sample falls on a side or a corner of the triangle.
            EXPECT_GT(p->position[0], 0.0f);
            EXPECT_GT(p->position[1], 0.0f);
            EXPECT_LT(p->position[0] + p->position[1], 1.0f);
        }
    }

    // With polygon edges the long records decide, with the same samples.
    CFlatMesh withEdges;
    buildRightTriangle(withEdges);
    // Building polygon edges first changes which records decide the sampling, but the count must
    // stay the same.
    withEdges.buildPolygonEdges();
    captureStdout([&] { withEdges.buildCentroidHash(20.0, -1.0); });
    EXPECT_EQ(filedPointsOf(withEdges, 0), 1 + expected);

    // A positive cell size makes no samples.
    CFlatMesh given;
    buildRightTriangle(given);
    // No message is printed and only the centroid is filed.
    EXPECT_EQ(captureStdout([&] { given.buildCentroidHash(20.0, 0.1); }), "");
    EXPECT_EQ(filedPointsOf(given, 0), 1);

    // A large pentagon keeps its centroid alone.
    CFlatMesh pentagon;
    std::vector<int> corners;
    for (int k = 0; k < 5; ++k)
        corners.push_back(addPoint(pentagon, float(std::cos(2 * M_PI * k / 5)), float(std::sin(2 * M_PI * k / 5)), 0));
    addFace(pentagon, corners);
    pentagon.computeBoundingBox();
    // Although its box gives a small cell size, a five-corner facet gets no samples: no message
    // and a single filed point.
    EXPECT_EQ(captureStdout([&] { pentagon.buildCentroidHash(50.0, -1.0); }), "");
    EXPECT_EQ(filedPointsOf(pentagon, 0), 1);
}

TEST(CentroidHash, SliversAndEqualCentroids)
{
    CFlatMesh mesh;
    // Facet 0 and 1: the same triangle twice (one centroid filed); facet 2: a sliver.
    const int a = addPoint(mesh, 0, 0, 0), b = addPoint(mesh, 1, 0, 0), c = addPoint(mesh, 0, 1, 0);
    addFace(mesh, {a, b, c});
    // The same three corners in rotated order share one centroid, so only the first facet is
    // filed.
    addFace(mesh, {b, c, a});
    // The third corner lies 1e-7 off the line through the other two. This sliver is not filed.
    addFace(mesh, {addPoint(mesh, 2, 0, 0), addPoint(mesh, 3, 0, 0), addPoint(mesh, 4, 1e-7f, 0)});
    mesh.computeBoundingBox();
    mesh.buildCentroidHash(10.0, 1.0);
    EXPECT_EQ(filedPointsOf(mesh, 0), 1);
    EXPECT_EQ(filedPointsOf(mesh, 1), 0);
    EXPECT_EQ(filedPointsOf(mesh, 2), 0);
}

TEST(CentroidHash, EdgeLengthStatisticsAndLineQuery)
{
    CFlatMesh mesh;
    addFace(mesh, {addPoint(mesh, 0, 0, 0), addPoint(mesh, 3, 0, 0), addPoint(mesh, 0, 4, 0)});
    CStatistics s = mesh.getEdgeLengthStatistics();
    EXPECT_EQ(s.count, 3);
    // The sides are 3, 4 and 5, summing to 12, whether the edges are derived from faces or from
    // the polygon-edge records.
    EXPECT_DOUBLE_EQ(s.sum, 12.0);
    EXPECT_DOUBLE_EQ(s.min, 3.0);
    EXPECT_DOUBLE_EQ(s.max, 5.0);
    mesh.buildPolygonEdges();
    s = mesh.getEdgeLengthStatistics();
    EXPECT_EQ(s.count, 3);
    EXPECT_DOUBLE_EQ(s.sum, 12.0);

    // The line query: nothing on an empty hash; cells whose centre lies within the factor.
    ZQ::List<int> facets;
    const CVertex<float, 3> origin(1.0f, 1.0f, -5.0f);
    const CVector<float, 3> up(0.0f, 0.0f, 1.0f);
    // With no hash built yet, the query returns false and appends nothing.
    EXPECT_FALSE(mesh.getCentroidsNearLine(origin, up, facets, 2.0));
    EXPECT_EQ(facets.count, 0);
    mesh.computeBoundingBox();
    mesh.buildCentroidHash(8.0, -1.0);  // cell 1.0: samples of the large triangle
    // The vertical line through (1, 1) crosses the triangle's interior, where the samples lie.
    EXPECT_TRUE(mesh.getCentroidsNearLine(origin, up, facets, 0.8));
    EXPECT_GT(facets.count, 0);
    const CVertex<float, 3> far(20.0f, 20.0f, 0.0f);
    facets.clear();
    // The point (20, 20) is far outside the box of x 0..3 and y 0..4, so no cell is near the line.
    EXPECT_FALSE(mesh.getCentroidsNearLine(far, up, facets, 2.0));
}

TEST(CentroidHash, SampleCountIsBounded)
{
    ZQ::BlockArray<Mesh::CFacetCentroid> samples(0, 5000);
    const CVertex<float, 3> a(0.0f, 0.0f, 0.0f), b(1000.0f, 0.0f, 0.0f), c(0.0f, 1000.0f, 0.0f);
    // Legs of 1000 with cell 0.01 would need far more divisions than the cap allows. 99 * 99
    // matches 100 divisions along both directions, and every sample carries the facet number
    // passed in.
    const int n = Mesh::sampleTriangleInterior(a, b, c, 7, 0.01, samples);
    EXPECT_EQ(n, 99 * 99);
    EXPECT_EQ(samples.count, n);
    EXPECT_EQ(samples.at(0)->facet, 7);
}

TEST(CentroidHash, CellsNearALineAreAllFound)
{
    CFlatMesh mesh;
    buildIcosphere(mesh, 3, 1.0, 0.3, -0.2, 0.1);
    mesh.computeBoundingBox();
    captureStdout([&] { mesh.buildCentroidHash(80.0, -1.0); });
    auto &hash = mesh.centroidHash;
    ASSERT_GT(hash.cellCount(), 100);
    // The radius spans two cells, so each line touches many cells but far from all of them.
    const double radius = 2.0 * hash.m_cellSize;

    // A fixed seed keeps the random lines the same on every run.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1.5, 1.5);
    std::vector<std::array<double, 6>> lines;
    for (int n = 0; n < 200; ++n)
        lines.push_back({u(rng), u(rng), u(rng), u(rng), u(rng), u(rng)});
    // Lines along the axes, and nearly along them.
    for (int a = 0; a < 3; ++a) {
        std::array<double, 6> l = {0.31, -0.17, 0.12, 0, 0, 0};
        l[3 + a] = 1.0;
        lines.push_back(l);
        // Directions that are nearly, but not exactly, parallel to an axis, at 1e-13 and at 1e-7.
        // These test the walk where one direction component is almost zero.
        l[3 + (a + 1) % 3] = 1e-13;
        lines.push_back(l);
        l[3 + (a + 1) % 3] = 1e-7;
        lines.push_back(l);
    }
    for (const auto &l : lines) {
        double o[3] = {l[0], l[1], l[2]};
        double d[3] = {l[3], l[4], l[5]};
        const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // With d normalised, t in the lambda below is the distance along the line to the foot of
        // the perpendicular.
        for (double &c : d)
            c /= length;
        // Brute force: the squared distance from the cell box centre to the line, computed as w
        // minus its projection on d. This must be strictly below the squared radius.
        auto near = [&](int c) {
            const auto *cell = hash.m_cells.items[c];
            double w[3], t = 0.0, d2 = 0.0;
            for (int k = 0; k < 3; ++k) {
                w[k] = 0.5 * (double(cell->m_box.minCorner[k]) + double(cell->m_box.maxCorner[k])) - o[k];
                t += w[k] * d[k];
            }
            for (int k = 0; k < 3; ++k)
                d2 += (w[k] - t * d[k]) * (w[k] - t * d[k]);
            return d2 < radius * radius;
        };
        std::vector<int> expected, found;
        for (int c = 0; c < hash.cellCount(); ++c)
            if (near(c))
                expected.push_back(c);
        // Slab by slab, and along the line through the column index the build took.
        typedef const Mesh::C3DHashColumns<Mesh::CFacetCentroid, float> *Columns;
        // The walk runs twice: once slab by slab without an index, and once through the column
        // index taken at build time. Both must give the brute-force set.
        for (Columns columns : {Columns(nullptr), Columns(&mesh.centroidColumns)}) {
            int visited = 0;
            int last = -1;
            found.clear();
            Mesh::visitCellsNearLine(
                hash, o, d, radius,
                [&](int c) {
                    ++visited;
                    // Cells are reported in strictly increasing index order, so none is reported
                    // twice.
                    EXPECT_GT(c, last);
                    last = c;
                    if (near(c))
                        found.push_back(c);
                },
                columns);
            ASSERT_EQ(found, expected);
            // Visiting fewer cells than exist shows that the walk prunes instead of scanning every
            // cell.
            EXPECT_LT(visited, hash.cellCount());
        }
    }
    // Walking does not disturb the index: it still describes the hash and still holds columns.
    ASSERT_TRUE(mesh.centroidColumns.describes(hash));
    ASSERT_TRUE(mesh.centroidColumns.hasColumns);
}

// The column index stands only for the cell set it was taken from: a cell added afterwards makes
// the walk fall back to the slab search, which still finds it; clearing the hash drops the index.
TEST(CentroidHash, ColumnIndexFollowsTheCellSet)
{
    CFlatMesh mesh;
    buildIcosphere(mesh, 2, 1.0, 0.0, 0.0, 0.0);
    mesh.computeBoundingBox();
    captureStdout([&] { mesh.buildCentroidHash(40.0, -1.0); });
    auto &hash = mesh.centroidHash;
    ASSERT_TRUE(mesh.centroidColumns.describes(hash));

    Mesh::CFacetCentroid extra;
    extra[0] = 5.0f;
    extra[1] = 5.0f;
    extra[2] = 5.0f;
    extra.facet = 0;
    // A centroid at (5, 5, 5) lies outside the unit sphere, so it opens a new cell that the index
    // does not know.
    hash.insert(&extra, true, true);
    EXPECT_FALSE(mesh.centroidColumns.describes(hash));
    const double o[3] = {5.0, 5.0, -20.0};
    const double d[3] = {0.0, 0.0, 1.0};
    std::vector<int> found;
    Mesh::visitCellsNearLine(
        hash, o, d, hash.m_cellSize, [&](int c) { found.push_back(c); }, &mesh.centroidColumns);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(hash.m_cells.items[found[0]]->m_elements.items[0]->facet, 0);
    EXPECT_FLOAT_EQ((*hash.m_cells.items[found[0]]->m_elements.items[0])[0], 5.0f);

    mesh.clearCentroidHash();
    // Clearing the hash marks the column index as invalid.
    EXPECT_FALSE(mesh.centroidColumns.valid);
}
