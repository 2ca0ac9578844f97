/*
 * Exercises ZQ::Array, ZQ::Set, ZQ::BlockArray and the planar CVertex/CVector arithmetic with
 * table-driven cases and direct checks. arrayOf reserves an exact capacity before appending, so
 * each test knows when the next insert or append must grow the array. contents copies the live
 * items into a std::vector so whole arrays can be compared. The insert table fixes where a value
 * lands, the index returned and the capacity after growth. The remaining tests cover removal by
 * value and by position, the deletion flag of Set::removeAt, block counts of BlockArray and the
 * vertex operators.
 */
#include <gtest/gtest.h>

#include <vector>

#include "containers/array.h"
#include "containers/set.h"
#include "containers/vertex.h"
#include "containers/vector.h"

namespace {

// A negative capacity, the default, reserves exactly the number of values, so the array is full
// after the appends: {4, 5, 6} gives capacity 3.
ZQ::Array<int> arrayOf(std::initializer_list<int> values, int capacity = -1)
{
    ZQ::Array<int> a;
    a.reserve(capacity >= 0 ? capacity : int(values.size()));
    for (int v : values)
        a.append(v);
    return a;
}

std::vector<int> contents(const ZQ::Array<int>& a)
{
    return std::vector<int>(a.items, a.items + a.count);
}

TEST(ArrayInstances, Insert)
{
    struct Case {
        std::vector<int> start;
        int capacity;
        int value, after;
        std::vector<int> result;
        int index, capacityAfter;
    };
    // Each row holds the start items, reserved capacity, value, position after which to insert,
    // expected items, returned index and capacity after. From full, capacity grows 2 to 3, 4 to 6
    // and 0 to 2; with spare room (5) it stays. Position -1 inserts at the front.
    const std::vector<Case> cases = {
        {{1, 2}, 2, 7, -1, {7, 1, 2}, 0, 3},
        {{1, 2}, 2, 7, 1, {1, 2, 7}, 2, 3},
        {{1, 2}, 2, 7, 0, {1, 7, 2}, 1, 3},
        {{1, 2, 3, 4}, 4, 7, 1, {1, 2, 7, 3, 4}, 2, 6},
        {{1, 2}, 5, 7, -1, {7, 1, 2}, 0, 5},
        {{}, 0, 7, -1, {7}, 0, 2},
        {{1, 2}, 2, 7, -5, {7, 1, 2}, 0, 3},  // positions outside are taken within range
        {{1, 2}, 2, 7, 9, {1, 2, 7}, 2, 3},
    };
    for (const Case& c : cases) {
        ZQ::Array<int> a;
        a.reserve(c.capacity);
        for (int v : c.start)
            a.append(v);
        ASSERT_EQ(a.capacity, c.capacity);
        EXPECT_EQ(a.insert(c.value, c.after), c.index);
        EXPECT_EQ(contents(a), c.result);
        EXPECT_EQ(a.capacity, c.capacityAfter);
    }
    // An element of the array itself, inserted while the array is full.
    ZQ::Array<int> a = arrayOf({4, 5, 6});
    ASSERT_EQ(a.capacity, 3);
    // a.items[2] refers into the full buffer that grows on this insert; the leading 6 in the
    // result shows the referenced value is still read correctly.
    a.insert(a.items[2], -1);
    EXPECT_EQ(contents(a), (std::vector<int>{6, 4, 5, 6}));
}

TEST(ArrayInstances, RemoveAndRemoveAt)
{
    ZQ::Array<int> a = arrayOf({3, 5, 5});
    // remove takes out the first match and returns its index, so of the two 5s the one at 1 goes.
    // A missing value returns -1 and leaves the items as they were.
    EXPECT_EQ(a.remove(5), 1);
    EXPECT_EQ(contents(a), (std::vector<int>{3, 5}));
    EXPECT_EQ(a.remove(9), -1);
    EXPECT_EQ(contents(a), (std::vector<int>{3, 5}));
    EXPECT_EQ(a.remove(a.items[0]), 0);
    EXPECT_EQ(contents(a), (std::vector<int>{5}));
    EXPECT_EQ(a.capacity, 3);
    a.removeAt(0);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.remove(5), -1);
}

// A plain record kept in a set as a sequence of owned pointers (the wedges of the hole filling).
struct Wedge {
    void* a;
    void* b;
    double angle;
    bool operator<(const Wedge& o) const { return angle < o.angle; }
};

TEST(SetInstances, RemoveAtOnAnAppendedSequence)
{
    ZQ::Set<Wedge> set(false);
    for (int i = 0; i < 4; ++i)
        set.insertAt(new Wedge{nullptr, nullptr, 4.0 - i}, set.count - 1);
    // Positions count and -1 lie outside 0..count-1, so removeAt returns false and all four stay.
    EXPECT_FALSE(set.removeAt(set.count, true));
    EXPECT_FALSE(set.removeAt(-1, true));
    EXPECT_EQ(set.count, 4);
    Wedge* second = set[1];
    // With false the removed Wedge stays the caller's, which is why second is deleted below; the
    // later removal passes true.
    EXPECT_TRUE(set.removeAt(1, false));
    EXPECT_EQ(set.count, 3);
    EXPECT_EQ(set[1]->angle, 2.0);
    delete second;
    EXPECT_TRUE(set.removeAt(0, true));
    EXPECT_EQ(set[0]->angle, 2.0);
}

TEST(ArrayInstances, VectorArrayGrowsAndReserves)
{
    ZQ::Array<Vector> a;
    EXPECT_EQ(a.append(Vector(1.0, 2.0)), 0);
    // The first append into an empty Array gives capacity 2; the third append, from full and of
    // its own element, grows it only to 3.
    EXPECT_EQ(a.capacity, 2);
    a.append(Vector(3.0, 4.0, 5.0));
    a.append(a.items[0]);  // its own element while full
    EXPECT_EQ(a.capacity, 3);
    EXPECT_EQ(a[2].n, 2);
    EXPECT_EQ(a[2][1], 2.0);
    // A reserve below count shrinks the array to that size, keeping only the first Vector.
    a.reserve(1);
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(a[0][0], 1.0);
}

TEST(BlockArrayInstances, Resize)
{
    ZQ::BlockArray<float> coordinates;
    // The first argument is covered by whole blocks of the second's size: 10000 fits one block of
    // 24000, 25 needs 3 blocks of 10 (capacity 30), and 0 needs no blocks at all. count stays 0 in
    // each case.
    coordinates.resize(10000, 24000);
    EXPECT_EQ(coordinates.blockCount, 1);
    EXPECT_EQ(coordinates.capacity, 24000);
    EXPECT_EQ(coordinates.count, 0);
    ZQ::BlockArray<double> offsets(25, 10);
    EXPECT_EQ(offsets.blockCount, 3);
    EXPECT_EQ(offsets.capacity, 30);
    ZQ::BlockArray<char> flags;
    flags.resize(0, 10);
    EXPECT_EQ(flags.blocks, nullptr);
    EXPECT_EQ(flags.capacity, 0);
}

TEST(PlanarVertexInstances, Arithmetic)
{
    CVertex<float, 2> a(2.0f, 4.0f), b(0.5f, 1.0f);
    CVertex<float, 2> copy(a);
    // The copy has its own coordinate storage, so dividing it leaves a unchanged.
    EXPECT_NE(copy.coords, a.coords);
    copy /= 2.0f;
    EXPECT_EQ(copy[0], 1.0f);
    EXPECT_EQ(copy[1], 2.0f);
    CVector<float, 2> d = a - b;
    EXPECT_EQ(d[0], 1.5f);
    EXPECT_EQ(d[1], 3.0f);
    CVector<float, 2> s = 2.0f * d;
    EXPECT_EQ(s[1], 6.0f);
    CVector<float, 2> sum = d + s;
    EXPECT_EQ(sum[0], 4.5f);
    // A CVector divided by a scalar yields a CVertex: (1.5, 3) / 3 = (0.5, 1).
    CVertex<float, 2> q = d / 3.0f;
    EXPECT_FLOAT_EQ(q[0], 0.5f);
    EXPECT_FLOAT_EQ(q[1], 1.0f);
    // norm2 is the squared length: 1.5^2 + 3^2 = 2.25 + 9 = 11.25.
    EXPECT_EQ(d.norm2(), 11.25f);
    copy = d;
    EXPECT_EQ(copy[1], 3.0f);
}

}  // namespace
