// Grid points and the half-edge net over them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "net/grid_point.h"
#include "grid_fixture.h"

using gridtest::captured;

TEST(GridPoint, ConstructionSerialsAndHitCopy)
{
    Tamsid::CGridPoint a;
    Tamsid::CGridPoint b;
    EXPECT_EQ(b.getSerial(), a.getSerial() + 1);
    EXPECT_GE(a.getSerial(), 1);
    EXPECT_TRUE(a.modified);
    EXPECT_EQ(a.useCount, 0);
    EXPECT_TRUE(a.getOption1());
    EXPECT_TRUE(a.getOption2());
    CVector<float, 3> d(9.0f, 9.0f, 9.0f);
    EXPECT_FALSE(a.getDirection1(d));
    EXPECT_EQ(d[0], 0.0f);

    // From a hit: position, normal and facet; not the distance nor the extra word.
    Mesh::CBaseMesh::CBaseHitInfo hit;
    hit[0] = 1.0f;
    hit[1] = 2.0f;
    hit[2] = 3.0f;
    hit.facet = 17;
    hit.distance = 5.5;
    hit.normal[2] = 1.0f;
    hit.isFallback = 1;
    Tamsid::CGridPoint c(hit);
    EXPECT_EQ(c.getSerial(), b.getSerial() + 1);
    EXPECT_EQ(c[1], 2.0f);
    EXPECT_EQ(c.getFacetIndex(), 17);
    EXPECT_EQ(c.getNormal()[2], 1.0f);
    EXPECT_EQ(c.distance, 0.0);
    EXPECT_EQ(c.isFallback, 0);
    // The hit record is not tied to the point.
    hit[0] = -1.0f;
    EXPECT_EQ(c[0], 1.0f);
}

TEST(GridPoint, Directions)
{
    Tamsid::CGridPoint p;
    CVector<float, 3> out;

    // The zero vector stays zero; the flag is kept as given.
    p.setDirection1(CVector<float, 3>(0.0f, 0.0f, 0.0f), true);
    EXPECT_TRUE(p.getDirection1(out));
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 0.0f);

    p.setDirection2(CVector<float, 3>(0.0f, 3.0f, 4.0f), false);
    EXPECT_FALSE(p.getDirection2(out));
    EXPECT_FLOAT_EQ(out[1], 0.6f);
    EXPECT_FLOAT_EQ(out[2], 0.8f);

    // v and -v, both set.
    p.setDirections(CVector<float, 3>(2.0f, 0.0f, 0.0f));
    EXPECT_TRUE(p.getDirection1(out));
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_TRUE(p.getDirection2(out));
    EXPECT_FLOAT_EQ(out[0], -1.0f);
    EXPECT_EQ(out[1], 0.0f);
}

TEST(HalfEdgeNet, EdgesAndVertices)
{
    Tamsid::CGridPoint a, b, c, aTwin;
    a[0] = 1.0f;
    b[0] = 2.0f;
    c[1] = 5.0f;
    aTwin[0] = 1.0f;  // same coordinates as a

    struct Case {
        const char *name;
        std::vector<std::pair<CVertex<float, 3> *, CVertex<float, 3> *>> edges;
        int vertices;
        int halfEdges;
    };
    const Case cases[] = {
        {"one edge", {{&a, &b}}, 2, 2},
        {"a-b twice", {{&a, &b}, {&a, &b}}, 2, 2},
        {"b-a after a-b", {{&a, &b}, {&b, &a}}, 2, 2},
        {"a point at a's place is a", {{&a, &b}, {&aTwin, &b}}, 2, 2},
        {"two edges at a", {{&a, &b}, {&c, &a}}, 3, 4},
    };
    for (const Case &k : cases) {
        Tamsid::CNet net;
        for (const auto &e : k.edges)
            EXPECT_TRUE(net.addEdge(e.first, e.second)) << k.name;
        EXPECT_EQ(net.vertices.count, k.vertices) << k.name;
        ASSERT_EQ(net.halfEdges.count, k.halfEdges) << k.name;
        // Each stored half-edge is the twin of its twin, running the other way.
        for (int i = 0; i < net.halfEdges.count; ++i) {
            Tamsid::CHalfEdge *h = net.halfEdges.items[i];
            ASSERT_NE(h->twin, nullptr) << k.name;
            EXPECT_EQ(h->twin->twin, h) << k.name;
            EXPECT_NE(h->twin->origin, h->origin) << k.name;
            EXPECT_NE(h->origin, &aTwin) << k.name;
        }
    }

    // The stored point answers for equal coordinates; the points are not the net's.
    Tamsid::CNet net;
    EXPECT_EQ(net.insertVertex(&a), &a);
    EXPECT_EQ(net.insertVertex(&aTwin), &a);
    EXPECT_EQ(net.vertices.count, 1);
    EXPECT_EQ(captured([&] { net.printCounts(); }), "numVertices  = 1\nnumHalfEdges = 0\n");
    net.clear();
    EXPECT_EQ(net.vertices.count, 0);
    EXPECT_EQ(a[0], 1.0f);
}
