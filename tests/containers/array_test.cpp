/*
 * Checks ZQ::Array, a growable buffer with public items, count and capacity, and ZQ::BlockArray,
 * which stores elements in fixed-size blocks. SlotCounted counts constructions and destructions;
 * the fixture resets the counts before each test and after it expects none alive, so every slot
 * any buffer constructed must have been destroyed. The counts show that a buffer constructs every
 * slot of its capacity, not only those below count. Several tests append an element of the array
 * itself while it is full, where the argument lives in the buffer that growth replaces.
 */
#include "containers/array.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/vector.h"

namespace {

// An element that counts what happens to it, to show which slots a buffer
// constructs and destroys.
struct SlotCounted {
    // Constructions minus destructions; TearDown expects it back at zero.
    static int live;
    static int constructed;
    static int destroyed;
    static int assigned;
    static void resetCounts() { live = constructed = destroyed = assigned = 0; }

    int value;
    SlotCounted() : value(-1) { ++live, ++constructed; }
    SlotCounted(int v) : value(v) { ++live, ++constructed; }
    SlotCounted(const SlotCounted &o) : value(o.value) { ++live, ++constructed; }
    SlotCounted &operator=(const SlotCounted &o) {
        value = o.value;
        ++assigned;
        return *this;
    }
    ~SlotCounted() {
        // A destroyed object reads -99, so a value taken from a freed slot shows up in the checks
        // instead of passing as the old one.
        value = -99;
        ++destroyed, --live;
    }
    bool operator==(const SlotCounted &o) const { return value == o.value; }
};
int SlotCounted::live = 0;
int SlotCounted::constructed = 0;
int SlotCounted::destroyed = 0;
int SlotCounted::assigned = 0;

// A derived object's destructor also runs the base one, so deleting one derived and one base
// object counts 2 base and 1 derived destructions.
struct Polymorphic {
    static int destroyed;
    virtual ~Polymorphic() { ++destroyed; }
};
struct DerivedPolymorphic : Polymorphic {
    static int destroyed;
    ~DerivedPolymorphic() override { ++destroyed; }
};
int Polymorphic::destroyed = 0;
int DerivedPolymorphic::destroyed = 0;

class ArrayTest : public ::testing::Test {
protected:
    void SetUp() override { SlotCounted::resetCounts(); }
    void TearDown() override { EXPECT_EQ(SlotCounted::live, 0) << "every slot of every buffer is destroyed"; }
};

}  // namespace

TEST_F(ArrayTest, GrowsByHalfAndDestroysEverySlotOfAReleasedBuffer) {
    {
        ZQ::Array<SlotCounted> a;
        EXPECT_EQ(a.items, nullptr);
        // Growth goes to 2 from empty, then to (capacity * 3 + 1) / 2: 2 to 3, 3 to 5, 5 to 8, 8
        // to 12, 12 to 18.
        const int expected[] = {2, 2, 3, 5, 5, 8, 8, 8, 12, 12, 12, 12, 18};
        int liveBefore = 0;
        for (int i = 0; i < 13; ++i) {
            const int oldCapacity = a.capacity;
            const int destroyedBefore = SlotCounted::destroyed;
            // Created before liveBefore is read, so that count includes x.
            SlotCounted x(i);
            liveBefore = SlotCounted::live;
            EXPECT_EQ(a.append(x), i);
            EXPECT_EQ(a.capacity, expected[i]) << "after append " << i + 1;
            if (a.capacity != oldCapacity) {
                // The old buffer went with all its slots (plus the temporary copy),
                // and the new one constructed every slot.
                EXPECT_EQ(SlotCounted::destroyed - destroyedBefore, oldCapacity + 1);
                // Example: the third append grows 2 to 3, so live rises by one, 2 old slots gone
                // and 3 new ones made.
                EXPECT_EQ(SlotCounted::live, liveBefore - oldCapacity + a.capacity);
            }
        }
        EXPECT_EQ(a.count, 13);
        for (int i = 0; i < 13; ++i)
            EXPECT_EQ(a[i].value, i);
        // Lowering the count destroys nothing.
        const int live = SlotCounted::live;
        // Clearing without release only resets the count; the next append reuses slot 0 with no
        // growth.
        a.clear(false);
        EXPECT_EQ(SlotCounted::live, live);
        EXPECT_EQ(a.capacity, 18);
        EXPECT_EQ(a.append(SlotCounted(7)), 0);
        EXPECT_EQ(a.capacity, 18);
    }
}

TEST_F(ArrayTest, SelfAppendWhileFullStoresTheRightValue) {
    ZQ::Array<SlotCounted> a;
    a.append(SlotCounted(1));
    a.append(SlotCounted(2));
    ASSERT_EQ(a.count, a.capacity);
    // a[0] refers into the buffer that this append replaces; the stored copy must still read 1,
    // not -99.
    EXPECT_EQ(a.append(a[0]), 2);
    EXPECT_EQ(a[2].value, 1);
    ASSERT_EQ(a.count, a.capacity);
    // addUnique returns the new index when the value is absent and the existing index when it is
    // found.
    EXPECT_EQ(a.addUnique(SlotCounted(9)), 3);
    EXPECT_EQ(a.addUnique(a[1]), 1);
    EXPECT_EQ(a.count, 4);

    ZQ::Array<Vector> vectors;
    vectors.append(Vector(1.0, 2.0, 3.0));
    vectors.append(Vector(4.0, 5.0));
    ASSERT_EQ(vectors.count, vectors.capacity);
    vectors.append(vectors[0]);
    // The copy keeps the three coordinates of the first Vector, not the two of the second.
    ASSERT_EQ(vectors[2].n, 3);
    EXPECT_EQ(vectors[2][2], 3.0);

    ZQ::Array<ZQ::Array<int>> nested;
    ZQ::Array<int> inner;
    inner.append(5);
    nested.append(inner);
    nested.append(inner);
    ASSERT_EQ(nested.count, nested.capacity);
    nested.append(nested[1]);
    ASSERT_EQ(nested[2].count, 1);
    EXPECT_EQ(nested[2][0], 5);
}

TEST_F(ArrayTest, ReserveCopyAndAssignment) {
    // The constructor reserves 4 slots with count 0; the fifth append grows to (4 * 3 + 1) / 2 =
    // 6.
    ZQ::Array<int> a(4);
    EXPECT_EQ(a.capacity, 4);
    EXPECT_EQ(a.count, 0);
    for (int i = 0; i < 5; ++i)
        a.append(i * 10);
    EXPECT_EQ(a.capacity, 6);  // (4 * 3 + 1) / 2

    // A copy gets capacity equal to the source's count (5, not 6) and a buffer of its own.
    ZQ::Array<int> b(a);
    EXPECT_EQ(b.count, 5);
    EXPECT_EQ(b.capacity, 5);
    EXPECT_NE(b.items, a.items);

    a.reserve(10);
    EXPECT_EQ(a.count, 5);
    EXPECT_EQ(a.capacity, 10);
    // Reserving below the count cuts it: the first two elements, 0 and 10, stay; reserve(0) leaves
    // no slots.
    a.reserve(2);
    EXPECT_EQ(a.count, 2);
    EXPECT_EQ(a.capacity, 2);
    EXPECT_EQ(a[1], 10);
    a.reserve(0);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.capacity, 0);

    // Same count: the target keeps its buffer and capacity.
    ZQ::Array<int> c(20);
    for (int i = 0; i < 5; ++i)
        c.append(-1);
    int *buffer = c.items;
    // With equal counts the target keeps its buffer and its capacity of 20; with a different
    // count, as for d below, capacity becomes exactly the source's count.
    c = b;
    EXPECT_EQ(c.items, buffer);
    EXPECT_EQ(c.capacity, 20);
    EXPECT_EQ(c[4], 40);
    // Different count: capacity becomes exactly that count.
    ZQ::Array<int> d(20);
    d.append(1);
    d = b;
    EXPECT_EQ(d.capacity, 5);
    EXPECT_EQ(d.count, 5);
    // Assigning an array to itself keeps its contents.
    d = d;
    EXPECT_EQ(d[3], 30);

    ZQ::Array<int> empty;
    // Copying an empty array allocates nothing.
    ZQ::Array<int> copyOfEmpty(empty);
    EXPECT_EQ(copyOfEmpty.items, nullptr);
    d = empty;
    EXPECT_EQ(d.count, 0);
    EXPECT_EQ(d.capacity, 0);
}

TEST_F(ArrayTest, FindAddUniqueRemoveAndClear) {
    ZQ::Array<int> a;
    int index = 7;
    // A miss returns false and sets the index to -1; a hit gives the first match, index 1, though
    // 3 also sits at 3.
    EXPECT_FALSE(a.find(3, index));
    EXPECT_EQ(index, -1);
    for (int v : {4, 3, 8, 3})
        a.append(v);
    EXPECT_TRUE(a.find(3, index));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(a.contains(8));
    EXPECT_FALSE(a.contains(5));
    EXPECT_EQ(a.addUnique(8), 2);
    EXPECT_EQ(a.count, 4);
    EXPECT_EQ(a.addUnique(5), 4);
    EXPECT_EQ(a.count, 5);

    // Removal shifts the later elements down one, keeping their order.
    a.removeAt(0);
    const std::vector<int> expected = {3, 8, 3, 5};
    ASSERT_EQ(a.count, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a[i], expected[i]);
    a.removeAt(3);
    EXPECT_EQ(a.count, 3);
    EXPECT_EQ(*a.itemPointer(2), 3);
    EXPECT_EQ(a.size(), 3);

    // Unlike clear(false), this also frees the buffer.
    a.clear(true);
    EXPECT_EQ(a.capacity, 0);
    EXPECT_EQ(a.items, nullptr);
}

TEST_F(ArrayTest, DeleteAllDeletesThroughTheVirtualDestructorAndSkipsNulls) {
    Polymorphic::destroyed = DerivedPolymorphic::destroyed = 0;
    ZQ::Array<Polymorphic *> a;
    a.append(new DerivedPolymorphic);
    a.append(nullptr);
    a.append(new Polymorphic);
    const int capacity = a.capacity;
    // Each non-null pointer is deleted through the virtual destructor; the count drops to zero but
    // the buffer and capacity stay.
    a.deleteAll();
    EXPECT_EQ(Polymorphic::destroyed, 2);
    EXPECT_EQ(DerivedPolymorphic::destroyed, 1);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.capacity, capacity);
}

TEST_F(ArrayTest, ArraysOfVectorsCopyDeeply) {
    ZQ::Array<Vector> a;
    a.append(Vector(1.0, 2.0));
    // The copy's Vectors are separate, so writing b[0][0] leaves a unchanged.
    ZQ::Array<Vector> b(a);
    b[0][0] = 9.0;
    EXPECT_EQ(a[0][0], 1.0);
    a.reserve(1);  // reallocation assigns each Vector
    EXPECT_EQ(a[0][1], 2.0);
}

// ---------------------------------------------------------------------------

TEST_F(ArrayTest, BlockArrayStartsEmptyAndAddsOneBlockAtATime) {
    // Block size defaults to 10 and no block exists until the first append.
    ZQ::BlockArray<int> a;
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.blockSize, 10);
    EXPECT_EQ(a.blockCount, 0);
    EXPECT_EQ(a.capacity, 0);
    EXPECT_EQ(a.blocks, nullptr);
    a.append(42);
    EXPECT_EQ(a.blockCount, 1);
    EXPECT_EQ(a.capacity, 10);
    EXPECT_EQ(*a.at(0), 42);

    // Resizing sets capacity, not count: 25 slots need 3 blocks of 10, capacity 30, count 0;
    // resizing to 0 frees the blocks.
    a.resize(25, 10);
    EXPECT_EQ(a.blockCount, 3);
    EXPECT_EQ(a.capacity, 30);
    EXPECT_EQ(a.count, 0);
    a.resize(0, 10);
    EXPECT_EQ(a.blockCount, 0);
    EXPECT_EQ(a.blocks, nullptr);
}

// growTo leaves the count, blocks and capacity that appends up to the same count leave, from an
// empty array, a preallocated one and one with elements; the elements already there stay.
TEST_F(ArrayTest, BlockArrayGrowToMatchesAppends) {
    struct Case {
        int preallocated, before, after;
    };
    // Each case is {preallocated, before, after}; e.g. {25, 0, 31}: 31 elements overflow the 30
    // slots of three preallocated blocks, so both arrays must add blocks alike; in {30, 12, 5}
    // growTo asks for less than the count and the count stays at 12.
    for (const Case c : {Case{0, 0, 1}, Case{0, 0, 30}, Case{25, 0, 7}, Case{25, 0, 31}, Case{0, 13, 13}, Case{0, 13, 41},
                         Case{30, 12, 5}}) {
        ZQ::BlockArray<int> appended(c.preallocated, 10), grown(c.preallocated, 10);
        for (int i = 0; i < c.before; ++i) {
            appended.append(i);
            grown.append(i);
        }
        for (int i = c.before; i < c.after; ++i)
            appended.append(i);
        grown.growTo(c.after);
        // growTo gives new slots no chosen value, so the test writes them before comparing with
        // the appended array.
        for (int i = c.before; i < grown.count; ++i)
            *grown.at(i) = i;
        const std::string label = std::to_string(c.preallocated) + "/" + std::to_string(c.before) + "/" + std::to_string(c.after);
        EXPECT_EQ(appended.count, grown.count) << label;
        EXPECT_EQ(appended.blockCount, grown.blockCount) << label;
        EXPECT_EQ(appended.capacity, grown.capacity) << label;
        for (int i = 0; i < grown.count; ++i)
            EXPECT_EQ(*appended.at(i), *grown.at(i)) << label;
    }
}

TEST_F(ArrayTest, BlockArrayAddressesStayStableAcrossBlocks) {
    {
        // Adding a block never moves the blocks already there, so an element's address holds for
        // the array's life.
        ZQ::BlockArray<SlotCounted> a(0, 10);
        std::vector<const SlotCounted *> addresses;
        for (int i = 0; i < 35; ++i) {
            a.append(SlotCounted(i));
            addresses.push_back(a.at(i));
            // Every element appended so far is where it was.
            for (int k = 0; k <= i; ++k)
                ASSERT_EQ(a.at(k), addresses[k]) << "element " << k << " after append " << i;
        }
        EXPECT_EQ(a.blockCount, 4);
        // Element 10 is slot 0 of the second block: index = block * blockSize + slot.
        EXPECT_EQ(a.at(10), &a.blocks[1][0]);
        for (int i = 0; i < 35; ++i)
            EXPECT_EQ(a.at(i)->value, i);
        // A block constructs all its slots: 4 blocks of 10.
        EXPECT_EQ(SlotCounted::live, 40);

        // The 4 old blocks go and 10 new blocks of 10 construct 100 slots, with count reset to 0.
        a.resize(100, 10);
        EXPECT_EQ(a.count, 0);
        EXPECT_EQ(SlotCounted::live, 100);

        // Appending an element of the array itself while full.
        ZQ::BlockArray<SlotCounted> b(2, 2);
        b.append(SlotCounted(1));
        b.append(SlotCounted(2));
        b.append(*b.at(0));
        EXPECT_EQ(b.at(2)->value, 1);
    }
}
