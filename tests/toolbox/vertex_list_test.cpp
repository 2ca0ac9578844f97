#include <gtest/gtest.h>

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
