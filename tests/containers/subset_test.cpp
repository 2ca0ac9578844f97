/*
 * Tests a set of pointers to Node that keeps its members in an items array with count and
 * capacity, grows through insert or append, and can record removed pointers in a separate removed
 * list. Plain find and insert compare pointer identity, while findSorted, insertSorted, sort and
 * sortUnique order members by the pointed-to Node, using Node::operator< when the comparator is
 * null. The fixture nodes have ascending keys, and tags tell apart nodes whose keys are equal.
 */
#include "containers/subset.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Node {
    int key;
    int tag;
    bool operator<(const Node& other) const { return key < other.key; }
};

// Reversed comparison, passed where a descending order is wanted.
bool nodeGreater(const Node& a, const Node& b)
{
    return a.key > b.key;
}

std::vector<int> keys(const ZQ::SubSet<Node>& subset)
{
    std::vector<int> result;
    for (int i = 0; i < subset.count; ++i)
        result.push_back(subset[i]->key);
    return result;
}

std::vector<int> tags(const ZQ::SubSet<Node>& subset)
{
    std::vector<int> result;
    for (int i = 0; i < subset.count; ++i)
        result.push_back(subset[i]->tag);
    return result;
}

class SubSetTest : public ::testing::Test {
protected:
    Node nodes[8] = {{10, 0}, {20, 1}, {30, 2}, {40, 3}, {50, 4}, {60, 5}, {70, 6}, {80, 7}};
};

TEST_F(SubSetTest, IdentitySearchAndInsertion)
{
    ZQ::SubSet<Node> subset;
    int pos = 7;
    // A miss on an empty set reports position 0, overwriting the 7.
    EXPECT_FALSE(subset.find(&nodes[0], pos));
    EXPECT_EQ(pos, 0);

    EXPECT_EQ(subset.insert(&nodes[0]), &nodes[0]);
    // The first insertion allocates five slots.
    EXPECT_EQ(subset.capacity, 5);
    for (int i = 1; i < 5; ++i)
        subset.insert(&nodes[i]);
    // Inserting a pointer that is already present returns it without adding a second copy.
    EXPECT_EQ(subset.insert(&nodes[2]), &nodes[2]);
    EXPECT_EQ(subset.count, 5);
    EXPECT_EQ(subset.capacity, 5);
    subset.insert(&nodes[5]);
    // The sixth member grows the array from 5 to 11 slots.
    EXPECT_EQ(subset.capacity, 11);

    Node equalValue = nodes[1];
    // Only the address is compared, so a copy with the same key misses, and the miss position is
    // count, here 6.
    EXPECT_FALSE(subset.find(&equalValue, pos)) << "identity, not value";
    EXPECT_EQ(pos, 6);
    EXPECT_TRUE(subset.find(&nodes[3], pos));
    EXPECT_EQ(pos, 3);

    subset.append(&nodes[3]);  // no search: a second occurrence
    EXPECT_EQ(subset.count, 7);
    EXPECT_TRUE(subset.find(&nodes[3], pos));
    EXPECT_EQ(pos, 3) << "the first occurrence wins";

    // A null pointer can be stored and found like any other member.
    subset.append(nullptr);
    EXPECT_TRUE(subset.find(nullptr, pos));
    EXPECT_EQ(pos, 7);
    // set overwrites the pointer at a position and returns the new one.
    EXPECT_EQ(subset.set(7, &nodes[7]), &nodes[7]);
    EXPECT_EQ(subset[7], &nodes[7]);
    EXPECT_EQ(subset.size(), 8);
}

TEST_F(SubSetTest, RemovalsAndTheRemovedList)
{
    ZQ::SubSet<Node> subset;
    for (int i = 0; i < 6; ++i)
        subset.insert(&nodes[i]);

    Node absent = {0, 0};
    // Removing an absent pointer fails and creates no removed list.
    EXPECT_FALSE(subset.remove(&absent, true));
    EXPECT_EQ(subset.removed, nullptr);
    EXPECT_TRUE(subset.remove(&nodes[0], false));
    EXPECT_EQ(subset.removed, nullptr) << "no removed list without keepRemoved";

    EXPECT_TRUE(subset.remove(&nodes[3], true));
    EXPECT_TRUE(subset.remove(&nodes[1], true));
    subset.removeAt(subset.count - 1, true);  // the last member: only count drops
    // Removed pointers are kept in the order they were removed, and removedCapacity equals the
    // three entries here.
    EXPECT_EQ(subset.removedCount, 3);
    EXPECT_EQ(subset.removedCapacity, 3);
    EXPECT_EQ(subset.removed[0], &nodes[3]);
    EXPECT_EQ(subset.removed[1], &nodes[1]);
    EXPECT_EQ(subset.removed[2], &nodes[5]);
    EXPECT_EQ(keys(subset), (std::vector<int>{30, 50}));
    // Removals never shrink the member array: capacity stays at the 11 reached by the sixth
    // insertion.
    EXPECT_EQ(subset.capacity, 11);
}

TEST_F(SubSetTest, ReserveTruncatesAndCopiesTakeExactCounts)
{
    ZQ::SubSet<Node> subset;
    for (int i = 0; i < 7; ++i)
        subset.insert(&nodes[i]);
    subset.remove(&nodes[6], true);
    subset.insert(&nodes[6]);
    // Seven insertions, one kept removal and a reinsertion leave 7 members in 11 slots and one
    // entry in the removed list.
    ASSERT_EQ(subset.capacity, 11);

    // A copy allocates exactly as many slots as there are members and removed entries, in arrays
    // of its own.
    ZQ::SubSet<Node> copy(subset);
    EXPECT_EQ(copy.count, 7);
    EXPECT_EQ(copy.capacity, 7);
    EXPECT_EQ(copy.removedCount, 1);
    EXPECT_EQ(copy.removedCapacity, 1);
    EXPECT_NE(copy.items, subset.items);
    EXPECT_EQ(keys(copy), keys(subset));

    ZQ::SubSet<Node> assigned;
    assigned.insert(&nodes[7]);
    // Assignment drops the previous member and takes the members of subset with an exact capacity
    // of 7.
    assigned = subset;
    EXPECT_EQ(assigned.capacity, 7);
    EXPECT_EQ(keys(assigned), keys(subset));

    ZQ::SubSet<Node>& alias = assigned;
    Node** before = assigned.items;
    assigned = alias;
    EXPECT_EQ(assigned.items, before) << "self-assignment changes nothing";
    EXPECT_EQ(keys(assigned), keys(subset));
    EXPECT_EQ(assigned.removedCount, 1);

    // reserve below count keeps the leading members and shrinks capacity to the request;
    // reserve(0) frees the array.
    subset.reserve(3);
    EXPECT_EQ(keys(subset), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(subset.capacity, 3);
    subset.reserve(0);
    EXPECT_EQ(subset.items, nullptr);
    EXPECT_EQ(subset.count, 0);

    ZQ::SubSet<Node> empty;
    ZQ::SubSet<Node> emptyCopy(empty);
    EXPECT_EQ(emptyCopy.items, nullptr);
    EXPECT_EQ(emptyCopy.removed, nullptr);

    // clear returns the set itself and zeroes every counter of both lists.
    EXPECT_EQ(&copy.clear(), &copy);
    EXPECT_EQ(copy.count + copy.capacity + copy.removedCount + copy.removedCapacity, 0);
    EXPECT_EQ(nodes[0].key, 10) << "the designated objects are untouched";
}

TEST_F(SubSetTest, SortedSearchFollowsTheMissPositions)
{
    ZQ::SubSet<Node> subset;
    int pos = 7;
    Node probe = {0, 0};
    // On an empty set a sorted miss reports -1.
    EXPECT_FALSE(subset.findSorted(&probe, pos, nullptr));
    EXPECT_EQ(pos, -1);

    Node one = {1, 0}, three = {3, 0}, five = {5, 0};
    subset.append(&one);
    subset.append(&three);
    subset.append(&five);
    struct Row {
        int key;
        bool hit;
        int pos;
    };
    // With keys 1, 3, 5 a hit gives the index of the match and a miss gives the index of the last
    // smaller member, -1 when there is none, so key 4 reports 1.
    const Row rows[] = {{0, false, -1}, {1, true, 0}, {2, false, 0}, {3, true, 1},
                        {4, false, 1},  {5, true, 2}, {6, false, 2}};
    for (const Row& row : rows) {
        probe.key = row.key;
        EXPECT_EQ(subset.findSorted(&probe, pos, nullptr), row.hit) << row.key;
        EXPECT_EQ(pos, row.pos) << row.key;
    }
}

TEST_F(SubSetTest, SortedInsertion)
{
    ZQ::SubSet<Node> subset;
    Node five = {5, 0}, one = {1, 1}, three = {3, 2}, otherThree = {3, 3};
    for (Node* n : {&five, &one, &three})
        EXPECT_TRUE(subset.insertSorted(n, nullptr));
    EXPECT_EQ(keys(subset), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(subset.capacity, 5);

    subset.insertSorted(&otherThree, nullptr);
    EXPECT_EQ(tags(subset), (std::vector<int>{1, 2, 3, 0})) << "right after the equivalent member";

    subset.insertSorted(&three, nullptr);  // no membership test
    EXPECT_EQ(subset.count, 5);

    ZQ::SubSet<Node> descending;
    for (Node* n : {&one, &five, &three})
        descending.insertSorted(n, nodeGreater);
    EXPECT_EQ(keys(descending), (std::vector<int>{5, 3, 1}));
}

TEST_F(SubSetTest, SortAndSortUnique)
{
    ZQ::SubSet<Node> subset;
    Node a = {2, 0}, b = {1, 1}, c = {2, 2};
    for (Node* n : {&a, &b, &c})
        subset.insert(n);
    // Keys 2, 1, 2 sort to 1, 2 with one of the two key-2 nodes dropped; sortUnique returns the
    // new count and shrinks capacity to it.
    EXPECT_EQ(subset.sortUnique(nullptr), 1);
    EXPECT_EQ(keys(subset), (std::vector<int>{1, 2}));
    EXPECT_EQ(subset.capacity, 2);
    EXPECT_EQ(a.key, 2) << "pointers move, objects stay";

    ZQ::SubSet<Node> empty;
    // An empty set sorts to count 0 and ends with capacity 1.
    EXPECT_EQ(empty.sortUnique(nullptr), 0);
    EXPECT_EQ(empty.count, 0);
    EXPECT_EQ(empty.capacity, 1);

    ZQ::SubSet<Node> all;
    for (int i = 7; i >= 0; --i)
        all.insert(&nodes[i]);
    // Members are keys 80 down to 10; sort(2, 5, ...) orders positions 2 through 5 only, turning
    // 60, 50, 40, 30 into 30, 40, 50, 60.
    all.sort(2, 5, nullptr);
    EXPECT_EQ(keys(all), (std::vector<int>{80, 70, 30, 40, 50, 60, 20, 10}));
    all.sort(nodeGreater);
    EXPECT_EQ(keys(all), (std::vector<int>{80, 70, 60, 50, 40, 30, 20, 10}));
    all.sort(nullptr);
    EXPECT_EQ(keys(all), (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80}));
}

}  // namespace
