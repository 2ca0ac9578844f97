/*
 * Tests of the vertex-normal smoothing of CFlatMesh, of the point fit along vertex normals in
 * CFitPointsToVertexNormals, of the normal displacement helpers and of expandBoundary. Most tests
 * build a grid or fan, call computeDerivedData, and then write chosen unit normals straight into
 * the per-vertex records before running the operation under test. Output is captured and searched
 * for the operation's progress lines. Expected values are derived by hand from the geometry, such
 * as the sorted neighbour positions a trimmed mean keeps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "mesh/flat_mesh.h"
#include "mesh/vertex_normal_fit.h"
#include "tests/mesh/flat_mesh_ops_helpers.h"

using opstest::buildFan;
using opstest::buildHeightGrid;
using opstest::captureStdout;
using opstest::contains;

namespace {

// Non-planar test surface for the fit, so interior vertices have nonzero normal displacement to
// fit.
double bumps(double x, double y) { return 0.3 * std::sin(1.3 * x) * std::cos(0.9 * y) + 0.05 * x * y; }

// Normalises the given direction and writes it into the derived vertex record; the derived data
// must already exist, since the record array is indexed without a check.
void setVertexNormal(CFlatMesh &mesh, int v, double x, double y, double z)
{
    const double l = std::sqrt(x * x + y * y + z * z);
    float *n = mesh.derivedData.vertexRecords[v].normal.coords;
    n[0] = float(x / l);
    n[1] = float(y / l);
    n[2] = float(z / l);
}

std::vector<float> vertexNormalOf(const CFlatMesh &mesh, int v)
{
    const float *n = mesh.derivedData.vertexRecords[v].normal.coords;
    return {n[0], n[1], n[2]};
}

}  // namespace

// A negative request sets the sweep count directly and is capped at 250 without a message. Zero or
// a positive request makes the mesh estimate it, and an estimate above 250 is clipped with a
// message. Every case answers true and sets modified, even on an empty mesh.
TEST(SmoothByVertexNormals, SweepCountFromTheRequestOrTheEstimate)
{
    struct Case {
        const char *name;
        int request;
        double spacing;  // of a 30 x 30 plate; 0 for an empty mesh
        const char *iterations;
        bool estimated;
        bool clipped;
    };
    const Case cases[] = {
        {"three asked", -3, 1.0, "Iterations = 3\n", false, false},
        {"too many asked", -300, 1.0, "Iterations = 250\n", false, false},
        // 961 * 33 / 900 * 1.5 * rms(1) = 52.9 ...
        {"estimate", 0, 1.0, "Iterations = 53\n", true, false},
        // ... and 10 times that on a plate a tenth the size.
        {"estimate clipped", 5, 0.1, "Iterations = 250\n", true, true},
        {"empty mesh", 0, 0.0, "Iterations = 0\n", true, false},
    };
    for (const Case &c : cases) {
        CFlatMesh mesh;
        if (c.spacing > 0.0)
            buildHeightGrid(mesh, 30, 30, c.spacing, opstest::flat);
        bool answer = false;
        // The arguments are the sweep request, the trim fraction and whether to fit the
        // displacements afterwards.
        const std::string out = captureStdout([&] { answer = mesh.smoothByVertexNormals(c.request, 0.0, false); });
        EXPECT_TRUE(answer) << c.name;
        EXPECT_TRUE(contains(out, c.iterations)) << c.name << "\n" << out;
        EXPECT_EQ(contains(out, "estimated iterations="), c.estimated) << c.name;
        EXPECT_EQ(contains(out, " clipping to 250 iterations 529"), c.clipped) << c.name << "\n" << out;
        EXPECT_TRUE(contains(out, "eLenStat=n=")) << c.name;
        EXPECT_TRUE(mesh.modified) << c.name;
    }
}

// Each case's positions follow lo = floor(trim * k) and hi = ceil((1 - trim) * (k - 1)). For k = 3
// and trim 0.99 these give 2 > 1, and the middle neighbour alone is used.
TEST(SmoothByVertexNormals, TrimmedMeanPicksTheSortedNeighbourNormals)
{
    struct Case {
        int k;
        double trim;
        int lo, hi;  // positions in the list of neighbours sorted by ascending n_j . n_v
    };
    const Case cases[] = {
        {4, 0.0, 0, 3},   // the plain mean
        {4, 0.25, 1, 3},  // floor(1), ceil(2.25)
        {4, 0.5, 2, 2},   // floor(2), ceil(1.5): one normal
        {3, 0.99, 1, 1},  // lo 2 > hi 1: the middle one
        {5, 0.4, 2, 3},   // floor(2), ceil(2.4)
    };
    for (const Case &c : cases) {
        CFlatMesh mesh;
        buildFan(mesh, c.k);
        mesh.computeDerivedData();
        // Neighbour j leans by 10 (j + 1) degrees in its own direction: the larger j, the smaller
        // its product with the centre's normal (0, 0, 1).
        std::vector<std::vector<double>> leaning;
        for (int j = 0; j < c.k; ++j) {
            // The tilt grows with j, so neighbour j's product with (0, 0, 1) is cos(tilt), which
            // falls as j rises. Sorted position p is therefore neighbour k - 1 - p.
            const double tilt = (10.0 * (j + 1)) * M_PI / 180.0, a = 2.0 * M_PI * j / c.k;
            setVertexNormal(mesh, 1 + j, std::sin(tilt) * std::cos(a), std::sin(tilt) * std::sin(a), std::cos(tilt));
            leaning.push_back({std::sin(tilt) * std::cos(a), std::sin(tilt) * std::sin(a), std::cos(tilt)});
        }
        setVertexNormal(mesh, 0, 0, 0, 1);
        // One sweep (request -1). The expected centre normal is the normalised sum of the kept
        // neighbours' normals only; the centre's own normal is not part of the mean.
        captureStdout([&] { mesh.smoothByVertexNormals(-1, c.trim, false); });
        // Ascending products: neighbour k - 1 first.
        double sum[3] = {0, 0, 0};
        for (int position = c.lo; position <= c.hi; ++position)
            for (int i = 0; i < 3; ++i)
                sum[i] += leaning[c.k - 1 - position][i];
        const double l = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
        const std::vector<float> n = vertexNormalOf(mesh, 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(n[i], sum[i] / l, 1e-6) << "k=" << c.k << " trim=" << c.trim;
    }
}

// A fan of 100 triangles gives the centre 100 edge records. After two sweeps its tilted normal is
// bit for bit unchanged, while ring vertex 1 still moves.
TEST(SmoothByVertexNormals, AVertexWithAHundredRecordsKeepsItsNormal)
{
    CFlatMesh mesh;
    buildFan(mesh, 100);
    mesh.computeDerivedData();
    ASSERT_EQ(mesh.derivedData.vertexRecords[0].edges.count, 100);
    setVertexNormal(mesh, 0, 0.6, 0.0, 0.8);
    const std::vector<float> before = vertexNormalOf(mesh, 0);
    const std::vector<float> ringBefore = vertexNormalOf(mesh, 1);
    captureStdout([&] { mesh.smoothByVertexNormals(-2, 0.0, false); });
    EXPECT_EQ(vertexNormalOf(mesh, 0), before);
    // The ring vertices average over the tilted centre and change.
    EXPECT_NE(vertexNormalOf(mesh, 1), ringBefore);
}

TEST(SmoothByVertexNormals, FlatPlateKeepsItsNormalsAndFitsNoDisplacement)
{
    CFlatMesh mesh;
    buildHeightGrid(mesh, 5, 4, 1.0, opstest::flat);
    // Three sweeps with trim 0.1 and the fit on a plane: every normal stays exactly (0, 0, 1) and
    // every fitted displacement vector is exactly zero.
    captureStdout([&] { mesh.smoothByVertexNormals(-3, 0.1, true); });
    ASSERT_NE(mesh.derivedData.vertexRecords, nullptr);
    for (int v = 0; v < mesh.derivedData.vertexCount; ++v) {
        EXPECT_EQ(vertexNormalOf(mesh, v), (std::vector<float>{0.0f, 0.0f, 1.0f})) << v;
        const float *third = mesh.derivedData.vertexRecords[v].thirdVector.coords;
        EXPECT_EQ(third[0], 0.0f) << v;
        EXPECT_EQ(third[1], 0.0f) << v;
        EXPECT_EQ(third[2], 0.0f) << v;
    }
}

TEST(SmoothByVertexNormals, EmptyMeshWithFitRunsNothing)
{
    CFlatMesh mesh;
    bool answer = false;
    // With no vertices the estimate is 0 and the call still answers true, even with the fit
    // requested.
    const std::string out = captureStdout([&] { answer = mesh.smoothByVertexNormals(10, 0.2, true); });
    EXPECT_TRUE(answer);
    EXPECT_TRUE(contains(out, "estimated iterations=0\n")) << out;
}

// A 6 by 5 grid has 7 * 6 = 42 vertices, which is the size of ringsBefore. The rings are saved
// before any fit so later tests can check that the fit keeps the mesh's connectivity.
class VertexNormalFit : public ::testing::Test {
protected:
    void SetUp() override
    {
        buildHeightGrid(mesh, 6, 5, 1.0, bumps);
        captureStdout([&] { mesh.computeDerivedData(); });
        for (int v = 0; v < mesh.derivedData.vertexCount; ++v)
            mesh.getVertexRing(v, ringsBefore[v]);
    }

    CFlatMesh mesh;
    ZQ::List<int> ringsBefore[42];
};

TEST_F(VertexNormalFit, GradientMatchesCentralDifferences)
{
    // With flag 1, evaluate fills g at x. With flag 0 it returns the objective at x moved by the
    // given step along direction, which is used here for a central difference with h = 1e-4.
    const int n = mesh.derivedData.vertexCount;
    CFitPointsToVertexNormals *problem = nullptr;
    captureStdout([&] { problem = new CFitPointsToVertexNormals(&mesh, 1); });
    Vector x(n), g(n), unused(n), zero(n), direction(n);
    for (int v = 0; v < n; ++v)
        x[v] = 0.05 * std::sin(3.0 * v);
    problem->evaluate(1, g, x, 0.0, zero);
    double largest = 0.0;
    for (int v = 0; v < n; ++v)
        largest = std::max(largest, std::fabs(g[v]));
    ASSERT_GT(largest, 0.0);
    const double h = 1e-4;
    for (int v = 0; v < n; ++v) {
        // Boundary vertices get an exactly zero gradient, so they are not compared with the finite
        // difference.
        if (opstest::isBoundaryVertex(mesh, v)) {
            EXPECT_EQ(g[v], 0.0) << v;
            continue;
        }
        direction.fill(0.0);
        direction[v] = 1.0;
        const double numeric =
            (problem->evaluate(0, unused, x, h, direction) - problem->evaluate(0, unused, x, -h, direction)) / (2 * h);
        // The tolerance is relative to the largest gradient entry, so the check does not depend on
        // the objective's scale.
        EXPECT_NEAR(g[v], numeric, 1e-3 * largest) << v;
    }
    delete problem;
}

TEST_F(VertexNormalFit, FitLowersTheObjectiveKeepsTheBoundaryAndLeavesUsableLegs)
{
    const int n = mesh.derivedData.vertexCount;
    CFitPointsToVertexNormals *problem = nullptr;
    captureStdout([&] { problem = new CFitPointsToVertexNormals(&mesh, 50); });
    Vector g(n), zero(n), start(n);
    // Objective at all-zero unknowns against the objective at the fitted unknowns; the fit must
    // lower it by more than 10 percent.
    const double before = problem->evaluate(0, g, start, 0.0, zero);
    const double after = problem->evaluate(0, g, problem->unknowns, 0.0, zero);
    EXPECT_GT(before, 0.0);
    EXPECT_LT(after, 0.9 * before);
    bool moved = false;
    for (int v = 0; v < n; ++v) {
        const CFlatMesh::MeshVertex &mv = mesh.derivedData.vertexRecords[v];
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(mv.thirdVector[i], problem->unknowns[v] * mv.normal[i], 1e-6) << v;
        if (opstest::isBoundaryVertex(mesh, v))
            EXPECT_EQ(problem->unknowns[v], 0.0) << v;
        else
            moved = moved || problem->unknowns[v] != 0.0;
    }
    EXPECT_TRUE(moved);
    delete problem;
    // The leg lists lead into the mesh's own legs again.
    ZQ::List<int> ring;
    for (int v = 0; v < n; ++v) {
        const CFlatMesh::MeshVertex &mv = mesh.derivedData.vertexRecords[v];
        // After the problem is deleted, every vertex's leg list must again point into the mesh's
        // own leg array, and every ring must match the one saved in SetUp.
        EXPECT_TRUE(mv.legs.count == 0 || (mv.legs.items >= mesh.derivedData.legs &&
                                           mv.legs.items < mesh.derivedData.legs + mesh.derivedData.legCount))
            << v;
        mesh.getVertexRing(v, ring);
        EXPECT_EQ(std::vector<int>(ring.items, ring.items + ring.count),
                  std::vector<int>(ringsBefore[v].items, ringsBefore[v].items + ringsBefore[v].count))
            << v;
    }
}

TEST(NormalDisplacement, OverTheEdgeRecordsAndAGivenNeighbourList)
{
    // A 2 x 2 quad plate with its centre vertex 4 raised by 1.
    CFlatMesh mesh;
    buildHeightGrid(mesh, 2, 2, 1.0, [](double x, double y) { return x == 1.0 && y == 1.0 ? 1.0 : 0.0; });
    double out = 7.0;
    // Without derived data the call answers false and sets the result to 0 rather than leaving the
    // 7.
    EXPECT_FALSE(mesh.setNormalDisplacement(4, out));  // no derived data yet
    EXPECT_EQ(out, 0.0);
    captureStdout([&] { mesh.computeDerivedData(); });

    // The centre sees its four neighbours 1 below and 1 aside along its normal (0, 0, 1).
    ASSERT_TRUE(mesh.setNormalDisplacement(4, out));
    EXPECT_NEAR(out, -std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(mesh.derivedData.vertexRecords[4].thirdVector[2], -std::sqrt(2.0), 1e-6);

    // Corner 0 has its outgoing and its incoming boundary side: the neighbours 1 and 3.
    ASSERT_TRUE(mesh.setNormalDisplacement(0, out));
    CLocalVector3f n;
    mesh.getVertexNormal(0, n);
    EXPECT_NEAR(out, (n[0] + n[1]) / 2.0, 1e-6);

    // A list naming the vertex itself: that entry is passed over.
    CFlatMesh::MeshVertex &centre = mesh.derivedData.vertexRecords[4];
    // With a neighbour list, secondVector is set to (0, 0, 1) and thirdVector cleared first. The
    // entry naming vertex 4 itself is skipped, leaving neighbour 1 alone, and an empty list
    // answers false with 0.
    centre.secondVector.setAll(0.0f);
    centre.secondVector[2] = 1.0f;
    centre.thirdVector.setAll(0.0f);
    ZQ::List<int> neighbours;
    neighbours.append(4);
    neighbours.append(1);
    ASSERT_TRUE(mesh.addNormalDisplacement(4, out, neighbours));
    EXPECT_NEAR(out, -std::sqrt(2.0), 1e-6);  // (-1 / sqrt 2) / (1 / 2)
    EXPECT_TRUE(std::isfinite(centre.thirdVector[2]));
    neighbours.clear();
    EXPECT_FALSE(mesh.addNormalDisplacement(4, out, neighbours));
    EXPECT_EQ(out, 0.0);
}

TEST(ExpandBoundary, MovesVerticesWithTwoBoundarySidesOutward)
{
    CFlatMesh mesh;
    buildHeightGrid(mesh, 3, 3, 1.0, opstest::flat);
    const float before5[3] = {1, 1, 0};
    // A distance of 0 does nothing: false, no derived data built and no vertex moved.
    EXPECT_FALSE(mesh.expandBoundary(0.0));
    EXPECT_EQ(mesh.derivedData.vertexRecords, nullptr);
    EXPECT_EQ(mesh.vertexCoordinates(0)[0], 0.0f);

    mesh.modified = false;
    // A nonzero distance moves the boundary vertices, sets modified and frees the derived data and
    // the edge list again. Vertices with two boundary sides of length 1 move 0.05 outward along
    // the bisector of those sides.
    captureStdout([&] { EXPECT_TRUE(mesh.expandBoundary(1.0)); });
    EXPECT_TRUE(mesh.modified);
    EXPECT_EQ(mesh.derivedData.vertexRecords, nullptr);
    EXPECT_EQ(mesh.polygonEdges.count, 0);
    // Corner 0 is moved first, with both its sides of length 1: by 0.05 along (-1, -1) / sqrt 2.
    const float *c0 = mesh.vertexCoordinates(0);
    EXPECT_NEAR(c0[0], -0.05 / std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(c0[1], -0.05 / std::sqrt(2.0), 1e-6);
    // The others by about 0.05 (their sides changed a little with the earlier moves), outward.
    const float *c2 = mesh.vertexCoordinates(2);
    EXPECT_NEAR(c2[0], 2.0f, 2e-3);
    EXPECT_NEAR(c2[1], -0.05f, 2e-3);
    const float *c8 = mesh.vertexCoordinates(8);
    EXPECT_NEAR(c8[0], -0.05f, 2e-3);
    EXPECT_NEAR(c8[1], 2.0f, 2e-3);
    // Interior vertices stay.
    const float *c5 = mesh.vertexCoordinates(5);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(c5[i], before5[i]);
}
