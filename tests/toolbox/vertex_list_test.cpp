#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "toolbox/vertex_list.h"

TEST(VertexList, StorageAndCyclicAccess)
{
    CVertexList ring;
    EXPECT_FALSE(ring.reversed);
    CVertex<double, 3> p(1.0, 2.0, 3.0);
    ring.addVertex(p);
    p[0] = 4.0;
    ring.addVertex(p);
    ring.addVertex(CVertex<double, 3>(7.0, 8.0, 9.0));
    ASSERT_EQ(ring.count(), 3);
    EXPECT_EQ((*ring.vertex(0))[0], 1.0);  // a copy: the later change of p is not in it
    EXPECT_EQ((*ring.vertex(1))[0], 4.0);
    EXPECT_EQ((*ring.vertex(1))[2], 3.0);
    EXPECT_EQ(ring.vertex(3), ring.vertex(0));
    EXPECT_EQ(ring.vertex(-1), ring.vertex(2));
    EXPECT_EQ(ring.vertex(-4), ring.vertex(2));
    ring.clear();
    EXPECT_EQ(ring.count(), 0);
    ring.addVertex(p);
    EXPECT_EQ(ring.vertex(5), ring.vertex(0));
}

namespace {

void fillRing(CVertexList &ring, std::initializer_list<std::pair<double, double>> corners)
{
    ring.clear();
    for (const auto &c : corners)
        ring.addVertex(CVertex<double, 3>(c.first, c.second, 0.0));
}

}  // namespace

TEST(VertexList, ContainsPoint)
{
    CVertexList square, triangleBelow, triangleLevel, single, empty;
    fillRing(square, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    fillRing(triangleBelow, {{0, 0}, {2, 0}, {1, 1}});
    fillRing(triangleLevel, {{0, 0}, {2, 1}, {0, 2}});
    fillRing(single, {{0.5, 0.5}});
    struct Case {
        const char *what;
        const CVertexList &ring;
        double x, y;
        bool inside;
    } cases[] = {
        {"empty ring", empty, 0.0, 0.0, false},
        {"centre of the square", square, 0.5, 0.5, true},
        {"on the left edge", square, 0.0, 0.5, false},
        {"on the right edge", square, 1.0, 0.5, true},
        {"on the bottom edge", square, 0.5, 0.0, true},
        {"on the top edge", square, 0.5, 1.0, true},
        {"right of the square", square, 2.0, 0.5, false},
        {"just above the bottom edge", square, 0.5, 1e-7, true},
        {"below the square", square, 0.5, -0.1, false},
        {"level with an apex whose edges lie below", triangleBelow, 0.0, 1.0, false},
        {"level with the vertex (2, 1)", triangleLevel, 1.0, 1.0, true},
        {"one vertex: the vertex itself", single, 0.5, 0.5, true},
        {"one vertex: 4e-9 above", single, 0.5, 0.5 + 4e-9, true},
        {"one vertex: 1e-8 above", single, 0.5, 0.5 + 1e-8, false},
        {"one vertex: beside it", single, 0.5 + 1e-12, 0.5, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.ring.containsPoint(CVertex<double, 3>(c.x, c.y, 0.0)), c.inside) << c.what;
}
