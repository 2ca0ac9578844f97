/*
 * Checks ZQ::List, a growable array with separate count and capacity, and ZQ::SimpleList, which
 * works inside a caller's buffer. Appending to a full list grows it to max(2 * capacity + 1, 5),
 * while insert, and front appends through it, grow a full list by one slot. Reserve with the exact
 * flag always reallocates to the given size. Instrumented elements show that a buffer holds
 * capacity constructed elements, that storing and moving use assignment, and that lowering count
 * destroys nothing. Further checks cover values taken from the list itself, growth routed through
 * the virtual reserve and insert, deep copies, search, removal, owned pointers, sortUnique, swap
 * and stream output.
 */
#include "containers/list.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "containers/pair.h"
#include "counted_element.h"

namespace {

// Only the first count slots are compared; slots past count stay constructed but are ignored.
std::vector<int> contents(const ZQ::List<int>& list)
{
    return std::vector<int>(list.items, list.items + list.count);
}

// Built by appends, so a list of up to five values has capacity 5.
ZQ::List<int> listOf(std::initializer_list<int> values)
{
    ZQ::List<int> list;
    for (int v : values)
        list.append(v);
    return list;
}

// ---- storage, growth and lifetime ------------------------------------------------------------

TEST(ListGrowth, AppendCapacitiesAndReturnedIndices)
{
    struct Row {
        int appends;
        int capacity;
    };
    // Trace of the growth rule: the first append allocates 5, the sixth gives 2 * 5 + 1 = 11, the
    // twelfth 23, the twenty-fourth 47 and the forty-eighth 95.
    const Row rows[] = {{1, 5}, {5, 5}, {6, 11}, {11, 11}, {12, 23}, {24, 47}, {48, 95}};
    for (const Row& row : rows) {
        ZQ::List<int> list;
        for (int i = 0; i < row.appends; ++i)
            ASSERT_EQ(list.append(100 + i), i);
        EXPECT_EQ(list.capacity, row.capacity) << row.appends << " appends";
        EXPECT_EQ(list.count, row.appends);
        EXPECT_EQ(list.items[row.appends - 1], 100 + row.appends - 1);
    }
}

TEST(ListGrowth, FullListOfSmallCapacityGrowsToRule)
{
    // max(2 * capacity + 1, 5)
    const int expected[] = {0, 5, 5, 7, 9, 11};
    for (int cap = 1; cap <= 5; ++cap) {
        ZQ::List<int> list;
        // The exact reserve fixes capacity at cap, so the next append meets a full list. From 1
        // the rule gives max(3, 5) = 5, from 3 it gives 7, and from 5 it gives 11.
        list.reserve(cap, true);
        for (int i = 0; i < cap; ++i)
            list.append(i);
        ASSERT_EQ(list.capacity, cap);
        list.append(99);
        EXPECT_EQ(list.capacity, expected[cap]) << "from capacity " << cap;
    }
}

TEST(ListGrowth, NewListOwnsNothing)
{
    ZQ::List<int> list;
    EXPECT_EQ(list.items, nullptr);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.capacity, 0);
    EXPECT_EQ(list.size(), 0);
}

TEST(ListInsert, PositionsAreClampedAndGrowthIsByOne)
{
    struct Row {
        int after;
        std::vector<int> expected;
    };
    // after names the index the value follows. Values past the end clamp to the end, and any
    // negative value puts it at the front (-1 and -7 agree).
    const Row rows[] = {
        {100, {1, 2, 3, 9}}, {-7, {9, 1, 2, 3}}, {0, {1, 9, 2, 3}}, {-1, {9, 1, 2, 3}},
        {1, {1, 2, 9, 3}},   {2, {1, 2, 3, 9}},
    };
    for (const Row& row : rows) {
        ZQ::List<int> source = listOf({1, 2, 3});
        // The copy is sized to the count (3), unlike its source (5), so the insert meets a full
        // list.
        ZQ::List<int> list(source);  // count 3, capacity 3: full
        ASSERT_EQ(list.capacity, 3);
        list.insert(9, row.after);
        EXPECT_EQ(contents(list), row.expected) << "after " << row.after;
        EXPECT_EQ(list.capacity, 4) << "insert grows a full list by exactly one slot";
    }
}

TEST(ListInsert, InsertIntoEmptyListThenAppend)
{
    ZQ::List<int> list;
    // On an empty list, after 5 clamps to the end and insert allocates one slot. The following
    // append finds the list full and grows to max(3, 5) = 5.
    list.insert(7, 5);
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(list.capacity, 1);
    EXPECT_EQ(list.items[0], 7);
    list.append(8);
    EXPECT_EQ(list.capacity, 5);
    EXPECT_EQ(contents(list), (std::vector<int>{7, 8}));
}

TEST(ListInsert, AppendAtFront)
{
    ZQ::List<int> list = listOf({1, 2, 3});
    // A true second argument places the value at the front and returns index 0.
    EXPECT_EQ(list.append(9, true), 0);
    EXPECT_EQ(contents(list), (std::vector<int>{9, 1, 2, 3}));

    ZQ::List<int> full(list);  // capacity 4 = count
    // A front append is an insert after -1, so the full list grows by one slot (4 to 5), not by
    // the append rule, which would give 9.
    EXPECT_EQ(full.append(8, true), 0);
    EXPECT_EQ(full.capacity, full.count);
    EXPECT_EQ(contents(full), (std::vector<int>{8, 9, 1, 2, 3}));
}

TEST(ListReserve, Cases)
{
    ZQ::List<int> list = listOf({1, 2, 3, 4, 5});  // capacity 5
    int* before = list.items;
    // A non-exact reserve no larger than capacity does nothing, and neither does a negative one.
    list.reserve(3, false);
    EXPECT_EQ(list.items, before);
    EXPECT_EQ(list.capacity, 5);
    list.reserve(-3, false);
    EXPECT_EQ(list.items, before);
    EXPECT_EQ(list.count, 5);

    // An exact reserve replaces the buffer even when the size is unchanged.
    list.reserve(5, true);  // always a new buffer, equal contents
    EXPECT_NE(list.items, before);
    EXPECT_EQ(list.capacity, 5);
    EXPECT_EQ(contents(list), (std::vector<int>{1, 2, 3, 4, 5}));

    list.reserve(8, false);
    EXPECT_EQ(list.capacity, 8);
    EXPECT_EQ(contents(list), (std::vector<int>{1, 2, 3, 4, 5}));

    // An exact reserve below count cuts count down to fit, keeping the leading elements.
    list.reserve(2, true);
    EXPECT_EQ(list.capacity, 2);
    EXPECT_EQ(contents(list), (std::vector<int>{1, 2}));

    // An exact reserve of 0 releases the buffer and leaves items null.
    list.reserve(0, true);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.capacity, 0);
    EXPECT_EQ(list.items, nullptr);
}

// Buffers are arrays of exactly capacity constructed elements; storing is assignment; lowering
// count destroys nothing; releasing a buffer destroys every slot.
TEST(ListStorage, ElementLifetimeIsCountedBySlots)
{
    Counted::resetCounts();
    {
        ZQ::List<Counted> list;
        list.append(Counted(1));  // the temporary counts one construction and one destruction
        // The first append constructs 5 slots plus the temporary (6 in all). The temporary is
        // assigned into slot 0 and then destroyed.
        EXPECT_EQ(Counted::constructed, 1 + 5);
        EXPECT_EQ(Counted::copyConstructed, 0) << "storing is assignment";
        EXPECT_EQ(Counted::assigned, 1);
        EXPECT_EQ(Counted::destroyed, 1);

        Counted value(2);
        Counted::resetCounts();
        for (int i = 0; i < 5; ++i)
            list.append(value);  // the sixth element grows 5 -> 11
        // The fifth append here is the list's sixth element. It builds an 11-slot buffer, assigns
        // the 5 old elements across, destroys the 5 old slots, and each of the 5 appends assigns
        // its value.
        EXPECT_EQ(list.capacity, 11);
        EXPECT_EQ(Counted::constructed, 11);
        EXPECT_EQ(Counted::destroyed, 5) << "the old buffer releases all its slots";
        EXPECT_EQ(Counted::assigned, 5 + 5) << "5 transfers and 5 stores";
        EXPECT_EQ(Counted::copyConstructed, 0);

        Counted::resetCounts();
        // truncate and removeAt only lower count; the slots they give up stay constructed.
        list.truncate(2);
        list.removeAt(0);
        EXPECT_EQ(list.count, 1);
        EXPECT_EQ(Counted::destroyed, 0) << "lowering count destroys nothing";

        // Reserving a new buffer of 3 constructs 3 slots and destroys all 11 old ones, whatever
        // the count.
        list.reserve(3, true);  // a new buffer: all 11 old slots go
        EXPECT_EQ(Counted::constructed, 3);
        EXPECT_EQ(Counted::destroyed, 11);

        Counted::resetCounts();
        list.clear();
        EXPECT_EQ(Counted::destroyed, 3) << "clear releases capacity slots, not count";
        EXPECT_EQ(list.items, nullptr);
        EXPECT_EQ(list.count, 0);
        EXPECT_EQ(list.capacity, 0);

        // This append allocates 5 fresh slots. After the reset, the scope end counts just those 5
        // slots and the local value.
        list.append(value);
        Counted::resetCounts();
    }
    EXPECT_EQ(Counted::destroyed, 5 + 1) << "destruction releases all 5 slots (and the local)";
}

TEST(ListStorage, ReserveTwoExactOnFiveKeepsCopiesOfFirstTwo)
{
    ZQ::List<Counted> list;
    for (int i = 0; i < 5; ++i)
        list.append(Counted(10 + i));
    Counted::resetCounts();
    // The two kept elements are copied by assignment, and all five old slots are destroyed.
    list.reserve(2, true);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(list.capacity, 2);
    EXPECT_EQ(list.items[0].value, 10);
    EXPECT_EQ(list.items[1].value, 11);
    EXPECT_EQ(Counted::assigned, 2);
    EXPECT_EQ(Counted::destroyed, 5);
}

TEST(ListCopy, CopiesOwnExactlyTheSourceCount)
{
    ZQ::List<int> empty;
    ZQ::List<int> emptyCopy(empty);
    EXPECT_EQ(emptyCopy.items, nullptr);
    EXPECT_EQ(emptyCopy.capacity, 0);

    ZQ::List<int> source;
    // The source has capacity 11 but count 3. The copy allocates for the 3 elements only.
    source.reserve(11, true);
    source.append(1);
    source.append(2);
    source.append(3);
    ZQ::List<int> copy(source);
    EXPECT_EQ(copy.count, 3);
    EXPECT_EQ(copy.capacity, 3);
    EXPECT_NE(copy.items, source.items);
    EXPECT_EQ(contents(copy), contents(source));
}

TEST(ListCopy, AssignmentKeepsLargeEnoughBufferAndNeverShrinks)
{
    ZQ::List<int> target;
    target.reserve(11, true);
    for (int i = 0; i < 7; ++i)
        target.append(i);
    int* buffer = target.items;
    ZQ::List<int> two = listOf({40, 41});
    // Capacity 11 holds the two source elements, so the buffer is kept and only count drops. Slots
    // 2 to 6 keep their old values.
    target = two;
    EXPECT_EQ(target.items, buffer);
    EXPECT_EQ(target.capacity, 11);
    EXPECT_EQ(target.count, 2);
    EXPECT_EQ(contents(target), (std::vector<int>{40, 41}));
    for (int i = 2; i < 7; ++i)
        EXPECT_EQ(target.items[i], i) << "slots beyond count are untouched";

    ZQ::List<int> small;
    small.reserve(3, true);
    // A capacity of 3 cannot hold five elements, so assignment reallocates to the source count of
    // 5.
    small = listOf({1, 2, 3, 4, 5});
    EXPECT_EQ(small.capacity, 5);
    EXPECT_EQ(contents(small), (std::vector<int>{1, 2, 3, 4, 5}));

    ZQ::List<int>& alias = small;
    int* self = small.items;
    // Self-assignment leaves the buffer and contents alone.
    small = alias;
    EXPECT_EQ(small.items, self);
    EXPECT_EQ(contents(small), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(ListAdopt, OwnedAndBorrowedBuffers)
{
    Counted::resetCounts();
    {
        ZQ::List<Counted> list;
        list.append(Counted(1));  // 5 slots
        Counted* buffer = new Counted[4];
        Counted::resetCounts();
        // adopt releases the current 5-slot buffer first, then takes the array with count and
        // capacity both 4. The scope end frees it with array delete, destroying 4.
        list.adopt(buffer, 4);
        EXPECT_EQ(Counted::destroyed, 5) << "the old buffer is released first";
        EXPECT_EQ(list.items, buffer);
        EXPECT_EQ(list.count, 4);
        EXPECT_EQ(list.capacity, 4);
        Counted::resetCounts();
    }
    EXPECT_EQ(Counted::destroyed, 4) << "the adopted buffer is released with array delete";

    int callerBuffer[3] = {7, 8, 9};  // on the stack: freeing it would be caught
    {
        ZQ::List<int> list;
        // With a count of 0 the list records capacity 0. Neither the scope end nor clear in the
        // next block releases the stack array, which would be caught.
        list.adopt(callerBuffer, 0);
        EXPECT_EQ(list.capacity, 0);
        EXPECT_EQ(list.items, callerBuffer);
    }
    {
        ZQ::List<int> list;
        list.adopt(callerBuffer, 0);
        list.clear();
        EXPECT_EQ(list.items, nullptr);
    }
    {
        ZQ::List<int> list;
        list.adopt(callerBuffer, 0);
        // Capacity 0 makes the append allocate a 5-slot buffer of its own, leaving callerBuffer
        // unchanged.
        list.append(1);  // switches to an owned buffer of its own
        EXPECT_NE(list.items, callerBuffer);
        EXPECT_EQ(list.capacity, 5);
    }
    EXPECT_EQ(callerBuffer[0], 7);
    EXPECT_EQ(callerBuffer[2], 9);
}

// Appending or inserting an element of the same list must not read it after the buffer moved.
TEST(ListAliasing, AppendAndInsertOfOwnElement)
{
    ZQ::List<int> list = listOf({1, 2, 3, 4, 5});  // full: the append reallocates
    // list[0] refers into the buffer that this append replaces. The stored 1 shows the value was
    // taken before the old buffer went.
    list.append(list[0]);
    EXPECT_EQ(contents(list), (std::vector<int>{1, 2, 3, 4, 5, 1}));

    ZQ::List<int> full(list);  // full: insert reallocates
    // The copy is full (count and capacity 6), so this front insert reallocates while holding a
    // reference to the old full[5].
    full.insert(full[5], -1);
    EXPECT_EQ(contents(full), (std::vector<int>{1, 1, 2, 3, 4, 5, 1}));

    // Capacity 11 leaves room, so no reallocation occurs. The shift after index 0 overwrites the
    // slot that list[2] refers to, yet the inserted value is the original 3.
    list.insert(list[2], 0);  // room left: the shift moves list[2]
    EXPECT_EQ(contents(list), (std::vector<int>{1, 3, 2, 3, 4, 5, 1}));

    ZQ::List<int> front = listOf({6, 7, 8});
    // last() is 8, and the front append shifts that very slot. Result: 8, 6, 7, 8.
    front.append(front.last(), true);
    EXPECT_EQ(contents(front), (std::vector<int>{8, 6, 7, 8}));

    ZQ::List<std::string> words;
    for (const char* w : {"a", "bb", "ccc", "dddd", "eeeee"})
        words.append(w);
    // Appending "bb" reallocates 5 to 11. The insert then shifts the slot holding "eeeee" while
    // reading it, giving a, bb, eeeee, ccc, dddd, eeeee, bb.
    words.append(words[1]);
    words.insert(words[4], 1);
    EXPECT_EQ(words[2], "eeeee");
    EXPECT_EQ(words[5], "eeeee");
    EXPECT_EQ(words[6], "bb");
}

// append, insert and assignment reach growth only through the virtual table.
class RecordingList : public ZQ::List<int> {
public:
    // Each override logs its call and forwards to the base, so the log shows how the base
    // operations reach them.
    std::vector<std::string> calls;
    void reserve(int n, bool exact) override
    {
        calls.push_back("reserve " + std::to_string(n) + (exact ? " exact" : ""));
        ZQ::List<int>::reserve(n, exact);
    }
    void insert(const int& value, int after) override
    {
        calls.push_back("insert " + std::to_string(after));
        ZQ::List<int>::insert(value, after);
    }
};

TEST(ListVirtualOperations, GrowthGoesThroughTheVirtualTable)
{
    RecordingList list;
    ZQ::List<int>& base = list;
    list.append(1);
    list.append(2, true);
    ZQ::List<int> three = listOf({1, 2, 3});
    base = three;
    list.reserve(3, true);
    base.add(4);
    // append(1) on an empty list reserves 5. The front append logs insert -1, and that insert then
    // reserves count + 1 = 2. Assignment through the base reserves the source count 3. The
    // explicit call logs reserve 3 exact. add(4) on the full 3-slot list reserves 2 * 3 + 1 = 7.
    EXPECT_EQ(list.calls, (std::vector<std::string>{"reserve 5", "insert -1", "reserve 2", "reserve 3",
                                                    "reserve 3 exact", "reserve 7"}));
    EXPECT_EQ(contents(list), (std::vector<int>{1, 2, 3, 4}));
}

TEST(ListOfLists, CopiesAndGrowthAreDeep)
{
    ZQ::List<ZQ::List<double>> outer;
    // Each inner list enters by assignment into an empty slot, so its capacity equals its count.
    // Regrowing the outer list reassigns the inner lists and keeps that, as the capacity checks
    // show.
    for (int k = 0; k < 6; ++k) {  // the sixth append grows the outer list
        ZQ::List<double> inner;
        for (int i = 0; i <= k; ++i)
            inner.append(k + 0.5 * i);
        outer.append(inner);
    }
    EXPECT_EQ(outer.capacity, 11);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(outer[k].count, k + 1);
        EXPECT_EQ(outer[k].capacity, k + 1) << "inner lists were copied by assignment";
        EXPECT_DOUBLE_EQ(outer[k].last(), k + 0.5 * k);
    }
    ZQ::List<ZQ::List<double>> copy(outer);
    // The outer copy copies each inner list's buffer too, so the write leaves outer[3] unchanged.
    copy[3][0] = -1.0;
    EXPECT_DOUBLE_EQ(outer[3][0], 3.0);
    EXPECT_NE(copy[3].items, outer[3].items);
}

// ---- element access, search and removal -------------------------------------------------------

TEST(ListAccess, TruncateAndLast)
{
    struct Row {
        int n;
        int count;
    };
    // truncate clamps: a negative value gives 0, and a value past count leaves count alone.
    // Capacity never changes.
    const Row rows[] = {{-5, 0}, {0, 0}, {2, 2}, {3, 3}, {10, 3}};
    for (const Row& row : rows) {
        ZQ::List<int> list = listOf({1, 2, 3});
        list.truncate(row.n);
        EXPECT_EQ(list.count, row.count) << row.n;
        EXPECT_EQ(list.capacity, 5);
    }
    ZQ::List<int> list = listOf({1, 2, 3});
    // last(k) counts back from the end: 0 is the last element and -1 the one before it.
    EXPECT_EQ(list.last(0), 3);
    EXPECT_EQ(list.last(-1), 2);
    EXPECT_EQ(list.last(), 3);
}

TEST(ListRemoval, RemoveAtAndRemoveAll)
{
    ZQ::List<char> abc;
    for (char c : {'a', 'b', 'c'})
        abc.append(c);
    // removeAt shifts later elements left and lowers count. The vacated slot still holds the old
    // 'c'.
    EXPECT_TRUE(abc.removeAt(1));
    EXPECT_EQ(abc.count, 2);
    EXPECT_EQ(abc[0], 'a');
    EXPECT_EQ(abc[1], 'c');
    EXPECT_EQ(abc.items[2], 'c') << "the freed slot keeps a constructed element";

    ZQ::List<int> list = listOf({9, 1, 9, 9, 2});
    EXPECT_EQ(list.removeAll(9), 3);
    EXPECT_EQ(contents(list), (std::vector<int>{1, 2}));
    EXPECT_EQ(list.removeAll(9), 0);

    ZQ::List<int> own = listOf({4, 5, 4, 6});
    // own[0] refers into the slots that removal shifts. Removing both 4s shows the value was read
    // once before any shift.
    EXPECT_EQ(own.removeAll(own[0]), 2) << "the value is read once, not from a moving slot";
    EXPECT_EQ(contents(own), (std::vector<int>{5, 6}));
}

TEST(ListSearch, FindAndContains)
{
    ZQ::List<int> empty;
    int index = 7;
    // On a miss, find leaves index unchanged, on an empty list as well as a full one.
    EXPECT_FALSE(empty.find(3, index));
    EXPECT_EQ(index, 7);

    ZQ::List<int> list = listOf({4, 8, 8, 15});
    EXPECT_TRUE(list.find(8, index));
    EXPECT_EQ(index, 1);
    index = 7;
    EXPECT_FALSE(list.find(16, index));
    EXPECT_EQ(index, 7);
    EXPECT_TRUE(list.contains(15));
    EXPECT_FALSE(list.contains(5));

    int a = 0, b = 0;
    ZQ::List<int*> pointers;
    pointers.append(&a);
    // Pointer elements are compared by address.
    EXPECT_TRUE(pointers.find(&a, index));
    EXPECT_FALSE(pointers.find(&b, index));
}

TEST(ListPointers, RemoveAndDeleteAndDeleteAll)
{
    Shape::deleted = 0;
    Circle::order = 0;
    ZQ::List<Shape*> list;
    list.append(new Circle(1));
    list.append(new Circle(2));
    list.append(new Circle(3));
    int index = -1;
    // Indices -1 and 3 are out of range, so nothing is deleted or removed.
    list.removeAndDelete(index);
    index = 3;
    list.removeAndDelete(index);
    EXPECT_EQ(Shape::deleted, 0);
    EXPECT_EQ(list.count, 3);

    index = 1;
    // Deletes the pointee at index 1 (circle 2) and removes its slot, so circle 3 moves to index
    // 1.
    list.removeAndDelete(index);
    EXPECT_EQ(Shape::deleted, 1);
    EXPECT_EQ(Circle::order, 2) << "deleted through the virtual destructor";
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(list[1]->id, 3);

    list.append(nullptr);
    list.append(new Circle(4));
    Circle::order = 0;
    // deleteAll deletes the remaining pointees (circles 1, 3 and 4, skipping null) in index order,
    // then releases the buffer.
    list.deleteAll();
    EXPECT_EQ(Shape::deleted, 4);
    EXPECT_EQ(Circle::order, 134) << "in index order, skipping the null pointer";
    EXPECT_EQ(list.items, nullptr);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.capacity, 0);
}

TEST(ListSortUnique, DistinctAscendingInPlace)
{
    ZQ::List<double> list;
    for (double v : {3.0, 1.0, 3.0, 2.0, 1.0})
        list.append(v);
    double* buffer = list.items;
    // Sorts with the given ordering and drops repeats in place. Count falls to 3, while the buffer
    // and capacity stay. nullptr selects the default ordering.
    list.sortUnique(lessDouble);
    EXPECT_EQ(list.count, 3);
    EXPECT_EQ(list.capacity, 5);
    EXPECT_EQ(list.items, buffer);
    EXPECT_EQ(list[0], 1.0);
    EXPECT_EQ(list[1], 2.0);
    EXPECT_EQ(list[2], 3.0);

    ZQ::List<int> withDefault = listOf({3, 1, 3, 2, 1});
    withDefault.sortUnique(nullptr);
    EXPECT_EQ(contents(withDefault), (std::vector<int>{1, 2, 3}));

    ZQ::List<int> one = listOf({42});
    one.sortUnique(nullptr);
    EXPECT_EQ(contents(one), (std::vector<int>{42}));
}

TEST(ListSwap, ExchangesContents)
{
    ZQ::List<double> a, b;
    a.append(1.0);
    a.append(2.0);
    for (int i = 0; i < 5; ++i)
        b.append(10.0 + i);
    ZQ::swap(a, b);
    ASSERT_EQ(a.count, 5);
    ASSERT_EQ(b.count, 2);
    EXPECT_EQ(a[4], 14.0);
    EXPECT_EQ(b[1], 2.0);

    using std::swap;
    // With std::swap visible, the unqualified call still reaches the list swap through
    // argument-dependent lookup.
    swap(a, b);  // the list form is chosen over the standard one
    EXPECT_EQ(a.count, 2);
    EXPECT_EQ(b.count, 5);
}

struct Bracketed {
    int lo = 0, hi = 0;
};
// List output uses each element's own operator<<, so this form appears inside the bracketed lines.
std::ostream& operator<<(std::ostream& stream, const Bracketed& b)
{
    return stream << "[" << b.lo << "," << b.hi << "]";
}

TEST(ListOutput, OneElementPerLineWithItsOwnOutput)
{
    ZQ::List<double> values;
    std::ostringstream empty;
    empty << values;
    EXPECT_EQ(empty.str(), "");

    values.append(1.5);
    values.append(-2.0);
    std::ostringstream out;
    out << values;
    // Each element is written and then followed by a newline, so an empty list writes nothing.
    EXPECT_EQ(out.str(), "1.5\n-2\n");

    ZQ::List<Bracketed> ranges;
    ranges.append(Bracketed{0, 1});
    ranges.append(Bracketed{2, 3});
    std::ostringstream bracketOut;
    bracketOut << ranges;
    EXPECT_EQ(bracketOut.str(), "[0,1]\n[2,3]\n");
}

// ---- SimpleList -------------------------------------------------------------------------------

TEST(SimpleList, ViewsTheCallersBuffer)
{
    ZQ::SimpleList<int> list;
    EXPECT_EQ(list.items, nullptr);
    EXPECT_EQ(list.count, 0);
    // Capacity reports the largest int, so a SimpleList never grows. The caller's buffer must have
    // room for every append.
    EXPECT_EQ(list.capacity, 2147483647);

    int slice[4] = {1, 2, -1, -1};
    list.adopt(slice, 2);
    // The append writes into slice[2] directly and returns its index.
    EXPECT_EQ(list.append(3, false), 2);
    EXPECT_EQ(slice[2], 3);
    EXPECT_EQ(list.items, slice);
    EXPECT_EQ(list.capacity, 2147483647);

    // Reserve leaves both the borrowed buffer and count alone.
    list.reserve(100, true);
    EXPECT_EQ(list.items, slice);
    EXPECT_EQ(list.count, 3);

    // clear and reset only set count to 0; items stays pointing at the slice.
    list.clear();
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.items, slice);
    EXPECT_EQ(list.append(9, false), 0);
    EXPECT_EQ(slice[0], 9);

    list.reset();
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.items, slice);
}

TEST(SimpleList, InsertAndSwitchingSlices)
{
    int first[3] = {10, 20, 0};
    int second[3] = {5, 6, 0};
    {
        ZQ::SimpleList<int> list;
        list.adopt(first, 2);
        // A front insert shifts 10 and 20 into first[1] and first[2], inside the caller's array.
        list.insert(7, -1);
        EXPECT_EQ(first[0], 7);
        EXPECT_EQ(first[1], 10);
        EXPECT_EQ(first[2], 20);
        EXPECT_EQ(list.count, 3);

        list.adopt(second, 2);
        EXPECT_EQ(list.items, second);
        EXPECT_EQ(list.count, 2);
        // The value 6 is copied before the shift moves it, leaving second as 6, 5, 6.
        EXPECT_EQ(list.append(second[1], true), 0);
        EXPECT_EQ(second[0], 6) << "the value was copied before the shift moved it";
        EXPECT_EQ(second[1], 5);
        EXPECT_EQ(second[2], 6);
    }
    // The lists lived on stack buffers: releasing them would have been caught.
    EXPECT_EQ(first[0], 7);
}

TEST(SimpleList, DestroyingLeavesTheBuffer)
{
    Counted* legs = new Counted[3];
    for (int i = 0; i < 3; ++i)
        legs[i].value = i;
    Counted::resetCounts();
    {
        ZQ::SimpleList<Counted> list;
        // The list never destroys or frees the adopted array. clear only resets count, the append
        // assigns into legs[0], and the caller deletes the array afterwards.
        list.adopt(legs, 3);
        list.clear();
        list.append(Counted(5));
    }
    EXPECT_EQ(Counted::destroyed, 1) << "only the temporary";
    EXPECT_EQ(legs[0].value, 5);
    EXPECT_EQ(legs[2].value, 2);
    delete[] legs;
}

}  // namespace
