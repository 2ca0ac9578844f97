/*
 * Checks CBox<T, 3>, an axis-aligned box with CVertex corners. An empty or reset box has its
 * minimum corner at the top of the float range and its maximum corner at the negative of it, for
 * float and double alike, so the first added point sets both corners. A fresh box's corners view
 * its inline arrays minData and maxData without owning them, while a copy's corners own their
 * coordinates, so boxes never share storage.
 */
#include "containers/box.h"

#include <gtest/gtest.h>

#include <cmath>

template <class T>
static void expectEmpty(const CBox<T, 3> &b) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b.minCorner[i], T(3.4028234663852886e38));
        EXPECT_EQ(b.maxCorner[i], T(-3.4028234663852886e38));
    }
    EXPECT_EQ(b.flag, 0);
}

TEST(Box, NewBoxIsEmptyAtTheFloatRangeForBothInstances) {
    CBox<float, 3> f;
    expectEmpty(f);
    CBox<double, 3> d;
    expectEmpty(d);
    EXPECT_EQ(d.minCorner[0], 3.4028234663852886e38);  // not DBL_MAX
    // The corner views the box's inline array and does not own it.
    EXPECT_EQ(f.minCorner.coords, f.minData);
    EXPECT_FALSE(f.minCorner.ownsCoords);
}

TEST(Box, AddWidens) {
    CBox<float, 3> b;
    b.add(CVertex<float, 3>(1, 2, 3));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b.minCorner[i], float(i + 1));
        EXPECT_EQ(b.maxCorner[i], float(i + 1));
    }
    // Adding a point leaves the flag alone.
    b.flag = 7;
    b.add(CVertex<float, 3>(-1, 5, 0));
    EXPECT_EQ(b.minCorner[0], -1.0f);
    EXPECT_EQ(b.minCorner[1], 2.0f);
    EXPECT_EQ(b.minCorner[2], 0.0f);
    EXPECT_EQ(b.max()[0], 1.0f);
    EXPECT_EQ(b.max()[1], 5.0f);
    EXPECT_EQ(b.max()[2], 3.0f);
    EXPECT_EQ(b.flag, 7);
    // Extents are max minus min: y 5 - 2 = 3, z 3 - 0 = 3.
    EXPECT_DOUBLE_EQ(b.extentY(), 3.0);
    EXPECT_DOUBLE_EQ(b.extentZ(), 3.0);
    CVertex<float, 3> c;
    b.center(c);
    // The centre is the corners' midpoint: y (2 + 5) / 2 = 3.5.
    EXPECT_EQ(c[1], 3.5f);
    b.reset();
    b.center(c);
    // After reset the inverted corners are opposites, so the midpoint is 0.
    EXPECT_EQ(c[0], 0.0f);
}

TEST(Box, DistanceAndContainment) {
    CBox<float, 3> b;
    b.add(CVertex<float, 3>(0, 0, 0));
    b.add(CVertex<float, 3>(1, 1, 1));
    // The squared distance to the nearest point of the box, 0 inside or on its surface: (3, .5,
    // .5) gives (3 - 1)^2 = 4 and (-1, .5, -2) gives 1 + 4 = 5.
    struct Case {
        float p[3];
        float d2;
    } cases[] = {{{0.5f, 0.5f, 0.5f}, 0}, {{1, 1, 1}, 0}, {{0, 0, 0}, 0}, {{3, 0.5f, 0.5f}, 4},
                 {{2, 2, 2}, 3},          {{-1, 0.5f, -2}, 5}};
    for (const Case &c : cases) EXPECT_FLOAT_EQ(b.distance2(c.p), c.d2);
    const float q[3] = {1.05f, 0.5f, 0.5f};
    // 1.05 lies 0.05 beyond the box in x: inside a 0.1 margin, outside a 0.01 one.
    EXPECT_TRUE(b.containsWithin(q, 0.1));
    EXPECT_FALSE(b.containsWithin(q, 0.01));

    CBox<double, 3> bd;
    bd.add(CVertex<double, 3>(0, 0, 0));
    const double pd[3] = {0, 0, 3};
    EXPECT_EQ(bd.distance2(pd), 9.0);
}

TEST(Box, EmptyBoxGivesInfiniteDistanceAndContainsNothing) {
    CBox<float, 3> b;
    const float p[3] = {0, 0, 0};
    // An empty box is nowhere: its squared distance is positive infinity and even a margin of 1
    // contains nothing.
    EXPECT_TRUE(std::isinf(b.distance2(p)));
    EXPECT_GT(b.distance2(p), 0.0f);
    EXPECT_FALSE(b.containsWithin(p, 1.0));
}

TEST(Box, CopiesAreIndependent) {
    CBox<float, 3> src;
    src.add(CVertex<float, 3>(1, 1, 1));
    {
        // The copy owns its coordinates, so growing it leaves src unchanged, and src's corners are
        // still intact after the copy is destroyed.
        CBox<float, 3> copy(src);
        EXPECT_TRUE(copy.minCorner.ownsCoords);
        copy.add(CVertex<float, 3>(5, 5, 5));
        EXPECT_EQ(src.max()[0], 1.0f);
        EXPECT_EQ(copy.max()[0], 5.0f);
    }
    EXPECT_EQ(src.minCorner[0], 1.0f);
}

TEST(Box, AssignmentTakesTheSourceCornersAlsoFromAGrownCopy) {
    CBox<float, 3> a;
    a.add(CVertex<float, 3>(0, 0, 0));
    CBox<float, 3> copy(a);
    copy.add(CVertex<float, 3>(4, 4, 4));  // the copy's inline arrays still hold 0
    CBox<float, 3> target;
    // Values are taken through the copy's owned coordinates, not its stale inline arrays; the
    // target keeps its own storage, so later adds do not reach the copy.
    target = copy;
    EXPECT_EQ(target.max()[0], 4.0f);
    EXPECT_EQ(target.minCorner[2], 0.0f);
    EXPECT_EQ(target.maxCorner.coords, target.maxData);  // keeps its own storage
    target.add(CVertex<float, 3>(9, 9, 9));
    EXPECT_EQ(copy.max()[0], 4.0f);
}
