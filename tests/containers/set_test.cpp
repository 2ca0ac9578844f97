/*
 * Tests ZQ::Set, a sorted array of pointers to heap elements whose ownsElements flag decides
 * whether it deletes them. It covers construction flags, destruction and the clear variants, deep
 * copy and assignment, find with its hit or miss position, growth on insert, positional insertAt,
 * removal, capacity truncation, equality and the byAddress search mode. The counters of
 * counted_element.h record copies and deletions, so each check resets them just before the step it
 * measures. A DefaultLess specialization gives NearPoint a tolerance order that is not a strict
 * weak order.
 */
#include "containers/set.h"

#include <gtest/gtest.h>

#include <vector>

#include "containers/pair.h"
#include "counted_element.h"

namespace {

// Reads the values in index order, which for a sorted set is ascending.
std::vector<int> contents(const ZQ::Set<int>& set)
{
    std::vector<int> values;
    for (int i = 0; i < set.count; ++i)
        values.push_back(*set.items[i]);
    return values;
}

ZQ::Set<int> setOf(std::initializer_list<int> values)
{
    ZQ::Set<int> set;
    for (int v : values)
        set.insert(v);
    return set;
}

// A point whose order is "apart": not a strict weak order, as in the hashed point types whose
// elements count as equal within a tolerance.
struct NearPoint {
    double x;
};

}  // namespace

template <>
struct ZQ::DefaultLess<NearPoint> {
    // True whenever the points are at least 0.1 apart, in either direction: two apart points are
    // each less than the other, and two near ones are equivalent.
    static bool less(const NearPoint& a, const NearPoint& b)
    {
        const double d = a.x - b.x;
        return d * d >= 0.01;
    }
};

namespace {

// ---- storage and lifetime ---------------------------------------------------------------------

TEST(SetLifetime, NewSetAndFlags)
{
    ZQ::Set<int> owning;
    EXPECT_EQ(owning.items, nullptr);
    EXPECT_EQ(owning.count, 0);
    EXPECT_EQ(owning.capacity, 0);
    EXPECT_FALSE(owning.byAddress);
    EXPECT_EQ(owning.ownsElements, 1);
    // Passing true makes a borrowing set that does not own its elements.
    ZQ::Set<int> borrowing(true);
    EXPECT_EQ(borrowing.ownsElements, 0);
}

TEST(SetLifetime, DestructionDeletesElementsInIndexOrder)
{
    Shape::deleted = 0;
    Circle::order = 0;
    {
        ZQ::Set<Shape> set;
        // Inserting at the front, then after index 0, then after index 1 puts the circles in order
        // 1, 2, 3; the expected 123 checks they are deleted in that index order.
        set.insertAt(new Circle(1), -1);
        set.insertAt(new Circle(2), 0);
        set.insertAt(new Circle(3), 1);
    }
    EXPECT_EQ(Shape::deleted, 3);
    EXPECT_EQ(Circle::order, 123);
}

TEST(SetLifetime, SetOfPointersFreesOnlyItsCells)
{
    Shape::deleted = 0;
    Circle a(1), b(2), c(3);
    {
        // The elements are the pointers themselves, so the set frees only the cells holding them
        // and not the circles.
        ZQ::Set<Shape*> set;
        set.insert(&a);
        set.insert(&b);
        set.insert(&c);
        EXPECT_EQ(set.count, 3);
    }
    EXPECT_EQ(Shape::deleted, 0);
}

TEST(SetLifetime, ClearForms)
{
    struct Row {
        bool deleteElements, honourOwnership, borrowed;
        int deleted;
    };
    // clear(deleteElements, honourOwnership): deleteElements deletes even borrowed elements,
    // honourOwnership alone deletes them only when the set owns them, and with neither nothing is
    // deleted; storage is released in every row.
    const Row rows[] = {
        {false, false, false, 0}, {false, true, false, 3}, {false, true, true, 0},
        {true, false, false, 3},  {true, false, true, 3},
    };
    for (const Row& row : rows) {
        Counted* elements[3] = {new Counted(1), new Counted(2), new Counted(3)};
        Counted::resetCounts();
        {
            ZQ::Set<Counted> set(row.borrowed);
            for (Counted* e : elements)
                set.insert(e);
            set.clear(row.deleteElements, row.honourOwnership);
            EXPECT_EQ(Counted::destroyed, row.deleted)
                << row.deleteElements << row.honourOwnership << row.borrowed;
            EXPECT_EQ(set.items, nullptr);
            EXPECT_EQ(set.count, 0);
            EXPECT_EQ(set.capacity, 0);
            EXPECT_EQ(set.ownsElements, row.borrowed ? 0 : 1) << "clear keeps the flags";
        }
        // Rows that deleted nothing leave the elements alive, so they are freed here.
        if (row.deleted == 0) {
            for (Counted* e : elements)
                delete e;
        }
    }
}

TEST(SetLifetime, NullEntriesAreSkipped)
{
    ZQ::Set<Counted> set;
    set.insert(Counted(1));
    // Appends a null entry after element 1; Counted(0) then sorts in front, giving 0, 1, null.
    set.insertAt(nullptr, set.count - 1);
    set.insert(Counted(0));
    Counted::resetCounts();
    ZQ::Set<Counted> copy(set);
    EXPECT_EQ(copy[2], nullptr) << "a null entry is copied as null";
    // The copy keeps its own two elements; clearing the source deletes its two and skips the null.
    set.clear(true, false);
    EXPECT_EQ(Counted::destroyed, 2);
}

TEST(SetLifetime, BorrowingSetSparesElementsWhenDestroyed)
{
    Counted element(5);
    Counted::resetCounts();
    {
        ZQ::Set<Counted> set(true);
        set.insert(&element);
    }
    EXPECT_EQ(Counted::destroyed, 0);
}

TEST(SetCopy, CopyIsDeepWithCapacityEqualToCount)
{
    ZQ::Set<Counted> source;
    // The source's spare capacity is not copied: the copy's capacity equals its count of 3.
    source.setCapacity(11);
    for (int v : {30, 10, 20})
        source.insert(Counted(v));
    source.byAddress = false;
    Counted::resetCounts();
    {
        ZQ::Set<Counted> copy(source);
        EXPECT_EQ(copy.count, 3);
        EXPECT_EQ(copy.capacity, 3);
        EXPECT_EQ(copy.ownsElements, 1);
        EXPECT_FALSE(copy.byAddress);
        EXPECT_EQ(Counted::copyConstructed, 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NE(copy[i], source[i]);
            // Inserted as 30, 10, 20, the elements sit sorted as 10, 20, 30.
            EXPECT_EQ(copy[i]->value, 10 * (i + 1));
        }
    }
    EXPECT_EQ(Counted::destroyed, 3);
    EXPECT_EQ(source[2]->value, 30) << "the source's elements stay alive";

    ZQ::Set<Counted> empty;
    ZQ::Set<Counted> emptyCopy(empty);
    EXPECT_EQ(emptyCopy.items, nullptr);
    EXPECT_EQ(emptyCopy.capacity, 0);

    ZQ::Set<int> borrowed(true);
    ZQ::Set<int> borrowedCopy(borrowed);
    EXPECT_EQ(borrowedCopy.ownsElements, 0);
}

TEST(SetCopy, AssignmentDeletesOldElementsAndSelfAssignmentChangesNothing)
{
    ZQ::Set<Counted> target;
    for (int v = 1; v <= 5; ++v)
        target.insert(Counted(v));
    ZQ::Set<Counted> source;
    source.insert(Counted(7));
    source.insert(Counted(8));
    Counted::resetCounts();
    // Assignment deletes all five old elements, copies the two new ones and sizes the storage to
    // them.
    target = source;
    EXPECT_EQ(Counted::destroyed, 5);
    EXPECT_EQ(Counted::copyConstructed, 2);
    EXPECT_EQ(target.count, 2);
    EXPECT_EQ(target.capacity, 2);
    EXPECT_EQ(target[1]->value, 8);

    Counted* first = target[0];
    ZQ::Set<Counted>& alias = target;
    Counted::resetCounts();
    // Assigning through an alias of the target deletes nothing and keeps the same element
    // pointers.
    target = alias;
    EXPECT_EQ(Counted::destroyed, 0);
    EXPECT_EQ(target.count, 2);
    EXPECT_EQ(target[0], first);
    EXPECT_EQ(target[0]->value, 7);
}

TEST(SetCopy, SetsInsidePairsAreDeletedWithThePair)
{
    Circle curve(1);
    Shape::deleted = 0;
    // The reset comes before the temporaries, so their destruction is counted along with the
    // stored copy's inner elements.
    Counted::resetCounts();
    {
        ZQ::Set<c_pair<Shape*, ZQ::Set<Counted>>> set;
        c_pair<Shape*, ZQ::Set<Counted>> probe;
        probe.first = &curve;
        probe.second.insert(Counted(1));
        probe.second.insert(Counted(2));
        set.insert(probe);  // a deep copy: two more Counted
        EXPECT_NE(set[0]->second[0], probe.second[0]);
        // Pairs compare by first only, so the probe finds the stored copy, which is then deleted
        // with its inner set.
        set.remove(probe);
        EXPECT_EQ(Counted::destroyed, 2 + 2) << "the temporaries and the copy's inner elements";
    }
    EXPECT_EQ(Shape::deleted, 0) << "the pair never deletes what first points to";
}

// ---- search, insertion and removal ------------------------------------------------------------

TEST(SetFind, HitsAndMissPositions)
{
    struct Row {
        int key;
        bool hit;
        int pos;
    };
    // For the set 1, 3, 5 a hit reports the element's index, and a miss reports the index of the
    // last smaller element, or -1 below all: key 4 gives 1, the index of 3.
    const Row rows[] = {{0, false, -1}, {1, true, 0}, {2, false, 0}, {3, true, 1},
                        {4, false, 1},  {5, true, 2}, {6, false, 2}};
    const ZQ::Set<int> set = setOf({5, 1, 3});
    for (const Row& row : rows) {
        int pos = 99;
        // find and contains take lessInt explicitly, findElement uses the default order, and all
        // three agree on every row.
        EXPECT_EQ(set.find(row.key, pos, lessInt), row.hit) << row.key;
        EXPECT_EQ(pos, row.pos) << row.key;
        EXPECT_EQ(set.contains(row.key, lessInt), row.hit);
        EXPECT_EQ(set.findElement(row.key) != nullptr, row.hit);
    }
    ZQ::Set<int> empty;
    int pos = 99;
    EXPECT_FALSE(empty.find(1, pos, lessInt));
    EXPECT_EQ(pos, -1);
    EXPECT_EQ(empty.findElement(1), nullptr);
}

TEST(SetInsert, OrderCapacitiesAndEquivalentValues)
{
    ZQ::Set<int> set;
    const int values[] = {50, 10, 40, 20, 30, 60, 0, 55, 15, 5, 45, 35};
    const int capacities[] = {5, 5, 5, 5, 5, 11, 11, 11, 11, 11, 11, 23};
    for (int i = 0; i < 12; ++i) {
        // The first insertion allocates 5 slots; a full set then grows from c to 2c + 1, giving 11
        // at the sixth insertion and 23 at the twelfth.
        set.insert(values[i]);
        EXPECT_EQ(set.capacity, capacities[i]) << "after " << i + 1 << " insertions";
    }
    EXPECT_EQ(contents(set), (std::vector<int>{0, 5, 10, 15, 20, 30, 35, 40, 45, 50, 55, 60}));

    int* stored = set.findElement(20);
    // An equivalent value is not stored again; insert returns the existing element and the count
    // stays 12.
    EXPECT_EQ(set.insert(20), stored) << "an equivalent value returns the stored element";
    EXPECT_EQ(set.count, 12);

    Counted element(3);
    ZQ::Set<Counted> owned;
    Counted* adopted = new Counted(3);
    EXPECT_EQ(owned.insert(adopted), adopted);
    Counted::resetCounts();
    // A pointer or value equivalent to a stored element returns that element; the stack object is
    // neither adopted nor freed, and no copy is made.
    EXPECT_EQ(owned.insert(&element), adopted) << "the given pointer is neither stored nor freed";
    EXPECT_EQ(owned.insert(element), adopted);
    EXPECT_EQ(Counted::copyConstructed, 0);
    EXPECT_EQ(Counted::destroyed, 0);
}

TEST(SetInsert, KeysBeforeAndAfterAllElements)
{
    ZQ::Set<int> set = setOf({10, 20});
    set.insert(5);
    set.insert(25);
    EXPECT_EQ(contents(set), (std::vector<int>{5, 10, 20, 25}));

    ZQ::Set<double> zeros;
    zeros.insert(0.0);
    zeros.insert(-0.0);
    EXPECT_EQ(zeros.count, 1) << "0.0 and -0.0 are equivalent";
}

// A position outside -1 .. count - 1 stores at the nearest end, on a full array (which grows
// first) as on one with room, and never touches a slot outside the array.
TEST(SetInsert, PositionsOutsideTheSetStoreAtTheNearestEnd)
{
    struct Case {
        int reserved;  // capacity before the insertion: 3 = full, 8 = room
        int after;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {3, -2, {9, 10, 20, 30}},      {3, -1000000, {9, 10, 20, 30}}, {3, 3, {10, 20, 30, 9}},
        {3, 1000000, {10, 20, 30, 9}}, {8, -5, {9, 10, 20, 30}},       {8, 7, {10, 20, 30, 9}},
    };
    for (const Case& c : cases) {
        ZQ::Set<int> set;
        set.setCapacity(c.reserved);
        for (int v : {10, 20, 30})
            set.insertAt(new int(v), set.count - 1);
        ASSERT_EQ(set.capacity, c.reserved);
        int* nine = new int(9);
        EXPECT_EQ(set.insertAt(nine, c.after), nine) << c.reserved << " " << c.after;
        EXPECT_EQ(contents(set), c.expected) << c.reserved << " " << c.after;
    }
}

TEST(SetInsert, PairsWithEqualKeysAreEquivalent)
{
    ZQ::Set<c_pair<int, char>> set;
    c_pair<int, char>* first = set.insert(c_pair<int, char>(3, 'a'));
    EXPECT_EQ(set.insert(c_pair<int, char>(3, 'b')), first);
    EXPECT_EQ(set.count, 1);
    EXPECT_EQ(first->second, 'a');

    int pos = 0;
    EXPECT_TRUE(set.find(c_pair<int, char>(3, 'z'), pos, lessInt));
}

TEST(SetInsert, DistanceOrderPlacesNewPointsBeforeTheLast)
{
    ZQ::Set<NearPoint> set;
    set.insert(NearPoint{0.0});
    set.insert(NearPoint{1.0});  // apart from 0: moves right, lands before the last
    EXPECT_EQ(set[0]->x, 1.0);
    set.insert(NearPoint{2.0});
    set.insert(NearPoint{3.0});
    ASSERT_EQ(set.count, 4);
    // Every pair of points here is at least 0.1 apart, so none is equivalent to another and all
    // five are stored.
    set.insert(NearPoint{9.0});
    EXPECT_EQ(set[3]->x, 9.0);
    EXPECT_EQ(set.count, 5);

    // A point within the tolerance is found only when it lies on the probe path.
    EXPECT_EQ(set.findElement(NearPoint{3.0001}), set[2]);
    EXPECT_EQ(set.findElement(NearPoint{1.0001}), nullptr);
}

TEST(SetRemove, ByKeyAndByPosition)
{
    ZQ::Set<Counted> set;
    for (int v : {1, 2, 3, 4})
        set.insert(Counted(v));
    Counted* two = set.findElement(Counted(2));
    Counted::resetCounts();
    // false keeps the removed element alive; only the temporary key is destroyed, and the caller
    // deletes the element afterwards.
    EXPECT_TRUE(set.remove(Counted(2), false));
    EXPECT_EQ(Counted::destroyed, 1) << "only the probe";
    EXPECT_EQ(two->value, 2) << "the element stays alive";
    delete two;

    Counted::resetCounts();
    // The stored element itself serves as the key; the default removal deletes it.
    EXPECT_TRUE(set.remove(*set[0]));  // a stored element as the key
    EXPECT_EQ(Counted::destroyed, 1);
    EXPECT_FALSE(set.remove(Counted(9)));
    EXPECT_EQ(set.count, 2);
    // Removal leaves the capacity at the 5 slots of the first allocation.
    EXPECT_EQ(set.capacity, 5);

    // With count 2 only indices 0 and 1 are valid; the out-of-range calls return false.
    EXPECT_FALSE(set.removeAt(-1, true));
    EXPECT_FALSE(set.removeAt(2, true));
    Counted::resetCounts();
    EXPECT_TRUE(set.removeAt(1, true));
    EXPECT_EQ(Counted::destroyed, 1);
    EXPECT_EQ(set.count, 1);
    // After 2 and 1 were removed the set held 3 and 4; removing index 1 drops 4.
    EXPECT_EQ(set[0]->value, 3);
}

TEST(SetCapacity, SetCapacityTruncatesWithoutDeleting)
{
    Counted::resetCounts();
    ZQ::Set<Counted> set;
    for (int v : {1, 2, 3, 4})
        set.insert(Counted(v));
    Counted* dropped[2] = {set[2], set[3]};
    Counted::resetCounts();
    // Truncation keeps the first two elements and leaves the dropped ones alive for the caller to
    // delete.
    set.setCapacity(2);
    EXPECT_EQ(set.count, 2);
    EXPECT_EQ(set.capacity, 2);
    EXPECT_EQ(set[1]->value, 2);
    EXPECT_EQ(Counted::destroyed, 0);
    delete dropped[0];
    delete dropped[1];

    ZQ::Set<int> ints = setOf({1, 2});
    int* a = ints[0];
    int* b = ints[1];
    ints.setCapacity(0);
    EXPECT_EQ(ints.items, nullptr);
    EXPECT_EQ(ints.count, 0);
    delete a;
    delete b;

    ZQ::Set<int> counted = setOf({1, 2, 3});
    // setCount changes size() directly; 3 is back within the capacity the insertions allocated.
    counted.setCount(2);
    EXPECT_EQ(counted.size(), 2);
    counted.setCount(3);
}

TEST(SetEquality, SameElementsAtSameIndices)
{
    int a = 1, b = 2, c = 3;
    ZQ::Set<int*> x, y;
    for (int* p : {&a, &b})
        x.insert(p);
    for (int* p : {&b, &a})
        y.insert(p);
    // Pointer sets order by address, so inserting in either order gives the same array, and ==
    // holds when the same elements sit at the same indices.
    EXPECT_TRUE(x == y);
    y.insert(&c);
    EXPECT_FALSE(x == y);
    x.insert(&c);
    EXPECT_TRUE(x == y);
}

TEST(SetByAddress, SearchesByElementAddresses)
{
    ZQ::Set<Counted> set;
    // byAddress makes search compare element addresses instead of values, so three equal Counted
    // are all stored, sorted by address.
    set.byAddress = true;
    Counted* elements[3] = {new Counted(3), new Counted(3), new Counted(3)};
    for (Counted* e : elements)
        set.insert(e);  // equal values, distinct addresses
    EXPECT_EQ(set.count, 3);
    for (int i = 1; i < 3; ++i)
        EXPECT_LT(reinterpret_cast<std::uintptr_t>(set[i - 1]), reinterpret_cast<std::uintptr_t>(set[i]));
    int pos = -5;
    // The key is the stored object itself, so an address lookup hits it.
    EXPECT_TRUE(set.find(*elements[1], pos, nullptr));
    EXPECT_EQ(set[pos], elements[1]);
}

}  // namespace
