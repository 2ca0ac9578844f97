// The topology build: faces cut from poly-line networks, sides merged along one poly-line,
// faces kept across rebuilds, and the face bookkeeping.
#include <gtest/gtest.h>

#include <string>

#include "net_fixture.h"
#include "patch_fixture.h"

using nettest::faceCount;
using nettest::faceWithCorners;
using nettest::LineGrid;
using nettest::Net;
using nettest::quietBuild;

struct GridCase {
    int columns, rows;
    int faces;
};

class TopologyGrid : public testing::TestWithParam<GridCase> {};

// Crossing poly-lines: the squares; their outer ring (pieces used once, bounding exactly the
// squares) makes no face over them.
TEST_P(TopologyGrid, SquaresWithoutTheOuterRing)
{
    const GridCase c = GetParam();
    Net net;
    LineGrid grid(net, c.columns, c.rows);
    EXPECT_TRUE(quietBuild(net));
    EXPECT_EQ(faceCount(net), c.faces);
    for (TD::Face *f = net.faces; f; f = f->getNext()) {
        TD::Loop *l = f->getFirstLoop();
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->countSides(), 4);
        EXPECT_EQ(l->getCoEdgeCount(), 4);
        EXPECT_EQ(l->getVertexSet().count, 4);
        EXPECT_EQ(f->getState(), TD::ComplexApprox);
    }
    // Every piece of the grid is one seam.
    EXPECT_EQ(net.coEdges.count, c.columns * (c.rows - 1) + c.rows * (c.columns - 1));
    EXPECT_NE(faceWithCorners(net, {grid.node(0, 0), grid.node(1, 0), grid.node(1, 1), grid.node(0, 1)}), nullptr);
    EXPECT_EQ(faceWithCorners(net, {grid.node(0, 0), grid.node(c.columns - 1, 0),
                                    grid.node(c.columns - 1, c.rows - 1), grid.node(0, c.rows - 1)}) != nullptr,
              c.faces == 1);
    // A rebuild finds the same faces.
    const TD::Face *first = net.faces;
    EXPECT_TRUE(quietBuild(net));
    EXPECT_EQ(faceCount(net), c.faces);
    EXPECT_EQ(net.faces, first);
}

INSTANTIATE_TEST_SUITE_P(Grids, TopologyGrid,
                         testing::Values(GridCase{2, 2, 1}, GridCase{3, 3, 4}, GridCase{4, 4, 9}, GridCase{3, 4, 6},
                                         GridCase{3, 2, 2}, GridCase{5, 5, 16}));

// A coarse face with a T-node on its side next to two fine faces: the coarse face has five
// edges on four sides and is kept; the ring of seven pieces around all three makes no face.
TEST(TopologyBuild, TNodeSideCountsAsOneSide)
{
    Net net;
    LineGrid grid(net, 3, 2, 10.0f);  // columns x = 0, 10, 20; rows y = 0, 10
    Tamsid::CGridPoint *t = gridtest::gridPoint(10.0f, 5.0f);
    Tamsid::CGridPoint *e = gridtest::gridPoint(20.0f, 5.0f);
    // The T-node and the end on the right column are put into the columns in order.
    COffset_PointList *middle = grid.columns[1];
    COffset_PointList *right = grid.columns[2];
    middle->insertPointNearest(t);
    right->insertPointNearest(e);
    nettest::addLine(net, {t, e});
    ASSERT_TRUE(quietBuild(net));
    EXPECT_EQ(faceCount(net), 3);
    TD::Face *coarse = faceWithCorners(net, {grid.node(0, 0), grid.node(1, 0), grid.node(1, 1), grid.node(0, 1)});
    ASSERT_NE(coarse, nullptr);
    EXPECT_EQ(coarse->getFirstLoop()->getCoEdgeCount(), 5);
    EXPECT_EQ(coarse->getFirstLoop()->countSides(), 4);
    EXPECT_NE(faceWithCorners(net, {grid.node(1, 0), grid.node(2, 0), e, t}), nullptr);
    EXPECT_NE(faceWithCorners(net, {t, e, grid.node(2, 1), grid.node(1, 1)}), nullptr);
    EXPECT_EQ(faceWithCorners(net, {grid.node(0, 0), grid.node(2, 0), grid.node(2, 1), grid.node(0, 1)}), nullptr);
}

// Cycles of more pieces than sides whose pieces are all used once but which are not the whole
// boundary of the faces around them are real faces.  In a 4 x 4 grid a poly-line hangs from a
// point on the top side of the middle square into it: that point is a node, so the middle
// square and the one above it have five pieces each; whichever is taken second has every piece
// used once, yet the faces around it are bounded by the outer ring as well.
TEST(TopologyBuild, FaceWithPiecesUsedOnceInsideTheNetIsKept)
{
    Net net;
    LineGrid grid(net, 4, 4, 10.0f);
    Tamsid::CGridPoint *t = gridtest::gridPoint(15.0f, 20.0f);
    grid.rows[2]->insertPointNearest(t);
    nettest::addLine(net, {t, gridtest::gridPoint(15.0f, 15.0f)});
    ASSERT_TRUE(quietBuild(net));
    EXPECT_EQ(faceCount(net), 9);
    for (TD::Face *f : {faceWithCorners(net, {grid.node(1, 1), grid.node(2, 1), grid.node(2, 2), grid.node(1, 2)}),
                        faceWithCorners(net, {grid.node(1, 2), grid.node(2, 2), grid.node(2, 3), grid.node(1, 3)})}) {
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->getFirstLoop()->getCoEdgeCount(), 5);
        EXPECT_EQ(f->getFirstLoop()->countSides(), 4);
    }
    EXPECT_EQ(faceWithCorners(net, {grid.node(0, 0), grid.node(3, 0), grid.node(3, 3), grid.node(0, 3)}), nullptr);
}

// A triangle is a face but leaves its edges free: both squares along its edge AB are made.
TEST(TopologyBuild, TriangleUsesUpNoEdges)
{
    Net net;
    using gridtest::gridPoint;
    Tamsid::CGridPoint *a = gridPoint(0, 0), *b = gridPoint(20, 0), *c = gridPoint(10, 5);
    Tamsid::CGridPoint *f = gridPoint(20, 20), *g = gridPoint(0, 20), *d = gridPoint(20, -20), *e = gridPoint(0, -20);
    nettest::addLine(net, {a, b});
    nettest::addLine(net, {a, c});
    nettest::addLine(net, {c, b});
    nettest::addLine(net, {b, f});
    nettest::addLine(net, {f, g});
    nettest::addLine(net, {g, a});
    nettest::addLine(net, {b, d});
    nettest::addLine(net, {d, e});
    nettest::addLine(net, {e, a});
    ASSERT_TRUE(quietBuild(net));
    TD::Face *triangle = faceWithCorners(net, {a, b, c});
    ASSERT_NE(triangle, nullptr);
    EXPECT_EQ(triangle->getFirstLoop()->countSides(), 3);
    EXPECT_NE(faceWithCorners(net, {a, b, f, g}), nullptr);
    EXPECT_NE(faceWithCorners(net, {a, b, d, e}), nullptr);
}

// Dangling ends beyond the last node and a poly-line meeting the net in one node add nothing.
TEST(TopologyBuild, DanglingEndsAddNothing)
{
    Net net;
    LineGrid grid(net, 2, 2);
    grid.rows[0]->appendPoint(gridtest::gridPoint(15, 0));
    grid.rows[0]->appendPoint(gridtest::gridPoint(20, 0));
    nettest::addLine(net, {grid.node(1, 1), gridtest::gridPoint(30, 30)});
    ASSERT_TRUE(quietBuild(net));
    EXPECT_EQ(faceCount(net), 1);
    EXPECT_EQ(net.coEdges.count, 4);
}

TEST(TopologyBuild, OfflineChangesNothing)
{
    Net net;
    LineGrid grid(net, 2, 2);
    ASSERT_TRUE(quietBuild(net));
    TD::Face *before = net.faces;
    net.onlineTopology = false;
    net.saved = true;
    nettest::addLine(net, {grid.node(0, 0), grid.node(1, 1)});
    EXPECT_FALSE(net.buildTopology());
    EXPECT_EQ(net.faces, before);
    EXPECT_EQ(faceCount(net), 1);
    EXPECT_EQ(net.coEdges.count, 4);
    EXPECT_FALSE(net.saved);
}

// A rebuild keeps the face object with its states and surface; a changed corner set
// replaces the face.
TEST(TopologyBuild, RebuildKeepsFacesUntilTheirCornersChange)
{
    Net net;
    LineGrid grid(net, 2, 2);
    ASSERT_TRUE(quietBuild(net));
    TD::Face *face = net.faces;
    ASSERT_NE(face, nullptr);
    NurbsSurf *surface = patchtest::flatPatch(2, 2);
    face->setSurface(surface);
    face->setState(TD::Draft);
    face->setSecondState(TD::Draft);
    const int serial = face->serial;

    ASSERT_TRUE(quietBuild(net));
    EXPECT_EQ(net.faces, face);
    EXPECT_EQ(face->getNext(), nullptr);
    EXPECT_EQ(face->getState(), TD::Draft);
    EXPECT_EQ(face->getSecondState(), TD::Draft);
    EXPECT_EQ(face->getSurface(), surface);
    EXPECT_FALSE(face->getFirstLoop()->isMarked());

    // The corner (1, 1) is replaced by a grid point elsewhere in both of its poly-lines.
    Tamsid::CGridPoint *moved = gridtest::gridPoint(12, 12);
    grid.rows[1]->replacePoint(grid.node(1, 1), moved, false);
    grid.columns[1]->replacePoint(grid.node(1, 1), moved, false);
    net.removeCoEdgesAt(grid.node(1, 1));
    delete grid.node(1, 1);
    ASSERT_TRUE(quietBuild(net));
    ASSERT_EQ(faceCount(net), 1);
    EXPECT_NE(net.faces->serial, serial);
    EXPECT_EQ(net.faces->getSurface(), nullptr);
    EXPECT_NE(faceWithCorners(net, {grid.node(0, 0), grid.node(1, 0), moved, grid.node(0, 1)}), nullptr);
}

// The bookkeeping: deleting a face detaches its loop from the seams; deleting every
// poly-line leaves no face, seam or node record.
TEST(TopologyBuild, FaceDeletionDetachesSeams)
{
    Net net;
    LineGrid grid(net, 3, 2);
    ASSERT_TRUE(quietBuild(net));
    ASSERT_EQ(faceCount(net), 2);  // two squares
    int sidesBefore = 0;
    for (int i = 0; i < net.coEdges.count; ++i)
        sidesBefore += (net.coEdges.items[i]->leftLoop != nullptr) + (net.coEdges.items[i]->rightLoop != nullptr);
    EXPECT_EQ(sidesBefore, 0);  // sides are given by the boundary registration

    TD::Face *face = net.faces;
    for (int i = 0; i < net.coEdges.count; ++i)
        net.coEdges.items[i]->setLeftLoop(face->getFirstLoop());
    EXPECT_EQ(net.detachLoop(face->getFirstLoop()), net.coEdges.count);
    for (int i = 0; i < net.coEdges.count; ++i)
        EXPECT_EQ(net.coEdges.items[i]->leftLoop, nullptr);
    EXPECT_TRUE(net.deleteFace(face));
    EXPECT_FALSE(net.deleteFace(nullptr));
    EXPECT_EQ(faceCount(net), 1);

    net.removeCoEdgesAt(grid.node(0, 0));
    EXPECT_EQ(net.coEdges.count, 7 - 2);
}

// A piece entered after a stored vertex moved (the graph order no longer holds) still gets its data.
TEST(TopologyBuild, PieceAfterAVertexMovedGetsItsData)
{
    TD::CSurfaceNet owner;
    COffset_PointList list(&owner);
    Tamsid::CGridPoint *p[4] = {gridtest::gridPoint(0, 0), gridtest::gridPoint(1, 0), gridtest::gridPoint(2, 0),
                                gridtest::gridPoint(3, 0)};
    for (Tamsid::CGridPoint *q : p)
        list.appendPoint(q);
    GraphAlgorithm::Graph graph;
    EXPECT_TRUE(addEdgePieceToGraph(graph, &list, 0, 1, 0));
    EXPECT_TRUE(addEdgePieceToGraph(graph, &list, 2, 3, 0));
    ZQ::List<GraphAlgorithm::EdgeData *> before;
    for (int i = 0; i < graph.edges.count; ++i)
        before.append(graph.edges.items[i]->data);
    // Point 0 moves past the others: the vertex order of the graph no longer holds.
    p[0]->coords[0] = 5.0f;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(addEdgePieceToGraph(graph, &list, 0, 1, 0));
    testing::internal::GetCapturedStdout();
    int attached = 0;
    for (int i = 0; i < graph.edges.count; ++i) {
        GraphAlgorithm::EdgeData *d = graph.edges.items[i]->data;
        bool old = false;
        for (int k = 0; k < before.count; ++k)
            old = old || before.items[k] == d;
        if (d && !old && d->from == 0 && d->to == 1 && d->pointList == &list)
            ++attached;
    }
    EXPECT_EQ(attached, 1);
    for (int i = 0; i < graph.edges.count; ++i)
        if (graph.edges.items[i]->data) {
            bool dup = false;
            for (int k = 0; k < i; ++k)
                dup = dup || graph.edges.items[k]->data == graph.edges.items[i]->data;
            if (!dup)
                delete graph.edges.items[i]->data;
        }
    for (int i = 0; i < before.count; ++i) {
        bool still = false;
        for (int k = 0; k < graph.edges.count; ++k)
            still = still || graph.edges.items[k]->data == before.items[i];
        if (!still)
            delete before.items[i];
    }
    for (Tamsid::CGridPoint *q : p)
        delete q;
    list.points.clear();
}

// Seams that no face side claims are removed by the geometry pass; the loops that listed them
// (a triangle is never computed) must not keep them, or the next pass reads freed seams.
TEST(TopologyBuild, GeometryPassLeavesNoRemovedSeamInALoop)
{
    gridtest::FlatMesh mesh;
    Net net;
    net.setMesh(&mesh);
    net.gapTolerance = 1e-6;  // exact mode: the boundary curves keep their own knots
    using gridtest::gridPoint;
    // A square and, apart from it, a triangle.
    Tamsid::CGridPoint *a = gridPoint(1, 1), *b = gridPoint(5, 1), *c = gridPoint(5, 5), *d = gridPoint(1, 5);
    Tamsid::CGridPoint *x = gridPoint(7, 1), *y = gridPoint(9, 1), *z = gridPoint(8, 4);
    nettest::addLine(net, {a, b});
    nettest::addLine(net, {b, c});
    nettest::addLine(net, {c, d});
    nettest::addLine(net, {d, a});
    nettest::addLine(net, {x, y});
    nettest::addLine(net, {y, z});
    nettest::addLine(net, {z, x});
    ASSERT_TRUE(quietBuild(net));
    TD::Face *triangle = faceWithCorners(net, {x, y, z});
    ASSERT_NE(triangle, nullptr);
    for (int round = 0; round < 2; ++round) {
        testing::internal::CaptureStdout();
        net.recomputeGeometry(true, false, false, nullptr);
        const std::string out = testing::internal::GetCapturedStdout();
        if (round == 0) {
            EXPECT_NE(out.find(" removing "), std::string::npos) << out;
        }
        for (TD::LoopIterator it(net.faces); TD::Loop *l = it.next();)
            for (int i = 0; i < l->getCoEdgeCount(); ++i)
                EXPECT_NE(net.coEdges.findElement(*l->getCoEdges().items[i]), nullptr);
    }
    EXPECT_EQ(triangle->getFirstLoop()->getCoEdgeCount(), 0);
}
