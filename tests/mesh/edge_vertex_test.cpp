/*
 * Tests the edge vertices used when sections are merged: the squared-distance tolerance shared
 * under two names, the distance test edgeVertexDiffers, copying of CEdgeVertex_, and the spatial
 * hash that maps near-duplicate points to one stored vertex. Each test that needs its own
 * tolerance holds a ToleranceGuard, so the global value is restored for later tests. The hash
 * tests check that insert gives back the stored vertex rather than the argument, that this holds
 * for every insertion order, and how new vertices are ordered within a cell.
 */
#include "mesh/edge_vertex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Sets the process-wide tolerance for one test and restores it afterwards.
struct ToleranceGuard {
    // Holds the global value from construction, and the destructor writes it back.
    float saved;
    explicit ToleranceGuard(float t) : saved(edgeVertexTolerance2) { edgeVertexTolerance2 = t; }
    ~ToleranceGuard() { edgeVertexTolerance2 = saved; }
};

typedef Mesh::C3DHash<CEdgeVertex_, float> EdgeHash;

TEST(CEdgeVertex, ToleranceStartsAtLoadValueUnderBothNames)
{
    EXPECT_EQ(edgeVertexTolerance2, 1e-16f);
    // Equal addresses: both names refer to one variable.
    EXPECT_EQ(&edgeMergeTolerance2, &edgeVertexTolerance2);
}

TEST(CEdgeVertex, DiffersIsADistanceTest)
{
    ToleranceGuard guard(1e-6f);
    // The tolerance is a squared distance, here a radius of 0.001. near is 0.0005 away (squared
    // 2.5e-7, inside it) and far is 0.002 away (squared 4e-6, outside it).
    CVertex<float, 3> a(0, 0, 0), near(0.0005f, 0, 0), far(0.002f, 0, 0);
    EXPECT_FALSE(edgeVertexDiffers(a, near));
    EXPECT_FALSE(edgeVertexDiffers(near, a));
    EXPECT_TRUE(edgeVertexDiffers(a, far));
    EXPECT_TRUE(edgeVertexDiffers(far, a));  // apart both ways: not an order
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CVertex<float, 3> n(nan, 0, 0);
    // A NaN coordinate counts as differing.
    EXPECT_TRUE(edgeVertexDiffers(a, n));
}

TEST(CEdgeVertex, CopyKeepsNeighboursAndMark)
{
    CEdgeVertex_ a(CVertex<float, 3>(1, 2, 3)), b, c;
    a.neighbours.append(&b);
    a.neighbours.append(&c);
    a.neighbours.append(&b);
    a.mark = true;
    a.number = 5;
    a.indices.append(11);
    CEdgeVertex_ copy(a);
    // The copy has its own coordinate storage but the same values. Its neighbours are copied in
    // order, including the repeated b, into a new array sized exactly to three.
    EXPECT_NE(copy.coords, a.coords);
    EXPECT_EQ(copy[2], 3.0f);
    EXPECT_TRUE(copy.mark);
    EXPECT_EQ(copy.number, 5);
    EXPECT_EQ(copy.indices.count, 1);
    ASSERT_EQ(copy.neighbours.count, 3);
    EXPECT_EQ(copy.neighbours.capacity, 3);
    EXPECT_EQ(copy.neighbours[0], &b);
    EXPECT_EQ(copy.neighbours[1], &c);
    EXPECT_NE(copy.neighbours.items, a.neighbours.items);
    CEdgeVertex_ fresh;
    EXPECT_FALSE(fresh.mark);
    EXPECT_EQ(fresh.neighbours.items, nullptr);
}

TEST(CEdgeVertex, NearDuplicatesComeBackAsTheStoredVertex)
{
    ToleranceGuard guard(1e-6f);  // points closer than 0.001 are one vertex
    const float xs[] = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f};
    // Every insertion order of one to five points, 0.5 apart and so all distinct, is tried to show
    // the result does not depend on order.
    for (int n = 1; n <= 5; ++n) {
        std::vector<int> order(n);
        for (int i = 0; i < n; ++i)
            order[i] = i;
        do {
            EdgeHash hash;
            hash.setCellSize(10.0);  // one cell
            std::vector<CEdgeVertex_*> stored(n);
            for (int i : order) {
                CEdgeVertex_ v(CVertex<float, 3>(xs[i], 0.25f, 0.25f));
                // Insert stores its own vertex and returns that, never the stack object passed in.
                stored[i] = hash.insert(&v, true, false);
                ASSERT_NE(stored[i], &v);
            }
            ASSERT_EQ(hash.cellCount(), 1);
            ASSERT_EQ(hash.elementCount(), n);
            for (int i = 0; i < n; ++i) {
                // Offset 0.0004 in both x and z, a squared distance of 3.2e-7, which is inside the
                // tolerance. So find and both inserts must return the stored vertex.
                CEdgeVertex_ near(CVertex<float, 3>(xs[i] + 0.0004f, 0.25f, 0.2504f));
                EXPECT_EQ(hash.find(near), stored[i]);
                EXPECT_EQ(hash.insert(&near, true, false), stored[i]);
                CEdgeVertex_* adopted = new CEdgeVertex_(near);
                // A near-duplicate is not adopted even when the last argument is true, so
                // ownership stays with the caller.
                EXPECT_EQ(hash.insert(adopted, true, true), stored[i]);
                delete adopted;  // not taken: still ours
            }
            EXPECT_EQ(hash.elementCount(), n);
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

TEST(CEdgeVertex, InsertPlacesNewVertexBeforeTheLast)
{
    ToleranceGuard guard(1e-16f);
    EdgeHash hash;
    CEdgeVertex_ a(CVertex<float, 3>(1, 1, 1)), b(CVertex<float, 3>(2, 1, 1)), c(CVertex<float, 3>(3, 1, 1));
    CEdgeVertex_* sa = hash.insert(&a, true, false);
    // 1e-9 away from the only vertex of its cell: that vertex.
    CEdgeVertex_ close(CVertex<float, 3>(1.0f, 1.0f, 1.0f + 1e-9f));
    // 1e-9 is below float resolution at 1.0, so the z coordinate rounds to exactly 1.0f and the
    // distance is zero.
    EXPECT_EQ(hash.insert(&close, true, false), sa);
    CEdgeVertex_* sb = hash.insert(&b, true, false);
    CEdgeVertex_* sc = hash.insert(&c, true, false);
    // a, b, c were each put before the last: the set reads b, c, a.
    const ZQ::Set<CEdgeVertex_>& set = hash.m_cells[0]->m_elements;
    ASSERT_EQ(set.count, 3);
    EXPECT_EQ(set[0], sb);
    EXPECT_EQ(set[1], sc);
    EXPECT_EQ(set[2], sa);
    CEdgeVertex_ d(CVertex<float, 3>(4, 1, 1));
    // d also lands before the last entry, which stays a.
    CEdgeVertex_* sd = hash.insert(&d, true, false);
    EXPECT_EQ(set[2], sd);
    EXPECT_EQ(set[3], sa);
    // The box follows every insert.
    EXPECT_EQ(hash.m_cells[0]->m_box.maxCorner[0], 4.0f);
}

TEST(CEdgeVertex, SearchWithinToleranceThenInsert)
{
    // The section code searches with the tolerance radius and inserts only on a miss.
    ToleranceGuard guard(1e-6f);
    EdgeHash hash;
    // A cell size of 0.002, twice the tolerance radius.
    hash.setCellSize(2 * std::sqrt(1e-6));
    const float r = std::sqrt(edgeVertexTolerance2);
    const float pts[][3] = {{0, 0, 0}, {0.0005f, 0, 0}, {0.01f, 0, 0}, {0.0101f, 0.0003f, 0}};
    int inserted = 0;
    for (const auto& p : pts) {
        CEdgeVertex_ v(CVertex<float, 3>(p[0], p[1], p[2]));
        if (!hash.findWithin(v, r, true)) {
            hash.insert(&v, true, false);
            ++inserted;
        }
    }
    // The second point is 0.0005 from the first, and the fourth is about 0.00032 from the third,
    // so each is found within r = 0.001 and not inserted.
    EXPECT_EQ(inserted, 2);
    EXPECT_EQ(hash.elementCount(), 2);
}

}  // namespace
