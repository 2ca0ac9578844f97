/*
 * Tests CFlatMesh curvature, normal-area and Laplacian-smoothing routines, and free geometric
 * helpers: solid angles, the triple product, the radius where two normal lines meet, and the
 * extremes of a double array. Meshes come from grid and icosphere builders; stdout is captured,
 * and for smoothing its diagnostic lines are checked. computeGaussCurvature or computeDerivedData
 * fills derivedData before polygon records or normals are read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mesh/flat_mesh.h"
#include "mesh/mesh_curvature.h"
#include "support/mesh_fixtures.h"
#include "tests/mesh/flat_mesh_ops_helpers.h"

using opstest::buildHeightGrid;
using opstest::captureStdout;
using opstest::contains;

namespace {

// The largest finite float, written as a double so comparisons with double results are exact; it
// is what the helpers return for parallel normals and for empty input.
const double kLargestFloat = 3.4028234663852886e38;

CVertex<float, 3> vertex3f(double x, double y, double z) { return CVertex<float, 3>(float(x), float(y), float(z)); }

// Copies each vertex as three floats so whole-mesh states can be compared with ==.
std::vector<std::vector<float>> positions(const CFlatMesh &mesh)
{
    std::vector<std::vector<float>> all;
    for (int v = 0; v < mesh.getVertexCount(1); ++v) {
        const float *p = mesh.vertexCoordinates(v);
        all.push_back({p[0], p[1], p[2]});
    }
    return all;
}

}  // namespace

TEST(GaussCurvature, PlaneIsZeroEverywhere)
{
    CFlatMesh mesh;
    buildHeightGrid(mesh, 4, 3, 1.0, opstest::flat);
    captureStdout([&] { EXPECT_TRUE(mesh.computeGaussCurvature()); });
    for (int p = 0; p < mesh.derivedData.polygonCount; ++p) {
        // A plane must give exactly zero, not merely small, for both the curvature and the display
        // value.
        EXPECT_EQ(mesh.derivedData.polygonRecords[p].curvature, 0.0f) << p;
        EXPECT_EQ(mesh.derivedData.polygonRecords[p].displayValue, 0.0f) << p;
    }
}

TEST(GaussCurvature, SphereIsPositiveAndOtherFacetsAreZeroAndFinite)
{
    CFlatMesh mesh;
    meshfixture::buildIcosphere(mesh, 2, 3.0);
    const int sphereFacets = mesh.getFacetCount();
    // A pentagon and a triangle without area, each on its own.
    const int base = mesh.getVertexCount(1);
    // Five points on a unit circle about (10, 0, 0) in z = 0 make a flat pentagon; the three
    // points at x = 20, 21, 22 are collinear, giving a triangle of zero area.
    for (int k = 0; k < 5; ++k)
        meshfixture::addPoint(mesh, float(10 + std::cos(2 * M_PI * k / 5)), float(std::sin(2 * M_PI * k / 5)), 0.0f);
    meshfixture::addFace(mesh, {base, base + 1, base + 2, base + 3, base + 4});
    meshfixture::addPoint(mesh, 20, 0, 0);
    meshfixture::addPoint(mesh, 21, 0, 0);
    meshfixture::addPoint(mesh, 22, 0, 0);
    meshfixture::addFace(mesh, {base + 5, base + 6, base + 7});
    captureStdout([&] { mesh.computeGaussCurvature(); });

    float largest = 0.0f;
    for (int p = 0; p < sphereFacets; ++p) {
        const CFlatMesh::PolygonData &record = mesh.derivedData.polygonRecords[p];
        EXPECT_GT(record.curvature, 0.0f) << p;
        // The exact sphere of radius 3 has K = 1 / 9.
        EXPECT_NEAR(record.curvature, 1.0 / 9.0, 0.03) << p;
        EXPECT_GT(record.displayValue, 0.0f) << p;
        EXPECT_LE(record.displayValue, 1.0f) << p;
        largest = std::max(largest, record.displayValue);
    }
    // Display values are scaled by the largest facet value, so the top facet is exactly 1.
    EXPECT_EQ(largest, 1.0f);
    for (int p = sphereFacets; p < mesh.getFacetCount(); ++p) {
        // Both the flat pentagon and the zero-area triangle must give exactly 0, so degenerate
        // facets produce no NaN or infinity.
        EXPECT_EQ(mesh.derivedData.polygonRecords[p].curvature, 0.0f) << p;
        EXPECT_EQ(mesh.derivedData.polygonRecords[p].displayValue, 0.0f) << p;
    }
}

TEST(NormalArea, TrianglesOnlyAndDerivedDataKeptAsFound)
{
    CFlatMesh sphere;
    meshfixture::buildIcosphere(sphere, 2, 1.0);
    double total = 0.0;
    captureStdout([&] { total = sphere.getTotalNormalArea(); });
    // Unit vertex normals of a unit sphere: the normal image is nearly the sphere itself.
    EXPECT_NEAR(total, sphere.getTotalArea(), 0.01 * total);
    EXPECT_EQ(sphere.derivedData.vertexRecords, nullptr);  // made for the call, freed again

    captureStdout([&] { sphere.computeDerivedData(); });
    const int two[2] = {0, 1};
    const double pair = sphere.getNormalArea(two, 2);
    EXPECT_GT(pair, 0.0);
    EXPECT_NE(sphere.derivedData.vertexRecords, nullptr);

    CFlatMesh quads;
    buildHeightGrid(quads, 2, 2, 1.0, [](double x, double y) { return x * x - y * y; });
    // A mesh of quads gives exactly 0 total normal area.
    captureStdout([&] { EXPECT_EQ(quads.getTotalNormalArea(), 0.0); });
}

TEST(LaplacianSmoothing, ZeroLimitFreezesEveryVertexAtOnce)
{
    CFlatMesh mesh;
    buildHeightGrid(mesh, 4, 4, 1.0, [](double x, double y) { return 0.2 * std::sin(x) * std::cos(y); });
    const auto before = positions(mesh);
    mesh.modified = false;
    const std::string out = captureStdout([&] { EXPECT_TRUE(mesh.smoothLaplacian(5, 0.0)); });
    EXPECT_EQ(positions(mesh), before);
    EXPECT_TRUE(contains(out, "dMax = 0\n")) << out;
    // With limit 0 all 25 vertices of the 5 by 5 grid freeze in the first pass, so smoothing stops
    // after one pass.
    EXPECT_TRUE(contains(out, " zcount=25\nLaplacian Smooth Terminated.\n")) << out;
    EXPECT_EQ(out.find("mStat="), out.rfind("mStat="));  // one pass
    // The modified flag is still raised, although no position changed.
    EXPECT_TRUE(mesh.modified);
}

TEST(LaplacianSmoothing, PlaneKeepsItsBoundaryAndHeight)
{
    CFlatMesh mesh;
    buildHeightGrid(mesh, 4, 4, 1.0, opstest::flat);
    // Interior vertices pushed about in the plane.
    for (int v : {6, 8, 12, 16, 18}) {
        float *p = mesh.vertexCoordinates(v);
        // v % 3 shifts x by -0.3, 0 or +0.3: vertices 6, 12 and 18 go by -0.3, 16 stays, 8 goes by
        // +0.3; every vertex also moves 0.2 in y.
        p[0] += 0.3f * float(v % 3) - 0.3f;
        p[1] += 0.2f;
    }
    const auto before = positions(mesh);
    const std::string out = captureStdout([&] { mesh.smoothLaplacian(3, 1.0); });
    EXPECT_FALSE(contains(out, "Terminated")) << out;
    const auto after = positions(mesh);
    bool interiorMoved = false;
    for (int v = 0; v < 25; ++v) {
        // Vertices are numbered row by row with 5 per row, so 12 is the centre (2, 2).
        const int i = v % 5, j = v / 5;
        const bool boundary = i == 0 || j == 0 || i == 4 || j == 4;
        // Every neighbour lies in z = 0, so averaging must keep the height exactly 0.
        EXPECT_EQ(after[v][2], 0.0f) << v;
        if (boundary)
            EXPECT_EQ(after[v], before[v]) << v;
        else
            interiorMoved = interiorMoved || after[v] != before[v];
    }
    EXPECT_TRUE(interiorMoved);
    // Legs and normals are rebuilt for the new positions.
    ZQ::List<int> ring;
    EXPECT_TRUE(mesh.getVertexRing(12, ring));
    EXPECT_EQ(ring.count, 4);
}

TEST(SolidAngle, AxesOctantAndTetrahedronAroundAPointNearAFace)
{
    // The three unit axes span one octant, pi / 2 = 4 pi / 8; swapping the first two reverses the
    // orientation and the sign.
    EXPECT_NEAR(solidAngle(vertex3f(1, 0, 0), vertex3f(0, 1, 0), vertex3f(0, 0, 1)), M_PI / 2.0, 1e-6);
    EXPECT_NEAR(solidAngle(vertex3f(0, 1, 0), vertex3f(1, 0, 0), vertex3f(0, 0, 1)), -M_PI / 2.0, 1e-6);
    EXPECT_EQ(tripleProduct(vertex3f(1, 0, 0), vertex3f(0, 1, 0), vertex3f(0, 0, 1)), 1.0);
    // det of (2,0,0), (0,0,1), (0,3,0) = 2 * (0 * 0 - 1 * 3) = -6.
    EXPECT_EQ(tripleProduct(vertex3f(2, 0, 0), vertex3f(0, 0, 1), vertex3f(0, 3, 0)), -6.0);

    // A tetrahedron seen from a point just above its base: the base alone covers nearly a
    // hemisphere, more than pi, and the four faces close around the point.
    CFlatMesh tetra;
    const double h = 0.01;  // height of the point over the base
    // The -0.3 and -h offsets put the viewing point at the origin, 0.3 inside two base edges and h
    // above the base.
    meshfixture::addPoint(tetra, float(0 - 0.3), float(0 - 0.3), float(-h));
    meshfixture::addPoint(tetra, float(1 - 0.3), float(0 - 0.3), float(-h));
    meshfixture::addPoint(tetra, float(0 - 0.3), float(1 - 0.3), float(-h));
    meshfixture::addPoint(tetra, float(0 - 0.3), float(0 - 0.3), float(1 - h));
    meshfixture::addFace(tetra, {0, 2, 1});
    meshfixture::addFace(tetra, {0, 1, 3});
    meshfixture::addFace(tetra, {1, 2, 3});
    meshfixture::addFace(tetra, {2, 0, 3});
    const double base = polygonSolidAngle(&tetra, 0);
    EXPECT_GT(std::fabs(base), M_PI);
    double sum = 0.0;
    for (int f = 0; f < 4; ++f)
        sum += polygonSolidAngle(&tetra, f);
    // Seen from a point inside a closed surface, the faces' solid angles sum to the full sphere, 4
    // pi.
    EXPECT_NEAR(std::fabs(sum), 4.0 * M_PI, 1e-4);
}

TEST(SolidAngle, NormalImageOfASphereCoversTheSphere)
{
    CFlatMesh mesh;
    meshfixture::buildIcosphere(mesh, 2, 2.0);
    captureStdout([&] { mesh.computeDerivedData(); });
    double signedSum = 0.0, absoluteSum = 0.0;
    for (int f = 0; f < mesh.getFacetCount(); ++f) {
        signedSum += polygonNormalSolidAngle(&mesh, f, false);
        absoluteSum += polygonNormalSolidAngle(&mesh, f, true);
    }
    EXPECT_NEAR(std::fabs(signedSum), 4.0 * M_PI, 1e-3);
    // The unit normals of a closed sphere map onto the whole unit sphere, so the signed sum and
    // the absolute sum both reach 4 pi.
    EXPECT_NEAR(absoluteSum, 4.0 * M_PI, 1e-3);
    // Without normals nothing is summed.
    CFlatMesh bare;
    meshfixture::buildIcosphere(bare, 0);
    // A bare icosphere has no derived data computed, so no normals are available and the result is
    // 0.
    EXPECT_EQ(polygonNormalSolidAngle(&bare, 0, false), 0.0);
}

TEST(NormalLinesRadius, CircleInwardOutwardAndParallel)
{
    struct Case {
        const char *name;
        double angleP, angleQ;  // positions on a circle of radius 2.5 about (1, 1, 0)
        double normalSign;      // +1 outward, -1 inward, 0 both normals (0, 0, 1)
        double expected;
    };
    const Case cases[] = {
        {"outward", 0.3, 1.4, 1.0, 2.5},
        {"inward", 0.3, 1.4, -1.0, -2.5},
        {"parallel", 0.3, 1.4, 0.0, kLargestFloat},
    };
    for (const Case &c : cases) {
        // Radial normals of points on a circle meet at its centre: outward normals give +2.5,
        // inward -2.5, and equal normals never meet, giving the largest float.
        const CVertex<float, 3> P = vertex3f(1 + 2.5 * std::cos(c.angleP), 1 + 2.5 * std::sin(c.angleP), 0);
        const CVertex<float, 3> Q = vertex3f(1 + 2.5 * std::cos(c.angleQ), 1 + 2.5 * std::sin(c.angleQ), 0);
        const CVertex<float, 3> M = c.normalSign == 0.0 ? vertex3f(0, 0, 1)
                                                         : vertex3f(c.normalSign * std::cos(c.angleP),
                                                                    c.normalSign * std::sin(c.angleP), 0);
        const CVertex<float, 3> N = c.normalSign == 0.0 ? vertex3f(0, 0, 1)
                                                         : vertex3f(c.normalSign * std::cos(c.angleQ),
                                                                    c.normalSign * std::sin(c.angleQ), 0);
        // The tolerance is relative, 1e-5 of the expected value, since the parallel case is about
        // 3.4e38.
        EXPECT_NEAR(normalLinesRadius(P, M, Q, N), c.expected, 1e-5 * std::fabs(c.expected)) << c.name;
    }
}

TEST(ExtremesOfDoubles, EmptyAndFilled)
{
    const double values[4] = {3.0, -1.5, 7.25, -1.5};
    EXPECT_EQ(minOfDoubles(values, 4), -1.5);
    EXPECT_EQ(maxOfDoubles(values, 4), 7.25);
    // Empty input gives the negative largest float as minimum and the positive as maximum, each of
    // which converts exactly to the float 3.4028235e38f.
    EXPECT_EQ(minOfDoubles(values, 0), -kLargestFloat);
    EXPECT_EQ(maxOfDoubles(values, 0), kLargestFloat);
    EXPECT_EQ(float(maxOfDoubles(values, 0)), 3.4028235e38f);
}
