/*
 * Tests for the base mesh layer, run mostly against a CFlatMesh filled through the addPoint and
 * addFace helpers, plus two small subclasses that expose the base class defaults. The tests cover
 * how polygons split into sub-triangles, the sorted list of directed polygon edge records and its
 * lookups, and facet measures such as area, normal, perimeter, quality and corner angle. They also
 * cover facet values and colours, the undo list, appendMesh, and the copy rules of centroid, hit
 * and STL records. Edge lookups work only after buildPolygonEdges has filled polygonEdges, which
 * the TwoTriangles fixture does in SetUp before any test runs.
 */
#include "mesh/base_mesh.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "mesh/flat_mesh.h"
#include "mesh/mesh_undo.h"
#include "display/gl_colormap.h"
#include "tests/mesh/mesh_test_helpers.h"

using meshtest::addFace;
using meshtest::addPoint;
// Alias for the directed side record; the tests read its from, to, polygon, other and flag fields.
typedef Mesh::CBaseMesh::CPolygonEdge Edge;

namespace {

// A mesh that supplies only triangles by their corners: the base's defaults do the rest.
class TriangleSoup : public Mesh::CBaseMesh {
public:
    // Corner k of a triangle sits at floats 3k, 3k+1 and 3k+2, in x, y, z order.
    std::vector<std::vector<float>> triangles;  // nine floats each

    int getTriangleCount() const override { return static_cast<int>(triangles.size()); }
    // No STL record is offered, so the tests reach corner data only through getTriangleCorner.
    bool getStlFacet(int, CStlFacet &) override { return false; }
    bool getTriangleCorner(int facet, int corner, CVertex<float, 3> &v) const override
    {
        // Any corner number, including a negative one, maps into 0..2. For example 4 gives 1, and
        // -1 gives ((-1 % 3) + 3) % 3 = 2.
        const int k = ((corner % 3) + 3) % 3;
        for (int i = 0; i < 3; ++i)
            v[i] = triangles[facet][3 * k + i];
        return true;
    }
    // The caller must pass exactly nine floats, because getTriangleCorner reads all nine without
    // checking.
    void add(std::vector<float> t) { triangles.push_back(t); }
};

// Counts its destructions.
class CountingItem : public Mesh::CMeshUndoItem {
public:
    // Points at a counter owned by the test, so the counter must outlive every item.
    int *deleted;
    CountingItem(Mesh::CBaseMesh *mesh, int *counter) : Mesh::CMeshUndoItem(mesh), deleted(counter) {}
    // Each destruction adds one, so the test can count how many items the mesh deleted.
    ~CountingItem() override { ++*deleted; }
    // Reports success without touching the mesh.
    bool undo() override { return true; }
};

// Collects every triple that forEachSubTriangle reports for an n-corner polygon, in the order
// reported.
std::vector<std::tuple<int, int, int>> subTriangles(int n)
{
    std::vector<std::tuple<int, int, int>> out;
    Mesh::forEachSubTriangle(n, [&out](int a, int b, int c) { out.emplace_back(a, b, c); });
    return out;
}

// Drains a triangulator for one polygon; the loop stops at the first false from nextTriangle.
std::vector<std::tuple<int, int, int>> fan(CFlatMesh &mesh, int polygon)
{
    std::vector<std::tuple<int, int, int>> out;
    Mesh::CPolyTriangulator t(&mesh, polygon);
    int a, b, c;
    while (t.nextTriangle(a, b, c))
        out.emplace_back(a, b, c);
    return out;
}

// A polygon of n corners on the unit circle, counter-clockwise about +z.
int addRegularPolygon(CFlatMesh &mesh, int n, float radius = 1.0f)
{
    std::vector<int> c;
    for (int k = 0; k < n; ++k) {
        // The angle and the trigonometry stay in double, and the result is rounded to float only
        // once.
        const double a = 2.0 * M_PI * k / n;
        c.push_back(addPoint(mesh, float(radius * std::cos(a)), float(radius * std::sin(a)), 0.0f));
    }
    return mesh.addPolygon(c.data(), n);
}

}  // namespace

// --- polygon splitting -------------------------------------------------------------------------

TEST(SubTriangles, FixedSplitByCornerNumbers)
{
    typedef std::tuple<int, int, int> T;
    // Fewer than three corners gives no triangles.
    EXPECT_TRUE(subTriangles(2).empty());
    EXPECT_EQ(subTriangles(3), (std::vector<T>{T(0, 1, 2)}));
    // For four corners the second triangle wraps from corner 3 back to corner 0.
    EXPECT_EQ(subTriangles(4), (std::vector<T>{T(0, 1, 2), T(2, 3, 0)}));
    // Triangles are first cut off pairs of neighbouring sides, (0,1,2) and (2,3,4); the inner
    // triangle over the even corners then closes the split.
    EXPECT_EQ(subTriangles(5), (std::vector<T>{T(0, 1, 2), T(2, 3, 4), T(0, 2, 4)}));
    EXPECT_EQ(subTriangles(6), (std::vector<T>{T(0, 1, 2), T(2, 3, 4), T(4, 5, 0), T(0, 2, 4)}));
    // The heptagon's split leaves out (4, 6, 0).
    EXPECT_EQ(subTriangles(7), (std::vector<T>{T(0, 1, 2), T(2, 3, 4), T(4, 5, 6), T(0, 2, 4)}));
}

// The triangulator agrees with forEachSubTriangle for up to six corners. For seven it adds the
// missing (4,6,0), and it gives n-2 triangles for every n.
TEST(PolyTriangulator, GivesNMinusTwoTrianglesInFanOrder)
{
    typedef std::tuple<int, int, int> T;
    CFlatMesh mesh;
    const int two = addFace(mesh, {0, 1});
    const int p3 = addFace(mesh, {0, 1, 2});
    const int p4 = addFace(mesh, {0, 1, 2, 3});
    const int p5 = addFace(mesh, {0, 1, 2, 3, 4});
    const int p6 = addFace(mesh, {0, 1, 2, 3, 4, 5});
    const int p7 = addFace(mesh, {0, 1, 2, 3, 4, 5, 6});
    // A two-corner face and the out-of-range polygon 99 both yield nothing.
    EXPECT_TRUE(fan(mesh, two).empty());
    EXPECT_TRUE(fan(mesh, 99).empty());
    EXPECT_EQ(fan(mesh, p3), (std::vector<T>{T(0, 1, 2)}));
    EXPECT_EQ(fan(mesh, p4), (std::vector<T>{T(0, 1, 2), T(2, 3, 0)}));
    EXPECT_EQ(fan(mesh, p5), (std::vector<T>{T(0, 1, 2), T(2, 3, 4), T(0, 2, 4)}));
    EXPECT_EQ(fan(mesh, p6), (std::vector<T>{T(0, 1, 2), T(2, 3, 4), T(4, 5, 0), T(0, 2, 4)}));
    // This is the seventh-corner case: the fifth triangle, (4,6,0), is the one that
    // subTriangles(7) leaves out.
    EXPECT_EQ(fan(mesh, p7), (std::vector<T>{T(0, 1, 2), T(2, 3, 4), T(4, 5, 6), T(0, 2, 4), T(4, 6, 0)}));
    // The mesh holds no points here, so only the corner counts drive these results.
    for (int n = 3; n <= 40; ++n) {
        std::vector<int> corners(n);
        for (int k = 0; k < n; ++k)
            corners[k] = k;
        const int p = mesh.addPolygon(corners.data(), n);
        EXPECT_EQ(static_cast<int>(fan(mesh, p).size()), n - 2) << n;
    }
}

// --- polygon edges -----------------------------------------------------------------------------

class TwoTriangles : public ::testing::Test {
protected:
    CFlatMesh mesh;
    // This is the unit square cut along the 1-2 diagonal. Face 0 runs the shared side as 1 -> 2
    // and face 1 runs it as 2 -> 1.
    void SetUp() override
    {
        addPoint(mesh, 0, 0, 0);
        addPoint(mesh, 1, 0, 0);
        addPoint(mesh, 0, 1, 0);
        addPoint(mesh, 1, 1, 0);
        addFace(mesh, {0, 1, 2});
        addFace(mesh, {2, 1, 3});
        // ASSERT inside SetUp stops the test if the edge list cannot be built.
        ASSERT_TRUE(mesh.buildPolygonEdges());
    }
};

TEST_F(TwoTriangles, SixRecordsInUnorderedPairOrderWithAdjacentTwins)
{
    // Each triangle has three sides, so there are six directed records, and the shared side
    // appears once per direction.
    ASSERT_EQ(mesh.polygonEdges.count, 6);
    const Edge *e = mesh.polygonEdges.items;
    // The records must be in non-decreasing order under lessPolygonEdge.
    for (int i = 1; i < 6; ++i)
        EXPECT_FALSE(Mesh::lessPolygonEdge(e[i], e[i - 1])) << i;
    int twins = 0;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(e[i].flag, 0);
        // Twins are found by unordered pair, through the low and high vertex, so both directions
        // of side {1,2} match.
        if (e[i].lowVertex() == 1 && e[i].highVertex() == 2) {
            ++twins;
            // Each twin's other field names the opposite polygon: 1 for polygon 0's record and 0
            // for polygon 1's.
            EXPECT_EQ(e[i].other, e[i].polygon == 0 ? 1 : 0);
        } else {
            EXPECT_EQ(e[i].other, -1);
            EXPECT_EQ(mesh.getTwinEdgeIndex(i), -1);
            EXPECT_EQ(mesh.getTwinEdge(i), nullptr);
        }
    }
    EXPECT_EQ(twins, 2);
    const int a = mesh.findPolygonEdge(1, 2);
    const int b = mesh.findPolygonEdge(2, 1);
    // The comparison ignores direction, so 1 -> 2 and 2 -> 1 sort next to each other.
    EXPECT_EQ(std::abs(a - b), 1);
}

TEST_F(TwoTriangles, LookupTable)
{
    struct Case {
        const char *what;
        const Edge *got;
        // A from value below zero marks a case that expects a null pointer.
        int from, to, polygon;  // -1: null expected
    };
    const Case cases[] = {
        {"twin of (1,2)", mesh.getTwinOfEdge(1, 2), 2, 1, 1},
        {"twin of (2,1)", mesh.getTwinOfEdge(2, 1), 1, 2, 0},
        {"neighbour of polygon 0 corner 1 forward", mesh.getNeighbourEdge(0, 1, 1), 2, 1, 1},
        {"neighbour of polygon 1 corner 1 backward", mesh.getNeighbourEdge(1, 1, -1), 1, 2, 0},
        {"neighbour across a boundary side", mesh.getNeighbourEdge(0, 0, 1), -1, -1, -1},
        {"twin of a boundary side", mesh.getTwinOfEdge(0, 1), -1, -1, -1},
        {"twin of an absent side", mesh.getTwinOfEdge(0, 3), -1, -1, -1},
        {"record -1", mesh.getPolygonEdge(-1), -1, -1, -1},
        {"record count", mesh.getPolygonEdge(6), -1, -1, -1},
    };
    for (const Case &c : cases) {
        if (c.from < 0) {
            EXPECT_EQ(c.got, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(c.got, nullptr) << c.what;
        EXPECT_EQ(c.got->from, c.from) << c.what;
        EXPECT_EQ(c.got->to, c.to) << c.what;
        EXPECT_EQ(c.got->polygon, c.polygon) << c.what;
    }
    // Stepping back from corner 1 of polygon 0 returns the side between corners 0 and 1, stored in
    // the polygon's own direction, 0 -> 1.
    const int i01 = mesh.getPolygonEdgeIndex(0, 1, -1);
    ASSERT_GE(i01, 0);
    EXPECT_EQ(mesh.polygonEdges.items[i01].from, 0);
    EXPECT_EQ(mesh.polygonEdges.items[i01].to, 1);
    // findPolygonEdge is directed: only 0 -> 1 is stored for this pair.
    EXPECT_EQ(mesh.findPolygonEdge(1, 0), -1);  // present only the other way
    EXPECT_EQ(mesh.findPolygonEdge(0, 3), -1);

    int facet = -1;
    EXPECT_TRUE(mesh.findFacetWithEdge(1, 2, facet));
    EXPECT_EQ(facet, 0);
    // Face 1 = (2,1,3) closes with the side 3 -> 2.
    EXPECT_TRUE(mesh.findFacetWithEdge(3, 2, facet));
    EXPECT_EQ(facet, 1);
    EXPECT_FALSE(mesh.hasDirectedEdge(1, 0));
    // 2 -> 0 is face 0's closing side, while 1 -> 0 is never stored.
    EXPECT_TRUE(mesh.hasDirectedEdge(2, 0));
}

TEST_F(TwoTriangles, EdgeIndexOfAnotherPolygonsRecordIsReported)
{
    // Polygon 1 does not own the side 1 -> 2; asking for it by polygon 1 finds polygon 0's record.
    testing::internal::CaptureStdout();
    // Corner 1 plus 2 wraps to corner 0 of polygon 1, which is vertex 2. The side 1 -> 2 belongs
    // to polygon 0, so the returned record is polygon 0's, and a line is printed to standard
    // output.
    const int i = mesh.getPolygonEdgeIndex(1, 1, 2);  // (corner 1, corner 3) = (1, 2)
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_GE(i, 0);
    EXPECT_EQ(mesh.polygonEdges.items[i].polygon, 0);
    EXPECT_EQ(out, " lPolyg edge failure ! \n");
}

TEST(PolygonEdgeList, EmptyListAndRecordRules)
{
    CFlatMesh mesh;
    // With no records built, the lookups return -1 or null instead of failing.
    EXPECT_EQ(mesh.findPolygonEdge(0, 1), -1);
    EXPECT_EQ(mesh.getTwinOfEdge(0, 1), nullptr);
    EXPECT_EQ(mesh.getPolygonEdge(0), nullptr);

    Edge e;
    EXPECT_EQ(e.from, -1);
    EXPECT_EQ(e.polygon, -1);
    EXPECT_EQ(e.other, -1);
    EXPECT_EQ(e.flag, 0);
    // The record size is pinned at 24 bytes, so adding a field trips this check.
    EXPECT_EQ(sizeof(Edge), 24u);
    // The first call fills polygon, the second fills other, and a third is refused with both slots
    // left as they were.
    EXPECT_TRUE(e.addPolygon(4));
    EXPECT_TRUE(e.addPolygon(5));
    EXPECT_FALSE(e.addPolygon(6));
    EXPECT_EQ(e.polygon, 4);
    EXPECT_EQ(e.other, 5);
    // Passing -1 clears both slots and reports success.
    EXPECT_TRUE(e.addPolygon(-1));
    EXPECT_EQ(e.polygon, -1);
    EXPECT_EQ(e.other, -1);
    const Edge f(3, 7);
    EXPECT_EQ(f.from, 3);
    EXPECT_EQ(f.to, 7);
    EXPECT_EQ(f.polygon, -1);
    // Ordering uses the unordered pair, so (7,3) and (3,7) compare equal. {2,5} sorts before {3,7}
    // because its low vertex 2 is below 3.
    EXPECT_FALSE(Mesh::lessPolygonEdge(Edge(7, 3), f));
    EXPECT_FALSE(Mesh::lessPolygonEdge(f, Edge(7, 3)));
    EXPECT_TRUE(Mesh::lessPolygonEdge(Edge(5, 2), f));
}

// --- facet measures ----------------------------------------------------------------------------

TEST(FacetMeasures, Table)
{
    CFlatMesh mesh;
    addPoint(mesh, 0, 0, 0);
    addPoint(mesh, 1, 0, 0);
    addPoint(mesh, 1, 1, 0);
    addPoint(mesh, 0, 1, 0);
    // The square runs counter-clockwise about +z, so its normal is +z, its area is 1 and its
    // perimeter is 4.
    const int square = addFace(mesh, {0, 1, 2, 3});
    // The right triangle has area 0.5 and perimeter 1 + 1 + √2.
    const int right = addFace(mesh, {0, 1, 3});
    const int down = addFace(mesh, {0, 3, 1});
    // A two-corner facet encloses nothing. The tests expect area 0, a zero normal and quality
    // DBL_MAX, which differs from the 0 that a collinear triangle gets.
    const int sliver = addFace(mesh, {0, 1});
    CVector<float, 3> n;

    EXPECT_NEAR(mesh.getFacetAreaNormal(square, n), 1.0, 1e-12);
    EXPECT_FLOAT_EQ(n[2], 1.0f);
    EXPECT_NEAR(mesh.getFacetArea(square), 1.0, 1e-12);
    EXPECT_NEAR(mesh.getFacetPerimeter(square), 4.0, 1e-12);

    EXPECT_NEAR(mesh.getFacetAreaNormal(right, n), 0.5, 1e-12);
    EXPECT_FLOAT_EQ(n[2], 1.0f);
    EXPECT_NEAR(mesh.getFacetPerimeter(right), 2.0 + std::sqrt(2.0), 1e-6);
    mesh.getFacetAreaNormal(down, n);
    EXPECT_FLOAT_EQ(n[2], -1.0f);  // right-hand rule of the corner order

    EXPECT_EQ(mesh.getFacetAreaNormal(sliver, n), 0.0);
    EXPECT_EQ(n[0], 0.0f);
    EXPECT_EQ(n[1], 0.0f);
    EXPECT_EQ(n[2], 0.0f);
    EXPECT_EQ(mesh.getFacetQuality(sliver), DBL_MAX);

    // The sliver adds 0, so the total is 1 + 0.5 + 0.5.
    EXPECT_NEAR(mesh.getTotalArea(), 1.0 + 0.5 + 0.5, 1e-12);
}

TEST(FacetMeasures, QualityAndCornerAngles)
{
    CFlatMesh mesh;
    addPoint(mesh, 0, 0, 0);
    addPoint(mesh, 1, 0, 0);
    addPoint(mesh, 0.5f, float(std::sqrt(3.0) / 2.0), 0);
    addPoint(mesh, 2, 0, 0);
    // Three points on one line whose straight corner rounds to a cosine just above 1.
    const float a[3] = {-1.88243878f, -0.926635742f, -0.619395256f};
    const float d[3] = {-0.672535419f, 1.01847649f, 2.61323452f};
    float b[3], c[3];
    for (int i = 0; i < 3; ++i) {
        b[i] = a[i] + d[i];
        c[i] = b[i] + d[i];
    }
    addPoint(mesh, a[0], a[1], a[2]);
    addPoint(mesh, b[0], b[1], b[2]);
    addPoint(mesh, c[0], c[1], c[2]);
    const int equilateral = addFace(mesh, {0, 1, 2});
    const int collinear = addFace(mesh, {0, 1, 3});
    const int straight = addFace(mesh, {4, 5, 6});
    // An equilateral triangle scores 1, and a collinear one scores exactly 0.
    EXPECT_NEAR(mesh.getFacetQuality(equilateral), 1.0, 1e-6);
    EXPECT_EQ(mesh.getFacetQuality(collinear), 0.0);
    EXPECT_NEAR(mesh.getFacetQuality(straight), 0.0, 1e-3);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(mesh.getCornerAngle(equilateral, k), M_PI / 3.0, 1e-6) << k;
    // Corner 1 lies on the straight run 0 -> 1 -> 3.
    EXPECT_NEAR(mesh.getCornerAngle(collinear, 1), M_PI, 1e-6);
    const double angle = mesh.getCornerAngle(straight, 1);
    // The cosine rounds just past the end of its range, yet the test requires exactly π rather
    // than NaN. The angle computation must therefore hold the cosine within [-1, 1].
    EXPECT_FALSE(std::isnan(angle));
    EXPECT_EQ(angle, M_PI);
    // At corner 0 the other two points lie in the same direction, so the angle is near 0.
    EXPECT_NEAR(mesh.getCornerAngle(straight, 0), 0.0, 1e-3);
}

TEST(FacetMeasures, RegularHeptagonAreaFromFiveFanTriangles)
{
    typedef std::tuple<int, int, int> T;
    CFlatMesh mesh;
    const int p = addRegularPolygon(mesh, 7, 2.0f);
    const std::vector<T> triangles = fan(mesh, p);
    ASSERT_EQ(triangles.size(), 5u);
    EXPECT_EQ(triangles.back(), T(4, 6, 0));
    CVector<float, 3> n;
    // A regular n-gon of radius r has area (n/2)·r²·sin(2π/n). With n = 7 and r = 2 that is
    // 3.5·4·sin(2π/7).
    const double expected = 3.5 * 4.0 * std::sin(2.0 * M_PI / 7.0);
    // The area matches only if all five triangulator triangles are summed, including (4,6,0).
    EXPECT_NEAR(mesh.getFacetAreaNormal(p, n), expected, 1e-6 * expected);
    EXPECT_FLOAT_EQ(n[2], 1.0f);
}

TEST(FacetNormals, TriangleNormalThresholds)
{
    CFlatMesh mesh;
    addPoint(mesh, 0, 0, 0);
    addPoint(mesh, 1, 0, 0);
    addPoint(mesh, 2, 0, 0);
    // The base is 1 and the height is 2e-7, so the area is 1e-7.
    addPoint(mesh, 0, 2e-7f, 0);  // triangle (0, 1, 3) has area 1e-7
    const int thin = addFace(mesh, {0, 1, 3});
    CVector<float, 3> n(5.0f, 5.0f, 5.0f);
    // Three points on one line give false, and the output is set to zero.
    EXPECT_FALSE(mesh.getTriangleNormal(0, 1, 2, n));
    EXPECT_EQ(n[0], 0.0f);
    EXPECT_EQ(n[1], 0.0f);
    EXPECT_EQ(n[2], 0.0f);
    EXPECT_TRUE(mesh.getTriangleNormal(0, 1, 3, n));
    EXPECT_FLOAT_EQ(n[2], 1.0f);
    // The same thin triangle is rejected when asked for by facet, yet getFacetNormal still gives
    // it a normal.
    EXPECT_FALSE(mesh.getTriangleFacetNormal(thin, n));
    // A degenerate triangle still has a facet normal.
    EXPECT_TRUE(mesh.getFacetNormal(thin, n));
    CVector<float, 3> untouched(7.0f, 7.0f, 7.0f);
    // A missing vertex gives false and leaves the output vector unchanged.
    EXPECT_FALSE(mesh.getTriangleNormal(0, 1, 99, untouched));
    EXPECT_EQ(untouched[0], 7.0f);
}

// Whether a triangle has a normal does not depend on the scale: the corner of a round hole of 50
// vertices at radius 1 has one, flat, upright or tilted and shifted, at 1e-3 as at 1e5 (at 1e-3
// its area, 1e-9, was taken for degenerate); a sliver whose height is 2e-10 of its base has none
// at any scale (at 1e5 its area is 1), nor have three points on a line.
TEST(FacetNormals, TriangleNormalIsTheSameAtEveryScale)
{
    // Points 0..2 are three consecutive corners, at angles -step, 0 and step, of a 50-vertex
    // circle of radius 1.
    const double step = 2.0 * M_PI / 50.0;
    const double c = std::cos(0.6), s = std::sin(0.6);
    struct Turn {
        const char *name;
        double m[3][3];
        // The sliver and line checks run only for turns marked exact.
        bool exact;  // the sliver and the line keep their shape in floats
    };
    const Turn turns[] = {{"flat", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, true},
                          {"upright", {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, true},
                          {"tilted", {{c, -s, 0}, {s * c, c * c, -s}, {s * s, c * s, c}}, false}};
    for (double scale : {1e-3, 1e-2, 1.0, 1e5})
        for (const Turn &t : turns) {
            SCOPED_TRACE(std::string(t.name) + " at " + std::to_string(scale));
            CFlatMesh mesh;
            auto add = [&](double x, double y, double shift) {
                // Rotates (x, y, 0), scales it, then adds shift·scale·(3, -1, 2). Only the hole
                // corner points are shifted.
                addPoint(mesh, float(scale * (t.m[0][0] * x + t.m[0][1] * y) + 3.0 * shift * scale),
                         float(scale * (t.m[1][0] * x + t.m[1][1] * y) - shift * scale),
                         float(scale * (t.m[2][0] * x + t.m[2][1] * y) + 2.0 * shift * scale));
            };
            for (int k = -1; k <= 1; ++k)
                add(std::cos(k * step), std::sin(k * step), 1.0);
            add(0.0, 0.0, 0.0);
            add(1.0, 0.0, 0.0);
            // This is the sliver: base 1 and height 2e-10.
            add(0.5, 2e-10, 0.0);
            add(2.0, 0.0, 0.0);
            CVector<float, 3> n;
            ASSERT_TRUE(mesh.getTriangleNormal(0, 1, 2, n));
            // The normal must line up with the turned z axis to within 1e-6.
            EXPECT_GT(n[0] * t.m[0][2] + n[1] * t.m[1][2] + n[2] * t.m[2][2], 1.0 - 1e-6);
            if (t.exact) {
                EXPECT_FALSE(mesh.getTriangleNormal(3, 4, 5, n));
                EXPECT_FALSE(mesh.getTriangleNormal(3, 4, 6, n));
            }
        }
}

TEST(FacetNormals, QuadAndBowTieSumUnitNormalsOfSubTriangles)
{
    CFlatMesh mesh;
    addPoint(mesh, 0, 0, 0);
    addPoint(mesh, 2, 0, 0);
    addPoint(mesh, 2, 1, 0);
    // Vertex 3 is lifted to z = 1, so the quad is not planar.
    addPoint(mesh, 0, 1, 1);
    const int quad = addFace(mesh, {0, 1, 2, 3});
    const int bowTie = addFace(mesh, {0, 2, 1, 3});
    CVector<float, 3> n;
    ASSERT_TRUE(mesh.getFacetNormal(quad, n));
    // Unit normals of (0,1,2): (0,0,1), and of (2,3,0): (-2,0,1) x (-2,-1,0) = (1,-2,2) / 3.
    double e[3] = {1.0 / 3.0, -2.0 / 3.0, 1.0 + 2.0 / 3.0};
    // The expected normal is the sum of the two sub-triangle unit normals, scaled to length 1.
    double len = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(n[i], e[i] / len, 1e-6) << i;
    ASSERT_TRUE(mesh.getFacetNormal(bowTie, n));
    // (0,2,1): (2,1,0) x (2,0,0) = (0,0,-2) -> (0,0,-1); (1,3,0): (-2,1,1) x (-2,0,0) = (0,-2,2).
    double b[3] = {0.0, -1.0 / std::sqrt(2.0), -1.0 + 1.0 / std::sqrt(2.0)};
    // The bow tie's two halves face partly opposite ways, so their normals partly cancel before
    // the sum is normalised.
    len = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(n[i], b[i] / len, 1e-6) << i;
    // Facets -1 and 2 are out of range, because only two faces exist.
    EXPECT_FALSE(mesh.getFacetNormal(-1, n));
    EXPECT_FALSE(mesh.getFacetNormal(2, n));
}

TEST(FacetGeometry, CentroidPointAndLoopLengths)
{
    CFlatMesh mesh;
    addPoint(mesh, 0, 0, 0);
    addPoint(mesh, 2, 0, 0);
    addPoint(mesh, 2, 2, 0);
    addPoint(mesh, 0, 2, 0);
    // This is a 2 by 2 square, so its centroid is (1, 1).
    const int quad = addFace(mesh, {0, 1, 2, 3});
    CVertex<float, 3> c;
    ASSERT_TRUE(mesh.getFacetCentroid(quad, c));
    EXPECT_FLOAT_EQ(c[0], 1.0f);
    EXPECT_FLOAT_EQ(c[1], 1.0f);
    EXPECT_FALSE(mesh.getFacetCentroid(-1, c));
    EXPECT_FALSE(mesh.getFacetCentroid(mesh.getFacetCount(), c));
    // One weight per corner. Half on corner 0 and half on corner 1 gives the midpoint of side 0-1,
    // which is (1, 0).
    const float w[4] = {0.5f, 0.5f, 0.0f, 0.0f};
    ASSERT_TRUE(mesh.getFacetPoint(quad, c, w));
    EXPECT_FLOAT_EQ(c[0], 1.0f);
    EXPECT_FLOAT_EQ(c[1], 0.0f);
    EXPECT_FALSE(mesh.getFacetPoint(quad, c, nullptr));

    ZQ::List<int> loop;
    ZQ::List<double> lengths;
    for (int i : {0, 1, 2, 3})
        loop.append(i);
    // The loop is closed, so four vertices give four lengths, including the 3 -> 0 side, each
    // equal to 2.
    ASSERT_TRUE(mesh.getLoopEdgeLengths(loop, lengths));
    ASSERT_EQ(lengths.count, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(lengths.items[i], 2.0);
    loop.clear();
    loop.append(2);
    // A one-vertex loop fails and leaves the output list empty.
    EXPECT_FALSE(mesh.getLoopEdgeLengths(loop, lengths));
    EXPECT_EQ(lengths.count, 0);
}

TEST(FacetGeometry, GetTriangleFailsWhenACornerFails)
{
    CFlatMesh mesh;
    addPoint(mesh, 0, 0, 0);
    addPoint(mesh, 1, 0, 0);
    const int bad = addFace(mesh, {0, 1, 7});  // vertex 7 does not exist
    CVertex<float, 3> a, b, c;
    testing::internal::CaptureStdout();
    // Both the float and the double forms fail on the missing vertex, and each prints a message
    // naming the bad index.
    EXPECT_FALSE(mesh.getTriangle(bad, a, b, c));
    CVertex<double, 3> da, db, dc;
    EXPECT_FALSE(mesh.getTriangleD(bad, da, db, dc));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("pIndex out of range. 7 6"), std::string::npos);
    // A repeated vertex is accepted, so only existence is checked here, not shape.
    EXPECT_TRUE(mesh.getTriangle(addFace(mesh, {0, 1, 0}), a, b, c));
}

TEST(FacetGeometry, BoundingBox)
{
    CFlatMesh mesh;
    // With no points the box is inverted: FLT_MAX minima and -FLT_MAX maxima.
    mesh.computeBoundingBox();
    CBox<float, 3> box = mesh.getBoundingBox();
    EXPECT_EQ(box.minCorner[0], FLT_MAX);
    EXPECT_EQ(box.maxCorner[2], -FLT_MAX);
    addPoint(mesh, 1, -2, 3);
    addPoint(mesh, -1, 5, 0);
    // The box reflects new points only after computeBoundingBox is called again.
    mesh.computeBoundingBox();
    box = mesh.getBoundingBox();
    EXPECT_EQ(box.minCorner[0], -1.0f);
    EXPECT_EQ(box.minCorner[1], -2.0f);
    EXPECT_EQ(box.maxCorner[1], 5.0f);
    EXPECT_EQ(box.maxCorner[2], 3.0f);
}

// --- in-plane distance and facet values --------------------------------------------------------

TEST(DistanceToPolygonInPlane, NearestSideWithFootOnIt)
{
    CVertex<float, 3> square[4] = {CVertex<float, 3>(0, 0, 0), CVertex<float, 3>(1, 0, 0),
                                   CVertex<float, 3>(1, 1, 0), CVertex<float, 3>(0, 1, 0)};
    CVertex<float, 3> p(0.5f, 0.25f, 0.0f);
    CVector<float, 3> u(1, 0, 0), v(0, 1, 0);
    int a = -5, b = -5;
    // A single corner forms no side, so the result is DBL_MAX and a is left unchanged.
    EXPECT_EQ(distanceToPolygonInPlane(square, 1, p, u, v, a, b), DBL_MAX);
    EXPECT_EQ(a, -5);
    // The nearest side is 0 -> 1 at distance 0.25, and 0.0625 = 0.25², so the result is a squared
    // distance.
    EXPECT_NEAR(distanceToPolygonInPlane(square, 4, p, u, v, a, b), 0.0625, 1e-9);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    // Beyond a corner no side has its foot on it, and corners do not count as points.
    CVertex<float, 3> outside(2.0f, 2.0f, 0.0f);
    EXPECT_EQ(distanceToPolygonInPlane(square, 4, outside, u, v, a, b), DBL_MAX);
}

// A facet has a value only if values has an entry at its index. The colour is taken from that
// value over rangeMin to rangeMax.
TEST(FacetValues, PresenceAndColour)
{
    CFlatMesh mesh;
    // Zero facets need zero values, so the check passes.
    EXPECT_TRUE(mesh.hasFacetValues());  // no facets, no values
    addPoint(mesh, 0, 0, 0);
    addPoint(mesh, 1, 0, 0);
    addPoint(mesh, 0, 1, 0);
    addFace(mesh, {0, 1, 2});
    addFace(mesh, {0, 2, 1});
    EXPECT_FALSE(mesh.hasFacetValues());
    mesh.facetValues.values.append(1.0f);
    CColorRGBA colour(0.25f, 0.25f, 0.25f, 0.25f);
    // A failed lookup leaves the colour unchanged.
    EXPECT_FALSE(mesh.getFacetValueColor(1, colour));  // no value for facet 1
    EXPECT_EQ(colour.red, 0.25f);
    mesh.facetValues.values.append(-3.0f);
    mesh.facetValues.rangeMin = -4.0;
    mesh.facetValues.rangeMax = 4.0;
    EXPECT_TRUE(mesh.hasFacetValues());
    EXPECT_FALSE(mesh.getFacetValueColor(-1, colour));
    EXPECT_FALSE(mesh.getFacetValueColor(2, colour));
    for (int f = 0; f < 2; ++f) {
        ASSERT_TRUE(mesh.getFacetValueColor(f, colour));
        // The colour must equal colorHueRange with these fixed arguments, and alpha is forced to
        // 1.
        const CColorRGBA e = glTools::colorHueRange(mesh.facetValues.values.items[f], -4.0, 4.0, true, 0.7, 0.5, 0, 360);
        EXPECT_EQ(colour.red, e.red);
        EXPECT_EQ(colour.green, e.green);
        EXPECT_EQ(colour.blue, e.blue);
        EXPECT_EQ(colour.alpha, 1.0f);
    }
}

// --- base defaults -----------------------------------------------------------------------------

TEST(BaseMeshDefaults, TrianglesOnlyThroughTheirCorners)
{
    TriangleSoup soup;
    soup.add({0, 0, 0, 1, 0, 0, 0, 1, 0});
    soup.add({0, 0, 1, 0, 1, 1, 1, 0, 1});
    // The base takes its facet count from getTriangleCount, and each triangle contributes three
    // vertices.
    EXPECT_EQ(soup.getFacetCount(), 2);
    EXPECT_EQ(soup.getVertexCount(1), 6);
    EXPECT_EQ(soup.getCornerCount(1), 3);
    EXPECT_EQ(soup.getCornerCount(2), 0);
    // There is no shared vertex list, so there is no corner index.
    EXPECT_EQ(soup.getCornerIndex(0, 0), -1);
    CVertex<float, 3> v;
    EXPECT_FALSE(soup.getCorner(2, 0, v));
    // Corner 4 reaches triangle 1's corner 1, (0,1,1).
    EXPECT_TRUE(soup.getCorner(1, 4, v));  // corner 4 is corner 1
    EXPECT_EQ(v[1], 1.0f);
    EXPECT_FALSE(soup.getVertex(0, v));
    // Building edges and undoing both fail through the base defaults.
    EXPECT_FALSE(soup.buildPolygonEdges());
    EXPECT_FALSE(soup.undo());
    CVector<float, 3> n;
    ASSERT_TRUE(soup.getFacetNormal(1, n));
    // (0,1,0) × (1,0,0) = (0,0,-1), worked out from the corners in order.
    EXPECT_FLOAT_EQ(n[2], -1.0f);
    EXPECT_FALSE(soup.modified);
    // An out-of-range facet leaves modified false.
    EXPECT_FALSE(soup.deleteFacet(2));
    EXPECT_FALSE(soup.modified);
    EXPECT_FALSE(soup.deleteFacet(0));  // the base deletes nothing but marks the mesh
    EXPECT_TRUE(soup.modified);
    EXPECT_EQ(soup.getFacetCount(), 2);
    EXPECT_TRUE(soup.lock());
    // lock can be taken again by its holder, and each lock is matched by one unlock.
    EXPECT_TRUE(soup.lock());  // the holder may enter again
    EXPECT_TRUE(soup.unlock());
    EXPECT_TRUE(soup.unlock());
}

TEST(BaseMeshDefaults, UndoListOwnsItsItems)
{
    TriangleSoup soup;
    int deleted = 0;
    EXPECT_FALSE(soup.canUndo());
    EXPECT_TRUE(soup.clearUndo());
    // A null item is refused and the list stays empty.
    EXPECT_FALSE(soup.pushUndo(nullptr));
    EXPECT_FALSE(soup.canUndo());
    EXPECT_TRUE(soup.pushUndo(new CountingItem(&soup, &deleted)));
    EXPECT_TRUE(soup.canUndo());
    // Clearing deletes each held item, which raises the counter to 1.
    EXPECT_TRUE(soup.clearUndo());
    EXPECT_FALSE(soup.canUndo());
    EXPECT_EQ(deleted, 1);
    {
        TriangleSoup other;
        // Destroying the mesh deletes the item it still holds.
        other.pushUndo(new CountingItem(&other, &deleted));
    }
    EXPECT_EQ(deleted, 2);
}

TEST(BaseMeshDefaults, AppendMeshSkipsFacetsOfMoreThanTwentyCorners)
{
    CFlatMesh source;
    addPoint(source, 0, 0, 0);
    addPoint(source, 1, 0, 0);
    addPoint(source, 0, 1, 0);
    addPoint(source, 1, 1, 0);
    addFace(source, {0, 1, 2});
    std::vector<int> big(21);
    for (int k = 0; k < 21; ++k)
        big[k] = k % 4;
    // This face has 21 corners, one more than appendMesh accepts, so it is skipped.
    source.addPolygon(big.data(), 21);
    addFace(source, {2, 1, 3});

    CFlatMesh target;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(target.appendMesh(source));
    const std::string out = testing::internal::GetCapturedStdout();
    // The printed line and the final four vertices show that two duplicate points were merged
    // away.
    EXPECT_EQ(out, "Stitch Vertices: will delete 2 Vertices. wiht dTol=1e-08\n");
    ASSERT_EQ(target.getFacetCount(), 2);
    EXPECT_EQ(target.getVertexCount(1), 4);
    // appendMesh leaves the edge list built: six records for the two copied triangles.
    EXPECT_EQ(target.polygonEdges.count, 6);
    EXPECT_TRUE(target.modified);
    CVertex<float, 3> a, b;
    for (int f = 0; f < 2; ++f)
        for (int k = 0; k < 3; ++k) {
            // Target facets 0 and 1 must match source facets 0 and 2 corner by corner, because the
            // large face in between was dropped.
            source.getCorner(f == 0 ? 0 : 2, k, a);
            target.getCorner(f, k, b);
            EXPECT_EQ(a[0], b[0]);
            EXPECT_EQ(a[1], b[1]);
        }
}

TEST(CentroidRecords, CopyKeepsItsOwnCoordinates)
{
    Mesh::CFacetCentroid a;
    EXPECT_EQ(a.facet, -1);
    // coords points into the record's own position array.
    EXPECT_EQ(a.coords, a.position);
    a.position[0] = 1.5f;
    a.facet = 4;
    // Copying and assigning both re-point coords at the copy's own storage, so the copies never
    // alias the source.
    Mesh::CFacetCentroid b(a);
    EXPECT_EQ(b.coords, b.position);
    EXPECT_EQ(b[0], 1.5f);
    EXPECT_EQ(b.facet, 4);
    Mesh::CFacetCentroid c;
    c = a;
    EXPECT_EQ(c.coords, c.position);
    EXPECT_EQ(c[0], 1.5f);

    CFlatMesh mesh;
    mesh.centroids = new Mesh::CFacetCentroid[2];
    mesh.centroids[0].position[0] = mesh.centroids[0].position[1] = mesh.centroids[0].position[2] = 1.0f;
    mesh.centroidHash.insert(&mesh.centroids[0], true, true);
    EXPECT_EQ(mesh.centroidHash.cellCount(), 1);
    // Afterwards centroids is null and the hash holds no cells.
    mesh.clearCentroidHash();
    EXPECT_EQ(mesh.centroids, nullptr);
    EXPECT_EQ(mesh.centroidHash.cellCount(), 0);
}

TEST(HitRecords, CopyOwnsItsCoordinates)
{
    Mesh::CBaseMesh::CBaseHitInfo hit;
    EXPECT_EQ(hit.facet, -1);
    EXPECT_EQ(hit.isFallback, 0);
    hit[0] = 2.0f;
    hit.normal[2] = 1.0f;
    hit.facet = 3;
    hit.distance = 0.5;
    Mesh::CBaseMesh::CBaseHitInfo copy(hit);
    // The copy has its own coordinate and normal storage, with the same values as the original.
    EXPECT_NE(copy.coords, hit.coords);
    EXPECT_NE(copy.normal.coords, hit.normal.coords);
    EXPECT_EQ(copy[0], 2.0f);
    EXPECT_EQ(copy.normal[2], 1.0f);
    EXPECT_EQ(copy.facet, 3);
    EXPECT_EQ(copy.distance, 0.5);
}

TEST(StlRecords, FillCopiesTheFourPoints)
{
    CFlatMesh mesh;
    CStlFacet record;
    CVertex<float, 3> a(1, 2, 3), b(4, 5, 6), c(7, 8, 9);
    CVector<float, 3> n(0, 0, 1);
    // The normal and all three corners are copied into the record.
    EXPECT_TRUE(mesh.fillStlFacet(record, a, b, c, n));
    EXPECT_EQ(record.normal[2], 1.0f);
    EXPECT_EQ(record.corner0[0], 1.0f);
    EXPECT_EQ(record.corner1[1], 5.0f);
    EXPECT_EQ(record.corner2[2], 9.0f);
}
