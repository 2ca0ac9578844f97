// Bridges across boundary gaps and the peeling of boundary facets.
#include <gtest/gtest.h>

#include <cmath>

#include "mesh/boundary_repair.h"
#include "mesh/flat_mesh.h"
#include "numerics/progress.h"
#include "support/capture_output.h"
#include "tests/mesh/hole_fixtures.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "section_fixtures.h"
#include "support/mesh_fixtures.h"

namespace {

// A plate of quads in z = 0 from (x0, y0), nx by ny cells of the given size.
void addPlate(CFlatMesh &mesh, double x0, double y0, int nx, int ny, double size)
{
    // base offsets the vertex numbers, so several plates can share one mesh; vertices go row by
    // row, nx + 1 per row.
    const int base = mesh.getVertexCount();
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            meshfixture::addPoint(mesh, float(x0 + i * size), float(y0 + j * size), 0.0f);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            // a is the lower-left corner of cell (i, j). a + 1 lies to its right, a + nx + 2 above
            // that, and a + nx + 1 above a, giving counter-clockwise quads about +z.
            const int a = base + j * (nx + 1) + i;
            meshfixture::addFace(mesh, {a, a + 1, a + nx + 2, a + nx + 1});
        }
}

// Returns the first vertex within 1e-6 of (x, y), whatever its z, or -1 when none matches.
int vertexAt(const CFlatMesh &mesh, float x, float y)
{
    CVertex<float, 3> v;
    for (int i = 0; i < mesh.getVertexCount(); ++i)
        if (mesh.getVertex(i, v) && std::fabs(v[0] - x) < 1e-6f && std::fabs(v[1] - y) < 1e-6f)
            return i;
    return -1;
}

// The open-boundary record between the vertices at (xa, ya) and (xb, yb).
Mesh::CBaseMesh::CPolygonEdge *boundaryEdge(CFlatMesh &mesh, float xa, float ya, float xb, float yb)
{
    // other < 0 selects a record with nothing across it, in either direction. A missing vertex
    // gives -1, which no from or to equals, so the result is nullptr.
    const int a = vertexAt(mesh, xa, ya), b = vertexAt(mesh, xb, yb);
    for (int i = 0; i < mesh.polygonEdges.count; ++i) {
        Mesh::CBaseMesh::CPolygonEdge &e = mesh.polygonEdges.items[i];
        if (e.other < 0 && ((e.from == a && e.to == b) || (e.from == b && e.to == a)))
            return &e;
    }
    return nullptr;
}

// All four control points start at (-9, -9, -9), so a test can tell whether the call under test
// wrote to the curve.
NurbsSurf *fourPointCubic()
{
    const knots k(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *c = new NurbsSurf(&k, nullptr);
    c->parametricKind = 0;
    for (int i = 0; i < 4; ++i)
        c->setControlPoint(i, 0, Vector(-9.0, -9.0, -9.0));
    return c;
}

Vector controlPoint(NurbsSurf *c, int i)
{
    double w = 1.0;
    return c->pointAndWeight(i, 0, w);
}

}  // namespace

TEST(BoundaryRepair, BridgeCasesTable)
{
    // Plate 1 [0, 1] x [0, 3]; plate 2 [1.5, 2.5] x [0, 3] beside it; plate 3 [1.5, 2.5] x [3.5, 4.5]
    // above and to the right.
    CFlatMesh mesh;
    // With the vertex at (1, 1.5) on plate 1's right border, "facing" lies 0.5 away on plate 2's
    // left border. "across" is the bottom of plate 3 at y = 3.5, running at right angles to plate
    // 1's side. "sameRun" is plate 1's own right border above the vertex.
    addPlate(mesh, 0.0, 0.0, 2, 6, 0.5);
    addPlate(mesh, 1.5, 0.0, 2, 6, 0.5);
    addPlate(mesh, 1.5, 3.5, 2, 2, 0.5);
    mesh.computeBoundingBox();
    mesh.buildPolygonEdges();
    const int vertex = vertexAt(mesh, 1.0f, 1.5f);
    ASSERT_GE(vertex, 0);

    struct Case {
        const char *name;
        int vertex;
        Mesh::CBaseMesh::CPolygonEdge *edge;
        float distance, parameter;
        bool accepted;
        double handle;  // expected |P1 - P0| when accepted
        bool touched;
    };
    Mesh::CBaseMesh::CPolygonEdge *facing = boundaryEdge(mesh, 1.5f, 1.5f, 1.5f, 2.0f);
    Mesh::CBaseMesh::CPolygonEdge *across = boundaryEdge(mesh, 1.5f, 3.5f, 2.0f, 3.5f);
    Mesh::CBaseMesh::CPolygonEdge *sameRun = boundaryEdge(mesh, 1.0f, 2.5f, 1.0f, 3.0f);
    ASSERT_NE(facing, nullptr);
    ASSERT_NE(across, nullptr);
    ASSERT_NE(sameRun, nullptr);
    // Accepted handles are 0.3 × 0.5 = 0.15 for the facing edge and 0.5 × 2 = 1 for the
    // perpendicular one. The overshoot case is refused but still expected to have written the
    // curve; the other refusals leave it untouched.
    const Case cases[] = {
        {"facing across the gap", vertex, facing, 0.5f, 0.0f, true, 0.3 * 0.5, true},
        {"perpendicular", vertex, across, 2.0f, 0.5f, true, 0.5 * 2.0, true},
        {"same boundary run", vertex, sameRun, 1.0f, 0.0f, false, 0.0, false},
        {"inner control points overshoot", vertex, facing, 30.0f, 0.5f, false, 0.0, true},
        {"no such vertex", mesh.getVertexCount() + 5, facing, 1.0f, 0.0f, false, 0.0, false},
    };
    for (const Case &c : cases) {
        Mesh::CBaseMesh::Slice slice;
        slice.edge = c.edge;
        slice.distance = c.distance;
        slice.parameter = c.parameter;
        NurbsSurf *curve = fourPointCubic();
        double length = -1.0;
        EXPECT_EQ(makeBridgeCurve(slice, c.vertex, &mesh, curve, length), c.accepted) << c.name;
        // Control point 0 moved from its sentinel means the call wrote the curve.
        const bool touched = norm(vectorDifference(controlPoint(curve, 0), Vector(-9.0, -9.0, -9.0))) > 1e-9;
        EXPECT_EQ(touched, c.touched) << c.name;
        if (c.accepted) {
            EXPECT_NEAR(norm(vectorDifference(controlPoint(curve, 1), controlPoint(curve, 0))), c.handle, 1e-6) << c.name;
            EXPECT_NEAR(norm(vectorDifference(controlPoint(curve, 2), controlPoint(curve, 3))), c.handle, 1e-6) << c.name;
            // The reported length must match the curve's own, and the curve must start at the
            // chosen vertex (1, 1.5).
            EXPECT_NEAR(length, curve->length(), 1e-9) << c.name;
            EXPECT_LT(norm(vectorDifference(controlPoint(curve, 0), Vector(1.0, 1.5, 0.0))), 1e-6) << c.name;
        } else {
            // A refused bridge must leave length at its -1 start value.
            EXPECT_EQ(length, -1.0) << c.name;
        }
        delete curve;
    }
}

TEST(BoundaryRepair, PeelingRemovesTwoRingsOfADiscAndNothingOfAClosedMesh)
{
    const int rings = 6, segments = 24;
    CFlatMesh disc;
    sectionfixture::addEllipticPatch(disc, 1.0, 1.0, rings, segments, [](double, double) { return 0.0; });
    disc.computeBoundingBox();
    // The facets left after two rings: those whose corners all lie inside the last ring but one.
    const double inner = double(rings - 1) / rings + 1e-4;
    // inner is 5/6 + 1e-4 ≈ 0.8334; the slack keeps corners lying exactly on radius 5/6.
    int expected = 0;
    for (const auto &f : meshfixture::facetCorners(disc)) {
        bool inside = true;
        for (const auto &p : f)
            inside = inside && std::hypot(p[0], p[1]) <= inner;
        expected += inside ? 1 : 0;
    }
    ASSERT_LT(expected, disc.getFacetCount());
    // modified is cleared first, so the checks see the call set it. For the closed icosphere it is
    // set even though no facet goes.
    disc.modified = false;
    EXPECT_TRUE(peelBoundaryFacets(&disc, 0));
    EXPECT_EQ(disc.getFacetCount(), expected);
    EXPECT_TRUE(disc.modified);

    CFlatMesh sphere;
    meshfixture::buildIcosphere(sphere, 2, 1.0);
    sphere.computeBoundingBox();
    const int facets = sphere.getFacetCount();
    sphere.modified = false;
    EXPECT_TRUE(peelBoundaryFacets(&sphere, 1));
    EXPECT_EQ(sphere.getFacetCount(), facets);
    EXPECT_TRUE(sphere.modified);

    // A null mesh and a negative depth are both refused.
    EXPECT_FALSE(peelBoundaryFacets(nullptr, 0));
    EXPECT_FALSE(peelBoundaryFacets(&sphere, -1));
}

namespace {

// Two plates of 2 x 6 cells of 0.5 side by side with a gap of 0.5: [0, 1] x [0, 3] and
// [1.5, 2.5] x [0, 3].
void buildSlottedMesh(CFlatMesh &mesh)
{
    // Left plate [0, 1] x [0, 3] and right plate [1.5, 2.5] x [0, 3].
    addPlate(mesh, 0.0, 0.0, 2, 6, 0.5);
    addPlate(mesh, 1.5, 0.0, 2, 6, 0.5);
    mesh.computeBoundingBox();
    mesh.buildPolygonEdges();
}

// The same plates 1.5 apart, [0, 1] x [0, 3] and [2.5, 3.5] x [0, 3]: a slot wider than the unit
// clearance that the slices ask for.
void buildWideSlot(CFlatMesh &mesh)
{
    addPlate(mesh, 0.0, 0.0, 2, 6, 0.5);
    addPlate(mesh, 2.5, 0.0, 2, 6, 0.5);
    mesh.computeBoundingBox();
    mesh.buildPolygonEdges();
}

}  // namespace

// (0.9, 1.25) is nearest plate 1's side (1, 1)-(1, 1.5), and (1.6, 1.2) is nearest plate 2's side
// (1.5, 1)-(1.5, 1.5). Two triangles are expected to fill the gap between them.
TEST(BoundaryRepair, BridgeOfTheNearestEdgesIsOneUndoItem)
{
    CFlatMesh mesh;
    buildSlottedMesh(mesh);
    const auto original = meshtest::allCorners(mesh);
    const int open = holetest::openSides(mesh);
    std::string out = testsupport::captureStdout([&] {
        EXPECT_TRUE(bridgeNearestBoundaryEdges(mesh, CVertex<float, 3>(0.9f, 1.25f, 0.0f),
                                               CVertex<float, 3>(1.6f, 1.2f, 0.0f)));
    });
    // rfind from position 0 checks only that the output begins with "eList=".
    EXPECT_EQ(out.rfind("eList=", 0), 0u);
    ASSERT_EQ(mesh.getFacetCount(), int(original.size()) + 2);
    // a0, a1 lie on the left plate's edge, and b0, b1 on the right plate's edge at the same
    // heights.
    const int a0 = vertexAt(mesh, 1.0f, 1.0f), a1 = vertexAt(mesh, 1.0f, 1.5f);
    const int b0 = vertexAt(mesh, 1.5f, 1.5f), b1 = vertexAt(mesh, 1.5f, 1.0f);
    EXPECT_EQ(meshtest::cornersOf(mesh, int(original.size())), (std::vector<int>{a0, b0, a1}));
    EXPECT_EQ(meshtest::cornersOf(mesh, int(original.size()) + 1), (std::vector<int>{b1, b0, a0}));
    int twisted = 0;
    // openSides also reports a twisted count through its pointer, expected zero after the bridge.
    EXPECT_EQ(holetest::openSides(mesh, &twisted), open);  // two picked edges closed, two new ones open
    EXPECT_EQ(twisted, 0);
    ASSERT_EQ(mesh.undoItems.count, 1);
    // All of the bridge's changes must go back with this single undo item.
    EXPECT_TRUE(mesh.undo());
    EXPECT_EQ(meshtest::allCorners(mesh), original);
}

TEST(BoundaryRepair, BridgeRefusesOneEdgeOrNeighbouringEdgesForBothPoints)
{
    CFlatMesh mesh;
    buildSlottedMesh(mesh);
    const int before = mesh.getFacetCount();
    // Both points lie nearest the same side (1, 1)-(1, 1.5), so there is only one edge to bridge.
    testsupport::captureStdout([&] {
        EXPECT_FALSE(bridgeNearestBoundaryEdges(mesh, CVertex<float, 3>(0.9f, 1.2f, 0.0f),
                                                CVertex<float, 3>(1.1f, 1.3f, 0.0f)));
    });
    EXPECT_EQ(mesh.getFacetCount(), before);
    EXPECT_EQ(mesh.undoItems.count, 0);

    // Two neighbouring edges of one border: a bridge would repeat their common vertex.
    testsupport::captureStdout([&] {
        // The nearest edges (1, 1)-(1, 1.5) and (1, 1.5)-(1, 2) share vertex (1, 1.5).
        EXPECT_FALSE(bridgeNearestBoundaryEdges(mesh, CVertex<float, 3>(0.9f, 1.25f, 0.0f),
                                                CVertex<float, 3>(0.9f, 1.75f, 0.0f)));
    });
    EXPECT_EQ(mesh.getFacetCount(), before);
    EXPECT_EQ(mesh.undoItems.count, 0);

    // The octahedron has no open edge at all, and its 8 facets must stay.
    CFlatMesh closed;
    meshtest::buildOctahedron(closed);
    testsupport::captureStdout([&] {
        EXPECT_FALSE(bridgeNearestBoundaryEdges(closed, CVertex<float, 3>(0, 0, 0), CVertex<float, 3>(1, 1, 1)));
    });
    EXPECT_EQ(closed.getFacetCount(), 8);
}

TEST(BoundaryRepair, BridgeCurveBetweenFacingEdges)
{
    CFlatMesh mesh;
    buildSlottedMesh(mesh);
    // left and right face each other across the 0.5 gap. sameWay lies on the same border as left
    // and so runs the same way.
    Mesh::CBaseMesh::CPolygonEdge *left = boundaryEdge(mesh, 1.0f, 1.0f, 1.0f, 1.5f);
    Mesh::CBaseMesh::CPolygonEdge *right = boundaryEdge(mesh, 1.5f, 1.0f, 1.5f, 1.5f);
    Mesh::CBaseMesh::CPolygonEdge *sameWay = boundaryEdge(mesh, 1.0f, 2.0f, 1.0f, 2.5f);
    ASSERT_TRUE(left && right && sameWay);
    NurbsSurf *curve = nullptr;
    double length = -1.0;
    // The edge midpoints are (1, 1.25) and (1.5, 1.25). The straight bridge between them has
    // length 0.5, and its handles are 0.3 × 0.5 = 0.15.
    ASSERT_TRUE(bridgeCurveBetweenEdges(mesh, *left, *right, curve, length));
    ASSERT_NE(curve, nullptr);
    // Facing edges: handles of 0.3 times the gap, the curve a straight line in z = 0.
    EXPECT_NEAR(length, 0.5, 1e-9);
    EXPECT_NEAR(norm(vectorDifference(controlPoint(curve, 1), controlPoint(curve, 0))), 0.15, 1e-6);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(controlPoint(curve, i)[2], 0.0, 1e-12);
        EXPECT_NEAR(controlPoint(curve, i)[1], 1.25, 1e-6);
    }
    // Edges running the same way are refused; the given curve stays with the caller.
    EXPECT_FALSE(bridgeCurveBetweenEdges(mesh, *left, *sameWay, curve, length));
    // The refused call does not free the curve it was given, so the test still deletes it here.
    delete curve;
    // A null curve pointer is also accepted and refused the same way.
    NurbsSurf *none = nullptr;
    EXPECT_FALSE(bridgeCurveBetweenEdges(mesh, *left, *sameWay, none, length));
    delete none;
}

namespace {

// Reports an abort on every query, so StitchEdges is expected to stop before adding vertices.
class AbortingProgress : public CSimpleProgress {
public:
    bool isAborted() override { return true; }
};

}  // namespace

TEST(BoundaryRepair, StitchingASlotAddsNineVerticesPerBridge)
{
    CFlatMesh mesh;
    buildWideSlot(mesh);
    const int before = mesh.getVertexCount();
    ZQ::List<NurbsSurf *> curves;
    // filterDist 0.1 is expected to be changed by StitchEdges, which prints the new value.
    std::string out = testsupport::captureStdout([&] { StitchEdges(&mesh, 0.1, nullptr, &curves); });
    // Vertices come in groups of nine, and the collected curves number exactly the added vertices.
    const int added = mesh.getVertexCount() - before;
    EXPECT_GT(added, 0);
    EXPECT_EQ(added % 9, 0);
    EXPECT_EQ(curves.count, added);
    EXPECT_NE(out.find("adjusting filterDist in StitchEdges from 0.1 to "), std::string::npos);
    // Each plate of 2 by 6 cells has (2 + 6) × 2 = 16 border sides, so the two plates give 32.
    EXPECT_NE(out.find("outer edges = 32"), std::string::npos);
    // The new vertices lie in the slot between the plates.
    CVertex<float, 3> v;
    // The slot runs from x = 1 to 2.5 in the plane z = 0.
    for (int i = before; i < mesh.getVertexCount(); ++i) {
        ASSERT_TRUE(mesh.getVertex(i, v));
        EXPECT_NEAR(v[2], 0.0f, 1e-5f);
        EXPECT_GT(v[0], 1.0f);
        EXPECT_LT(v[0], 2.5f);
    }
    curves.deleteAll();

    CFlatMesh stopped;
    buildWideSlot(stopped);
    AbortingProgress abort;
    // The curve list may be null. An immediate abort leaves the vertex count as built.
    testsupport::captureStdout([&] { StitchEdges(&stopped, 0.1, &abort, nullptr); });
    EXPECT_EQ(stopped.getVertexCount(), before);
}
