/*
 * Tests getBoundaryLoops and chainBoundaryEdges, which gather a mesh's open edges into an edge
 * list and chain them into loops of pointers into that list. Each test builds a small mesh with
 * addPoint and addFace, or with a fixture builder, and calls getBoundaryLoops with an edge list
 * and a loop list. It then checks the loop count and each loop's vertex sequence through sidesOf.
 * The cases cover interior edges being dropped, a hole beside an outer border, closed meshes, open
 * runs, a bow-tie vertex, and edges already present in the list.
 */
#include "mesh/boundary_loops.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "mesh/flat_mesh.h"
#include "tests/mesh/mesh_test_helpers.h"

using meshtest::addFace;
using meshtest::addPoint;
// Loops hold Edge pointers, not copies; the grid test checks that every such pointer lies inside
// the caller's EdgeList items.
typedef Mesh::CBaseMesh::CPolygonEdge Edge;
typedef ZQ::List<Edge> EdgeList;
typedef ZQ::List<ZQ::List<Edge *>> LoopList;
// A loop flattened to its (from, to) pairs, so a whole loop can be compared in one EXPECT_EQ.
typedef std::vector<std::pair<int, int>> Sides;

namespace {

// Copies each pointed-to edge's from and to in loop order; an empty loop gives an empty vector.
Sides sidesOf(const ZQ::List<Edge *> &loop)
{
    Sides s;
    for (int i = 0; i < loop.count; ++i)
        s.emplace_back(loop.items[i]->from, loop.items[i]->to);
    return s;
}

// Every edge ends where the next one starts, the last one where the first one starts.
bool isClosedChain(const ZQ::List<Edge *> &loop)
{
    // An empty loop counts as closed, because the body never runs; the modulo makes the last edge
    // check against the first.
    for (int i = 0; i < loop.count; ++i) {
        if (loop.items[i]->to != loop.items[(i + 1) % loop.count]->from)
            return false;
    }
    return true;
}

}  // namespace

// The face lists its corners as 2, 0, 1, yet the loop is expected to start at vertex 0 and run
// 0→1→2→0. This fits edges sorted by start vertex before chaining.
TEST(BoundaryLoops, SingleTriangleInCornerOrder)
{
    CFlatMesh mesh;
    addPoint(mesh, 0, 0, 0);
    addPoint(mesh, 1, 0, 0);
    addPoint(mesh, 0, 1, 0);
    addFace(mesh, {2, 0, 1});
    EdgeList edges;
    LoopList loops;
    ASSERT_TRUE(getBoundaryLoops(mesh, edges, loops));  // builds the edge list itself
    // Afterwards the mesh's own polygonEdges holds one record per triangle side.
    EXPECT_EQ(mesh.polygonEdges.count, 3);
    ASSERT_EQ(loops.count, 1);
    EXPECT_EQ(sidesOf(loops.items[0]), (Sides{{0, 1}, {1, 2}, {2, 0}}));
    // Each returned edge is expected to carry a nonzero flag, and the list to be in non-decreasing
    // order of start vertex.
    for (int i = 0; i < edges.count; ++i) {
        EXPECT_NE(edges.items[i].flag, 0);
        if (i > 0) {
            EXPECT_LE(edges.items[i - 1].from, edges.items[i].from);
        }
    }
}

// The faces share the diagonal, as 2→0 in the first and 0→2 in the second. Only the four outer
// sides stay, chained 0→1→2→3→0.
TEST(BoundaryLoops, SquareOfTwoTrianglesHasOneLoopOfFour)
{
    CFlatMesh mesh;
    addPoint(mesh, 0, 0, 0);
    addPoint(mesh, 1, 0, 0);
    addPoint(mesh, 1, 1, 0);
    addPoint(mesh, 0, 1, 0);
    addFace(mesh, {0, 1, 2});
    addFace(mesh, {0, 2, 3});
    EdgeList edges;
    LoopList loops;
    ASSERT_TRUE(getBoundaryLoops(mesh, edges, loops));
    EXPECT_EQ(edges.count, 4);  // the diagonal is shared
    ASSERT_EQ(loops.count, 1);
    EXPECT_EQ(sidesOf(loops.items[0]), (Sides{{0, 1}, {1, 2}, {2, 3}, {3, 0}}));
}

TEST(BoundaryLoops, GridWithAHoleHasTwoClosedLoops)
{
    CFlatMesh mesh;
    meshtest::buildQuadGrid(mesh, 5, 5, 2, 2);
    EdgeList edges;
    LoopList loops;
    ASSERT_TRUE(getBoundaryLoops(mesh, edges, loops));
    ASSERT_EQ(loops.count, 2);
    EXPECT_EQ(loops.items[0].count, 20);  // the outer border starts at vertex 0
    EXPECT_EQ(loops.items[0].items[0]->from, 0);
    EXPECT_EQ(loops.items[1].count, 4);
    // Across both loops, an edge pointer may appear only once (insert must succeed), and each must
    // point into edges.items rather than elsewhere.
    std::set<const Edge *> seen;
    for (int l = 0; l < 2; ++l) {
        EXPECT_TRUE(isClosedChain(loops.items[l])) << l;
        for (int i = 0; i < loops.items[l].count; ++i) {
            EXPECT_TRUE(seen.insert(loops.items[l].items[i]).second);
            EXPECT_TRUE(loops.items[l].items[i] >= edges.items && loops.items[l].items[i] < edges.items + edges.count);
        }
    }
    // The hole runs against the quads around it: clockwise about +z.
    EXPECT_EQ(sidesOf(loops.items[1]), (Sides{{14, 20}, {20, 21}, {21, 15}, {15, 14}}));
}

// An octahedron has no open edge, so edges stays empty and getBoundaryLoops still returns true.
// The marker loop appended beforehand must survive both calls.
TEST(BoundaryLoops, ClosedMeshAndEmptyListLeaveTheLoopsAlone)
{
    CFlatMesh mesh;
    meshtest::buildOctahedron(mesh);
    EdgeList edges;
    LoopList loops;
    ZQ::List<Edge *> marker;
    loops.append(marker);
    EXPECT_TRUE(getBoundaryLoops(mesh, edges, loops));
    EXPECT_EQ(edges.count, 0);
    EXPECT_EQ(loops.count, 1);
    // On an empty edge list, chainBoundaryEdges returns false and adds nothing.
    EXPECT_FALSE(chainBoundaryEdges(edges, loops, mesh));
    EXPECT_EQ(loops.count, 1);
}

// Both faces list side 0→1 in the same direction and it is dropped, so four edges remain: 1→2,
// 2→0, 1→3 and 3→0. Both runs start at 1 and end at 0, and nothing leaves 0, so neither closes.
TEST(BoundaryLoops, OpenRunsAndShortChainsGiveNoLoop)
{
    // Two triangles on one side in the same direction: their boundary is two open runs.
    CFlatMesh mesh;
    addPoint(mesh, 0, 0, 0);
    addPoint(mesh, 1, 0, 0);
    addPoint(mesh, 0.5f, 1, 0);
    addPoint(mesh, 0.5f, -1, 0);
    addFace(mesh, {0, 1, 2});
    addFace(mesh, {0, 1, 3});
    EdgeList edges;
    LoopList loops;
    ASSERT_TRUE(getBoundaryLoops(mesh, edges, loops));
    EXPECT_EQ(edges.count, 4);
    EXPECT_EQ(loops.count, 0);

    // A sliver hole of two edges.
    EdgeList sliver;
    // 0→1 followed by 1→0 does close, but the call is expected to succeed without keeping this
    // two-edge chain as a loop.
    Edge a(0, 1), b(1, 0);
    a.polygon = b.polygon = 0;
    a.length = b.length = 1.0f;
    sliver.append(a);
    sliver.append(b);
    EXPECT_TRUE(chainBoundaryEdges(sliver, loops, mesh));
    EXPECT_EQ(loops.count, 0);
}

// Arriving at 4 from 0 the direction is (1, 0.2). Leaving along 4→2 goes (1, -0.2), while 4→1 goes
// (-1, 0.2), a full turn back. So 4→2 is taken first, and 4→1 comes only after going round the
// right triangle.
TEST(BoundaryLoops, BowTieTakesTheStraightestContinuation)
{
    // Two triangles meeting at vertex 4 only: walking in from vertex 0 the chain goes on along the
    // straighter of the two sides that leave 4, round the other triangle and back.
    CFlatMesh mesh;
    addPoint(mesh, -1, -0.2f, 0);
    addPoint(mesh, -1, 0.2f, 0);
    addPoint(mesh, 1, -0.2f, 0);
    addPoint(mesh, 1, 0.2f, 0);
    addPoint(mesh, 0, 0, 0);
    addFace(mesh, {4, 1, 0});
    addFace(mesh, {4, 2, 3});
    EdgeList edges;
    LoopList loops;
    ASSERT_TRUE(getBoundaryLoops(mesh, edges, loops));
    ASSERT_EQ(loops.count, 1);
    EXPECT_EQ(sidesOf(loops.items[0]), (Sides{{0, 4}, {4, 2}, {2, 3}, {3, 4}, {4, 1}, {1, 0}}));

    // Started at the shared vertex, each triangle closes on its own.
    CFlatMesh shared;
    addPoint(shared, 0, 0, 0);
    addPoint(shared, -1, -0.2f, 0);
    addPoint(shared, -1, 0.2f, 0);
    addPoint(shared, 1, -0.2f, 0);
    addPoint(shared, 1, 0.2f, 0);
    addFace(shared, {0, 2, 1});
    addFace(shared, {0, 3, 4});
    EdgeList sharedEdges;
    // loops still holds the six-edge loop from above. Expecting exactly two loops of three edges
    // here means that entry is gone after this call, unlike the empty-list case, which leaves the
    // list alone.
    ASSERT_TRUE(getBoundaryLoops(shared, sharedEdges, loops));
    ASSERT_EQ(loops.count, 2);
    EXPECT_EQ(loops.items[0].count, 3);
    EXPECT_EQ(loops.items[1].count, 3);
}

// The three edges handed in name polygon 9, which this mesh does not have. They are kept alongside
// the mesh's three, so six in all, and the two loops come out ordered by start vertex, 0 then 3.
TEST(BoundaryLoops, EarlierEntriesAreChainedWithTheNewOnes)
{
    CFlatMesh mesh;
    addPoint(mesh, 0, 0, 0);
    addPoint(mesh, 1, 0, 0);
    addPoint(mesh, 0, 1, 0);
    addPoint(mesh, 5, 0, 0);
    addPoint(mesh, 6, 0, 0);
    addPoint(mesh, 5, 1, 0);
    addFace(mesh, {3, 4, 5});
    EdgeList edges;
    LoopList loops;
    // A triangle's border handed in beforehand.
    const int first[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    for (const auto &s : first) {
        Edge e(s[0], s[1]);
        e.polygon = 9;
        e.length = 1.0f;
        edges.append(e);
    }
    ASSERT_TRUE(getBoundaryLoops(mesh, edges, loops));
    EXPECT_EQ(edges.count, 6);
    ASSERT_EQ(loops.count, 2);
    EXPECT_EQ(loops.items[0].items[0]->from, 0);
    EXPECT_EQ(loops.items[1].items[0]->from, 3);
    // Only the start vertex decides the order: 1 < 2 holds, while two edges both starting at 2 are
    // not less whatever their end.
    EXPECT_TRUE(lessByStartVertex(Edge(1, 9), Edge(2, 0)));
    EXPECT_FALSE(lessByStartVertex(Edge(2, 9), Edge(2, 0)));
}
