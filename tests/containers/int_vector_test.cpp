/*
 * Checks the fixed-count int array. Construction zero-fills, and a count of 0 allocates nothing.
 * resize keeps the leading entries, and shrinking keeps the same buffer. fill sets every entry.
 * Copies and assignments get their own buffer, except that assigning a smaller vector reuses the
 * target's existing buffer.
 */
#include "containers/int_vector.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Copies only the first count entries, so slots past count never affect a comparison.
std::vector<int> entries(const CIntVector &v) { return std::vector<int>(v.items, v.items + v.count); }

}  // namespace

TEST(IntVector, ConstructionAndResize) {
    EXPECT_EQ(entries(CIntVector(4)), (std::vector<int>{0, 0, 0, 0}));
    CIntVector none(0);
    EXPECT_EQ(none.items, nullptr);

    CIntVector v(3);
    for (int i = 0; i < 3; ++i)
        v[i] = i + 1;
    // Growing from 3 to 5 keeps 1, 2 and 3 at the front.
    v.resize(5);
    ASSERT_EQ(v.count, 5);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[2], 3);
    int *buffer = v.items;
    // resize returns the vector itself. Shrinking from 5 to 2 keeps both the buffer and the first
    // two values.
    EXPECT_EQ(&v.resize(2), &v);
    EXPECT_EQ(entries(v), (std::vector<int>{1, 2}));
    EXPECT_EQ(v.items, buffer);
    v.fill(8);
    EXPECT_EQ(entries(v), (std::vector<int>{8, 8}));
    // Shrunk to nothing: the buffer is still released by the destructor (LSan checks).
    v.resize(0);
    EXPECT_EQ(v.count, 0);
}

TEST(IntVector, CopyAndAssignment) {
    CIntVector five(5);
    for (int i = 0; i < 5; ++i)
        five[i] = 10 * i;
    CIntVector two(2);
    // Assigning five entries into a two-entry vector gives it a distinct buffer holding all five.
    two = five;
    EXPECT_EQ(entries(two), entries(five));
    EXPECT_NE(two.items, five.items);

    CIntVector small(2);
    small[0] = 7;
    CIntVector target(five);
    int *buffer = target.items;
    // The five-entry buffer is large enough for two entries, so it is reused. Both values are
    // copied, including the zero in small[1].
    target = small;
    EXPECT_EQ(entries(target), (std::vector<int>{7, 0}));
    EXPECT_EQ(target.items, buffer);
    target = target;
    EXPECT_EQ(target.count, 2);

    // A copy of an empty vector stays unallocated.
    CIntVector emptyCopy{CIntVector(0)};
    EXPECT_EQ(emptyCopy.items, nullptr);
}
