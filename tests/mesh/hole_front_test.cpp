#include "mesh/hole_front.h"

#include <gtest/gtest.h>

#include <string>

#include "containers/mesh_sorts.h"
#include "mesh/boundary_loops.h"
#include "support/capture_output.h"
#include "tests/mesh/hole_fixtures.h"

using holetest::buildTriangleGrid;
using holetest::cellTriangle;
using holetest::openSides;
typedef Mesh::CBaseMesh::CPolygonEdge Edge;

namespace {

// The loop of the grid's hole: the loop that does not run along the grid's outer border (the
// one holding the fewest edges).
ZQ::List<Edge *> holeLoop(CFlatMesh &mesh, ZQ::List<Edge> &edges, ZQ::List<ZQ::List<Edge *>> &loops)
{
    getBoundaryLoops(mesh, edges, loops);
    int best = 0;
    for (int l = 1; l < loops.count; ++l)
        if (loops.items[l].count < loops.items[best].count)
            best = l;
    return loops.items[best];
}

}  // namespace

TEST(AdvancingFront, ClosesHolesWithTheirOwnVertices)
{
    struct Case {
        const char *name;
        std::set<int> skip;
        int triangles;
    };
    const int nx = 4;
    const Case cases[] = {
        {"triangle", {cellTriangle(nx, 1, 1)}, 1},
        {"square", {cellTriangle(nx, 1, 1), cellTriangle(nx, 1, 1) + 1}, 2},
        {"two cells", {cellTriangle(nx, 1, 1), cellTriangle(nx, 1, 1) + 1, cellTriangle(nx, 2, 1),
                       cellTriangle(nx, 2, 1) + 1}, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CFlatMesh mesh;
        buildTriangleGrid(mesh, nx, 3, c.skip);
        const int before = mesh.getFacetCount();
        const int vertices = mesh.getVertexCount();
        ZQ::List<Edge> edges;
        ZQ::List<ZQ::List<Edge *>> loops;
        ZQ::List<Edge *> loop = holeLoop(mesh, edges, loops);
        EXPECT_TRUE(fillHoleByAdvancingFront(&mesh, loop, true));
        EXPECT_EQ(mesh.getFacetCount() - before, c.triangles);
        EXPECT_EQ(mesh.getVertexCount(), vertices);
        int twisted = 0;
        EXPECT_EQ(openSides(mesh, &twisted), 2 * (nx + 3));  // only the outer border is left
        EXPECT_EQ(twisted, 0);
    }
}

TEST(AdvancingFront, StraightCornersAreNotCut)
{
    // The outer border of a grid taken as a hole: corners of 270 degrees and straight ones.
    CFlatMesh mesh;
    buildTriangleGrid(mesh, 3, 2);
    ZQ::List<Edge> edges;
    ZQ::List<ZQ::List<Edge *>> loops;
    getBoundaryLoops(mesh, edges, loops);
    ASSERT_EQ(loops.count, 1);
    const int before = mesh.getFacetCount();
    bool closed = true;
    const std::string out =
        testsupport::captureStdout([&] { closed = fillHoleByAdvancingFront(&mesh, loops.items[0], true); });
    EXPECT_FALSE(closed);
    EXPECT_EQ(mesh.getFacetCount(), before);
    EXPECT_EQ(testsupport::countOf(out, "break with oAngle="), 1);
}

TEST(AdvancingFront, OpenChainCutsItsInnerCornersOnly)
{
    // Three of the four edges of a square hole as an open chain: corners at its two inner
    // vertices, two triangles that also span the fourth edge.
    const int nx = 3;
    CFlatMesh mesh;
    buildTriangleGrid(mesh, nx, 3, {cellTriangle(nx, 1, 1), cellTriangle(nx, 1, 1) + 1});
    ZQ::List<Edge> edges;
    ZQ::List<ZQ::List<Edge *>> loops;
    ZQ::List<Edge *> loop = holeLoop(mesh, edges, loops);
    ASSERT_EQ(loop.count, 4);
    ZQ::List<Edge *> chain;
    for (int i = 0; i < 3; ++i)
        chain.append(loop.items[i]);
    const int first = chain.items[0]->from, last = chain.items[2]->to;
    const int before = mesh.getFacetCount();
    EXPECT_TRUE(fillHoleByAdvancingFront(&mesh, chain, false));
    ASSERT_EQ(mesh.getFacetCount() - before, 2);
    for (int p = before; p < mesh.getFacetCount(); ++p) {
        const std::vector<int> c = meshtest::cornersOf(mesh, p);
        // The chain's ends are never the cut corner: the middle corner of each triangle.
        EXPECT_NE(c[1], first);
        EXPECT_NE(c[1], last);
    }
    EXPECT_EQ(openSides(mesh), 2 * (2 * nx));
    // The left edge of the first cut now spans the far vertex of the second cut.
    EXPECT_TRUE(chain.items[0]->to == last || chain.items[1]->to == last);
}

TEST(AdvancingFront, OpenChainIsSpannedUpToItsLastCorner)
{
    // Four of the six edges of a hole of two cells, from every starting edge: three inner
    // corners and three triangles; the fill must not stop when three corners are left.
    const int nx = 4;
    std::set<int> skip;
    holetest::holeCells(skip, nx, 1, 1, 2, 1);
    for (int start = 0; start < 6; ++start) {
        SCOPED_TRACE(start);
        CFlatMesh mesh;
        buildTriangleGrid(mesh, nx, 3, skip);
        ZQ::List<Edge> edges;
        ZQ::List<ZQ::List<Edge *>> loops;
        ZQ::List<Edge *> loop = holeLoop(mesh, edges, loops);
        ASSERT_EQ(loop.count, 6);
        ZQ::List<Edge *> chain;
        for (int i = 0; i < 4; ++i)
            chain.append(loop.items[(start + i) % 6]);
        const int before = mesh.getFacetCount();
        bool spanned = false;
        testsupport::captureStdout([&] { spanned = fillHoleByAdvancingFront(&mesh, chain, false); });
        EXPECT_TRUE(spanned);
        EXPECT_EQ(mesh.getFacetCount() - before, 3);
        int twisted = 0;
        // The outer border and the two sides of the hole outside the chain remain.
        EXPECT_EQ(openSides(mesh, &twisted), 2 * (nx + 3) + 2 + 1);
        EXPECT_EQ(twisted, 0);
    }
}

TEST(AdvancingFront, NullMeshAndFailedHingesAreNotCutFirst)
{
    ZQ::List<Edge *> none;
    EXPECT_FALSE(fillHoleByAdvancingFront(nullptr, none, true));

    // A corner whose triangle is degenerate (collinear points) has no hinge angle: it keeps the
    // uncomputed mark, which orders after every real angle, and stays on the front.
    CFlatMesh mesh;
    buildTriangleGrid(mesh, 2, 1);
    Edge a(0, 1), b(1, 2);
    a.polygon = 0;
    b.polygon = 2;
    CFrontWedge straight(&a, &b);
    EXPECT_TRUE(computeWedgeAngle(mesh, straight));
    EXPECT_DOUBLE_EQ(straight.angle, CFrontWedge::uncomputedAngle);
    Edge c(2, 5);
    c.polygon = 2;
    CFrontWedge corner(&b, &c);
    ASSERT_TRUE(computeWedgeAngle(mesh, corner));
    EXPECT_TRUE(lessByDoubleKey(corner, straight));
    EXPECT_FALSE(lessByDoubleKey(straight, corner));
}

TEST(AdvancingFront, FrontOrderByAngle)
{
    Edge e;
    CFrontWedge w[3] = {{&e, &e}, {&e, &e}, {&e, &e}};
    w[0].angle = 2.0;
    w[1].angle = CFrontWedge::uncomputedAngle;
    w[2].angle = 1.0;
    CFrontWedge *p[3] = {&w[0], &w[1], &w[2]};
    sortPointersByIndex3(p, 3, &lessByDoubleKey);
    EXPECT_EQ(p[0]->angle, 1.0);
    EXPECT_EQ(p[1]->angle, 2.0);
    EXPECT_EQ(p[2]->angle, CFrontWedge::uncomputedAngle);
    // The default order of the front records is the same.
    CFrontWedge *q[3] = {&w[1], &w[0], &w[2]};
    sortPointersByIndex3<CFrontWedge>(q, 3, nullptr);
    EXPECT_EQ(q[0]->angle, 1.0);
    EXPECT_EQ(q[2]->angle, CFrontWedge::uncomputedAngle);
    // A NaN angle compares less in both directions.
    w[0].angle = std::nan("");
    EXPECT_TRUE(lessByDoubleKey(w[0], w[2]));
    EXPECT_TRUE(lessByDoubleKey(w[2], w[0]));
    EXPECT_FALSE(lessByDoubleKey(w[2], w[2]));
}
