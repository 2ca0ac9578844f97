/*
 * Tests the remeshing operations of CFlatMesh and the free functions beside them: sorting flip
 * candidates, pruning edge records, flipping edges, merging triangles into quads and polygons,
 * cubic edge curves and subdivision, retriangulation, and point-cloud spacing. Meshes are built by
 * hand with the helpers below or taken from shared fixtures. The operations report counts on
 * stdout, which captureStdout collects so the printed numbers can be checked. Where an operation
 * changes polygons it records an undo item, and the tests undo it and compare polygonSet or
 * allCorners with the state from before.
 */
#include "mesh/remeshing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "containers/mesh_sorts.h"
#include "containers/sort.h"
#include "mesh/flat_mesh.h"
#include "nurbs/nurbs_surf.h"
#include "support/mesh_fixtures.h"
#include "support/capture_output.h"
#include "tests/mesh/mesh_test_helpers.h"
#include "tests/mesh/point_cloud_test_helpers.h"

using cloudtest::occurrences;
using meshtest::addFace;
using meshtest::addPoint;
using meshtest::cornersOf;
using testsupport::captureStdout;
typedef Mesh::CBaseMesh::CPolygonEdge Edge;
typedef std::vector<int> Ints;

namespace {

// The polygons as corner lists, each turned to start at its smallest vertex, sorted: equal for
// meshes with the same polygons in any order.
std::vector<Ints> polygonSet(const CFlatMesh &mesh)
{
    std::vector<Ints> all = meshtest::allCorners(mesh);
    for (Ints &c : all)
        std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
    std::sort(all.begin(), all.end());
    return all;
}

// Compares two corner lists as cycles: (1, 2, 0) matches (0, 1, 2), but the reversed (0, 2, 1)
// does not; taking the lists by value keeps the callers' lists unrotated.
bool sameCycle(Ints a, Ints b)
{
    std::rotate(a.begin(), std::min_element(a.begin(), a.end()), a.end());
    std::rotate(b.begin(), std::min_element(b.begin(), b.end()), b.end());
    return a == b;
}

// Two triangles (a, b, X) and (b, a, Y) over the shared edge a - b, in the plane z = 0.
// Vertices: 0 a, 1 b, 2 X, 3 Y.
void buildPair(CFlatMesh &mesh, const float a[2], const float b[2], const float X[2], const float Y[2])
{
    addPoint(mesh, a[0], a[1], 0);
    addPoint(mesh, b[0], b[1], 0);
    addPoint(mesh, X[0], X[1], 0);
    addPoint(mesh, Y[0], Y[1], 0);
    addFace(mesh, {0, 1, 2});
    // The second triangle walks the shared edge from b to a, opposite to the first, so the pair is
    // consistently oriented.
    addFace(mesh, {1, 0, 3});
}

// A regular icosahedron on the unit sphere, every triangle counter-clockwise seen from outside.
void buildIcosahedron(CFlatMesh &mesh)
{
    // t is the golden ratio, and s scales each vertex, a permutation of (±1, ±t, 0) of length
    // sqrt(1 + t²), onto the unit sphere.
    const double t = (1.0 + std::sqrt(5.0)) / 2.0;
    const double s = 1.0 / std::sqrt(1.0 + t * t);
    const double v[12][3] = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                             {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    for (const auto &p : v)
        addPoint(mesh, float(s * p[0]), float(s * p[1]), float(s * p[2]));
    const int f[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                          {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                          {3, 8, 9},  {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    for (const auto &c : f)
        addFace(mesh, {c[0], c[1], c[2]});
}

double radiusOf(const CFlatMesh &mesh, int v)
{
    CLocalVertex3f p;
    mesh.getVertex(v, p);
    // Squares in double so that the float coordinates lose no further precision.
    return std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]);
}

CLocalVertex3f vertexOf(const CFlatMesh &mesh, int v)
{
    CLocalVertex3f p;
    mesh.getVertex(v, p);
    return p;
}

}  // namespace

// --- flip candidates and edge-list edits ---------------------------------------------------------

TEST(FlipEdgeInfo, SortsByDescendingQualityAndPrints)
{
    // Only quality takes part in the sort, and the three records are out of order on it.
    std::vector<FlipEdgeInfo> infos = {
        {0, 1, 2, 3, 4, 0.5, true}, {1, 5, 6, 7, 8, 2.0, true}, {2, 9, 10, 11, 12, 1.0, true}};
    std::vector<FlipEdgeInfo> copy = infos;
    // Both sort routines with the same comparison must give descending quality.
    sortArray(infos.data(), int(infos.size()), &flipInfoGreater);
    quickSortFlipEdgeInfos(copy.data(), 0, int(copy.size()) - 1, &flipInfoGreater);
    for (const auto *list : {&infos, &copy}) {
        EXPECT_EQ((*list)[0].quality, 2.0);
        EXPECT_EQ((*list)[1].quality, 1.0);
        EXPECT_EQ((*list)[2].quality, 0.5);
    }
    std::ostringstream text;
    text << infos[0];
    // The printed form holds the record's second and third values and its quality, here 5, 6 and
    // 2.
    EXPECT_EQ(text.str(), "5 - 6 2");
}

TEST(RemovePolygonEdgesOf, KeepsTheWalkOnItsRecord)
{
    ZQ::List<Edge> edges;
    // Records 1, 2, 4 and 5 touch polygon 1 or 2, through either their polygon or their other
    // side.
    const int owners[][2] = {{0, -1}, {1, 2}, {2, 1}, {3, -1}, {4, 1}, {1, 4}, {5, -1}};
    for (int i = 0; i < 7; ++i) {
        Edge e(i, i + 1);
        e.polygon = owners[i][0];
        e.other = owners[i][1];
        edges.append(e);
    }
    int position = 3;  // the walk stands on the record of polygon 3
    // Removing the records of polygons 1 and 2 drops those four, leaving the records of polygons
    // 0, 3 and 5; the two removed before position 3 move it to 1.
    ASSERT_TRUE(removePolygonEdgesOf(edges, &position, 1, 2));
    ASSERT_EQ(edges.count, 3);
    EXPECT_EQ(edges.items[position].polygon, 3);
    EXPECT_EQ(edges.items[0].polygon, 0);
    EXPECT_EQ(edges.items[2].polygon, 5);  // the last record stays the last one
    // Polygons that own no record change nothing, and the call still answers true.
    ASSERT_TRUE(removePolygonEdgesOf(edges, &position, 8, 9));
    EXPECT_EQ(edges.count, 3);
    EXPECT_EQ(position, 1);
}

TEST(EdgeFlips, OppositeCornerOfATriangleSide)
{
    CFlatMesh mesh;
    for (int i = 0; i < 5; ++i)
        addPoint(mesh, float(i), float(i * i % 3), 0);
    addFace(mesh, {0, 1, 2});
    addFace(mesh, {0, 1, 2, 3});
    const struct {
        int p, b, c, expected;
    } cases[] = {{0, 0, 1, 2}, {0, 1, 0, 2}, {0, 2, 0, 1}, {0, 1, 2, 0}, {0, 0, 3, -1}, {1, 0, 1, -1}};
    // The opposite corner is the corner of triangle 0 that is neither b nor c, whatever their
    // order; a vertex outside the triangle and a four-cornered polygon both give -1.
    for (const auto &c : cases)
        EXPECT_EQ(mesh.getOppositeCorner(c.p, c.b, c.c), c.expected) << c.p << " " << c.b << " " << c.c;
}

TEST(EdgeFlips, ConvexQuadTakesItsShortDiagonal)
{
    // The shared diagonal a - b has length 4, the other diagonal X - Y only 2.
    const float a[2] = {-2, 0}, b[2] = {2, 0}, X[2] = {0, 1}, Y[2] = {0, -1};
    CFlatMesh mesh;
    buildPair(mesh, a, b, X, Y);
    const auto original = polygonSet(mesh);
    const std::string out = captureStdout([&] { EXPECT_TRUE(mesh.flipEdges(0.1)); });
    EXPECT_EQ(out, "qualifying for flip are 1 polygons\nflipped1 edges \n");
    ASSERT_EQ(mesh.getFacetCount(), 2);
    // After the flip the triangles share X - Y instead, and both stay counter-clockwise like the
    // pair they replace.
    EXPECT_TRUE(sameCycle(cornersOf(mesh, 0), Ints{2, 0, 3}));
    EXPECT_TRUE(sameCycle(cornersOf(mesh, 1), Ints{2, 3, 1}));
    // The flip leaves the polygon edge records emptied.
    EXPECT_EQ(mesh.polygonEdges.count, 0);
    EXPECT_TRUE(mesh.modified);
    ASSERT_EQ(mesh.undoItems.count, 1);
    ASSERT_TRUE(mesh.undo());
    EXPECT_EQ(polygonSet(mesh), original);

    // Nothing can be better than twice the best quality.
    CFlatMesh strict;
    buildPair(strict, a, b, X, Y);
    const std::string none = captureStdout([&] { strict.flipEdges(1.0); });
    EXPECT_EQ(none, "qualifying for flip are 0 polygons\nflipped0 edges \n");
    // When nothing flips, no undo item is recorded.
    EXPECT_EQ(strict.undoItems.count, 0);
    EXPECT_TRUE(sameCycle(cornersOf(strict, 0), Ints{0, 1, 2}));
}

TEST(EdgeFlips, NonConvexQuadIsRefusedByTheFoldTest)
{
    // The better pair would turn (Y, b, X) over.
    const float a[2] = {0, 0}, b[2] = {4, 0}, X[2] = {2, 3}, Y[2] = {5, -0.2f};
    CFlatMesh mesh;
    buildPair(mesh, a, b, X, Y);
    const auto original = meshtest::allCorners(mesh);
    // Even with a quality argument of 0 the single candidate is refused, and the corners stay
    // exactly as built.
    const std::string out = captureStdout([&] { mesh.flipEdges(0.0); });
    EXPECT_EQ(out, "qualifying for flip are 1 polygons\nflipped0 edges \n");
    EXPECT_EQ(meshtest::allCorners(mesh), original);
}

TEST(EdgeFlips, ATriangleTakesPartInOneFlipPerCall)
{
    // Slanted cells of 1 by 0.4, each split along its long diagonal: the diagonals and the cell
    // borders are candidates that share triangles.
    CFlatMesh mesh;
    const int n = 4;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            addPoint(mesh, float(i + 0.3 * j), float(0.4 * j), 0.0f);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i;
            // Each cell is cut along a to a + n + 2, whose offset (1.3, 0.4) is longer than the
            // other diagonal's (-0.7, 0.4).
            addFace(mesh, {a, a + 1, a + n + 2});
            addFace(mesh, {a, a + n + 2, a + n + 1});
        }
    const auto original = polygonSet(mesh);
    const std::string out = captureStdout([&] { mesh.flipEdges(0.0); });
    // A triangle in two flips would leave four new triangles for three old ones.
    EXPECT_EQ(out.find("flipped0 "), std::string::npos);
    EXPECT_EQ(mesh.getFacetCount(), 2 * n * n);
    // No edge may be in more than two polygons, and the two uses of a shared edge must sum to
    // zero, one each way.
    for (const auto &edge : cloudtest::edgeUses(mesh)) {
        ASSERT_LE(edge.second.size(), 2u);
        if (edge.second.size() == 2) {
            EXPECT_EQ(edge.second[0] + edge.second[1], 0);
        }
    }
    // One undo reverses every flip of the call.
    ASSERT_TRUE(mesh.undo());
    EXPECT_EQ(polygonSet(mesh), original);
}

// --- quads and the coplanar count --------------------------------------------------------------

TEST(QuadMaking, RightTrianglesJoinAndRhombiDoNot)
{
    CFlatMesh mesh;
    addPoint(mesh, 0, 0, 0);
    addPoint(mesh, 2, 0, 0);
    addPoint(mesh, 2, 1, 0);
    addPoint(mesh, 0, 1, 0);
    addFace(mesh, {0, 1, 2});
    addFace(mesh, {0, 2, 3});
    const auto original = polygonSet(mesh);
    std::string out = captureStdout([&] { EXPECT_TRUE(mesh.makeQuad(0.0)); });
    EXPECT_EQ(out, "makeQuad: generated 1 quads with dTol=0\n");
    ASSERT_EQ(mesh.getFacetCount(), 1);
    // The two right triangles of the 2 x 1 rectangle become one quad of its four corners in order.
    EXPECT_TRUE(sameCycle(cornersOf(mesh, 0), Ints{0, 1, 2, 3}));
    ASSERT_TRUE(mesh.undo());
    EXPECT_EQ(polygonSet(mesh), original);

    const float h = float(std::sqrt(3.0) / 2.0);
    for (const double dTol : {0.5, 0.53}) {
        CFlatMesh rhombus;
        const float a[2] = {0, 0}, b[2] = {1, 0}, X[2] = {0.5f, h}, Y[2] = {0.5f, -h};
        buildPair(rhombus, a, b, X, Y);
        bool made = true;
        captureStdout([&] { made = rhombus.makeQuad(dTol); });
        // The join is expected exactly when dTol exceeds pi / 6, about 0.5236: 0.5 keeps two
        // triangles, and 0.53 makes one quad.
        EXPECT_EQ(made, dTol > 3.14159265358979 / 6.0) << dTol;
        EXPECT_EQ(rhombus.getFacetCount(), made ? 1 : 2);
    }
}

TEST(QuadMaking, ATriangleGoesIntoTheFirstQuadOnly)
{
    // Two unit squares, each split along a diagonal; the middle triangles could pair either way.
    CFlatMesh mesh;
    for (int i = 0; i < 3; ++i) {
        addPoint(mesh, float(i), 0, 0);
        addPoint(mesh, float(i), 1, 0);
    }
    // The middle triangles share the edge 2 - 3, so each could pair with the other or with its own
    // square's outer triangle.
    addFace(mesh, {0, 2, 1});
    addFace(mesh, {1, 2, 3});
    addFace(mesh, {2, 4, 3});
    addFace(mesh, {3, 4, 5});
    captureStdout([&] { mesh.makeQuad(0.01); });
    int quads = 0;
    for (int p = 0; p < mesh.getFacetCount(); ++p)
        quads += mesh.getCornerCount(p) == 4;
    EXPECT_GE(quads, 1);
    for (const auto &edge : cloudtest::edgeUses(mesh))
        EXPECT_LE(edge.second.size(), 2u);
    int corners = 0;
    for (int p = 0; p < mesh.getFacetCount(); ++p)
        corners += mesh.getCornerCount(p);
    // The corner total must equal four per quad and three per other polygon.
    EXPECT_EQ(corners, 4 * quads + 3 * (mesh.getFacetCount() - quads));
}

TEST(PolygonMergeTest, CountsEverySharedEdgeElevenTimes)
{
    CFlatMesh mesh;
    meshtest::buildQuadGrid(mesh, 3, 2);  // 4 vertical and 3 horizontal shared edges
    const auto original = meshtest::allCorners(mesh);
    const std::string out = captureStdout([&] { EXPECT_TRUE(mesh.makePoly(1.0)); });
    // Seven shared edges are printed as 77 removed edges, eleven per edge, while the polygons stay
    // as built.
    EXPECT_EQ(out, "makePoly: removed 77 edges with aTolDeg=1\n");
    EXPECT_EQ(meshtest::allCorners(mesh), original);
    // No undo item is recorded, since no polygon changed, and the edge records are emptied.
    EXPECT_EQ(mesh.undoItems.count, 0);
    EXPECT_EQ(mesh.polygonEdges.count, 0);

    // Folded by 90 degrees along x = 1: only the edges within each flat part count.
    CFlatMesh folded;
    for (int j = 0; j <= 1; ++j)
        for (int i = 0; i <= 2; ++i)
            addPoint(folded, float(i < 2 ? i : 1), float(j), i < 2 ? 0.0f : 1.0f);
    addFace(folded, {0, 1, 4, 3});
    addFace(folded, {1, 2, 5, 4});
    // The only shared edge, 1 - 4, joins the two flat parts at 90 degrees, so nothing counts, and
    // the call answers false.
    const std::string none = captureStdout([&] { EXPECT_FALSE(folded.makePoly(1.0)); });
    EXPECT_EQ(none, "makePoly: removed 0 edges with aTolDeg=1\n");
}

// --- edge curves and subdivision ---------------------------------------------------------------

TEST(EdgeCurves, MidpointIsTheBezierAverageAndLeavesInTheTangentPlanes)
{
    // newCubicEdgeCurve supplies the curve that makeCubicEdgeCurve fills; the test deletes it.
    NurbsSurf *curve = newCubicEdgeCurve();
    CLocalVertex3f P0, P1, N0, N1;
    const float p0[3] = {0, 0, 0}, p1[3] = {2, 1, 0.5f};
    const double n0[3] = {0.2, -0.1, 1.0}, n1[3] = {-0.3, 0.1, 1.0};
    const double l0 = std::sqrt(n0[0] * n0[0] + n0[1] * n0[1] + n0[2] * n0[2]);
    const double l1 = std::sqrt(n1[0] * n1[0] + n1[1] * n1[1] + n1[2] * n1[2]);
    for (int k = 0; k < 3; ++k) {
        P0[k] = p0[k];
        P1[k] = p1[k];
        N0[k] = float(n0[k] / l0);
        N1[k] = float(n1[k] / l1);
    }
    ASSERT_TRUE(makeCubicEdgeCurve(P0, N0, P1, N1, *curve));
    Vector c[4];
    for (int i = 0; i < 4; ++i)
        curve->cartesianControlPoint(i, 0, c[i]);
    const Vector M = curve->pointAt(0.5, 0.0);
    // The chord is sqrt(4 + 1 + 0.25), about 2.291, so each end leg should be 0.34 of it, about
    // 0.779.
    const double chord = std::sqrt(4.0 + 1.0 + 0.25);
    for (int k = 0; k < 3; ++k) {
        // For one cubic Bezier segment, the point at 0.5 is (c0 + 3 c1 + 3 c2 + c3) / 8, and the
        // end control points must be the edge's end points.
        EXPECT_NEAR(M[k], (c[0][k] + 3 * c[1][k] + 3 * c[2][k] + c[3][k]) / 8.0, 1e-12);
        EXPECT_NEAR(c[0][k], p0[k], 1e-7);
        EXPECT_NEAR(c[3][k], p1[k], 1e-7);
    }
    double along0 = 0.0, along1 = 0.0, normal0 = 0.0, normal1 = 0.0;
    for (int k = 0; k < 3; ++k) {
        along0 += (c[1][k] - c[0][k]) * (c[1][k] - c[0][k]);
        along1 += (c[3][k] - c[2][k]) * (c[3][k] - c[2][k]);
        // A zero dot product of each end leg with its normal puts that leg in its end's tangent
        // plane.
        normal0 += (c[1][k] - c[0][k]) * N0[k];
        normal1 += (c[3][k] - c[2][k]) * N1[k];
    }
    EXPECT_NEAR(std::sqrt(along0), 0.34 * chord, 1e-6);
    EXPECT_NEAR(std::sqrt(along1), 0.34 * chord, 1e-6);
    EXPECT_NEAR(normal0, 0.0, 1e-6);
    EXPECT_NEAR(normal1, 0.0, 1e-6);
    delete curve;
}

TEST(Subdivision, FlatMeshGetsExactMidpointsAndNoBulge)
{
    CFlatMesh mesh;
    meshtest::buildQuadGrid(mesh, 2, 1);
    addPoint(mesh, 3, 0.5f, 0);
    addFace(mesh, {2, 6, 5});  // a triangle beside the quads
    // The statistics hold one value per polygon edge record, and on a flat mesh every bulge is 0.
    const CStatistics bulge = mesh.getEdgeBulgeStatistics();
    EXPECT_EQ(bulge.count, mesh.polygonEdges.count);
    EXPECT_EQ(bulge.values.count, bulge.count);
    EXPECT_NEAR(bulge.max, 0.0, 1e-6);

    const int vertices = mesh.getVertexCount();
    captureStdout([&] { EXPECT_TRUE(mesh.subdivideOnEdgeCurves()); });
    // 9 edges: 9 edge points, 2 quad centres; 4 + 4 quads and 4 triangles.
    EXPECT_EQ(mesh.getVertexCount(), vertices + 11);
    EXPECT_EQ(mesh.getFacetCount(), 12);
    // Every new edge vertex is the exact midpoint of two old vertices, every quad centre the
    // middle of its quad.
    std::vector<CLocalVertex3f> old;
    for (int v = 0; v < vertices; ++v)
        old.push_back(vertexOf(mesh, v));
    for (int v = vertices; v < mesh.getVertexCount(); ++v) {
        const CLocalVertex3f p = vertexOf(mesh, v);
        EXPECT_NEAR(p[2], 0.0, 1e-6);
        bool midpoint = false;
        // A brute force over every pair of old vertices; a quad centre passes too, being the
        // midpoint of its quad's diagonal.
        for (int a = 0; a < vertices && !midpoint; ++a)
            for (int b = a + 1; b < vertices && !midpoint; ++b)
                midpoint = std::fabs(p[0] - (old[a][0] + old[b][0]) / 2) < 1e-5 &&
                           std::fabs(p[1] - (old[a][1] + old[b][1]) / 2) < 1e-5;
        EXPECT_TRUE(midpoint) << p[0] << " " << p[1];
    }
}

TEST(Subdivision, IcosahedronSplitsFourfoldTowardsTheSphere)
{
    CFlatMesh mesh;
    buildIcosahedron(mesh);
    const auto original = polygonSet(mesh);
    // Vertices 0 and 11 share an edge (face {0, 11, 5}), so this is the edge length.
    const double edge = std::sqrt(double(distance2(vertexOf(mesh, 0), vertexOf(mesh, 11))));
    // The distance from the centre to the midpoint of a chord of that length on the unit sphere,
    // sqrt(1 - edge² / 4), about 0.85.
    const double chordMidpoint = std::sqrt(1.0 - edge * edge / 4.0);
    const CStatistics bulge = mesh.getEdgeBulgeStatistics();
    // One record per triangle side gives 20 x 3 = 60, and by symmetry all bulges agree.
    EXPECT_EQ(bulge.count, 60);
    EXPECT_GT(bulge.min, 0.0);
    EXPECT_NEAR(bulge.max, bulge.min, 1e-5);

    captureStdout([&] { EXPECT_TRUE(mesh.subdivideOnEdgeCurves()); });
    // 20 x 4 triangles, and 12 + 30 vertices with one new point per edge.
    EXPECT_EQ(mesh.getFacetCount(), 80);
    ASSERT_EQ(mesh.getVertexCount(), 42);
    for (int v = 12; v < 42; ++v)
        EXPECT_LT(std::fabs(radiusOf(mesh, v) - 1.0), std::fabs(chordMidpoint - 1.0)) << v;
    for (const auto &e : cloudtest::edgeUses(mesh)) {
        // The result is closed: every edge is used twice, once each way.
        ASSERT_EQ(e.second.size(), 2u);
        EXPECT_EQ(e.second[0] + e.second[1], 0);
    }
    ASSERT_EQ(mesh.undoItems.count, 1);
    ASSERT_TRUE(mesh.undo());
    EXPECT_EQ(polygonSet(mesh), original);
}

TEST(Subdivision, OutwardNormalsLiftTheEdgePoints)
{
    CFlatMesh mesh;
    addPoint(mesh, 0, 0, 0);
    addPoint(mesh, 1, 0, 0);
    addPoint(mesh, 0, 1, 0);
    addFace(mesh, {0, 1, 2});
    // computeDerivedData creates the vertex records whose normals are overwritten next.
    mesh.computeDerivedData();
    const float centre[2] = {1.0f / 3, 1.0f / 3};
    for (int v = 0; v < 3; ++v) {
        const CLocalVertex3f p = vertexOf(mesh, v);
        // Each normal leans away from the triangle's centroid by 0.3 of the vertex's offset,
        // before normalising.
        float n[3] = {0.3f * (p[0] - centre[0]), 0.3f * (p[1] - centre[1]), 1.0f};
        const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int k = 0; k < 3; ++k)
            mesh.derivedData.vertexRecords[v].normal[k] = n[k] / l;
    }
    captureStdout([&] { mesh.subdivideOnEdgeCurves(); });
    ASSERT_EQ(mesh.getVertexCount(), 6);
    for (int v = 3; v < 6; ++v)
        EXPECT_GT(vertexOf(mesh, v)[2], 1e-3) << v;
}

TEST(Subdivision, PentagonStaysWholeBesideSplitNeighbours)
{
    CFlatMesh mesh;
    for (int k = 0; k < 5; ++k)
        addPoint(mesh, float(std::cos(2 * 3.14159265 * k / 5)), float(std::sin(2 * 3.14159265 * k / 5)), 0);
    addPoint(mesh, 1.5f, 0.8f, 0);
    addFace(mesh, {0, 1, 2, 3, 4});
    addFace(mesh, {0, 5, 1});
    captureStdout([&] { mesh.subdivideOnEdgeCurves(); });
    // 7 edges give 7 edge points; the triangle becomes four.
    EXPECT_EQ(mesh.getVertexCount(), 6 + 7);
    ASSERT_EQ(mesh.getFacetCount(), 5);
    int pentagons = 0;
    for (int p = 0; p < mesh.getFacetCount(); ++p) {
        if (mesh.getCornerCount(p) == 5) {
            ++pentagons;
            // Its corners stay exactly as before, with none of the new edge points added.
            EXPECT_EQ(cornersOf(mesh, p), (Ints{0, 1, 2, 3, 4}));
        } else {
            EXPECT_EQ(mesh.getCornerCount(p), 3);
        }
    }
    EXPECT_EQ(pentagons, 1);
}

// --- retriangulation ---------------------------------------------------------------------------

namespace {

// The number of grid points (1 - s - t) U + s V + t W of the fill-up of a facet with sides
// |V - U| and |W - U| at resolution g.
int fillUpCount(double uv, double uw, double g)
{
    // The number of grid steps along each side at spacing 0.7 g, plus one: for uv = 10 and g = 1,
    // ceil(14.29) + 1 = 16.
    const int NV = int(std::ceil(uv / (0.7 * g))) + 1;
    const int NW = int(std::ceil(uw / (0.7 * g))) + 1;
    int n = 0;
    for (int i = 0; i <= NV; ++i)
        for (int j = 0; j <= NW; ++j)
            n += float(i) / float(NV) + float(j) / float(NW) <= 1.0f;
    return n;
}

}  // namespace

TEST(Retriangulation, LongFacetsAreFilledUpOnTheirGrid)
{
    CFlatMesh triangle;
    addPoint(triangle, 0, 0, 0);
    addPoint(triangle, 10, 0, 0);
    addPoint(triangle, 0, 3, 0);
    addFace(triangle, {0, 1, 2});
    // Sides of 10 and 3 at resolution 1 give NV = 16 and NW = 6.
    const int expected = fillUpCount(10.0, 3.0, 1.0);
    CFlatMesh *result = nullptr;
    const std::string out = captureStdout([&] { result = retriangulateFromCentroids(triangle, 1.0); });
    ASSERT_NE(result, nullptr);
    // Both printed lines are checked: the fill-up count, and the total of 3 corners plus the
    // filled points.
    EXPECT_NE(out.find("fill up with " + std::to_string(expected) + " additional Centroids \n"), std::string::npos);
    EXPECT_NE(out.find("retriangulate vCount=" + std::to_string(3 + expected) + " Vertices \n"), std::string::npos);
    EXPECT_EQ(result->getVertexCount(), 3 + expected);
    delete result;

    // A quad: only the triangle of its corners 0, 2, 3 (the part with x <= y) is filled.
    CFlatMesh quad;
    meshtest::buildQuadGrid(quad, 1, 1);
    for (int v = 0; v < 4; ++v) {
        CLocalVertex3f p = vertexOf(quad, v);
        p[0] *= 10;
        p[1] *= 10;
        quad.setVertex(v, p);
    }
    captureStdout([&] { result = retriangulateFromCentroids(quad, 2.0); });
    // The filled triangle's sides are the diagonal sqrt(200), from corner 0 to corner 2, and 10.
    ASSERT_EQ(result->getVertexCount(), 4 + fillUpCount(std::sqrt(200.0), 10.0, 2.0));
    for (int v = 4; v < result->getVertexCount(); ++v) {
        const CLocalVertex3f p = vertexOf(*result, v);
        EXPECT_LE(p[0], p[1] + 1e-4) << v;
    }
    delete result;
}

TEST(Retriangulation, ShortEdgesAddOnlyVerticesAndCentroids)
{
    CFlatMesh mesh;
    meshtest::buildQuadGrid(mesh, 3, 3);
    // Edges, bounding box and centroid hash are built here so that the centroids the result should
    // hold can be counted beforehand.
    mesh.buildPolygonEdges();
    mesh.computeBoundingBox();
    mesh.buildCentroidHash(10.0, 0.0);
    int centroids = 0;
    for (Mesh::C3DHash<Mesh::CFacetCentroid, float>::CIterator it(mesh.centroidHash); it.current(); it.next())
        ++centroids;
    CFlatMesh *result = nullptr;
    const std::string out = captureStdout([&] { result = retriangulateFromCentroids(mesh, -1.0); });
    EXPECT_EQ(out.find("fill up with"), std::string::npos);
    EXPECT_NE(out.find("retriangulate vCount=" + std::to_string(16 + centroids) + " Vertices \n"), std::string::npos);
    // A negative resolution adds no fill-up points, leaving the 16 grid vertices and one point per
    // counted centroid.
    EXPECT_EQ(result->getVertexCount(), 16 + centroids);
    delete result;

    // A resolution of 0 is the automatic one, not a division by zero.
    captureStdout([&] { result = retriangulateFromCentroids(mesh, 0.0); });
    EXPECT_EQ(result->getVertexCount(), 16 + centroids);
    delete result;
}

TEST(Retriangulation, VerticesOfASampledSphereComeBackTriangulated)
{
    const int n = 800;
    CFlatMesh mesh;
    cloudtest::addSpherePoints(mesh, n);
    addFace(mesh, {0, 1, 2});
    // Three times the sample spacing of 800 sphere points.
    const double res = 3.0 * cloudtest::sphereSpacing(n);
    const std::string out = captureStdout([&] { EXPECT_TRUE(mesh.retriangulateVertices(res, 0, true, 40, false)); });
    EXPECT_EQ(out.find("old res of"), std::string::npos);
    // More than 80 triangles must come back while the vertex count stays at 800.
    EXPECT_GT(mesh.getFacetCount(), n / 10);
    EXPECT_EQ(mesh.getVertexCount(), n);
    EXPECT_TRUE(mesh.modified);
}

TEST(Retriangulation, AFailingRunLeavesTheMeshAsItWas)
{
    CFlatMesh mesh;
    meshtest::buildQuadGrid(mesh, 4, 4);
    mesh.buildPolygonEdges();
    const auto original = meshtest::allCorners(mesh);
    const int edges = mesh.polygonEdges.count;
    // 0.01 is too fine for this grid: three resolutions are reported insufficient, the first retry
    // being 0.01 x e, about 0.0271828, and then the run fails.
    std::string out = captureStdout([&] { EXPECT_FALSE(mesh.retriangulateVertices(0.01, 0, true, 40, false)); });
    EXPECT_EQ(occurrences(out, "insufficient."), 3);
    EXPECT_NE(out.find("old res of 0.01 insufficient.\ntrying new res=0.0271828\n"), std::string::npos);
    // The failed run leaves corners, vertex count and edge records as they were.
    EXPECT_EQ(meshtest::allCorners(mesh), original);
    EXPECT_EQ(mesh.getVertexCount(), 25);
    EXPECT_EQ(mesh.polygonEdges.count, edges);

    // Resolutions of 0 and below fail at once and print nothing.
    for (const double res : {0.0, -1.0}) {
        out = captureStdout([&] { EXPECT_FALSE(mesh.retriangulateVertices(res, 0, true, 40, false)); });
        EXPECT_EQ(out, "");
        EXPECT_EQ(meshtest::allCorners(mesh), original);
    }
    CFlatMesh two;
    addPoint(two, 0, 0, 0);
    addPoint(two, 1, 0, 0);
    // Two points give no triangle; the call fails and keeps both.
    EXPECT_FALSE(two.retriangulateVertices(1.0, 0, true, 40, false));
    EXPECT_EQ(two.getVertexCount(), 2);
}

TEST(Retriangulation, StepRefusesAResolutionThatIsNotPositive)
{
    double p[3] = {0, 0, 0};
    double *points[1] = {p};
    CFlatMesh target;
    // A single point at resolution 0: the step returns 0 and adds no vertex.
    EXPECT_EQ(retriangulatePoints(points, &target, 1, 0.0, 0, false, true, 40), 0);
    EXPECT_EQ(target.getVertexCount(), 0);
}

// --- spacing analysis --------------------------------------------------------------------------

TEST(PointCloudSpacing, NearestNeighbourWithinTheOwnCell)
{
    CFlatMesh empty;
    // An empty mesh gives no values.
    EXPECT_EQ(empty.analysePointCloud().count, 0);

    CFlatMesh cube;
    for (int i = 0; i < 8; ++i)
        addPoint(cube, float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1));
    const CStatistics corners = cube.analysePointCloud();
    ASSERT_EQ(corners.values.count, 8);
    // Each cube corner's nearest neighbour is an adjacent corner at distance 1.
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(float(corners.values.items[i]), 1.0f);

    CFlatMesh same;
    for (int i = 0; i < 5; ++i)
        addPoint(same, 2, 3, 4);
    const CStatistics together = same.analysePointCloud();
    ASSERT_EQ(together.count, 5);
    // Coincident points are all at distance 0.
    EXPECT_EQ(together.max, 0.0);
    EXPECT_EQ(together.min, 0.0);

    // Two points 0.1 apart on both sides of a cell border, each alone in its cell.
    CFlatMesh apart;
    addPoint(apart, -100, -100, -1);
    addPoint(apart, 100, 100, 1);
    // The bounding box volume is 200 x 200 x 2 = 80000, and h = cbrt(10 x 80000 / 4), about 58.48.
    const float volume = 200.0f * 200.0f * 2.0f;
    const double h = std::cbrt(10.0 * double(volume) / 4.0);
    addPoint(apart, float(h - 0.05), float(0.5 * h), 0.5f);
    addPoint(apart, float(h + 0.05), float(0.5 * h), 0.5f);
    const CStatistics border = apart.analysePointCloud();
    ASSERT_EQ(border.values.count, 4);
    // Though the two points are only 0.1 apart, neither finds the other in its own cell, and each
    // is expected to get 1.2 h, about 70.2.
    EXPECT_NEAR(border.values.items[2], 1.2 * h, 1e-9 * h);
    EXPECT_NEAR(border.values.items[3], 1.2 * h, 1e-9 * h);
}

// A flip whose new edge exists already would put that edge into a third polygon: at a vertex of
// valence three the flipped pair repeats the third triangle of the fan, and on a noisy sphere two
// flips of one call may make the same edge. Such flips are refused and the mesh stays manifold,
// every shared edge used once each way.
TEST(EdgeFlips, FlipsKeepTheMeshManifold)
{
    struct Case {
        const char *name;
        void (*build)(CFlatMesh &);
    };
    const Case cases[] = {
        {"valence-3 apex",
         [](CFlatMesh &mesh) {
             addPoint(mesh, 0.0f, 0.0f, 0.0f);
             addPoint(mesh, 2.0f, 0.0f, 0.0f);
             addPoint(mesh, 1.0f, 1.732f, 0.0f);
             addPoint(mesh, 1.0f, 0.577f, 1.0f);
             // Triangles 0, 1 and 2 all meet at apex 3, so it has valence three.
             addFace(mesh, {3, 1, 0});
             addFace(mesh, {1, 3, 2});
             addFace(mesh, {3, 0, 2});
         }},
        {"noisy icosphere",
         [](CFlatMesh &mesh) {
             // Level 2 (edges of about a quarter of the radius), every vertex moved at random by
             // up to 0.8 of that in each coordinate and put back on the sphere.
             meshfixture::buildIcosphere(mesh, 2);
             CLocalVertex3f v;
             for (int i = 0; i < mesh.getVertexCount(); ++i) {
                 mesh.getVertex(i, v);
                 for (int k = 0; k < 3; ++k)
                     v[k] += float(0.2 * (cloudtest::uniformAt(3 * std::uint64_t(i) + k) - 0.5) * 2.0);
                 const double l = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
                 for (int k = 0; k < 3; ++k)
                     v[k] = float(v[k] / l);
                 mesh.setVertex(i, v);
             }
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CFlatMesh mesh;
        c.build(mesh);
        const auto original = polygonSet(mesh);
        int flips = 0;
        // Eight rounds of flips, checking after each one that no edge is used more than twice or
        // twice the same way.
        for (int round = 0; round < 8; ++round) {
            const std::string out = captureStdout([&] { mesh.flipEdges(0.0); });
            // A round counts as flipping when its output lacks "flipped0 ".
            flips += out.find("flipped0 ") == std::string::npos ? 1 : 0;
            int more = 0, sameWay = 0;
            cloudtest::countEdgeFaults(mesh, more, sameWay);
            EXPECT_EQ(more, 0) << "round " << round;
            EXPECT_EQ(sameWay, 0) << "round " << round;
        }
        // Undoes each round's item until none is left, which must restore the starting polygons.
        while (mesh.undo()) {
        }
        EXPECT_EQ(polygonSet(mesh), original);
        if (std::string(c.name) != "valence-3 apex") {
            EXPECT_GT(flips, 0);  // the check refuses only the flips that would break the mesh
        }
    }
}
