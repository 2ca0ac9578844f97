/*
 * Tests c_pair, which orders by its first member only and copies memberwise. It also tests the
 * comparison callbacks and the HasDefaultLess trait, which tells whether a type has an order of
 * its own. ZQ::Set is used to show a callback ordering a type that lacks one.
 */
#include "containers/pair.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "containers/set.h"
#include "counted_element.h"

namespace {

struct Unordered {
    int value;
};
bool unorderedGreater(const Unordered& a, const Unordered& b)
{
    return a.value > b.value;
}

// Types without an order of their own can still be kept and sorted with a callback.
static_assert(ZQ::HasDefaultLess<int>::value && ZQ::HasDefaultLess<Unordered*>::value, "");
static_assert(ZQ::HasDefaultLess<c_pair<int, Unordered>>::value, "pairs order by their key");
static_assert(!ZQ::HasDefaultLess<Unordered>::value, "");
static_assert(!ZQ::HasDefaultLess<c_pair<Unordered, int>>::value, "no order without an ordered key");

TEST(ComparisonCallbacks, ElementsWithoutOwnOrderSortWithTheirCallback)
{
    ZQ::Set<Unordered> set;
    int pos = 0;
    // insertAt places after the given position, -1 meaning the front, so the set holds 9 then 4,
    // descending as unorderedGreater expects; a miss for 6 reports 0, the last element ordered
    // before it.
    set.insertAt(new Unordered{9}, -1);
    set.insertAt(new Unordered{4}, 0);
    EXPECT_TRUE(set.find(Unordered{4}, pos, unorderedGreater));
    EXPECT_EQ(pos, 1);
    EXPECT_FALSE(set.find(Unordered{6}, pos, unorderedGreater));
    EXPECT_EQ(pos, 0);
}

TEST(CPair, FieldsAccessorsAndOrderByFirstOnly)
{
    c_pair<int, double> p(3, 2.5);
    EXPECT_EQ(p.first, 3);
    EXPECT_EQ(p.second, 2.5);
    p.getFirst() = 4;
    p.getSecond() = 1.0;
    const c_pair<int, double>& constant = p;
    EXPECT_EQ(constant.getFirst(), 4);
    EXPECT_EQ(constant.getSecond(), 1.0);

    const c_pair<int, char> a(3, 'a'), b(3, 'b'), c(4, 'a');
    // Equal firsts compare false in both directions whatever the seconds hold.
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(a < c);
    EXPECT_FALSE(c < a);

    int objects[2] = {0, 0};
    const c_pair<int*, int> low(&objects[0], 9), high(&objects[1], 0);
    EXPECT_TRUE(low < high) << "pointer keys order by address";
}

TEST(CPair, CopiesAreMemberwiseAndDestructionSparesWhatFirstPointsTo)
{
    Shape::deleted = 0;
    Circle curve(1);
    Counted::resetCounts();
    {
        c_pair<Shape*, ZQ::Set<Counted>> pair;
        pair.first = &curve;
        pair.second.insert(Counted(1));
        pair.second.insert(Counted(2));
        // The pointer in first is copied as is while the Set in second is copied deeply.
        c_pair<Shape*, ZQ::Set<Counted>> copy(pair);
        EXPECT_EQ(copy.first, &curve);
        EXPECT_NE(copy.second[0], pair.second[0]) << "the inner set is copied deeply";
        // Counting restarts after the copy, so the 4 below is the two elements of each set
        // destroyed at scope end.
        Counted::resetCounts();
    }
    EXPECT_EQ(Counted::destroyed, 4);
    EXPECT_EQ(Shape::deleted, 0);
}

TEST(ComparisonCallbacks, Table)
{
    EXPECT_TRUE(lessInt(-3, 2)) << "signed";
    EXPECT_FALSE(lessInt(2, -3));
    EXPECT_FALSE(lessInt(5, 5));
    EXPECT_TRUE(lessInt(-3L, 2L));
    // lessInt also accepts pairs, comparing their first members.
    EXPECT_TRUE(lessInt(c_pair<int, double>(-1, 9.0), c_pair<int, double>(0, 1.0)));
    EXPECT_FALSE(lessInt(c_pair<int, double>(0, 9.0), c_pair<int, double>(0, 1.0)));

    EXPECT_TRUE(lessDouble(-0.5, 0.25));
    // Negative and positive zero compare equal.
    EXPECT_FALSE(lessDouble(0.0, -0.0));
    EXPECT_FALSE(lessDouble(-0.0, 0.0));
    EXPECT_TRUE(lessDouble(c_pair<double, double>(1.0, 5.0), c_pair<double, double>(2.0, 0.0)));

    // Addresses as unsigned values: the one with the high bit set orders last.
    int* low = reinterpret_cast<int*>(std::uintptr_t(0x1000));
    int* high = reinterpret_cast<int*>(~std::uintptr_t(0xfff));
    EXPECT_TRUE(lessPointer(low, high));
    EXPECT_FALSE(lessPointer(high, low));
    EXPECT_FALSE(lessPointer(low, low));
    EXPECT_TRUE(ZQ::lessThan<int*>(low, high));

    const int values[] = {-7, 0, 7};
    // Takes pointers and returns -1, 0 or 1.
    EXPECT_EQ(compareIntThreeWay(&values[0], &values[1]), -1);
    EXPECT_EQ(compareIntThreeWay(&values[2], &values[1]), 1);
    EXPECT_EQ(compareIntThreeWay(&values[1], &values[1]), 0);

    ZQ::LessFn<int> given = lessInt;
    // lessOrDefault hands back a given callback unchanged and substitutes an ascending default for
    // nullptr.
    EXPECT_EQ(ZQ::lessOrDefault<int>(given), given);
    EXPECT_TRUE(ZQ::lessOrDefault<int>(nullptr)(1, 2));
    EXPECT_FALSE(ZQ::lessOrDefault<int>(nullptr)(2, 1));
}

}  // namespace
