#include "toolbox/edge_nodes.h"

#include <gtest/gtest.h>

#include <sstream>

#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "toolbox/topology.h"
#include "face_fixtures.h"

namespace {

NurbsSurf *line(double x0, double y0, double x1, double y1)
{
    return makeLineCurve(Vector(x0, y0, 0.0), Vector(x1, y1, 0.0));
}

CPointOnCurve pointAt(double x, double y, double z)
{
    CPointOnCurve p;
    p.position[0] = x;
    p.position[1] = y;
    p.position[2] = z;
    return p;
}

double startX(CParametricGeometry *c)
{
    return c->pointAt(c->domain(0)->lo, 0.0)[0];
}

}  // namespace

TEST(EdgeNodes, TwoOppositePiecesGiveOneLoopThenNothing)
{
    NurbsSurf *a = line(0, 0, 1, 0), *b = line(1, 0, 0, 0);
    CEdgeNodes graph;
    graph.tolerance = 1e-6;
    graph.addCurve(a, 0.0, 1.0, 1);
    graph.addCurve(b, 0.0, 1.0, 1);
    ASSERT_EQ(graph.nodes.count, 2);
    EXPECT_EQ(graph.nodes[0].edges.count, 2);
    EXPECT_EQ(graph.nodes[1].edges.count, 2);

    ZQ::List<CParametricGeometry *> loop;
    graph.extractLoop(loop);
    ASSERT_EQ(loop.count, 2);
    EXPECT_TRUE(graph.lastWalkClosed);
    EXPECT_NEAR(startX(loop[0]), 0.0, 1e-12);  // a first, from its start
    EXPECT_NEAR(startX(loop[1]), 1.0, 1e-12);
    loop.deleteAll();

    ZQ::List<CParametricGeometry *> again;
    graph.extractLoop(again);
    EXPECT_EQ(again.count, 0);
    delete a;
    delete b;
}

TEST(EdgeNodes, KindsOfThePieceEnds)
{
    NurbsSurf *a = line(0, 0, 1, 0);
    CEdgeNodes graph;
    graph.tolerance = 1e-6;
    graph.addCurve(a, 0.0, 1.0, 2);  // travelled from t1 to t0
    ASSERT_EQ(graph.nodes.count, 2);
    EXPECT_EQ(graph.nodes[0].edges[0]->kind, 2);
    EXPECT_EQ(graph.nodes[1].edges[0]->kind, 1);
    EXPECT_EQ(graph.nodes[0].edges[0]->partner, graph.nodes[1].edges[0]);

    CEdgeNodes undirected;
    undirected.tolerance = 1e-6;
    undirected.addCurve(a, 0.0, 1.0, 0);  // entered once for each side
    ASSERT_EQ(undirected.nodes.count, 2);
    EXPECT_EQ(undirected.nodes[0].edges.count, 2);
    EXPECT_EQ(undirected.nodes[1].edges.count, 2);
    delete a;
}

TEST(EdgeNodes, NodeSearchIsStrictAndPrefersTheFirstOpened)
{
    NurbsSurf *a = line(0, 0, 2, 0);
    CEdgeNodes graph;
    graph.tolerance = 1.0;
    graph.addCurve(a, 0.0, 1.0, 1);  // nodes at x = 0 and x = 2
    EXPECT_EQ(graph.findNode(CVertex<double, 3>(1.0, 0.0, 0.0)), -1);  // exactly at the tolerance
    EXPECT_EQ(graph.findNode(CVertex<double, 3>(0.5, 0.0, 0.0)), 0);
    graph.tolerance = 1.5;
    EXPECT_EQ(graph.findNode(CVertex<double, 3>(1.0, 0.0, 0.0)), 0);  // equally near: the first
    EXPECT_EQ(graph.nodeAt(CVertex<double, 3>(1.9, 0.0, 0.0)), &graph.nodes[1]);
    delete a;
}

TEST(EdgeNodes, CheckComparesTheMeanEndDistance)
{
    struct Case {
        double tol;
        bool passes;
    } cases[] = {{0.7, true}, {0.6, false}};
    for (const Case &c : cases) {
        CEdgeNode node;
        node.addEdge(CConnectEdge(pointAt(0, 0, 0), 1), 10.0);
        node.addEdge(CConnectEdge(pointAt(1, 0, 0), 2), 10.0);
        node.addEdge(CConnectEdge(pointAt(2, 0, 0), 0), 10.0);
        testing::internal::CaptureStdout();
        EXPECT_EQ(node.check(c.tol), c.passes) << c.tol;
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(said.find("check failed.!") != std::string::npos, !c.passes);
        node.edges.deleteAll();
    }
    CEdgeNode lonely;
    lonely.addEdge(CConnectEdge(pointAt(0, 0, 0), 1), 1.0);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(lonely.check(1.0));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("lonely edge !"), std::string::npos);
    lonely.edges.deleteAll();
}

TEST(EdgeNodes, AFarEndIsAddedWithAWarning)
{
    CEdgeNode node;
    node.addEdge(CConnectEdge(pointAt(0, 0, 0), 1), 0.1);
    testing::internal::CaptureStdout();
    node.addEdge(CConnectEdge(pointAt(1, 0, 0), 1), 0.1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(" incompatible vertex! "), std::string::npos);
    EXPECT_EQ(node.edges.count, 2);
    EXPECT_EQ(node.position[0], 0.0);  // later ends never move the node
    EXPECT_TRUE(node.removeEdge(node.edges[1]));
    EXPECT_FALSE(node.removeEdge(nullptr));
    node.edges.deleteAll();
}

TEST(EdgeNodes, UndirectedCutIsNotTakenStraightBack)
{
    // A square 0-1-2-3 split by the diagonal 0-2: two triangles, each using the diagonal once.
    NurbsSurf *e0 = line(0, 0, 1, 0), *e1 = line(1, 0, 1, 1), *e2 = line(1, 1, 0, 1), *e3 = line(0, 1, 0, 0);
    NurbsSurf *cut = line(0, 0, 1, 1);
    CEdgeNodes graph;
    graph.tolerance = 1e-6;
    for (NurbsSurf *e : {e0, e1, e2, e3})
        graph.addCurve(e, 0.0, 1.0, 1);
    graph.addCurve(cut, 0.0, 1.0, 0);
    int loops = 0;
    for (;;) {
        ZQ::List<CParametricGeometry *> loop;
        graph.extractLoop(loop);
        if (loop.count == 0)
            break;
        EXPECT_EQ(loop.count, 3);
        ++loops;
        loop.deleteAll();
    }
    EXPECT_EQ(loops, 2);
    for (NurbsSurf *e : {e0, e1, e2, e3, cut})
        delete e;
}

TEST(EdgeNodes, ClosedSinglePieceAndMirroredRange)
{
    NurbsSurf *a = line(0, 0, 1, 0);
    NurbsSurf *reversed = line(0, 0, 1, 0);
    reversed->reverseU();
    CEdgeNodes graph;
    graph.tolerance = 2.0;  // both ends in one node
    graph.addCurve(a, 0.0, 1.0, 1);
    ASSERT_EQ(graph.nodes.count, 1);
    ZQ::List<CParametricGeometry *> loop;
    graph.extractLoop(loop);
    EXPECT_EQ(loop.count, 1);
    loop.deleteAll();

    CEdgeNodes other;
    other.tolerance = 1e-6;
    other.addCurve(reversed, 0.0, 0.25, 1);
    ZQ::List<CParametricGeometry *> piece;
    other.extractLoop(piece);
    ASSERT_EQ(piece.count, 1);
    EXPECT_FALSE(other.lastWalkClosed);  // an open chain
    EXPECT_NEAR(piece[0]->domain(0)->lo, 0.75, 1e-12);
    EXPECT_NEAR(piece[0]->domain(0)->hi, 1.0, 1e-12);
    piece.deleteAll();
    delete a;
    delete reversed;
}

TEST(EdgeNodes, MirrorAndWriteVertex)
{
    double t = 0.25;
    EXPECT_DOUBLE_EQ(mirrorInInterval(Interval(0.0, 2.0), t), 1.75);
    EXPECT_DOUBLE_EQ(t, 1.75);
    std::ostringstream out;
    writeVertex(out, CVertex<double, 3>(1.0, 2.5, -3.0));
    EXPECT_EQ(out.str(), "1 2.5 -3");
}

TEST(EdgeNodes, ClosestPointOfALoop)
{
    NurbsSurf *plane = face_test::makeParameterPlane(0, 1, 0, 1);
    CLoop *loop = face_test::squareLoop(plane, 0, 0, 1, 1);
    CPointOnCurve foot;
    const double p[3] = {0.3, -0.2, 0.0};
    ASSERT_TRUE(loop->closestPoint(p, foot));
    EXPECT_EQ(foot.curve, loop->curves[0]);
    EXPECT_NEAR(foot.position[0], 0.3, 1e-6);
    EXPECT_NEAR(foot.position[1], 0.0, 1e-9);

    CLoop empty;
    CPointOnCurve none;
    EXPECT_FALSE(empty.closestPoint(p, none));
    EXPECT_EQ(none.curve, nullptr);
    delete loop;
    delete plane;
}

// An end joins the node it was nearest to when it came, but a node opened later may lie nearer:
// consuming its piece must still take the end out of the node that holds it, or the end stays
// with a deleted partner for a later walk to follow.
TEST(EdgeNodes, EndNearerToALaterNodeIsConsumed)
{
    NurbsSurf *first = line(0, 0, 5, 0);
    NurbsSurf *cut = line(5, 0, 0.9, 0);     // its far end joins the node at the origin
    NurbsSurf *later = line(1.6, 0, 0, 5);   // opens a node nearer to that end
    NurbsSurf *arriving = line(0, -5, 0, 0);
    CEdgeNodes graph;
    graph.tolerance = 1.0;
    graph.addCurve(first, 0.0, 1.0, 1);
    graph.addCurve(cut, 0.0, 1.0, 0);
    graph.addCurve(later, 0.0, 1.0, 1);
    graph.addCurve(arriving, 0.0, 1.0, 1);
    ASSERT_EQ(graph.nodes.count, 5);
    ASSERT_EQ(graph.findNode(CVertex<double, 3>(0.9, 0.0, 0.0)), 2);

    ZQ::List<CParametricGeometry *> loop;
    graph.extractLoop(loop);  // along first, the cut and later
    EXPECT_EQ(loop.count, 3);
    loop.deleteAll();
    // Left at the origin: the cut's other entry and the arrival of `arriving`.
    EXPECT_EQ(graph.nodes[0].edges.count, 2);

    graph.extractLoop(loop);  // arrives at the origin and takes the cut's other entry
    EXPECT_EQ(loop.count, 2);
    loop.deleteAll();
    graph.extractLoop(loop);
    EXPECT_EQ(loop.count, 0);
    delete first;
    delete cut;
    delete later;
    delete arriving;
}
