#include "net/hole_graph_fill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "containers/mesh_sorts.h"
#include "mesh/flat_mesh.h"
#include "support/capture_output.h"
#include "tests/mesh/hole_fixtures.h"

using holetest::buildTriangleGrid;
using holetest::cellTriangle;
using holetest::openSides;

namespace {

// A 5 x 5 grid with a square hole (cell (1, 1)), a triangular hole (one triangle of cell (3, 1))
// and a hole of two cells (cells (1, 2) and (2, 2)).
void buildHoledGrid(CFlatMesh &mesh)
{
    const int nx = 5;
    std::set<int> skip = {cellTriangle(nx, 3, 1) + 1};
    holetest::holeCells(skip, nx, 1, 1, 1, 1);
    holetest::holeCells(skip, nx, 1, 3, 2, 1);
    buildTriangleGrid(mesh, nx, 5, skip);
}

}  // namespace

TEST(BoundaryGraphFill, StopAngleDecidesWhatIsCut)
{
    {
        CFlatMesh mesh;
        buildHoledGrid(mesh);
        const int before = mesh.getFacetCount();
        std::string out = testsupport::captureStdout([&] { EXPECT_TRUE(fillHolesOnBoundaryGraph(mesh, 0.0)); });
        EXPECT_EQ(mesh.getFacetCount(), before);
        EXPECT_NE(out.find("break with oAngle="), std::string::npos);
    }
    {
        CFlatMesh mesh;
        buildHoledGrid(mesh);
        const int before = mesh.getFacetCount();
        testsupport::captureStdout([&] { EXPECT_TRUE(fillHolesOnBoundaryGraph(mesh, 0.99 * M_PI)); });
        EXPECT_EQ(mesh.getFacetCount() - before, 2 + 1 + 4);
        int twisted = 0;
        EXPECT_EQ(openSides(mesh, &twisted), 2 * (5 + 5));  // the outer border only
        EXPECT_EQ(twisted, 0);
        EXPECT_TRUE(mesh.modified);
        EXPECT_GT(mesh.polygonEdges.count, 0);  // rebuilt
    }
}

TEST(BoundaryGraphFill, ClosedMeshAndTooFewEdges)
{
    CFlatMesh closed;
    meshtest::buildOctahedron(closed);
    std::string out;
    out = testsupport::captureStdout([&] { EXPECT_TRUE(fillHolesOnBoundaryGraph(closed, 0.99 * M_PI)); });
    EXPECT_NE(out.find(" num convex angles =0 num konkave angles=0"), std::string::npos);
    EXPECT_EQ(closed.getFacetCount(), 8);

    CFlatMesh empty;
    EXPECT_FALSE(fillHolesOnBoundaryGraph(empty, 0.99 * M_PI));
}

TEST(BoundaryGraphFill, VertexAngleOfATwoNeighbourCorner)
{
    // The corner of a square hole measures 90 degrees; a vertex with four neighbours has none.
    const int nx = 3;
    CFlatMesh mesh;
    buildTriangleGrid(mesh, nx, 3, {cellTriangle(nx, 1, 1), cellTriangle(nx, 1, 1) + 1});
    mesh.buildPolygonEdges();
    GraphAlgorithm::Graph graph;
    for (int i = 0; i < mesh.polygonEdges.count; ++i) {
        const auto &e = mesh.polygonEdges.items[i];
        if (e.isBoundary())
            graph.addEdge(new GraphPolyVertex(e.from), new GraphPolyVertex(e.to), true, e.polygon);
    }
    GraphPolyVertex key(5);  // vertex (1, 1), a corner of the hole
    auto *corner = static_cast<GraphPolyVertex *>(graph.getVertex(key));
    ASSERT_NE(corner, nullptr);
    EXPECT_TRUE(computeBoundaryVertexAngle(mesh, *corner, graph));
    EXPECT_NEAR(corner->angle, M_PI / 2, 1e-5);

    GraphPolyVertex outerKey(1);  // on the straight outer border: no hinge angle
    auto *straight = static_cast<GraphPolyVertex *>(graph.getVertex(outerKey));
    ASSERT_NE(straight, nullptr);
    EXPECT_FALSE(computeBoundaryVertexAngle(mesh, *straight, graph));
    EXPECT_DOUBLE_EQ(straight->angle, GraphPolyVertex::uncomputedAngle);
    EXPECT_TRUE(lessByVertexAngle(*corner, *straight));
}

TEST(BoundaryGraphFill, WedgeOrderSortsByAngle)
{
    CWedge w[3] = {{nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}};
    w[0].angle = 3.0;
    w[1].angle = 1.0;
    w[2].angle = 2.0;
    CWedge *p[3] = {&w[0], &w[1], &w[2]};
    int perm[3] = {0, 1, 2};
    quickSortWedgePointers(p, perm, 0, 2, &wedgeLess);
    EXPECT_EQ(perm[0], 1);
    EXPECT_EQ(perm[1], 2);
    EXPECT_EQ(perm[2], 0);
    EXPECT_FALSE(wedgeLess(w[1], w[1]));
}

// Among fewer than 500 wedges a neighbour of a nearly straight corner is cut before a smaller
// corner elsewhere: the two-cell hole's corner beside its straight middle corner goes first,
// although the triangular hole has the smallest angles (45 degrees). The whole fill is one undo
// item that gives the grid back.
TEST(BoundaryGraphFill, NeighbourOfAStraightCornerIsCutFirstAndTheFillIsOneUndoItem)
{
    CFlatMesh mesh;
    buildHoledGrid(mesh);
    const holetest::Snapshot original(mesh);
    const int before = mesh.getFacetCount();
    const std::string out = testsupport::captureStdout([&] { fillHolesOnBoundaryGraph(mesh, 0.99 * M_PI); });
    EXPECT_NE(out.find("using alternate wedge="), std::string::npos);
    ASSERT_GT(mesh.getFacetCount(), before);
    CVertex<float, 3> c;
    mesh.getFacetCentroid(before, c);
    EXPECT_TRUE(c[0] > 1.0f && c[0] < 3.0f && c[1] > 3.0f && c[1] < 4.0f) << c[0] << " " << c[1];

    ASSERT_EQ(mesh.undoItems.count, 1);
    EXPECT_TRUE(mesh.undo());
    EXPECT_FALSE(mesh.canUndo());
    original.expectRestored(mesh);
}
