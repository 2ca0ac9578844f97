// The cycle search of the graph library: cycle counts of known graphs, the edge order,
// the use-up of edges shared by two faces, and the comparison of cycles.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "net/graph_algorithm.h"
#include "support/capture_output.h"

using GraphAlgorithm::Cycle;
using GraphAlgorithm::Graph;
using GraphAlgorithm::Vertex;

namespace {

// A vertex standing for an integer, as mesh editing makes vertices of its own.
class IntVertex : public Vertex {
public:
    // isLess casts the other vertex to IntVertex, so a graph built with it must hold IntVertex
    // objects only.
    explicit IntVertex(int id) : id(id) {}
    bool isLess(const Vertex &other) const override { return id < static_cast<const IntVertex &>(other).id; }
    int id;
};

using EdgeList = std::vector<std::pair<int, int>>;

// Adds each pair as two new IntVertex objects with label -1. Vertices with equal ids are merged
// into one stored vertex, as the later lookups by id show.
void build(Graph &g, const EdgeList &edges)
{
    for (const auto &e : edges)
        g.addEdge(new IntVertex(e.first), new IntVertex(e.second), true, -1);
}

// Looks up the stored vertex equal to a temporary key with that id; the key itself is never
// stored.
Vertex *vertex(Graph &g, int id) { return g.getVertex(IntVertex(id)); }

// Cycles are closed lists with the start repeated at the end, as in {0, 2, 1, 0}.
Cycle cycleOf(Graph &g, const std::vector<int> &ids)
{
    Cycle c;
    for (int id : ids)
        c.append(vertex(g, id));
    return c;
}

// Passing false leaves edge use untouched, so counts at different lengths do not affect one
// another. A cycle of length n has n + 1 entries.
int countCycles(Graph &g, int length)
{
    ZQ::List<Cycle> cycles;
    g.findCycles(length, cycles, false);
    for (int i = 0; i < cycles.count; ++i)
        EXPECT_EQ(cycles[i].count, length + 1);
    return cycles.count;
}

// Gives n(n - 1) / 2 edges, for example 6 for K4.
EdgeList complete(int n)
{
    EdgeList e;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            e.push_back({i, j});
    return e;
}

// Links each corner of the cube to the corner one set bit higher, which gives 12 edges.
EdgeList hypercube3()
{
    EdgeList e;
    for (int i = 0; i < 8; ++i)
        for (int b = 0; b < 3; ++b)
            if (!(i & (1 << b)))
                e.push_back({i, i | (1 << b)});
    return e;
}

// An outer 5-cycle, five spokes, and an inner pentagram that steps by two: 15 edges in all.
EdgeList petersen()
{
    EdgeList e;
    for (int i = 0; i < 5; ++i) {
        e.push_back({i, (i + 1) % 5});
        e.push_back({i, i + 5});
        e.push_back({5 + i, 5 + (i + 2) % 5});
    }
    return e;
}

// Vertex r * n + c is linked to its right and lower neighbours. For n = 3 that gives 12 edges and
// four unit squares.
EdgeList gridGraph(int n)
{
    EdgeList e;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            if (c + 1 < n)
                e.push_back({r * n + c, r * n + c + 1});
            if (r + 1 < n)
                e.push_back({r * n + c, (r + 1) * n + c});
        }
    return e;
}

}  // namespace

// Counts of simple cycles by length, made once with networkx's simple_cycles on the
// undirected graphs.
TEST(CycleSearch, CountsOfKnownGraphs)
{
    struct Case {
        const char *name;
        EdgeList edges;
        std::map<int, int> counts;  // length -> cycles; other lengths up to 10 have none
    };
    // Worked case: K4 has 4 triangles and 3 squares, and no other length up to 10 has any cycle.
    const std::vector<Case> cases = {
        {"K4", complete(4), {{3, 4}, {4, 3}}},
        {"K5", complete(5), {{3, 10}, {4, 15}, {5, 12}}},
        {"hypercube(3)", hypercube3(), {{4, 6}, {6, 16}, {8, 6}}},
        {"Petersen", petersen(), {{5, 12}, {6, 10}, {8, 15}, {9, 20}}},
        {"3x3 grid", gridGraph(3), {{4, 4}, {6, 4}, {8, 5}}},
    };
    for (const Case &c : cases) {
        Graph g;
        build(g, c.edges);
        for (int length = 3; length <= 10; ++length) {
            const auto it = c.counts.find(length);
            EXPECT_EQ(countCycles(g, length), it == c.counts.end() ? 0 : it->second)
                << c.name << " length " << length;
        }
    }
}

TEST(CycleSearch, SmallGraphsAndTheEdgeOrder)
{
    struct Case {
        const char *name;
        std::function<void(Graph &)> make;
        int edges;        // stored edges
        int cycles3;      // cycles of length 3 and 4
        int cycles4;
        int neighbours0;  // neighbours of vertex 0
    };
    // Edges are told apart by their unordered vertex pair together with their label. Two labels
    // between 0 and 1 store two edges, yet vertex 0 has only one neighbour. The same label given
    // twice or reversed stores one edge.
    const std::vector<Case> cases = {
        {"square", [](Graph &g) { build(g, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}); }, 4, 0, 1, 2},
        {"two triangles on one edge", [](Graph &g) { build(g, {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {3, 1}}); }, 5, 2, 1, 3},
        {"two labels between one pair",
         [](Graph &g) {
             g.addEdge(new IntVertex(0), new IntVertex(1), true, 1);
             g.addEdge(new IntVertex(0), new IntVertex(1), true, 2);
         },
         2, 0, 0, 1},
        {"duplicate and reversed edge",
         [](Graph &g) {
             g.addEdge(new IntVertex(0), new IntVertex(1), true, 4);
             g.addEdge(new IntVertex(0), new IntVertex(1), true, 4);
             g.addEdge(new IntVertex(1), new IntVertex(0), true, 4);
         },
         1, 0, 0, 1},
    };
    for (const Case &c : cases) {
        Graph g;
        c.make(g);
        EXPECT_EQ(g.edges.count, c.edges) << c.name;
        EXPECT_EQ(countCycles(g, 3), c.cycles3) << c.name;
        EXPECT_EQ(countCycles(g, 4), c.cycles4) << c.name;
        EXPECT_EQ(vertex(g, 0)->neighbours.count, c.neighbours0) << c.name;
    }
    // A key of label -1 matches an edge of any label; labels tell edges apart otherwise.
    Graph g;
    g.addEdge(new IntVertex(0), new IntVertex(1), true, 7);
    g.addEdge(new IntVertex(0), new IntVertex(1), true, 3);
    // findEdge accepts the vertices in either order.
    GraphAlgorithm::Edge *e = g.findEdge(vertex(g, 1), vertex(g, 0));
    ASSERT_NE(e, nullptr);
    // Inserting (1, 0) with label 7 yields an edge labelled 7 rather than the one labelled 3.
    EXPECT_EQ(g.insertEdge(GraphAlgorithm::Edge(vertex(g, 1), vertex(g, 0), 7))->getLabel(), 7);
    EXPECT_EQ(g.findEdge(vertex(g, 0), vertex(g, 0)), nullptr);
}

TEST(CycleSearch, EdgesOfTwoFacesAreUsedUp)
{
    // Three triangles on the edge 0-1.
    Graph g;
    // The triangles 0-2-1, 0-3-1 and 0-4-1 all share the edge 0-1.
    build(g, {{0, 1}, {0, 2}, {2, 1}, {0, 3}, {3, 1}, {0, 4}, {4, 1}});
    EXPECT_EQ(countCycles(g, 3), 3);
    g.useCycleEdges(cycleOf(g, {0, 2, 1, 0}));
    GraphAlgorithm::Edge *shared = g.findEdge(vertex(g, 0), vertex(g, 1));
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->useCount, 1);
    g.useCycleEdges(cycleOf(g, {0, 3, 1, 0}));
    // A second use marks the edge with -1 and takes each end out of the other's neighbour list.
    // The three squares 0-2-1-3, 0-2-1-4 and 0-3-1-4 avoid that edge and remain.
    EXPECT_EQ(shared->useCount, -1);
    int pos = 0;
    EXPECT_FALSE(vertex(g, 0)->neighbours.find(vertex(g, 1), pos));
    EXPECT_FALSE(vertex(g, 1)->neighbours.find(vertex(g, 0), pos));
    EXPECT_EQ(g.findEdge(vertex(g, 0), vertex(g, 1)), shared);  // still stored
    EXPECT_EQ(countCycles(g, 3), 0);                           // the third triangle ran along it
    EXPECT_EQ(countCycles(g, 4), 3);                           // the squares around it remain

    // A third use of an edge is reported and leaves the edge linked.
    Graph h;
    build(h, {{0, 1}, {1, 2}, {2, 0}});
    GraphAlgorithm::Edge *e = h.findEdge(vertex(h, 0), vertex(h, 1));
    // The count is preset so that the next use is the third one.
    e->useCount = 2;
    const std::string out = testsupport::captureStdout([&] { h.useCycleEdges(cycleOf(h, {0, 1, 2, 0})); });
    EXPECT_NE(out.find("internal error ! "), std::string::npos);
    EXPECT_EQ(e->useCount, 3);
    EXPECT_TRUE(vertex(h, 0)->neighbours.find(vertex(h, 1), pos));
}

TEST(CycleSearch, FindCyclesUsesEdgesOfWhatItAppends)
{
    // The square of a 2x2 grid of squares: four faces, every inner edge used twice.
    Graph g;
    // The four inner edges (1-4, 3-4, 4-5, 4-7) each lie on two of the four squares. The eight
    // outer edges lie on one square each.
    build(g, gridGraph(3));
    ZQ::List<Cycle> cycles;
    EXPECT_TRUE(g.findCycles(4, cycles, true));
    EXPECT_EQ(cycles.count, 4);
    int unlinked = 0;
    for (int i = 0; i < g.edges.count; ++i)
        unlinked += g.edges.items[i]->useCount == -1 ? 1 : 0;
    EXPECT_EQ(unlinked, 4);
    // With the inner edges unlinked, only the outer 8-cycle is left, so a second search finds no
    // square and answers false.
    EXPECT_FALSE(g.findCycles(4, cycles, true));
    // A cycle is listed from the earliest vertex towards its earlier-listed neighbour.
    EXPECT_EQ(static_cast<IntVertex *>(cycles[0].items[0])->id, 0);
    EXPECT_EQ(static_cast<IntVertex *>(cycles[0].items[1])->id, 1);
}

TEST(CycleSearch, SameSetIgnoresStartAndDirection)
{
    Graph g;
    build(g, complete(5));
    const Cycle c = cycleOf(g, {0, 1, 2, 3, 0});
    struct Case {
        std::vector<int> ids;
        bool same;
    };
    // Rotated and reversed versions match. Swapping two vertices, replacing one, or using a
    // shorter cycle does not. Each case is checked both ways round.
    const std::vector<Case> cases = {
        {{0, 1, 2, 3, 0}, true},  {{2, 3, 0, 1, 2}, true},  {{0, 3, 2, 1, 0}, true},
        {{1, 0, 3, 2, 1}, true},  {{0, 1, 3, 2, 0}, false}, {{0, 1, 2, 4, 0}, false},
        {{0, 1, 2, 0}, false},
    };
    for (const Case &k : cases) {
        const Cycle d = cycleOf(g, k.ids);
        EXPECT_EQ(GraphAlgorithm::isSameSet(c, d), k.same) << ::testing::PrintToString(k.ids);
        EXPECT_EQ(GraphAlgorithm::isSameSet(d, c), k.same) << ::testing::PrintToString(k.ids);
    }
    ZQ::List<Cycle> list;
    list.append(cycleOf(g, {0, 1, 2, 0}));
    list.append(cycleOf(g, {1, 2, 3, 4, 1}));
    int index = -1;
    // The match is the second entry, 1-2-3-4 traversed backwards, so index becomes 1.
    EXPECT_TRUE(GraphAlgorithm::findCycle(list, cycleOf(g, {3, 2, 1, 4, 3}), index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(GraphAlgorithm::findCycle(list, c, index));
}

TEST(CycleSearch, EdgeDataDefaults)
{
    const GraphAlgorithm::EdgeData d;
    EXPECT_EQ(d.pointList, nullptr);
    EXPECT_EQ(d.word1, nullptr);
    EXPECT_EQ(d.word2, nullptr);
    EXPECT_EQ(d.from, -1);
    EXPECT_EQ(d.to, -1);
    Graph g;
    GraphAlgorithm::Edge *e = g.addEdge(new IntVertex(0), new IntVertex(1), true, 2);
    EXPECT_EQ(e->data, nullptr);
    EXPECT_EQ(e->useCount, 0);
    // The low vertex follows isLess, while getFirstVertex keeps the order the edge was given in.
    EXPECT_EQ(static_cast<IntVertex *>(e->getLowVertex())->id, 0);
    GraphAlgorithm::Edge reversed(vertex(g, 1), vertex(g, 0), 2);
    EXPECT_EQ(reversed.getLowVertex(), e->getLowVertex());
    EXPECT_EQ(reversed.getFirstVertex(), vertex(g, 1));
}

TEST(CycleSearch, GridPointVerticesAndTheFallbackScan)
{
    CVertex<float, 3> p[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    Graph g;
    for (int i = 0; i < 4; ++i)
        g.addEdge(new GraphAlgorithm::_CVertex(&p[i]), new GraphAlgorithm::_CVertex(&p[(i + 1) % 4]), true, i);
    // A second wrapper of the same point is the same vertex.
    g.addEdge(new GraphAlgorithm::_CVertex(&p[0]), new GraphAlgorithm::_CVertex(&p[1]), true, 0);
    EXPECT_EQ(g.vertices.count, 4);
    EXPECT_EQ(g.edges.count, 4);
    GraphAlgorithm::_CVertex k0(&p[0]), k1(&p[1]);
    Vertex *a = g.getVertex(k0);
    Vertex *b = g.getVertex(k1);
    GraphAlgorithm::Edge *edge = g.findEdge(a, b);
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->getLabel(), 0);
    // The stored point moves: the set order is broken, the scan still finds the edge.
    p[0][0] = 5.0f;
    p[0][1] = 5.0f;
    GraphAlgorithm::Edge *found = nullptr;
    const std::string out = testsupport::captureStdout([&] { found = g.findEdge(a, b); });
    EXPECT_EQ(found, edge);
    EXPECT_NE(out.find("edge finally found"), std::string::npos);
}
