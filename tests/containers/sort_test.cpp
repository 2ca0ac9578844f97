/*
 * Checks the library's sort and search routines, and the sorted list, set and subset containers,
 * against brute-force references on generated inputs. It then pins the exact order the quick sort
 * leaves for equal elements, its recursion depth, small and degenerate cases, and that the
 * side-by-side quick sort arranges elements exactly as the serial one does. The references are an
 * insertion sort and a run-collapsing pass. makeInput builds five kinds of input from a seeded
 * mt19937, so every run sees the same sequences. countingLess bumps a global counter, which a test
 * must reset before counting.
 */
#include "containers/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "containers/list.h"
#include "containers/parallel_sort.h"
#include "containers/pair.h"
#include "containers/set.h"
#include "containers/subset.h"

namespace {

// Persists across tests, so each test that checks it sets it to 0 first.
int lessCalls = 0;
bool countingLess(const int& a, const int& b)
{
    ++lessCalls;
    return a < b;
}

// ---- brute-force references -------------------------------------------------------------------

std::vector<int> referenceSorted(std::vector<int> v)
{
    // Insertion sort: each element is swapped left while it is smaller than its neighbour. It is
    // quadratic but plain enough to trust for the at most 64 elements used here.
    for (size_t i = 1; i < v.size(); ++i)
        for (size_t j = i; j > 0 && v[j] < v[j - 1]; --j)
            std::swap(v[j], v[j - 1]);
    return v;
}

// Expects sorted input and keeps one value of each run, e.g. {1,1,2,2,2,3} gives {1,2,3}.
std::vector<int> referenceDistinct(const std::vector<int>& sorted)
{
    std::vector<int> result;
    for (int x : sorted)
        if (result.empty() || result.back() != x)
            result.push_back(x);
    return result;
}

// On a sorted distinct list this is the position the key would take, e.g. {1,3,5} with key 4 gives
// 2.
int countBelow(const std::vector<int>& v, int key)
{
    int n = 0;
    for (int x : v)
        n += x < key ? 1 : 0;
    return n;
}

bool present(const std::vector<int>& v, int key)
{
    return std::find(v.begin(), v.end(), key) != v.end();
}

enum class Kind { Sorted, Reversed, Constant, Random, FewDistinct };

// Sorted adds 0..2 per step, so it is nondecreasing with repeats. Reversed subtracts 0..2.
// Constant repeats the start value. Random lies in [-40,40] and FewDistinct in {0,1,2}.
std::vector<int> makeInput(Kind kind, int n, std::mt19937& rng)
{
    std::vector<int> v(n);
    // rng() % 21 is 0..20, so the start value is -10..10. It is drawn for every kind, even those
    // that ignore it.
    int value = static_cast<int>(rng() % 21) - 10;
    for (int i = 0; i < n; ++i) {
        switch (kind) {
        case Kind::Sorted:
            value += static_cast<int>(rng() % 3);
            v[i] = value;
            break;
        case Kind::Reversed:
            value -= static_cast<int>(rng() % 3);
            v[i] = value;
            break;
        case Kind::Constant:
            v[i] = value;
            break;
        case Kind::Random:
            v[i] = static_cast<int>(rng() % 81) - 40;
            break;
        case Kind::FewDistinct:
            v[i] = static_cast<int>(rng() % 3);
            break;
        }
    }
    return v;
}

// Every sorting and searching routine against the brute-force references, on 10,000 inputs of
// the kinds of the table.
TEST(SortingAndSearching, AgreeWithBruteForceReferenceOnRandomInputs)
{
    // Five rows of 2000 inputs each give the 10,000 counted at the end.
    struct Row {
        Kind kind;
        const char* name;
        int inputs;
    };
    const Row table[] = {
        {Kind::Sorted, "sorted", 2000},     {Kind::Reversed, "reversed", 2000},
        {Kind::Constant, "constant", 2000}, {Kind::Random, "random", 2000},
        {Kind::FewDistinct, "few distinct", 2000},
    };
    // A fixed seed makes any failure reproducible; the where string names the failing row, input
    // number and size.
    std::mt19937 rng(20240613);
    int checkedInputs = 0;
    for (const Row& row : table) {
        for (int input = 0; input < row.inputs; ++input) {
            // Sizes 0..64, so the empty and one-element inputs occur often.
            const int n = static_cast<int>(rng() % 65);
            const std::vector<int> original = makeInput(row.kind, n, rng);
            const std::vector<int> sorted = referenceSorted(original);
            const std::vector<int> distinct = referenceDistinct(sorted);
            const std::string where = std::string(row.name) + " #" + std::to_string(input) + " n=" + std::to_string(n);
            ++checkedInputs;

            // quickSort and sortArray (ints and doubles)
            std::vector<int> a = original;
            // quickSort takes inclusive bounds, so an empty input would pass a last index of -1;
            // it is skipped instead.
            if (n > 0)
                quickSort(a.data(), 0, n - 1, lessInt);
            ASSERT_EQ(a, sorted) << where;
            // The ints convert exactly to double, so exact equality with the int reference is
            // valid.
            std::vector<double> d(original.begin(), original.end());
            sortArray(d.data(), n, lessDouble);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(d[i], sorted[i]) << where;

            // sortUnique, as a routine and as a list member
            a = original;
            // Only the first kept entries are checked against the distinct values; what sortUnique
            // leaves past them is not compared here.
            const int kept = sortUnique(a.data(), n, lessInt);
            ASSERT_EQ(kept, n < 2 ? n : static_cast<int>(distinct.size())) << where;
            if (n >= 2) {
                ASSERT_EQ(std::vector<int>(a.begin(), a.begin() + kept), distinct) << where;
            }
            ZQ::List<int> list;
            for (int x : original)
                list.append(x);
            list.sortUnique(lessInt);
            // The list member must shrink the list itself to the distinct values, not just report
            // a count.
            ASSERT_EQ(std::vector<int>(list.items, list.items + list.count), n < 2 ? original : distinct) << where;

            // sortPermutation: a untouched, perm a permutation giving ascending values
            if (n >= 2) {
                // A null perm is allocated by sortPermutation and freed here with delete[].
                int* perm = nullptr;
                sortPermutation(original.data(), n, perm, lessInt);
                std::vector<int> permuted;
                std::vector<bool> seen(n, false);
                for (int i = 0; i < n; ++i) {
                    // In range and not seen before, for each of the n entries, proves perm is a
                    // permutation of 0..n-1.
                    ASSERT_TRUE(perm[i] >= 0 && perm[i] < n && !seen[perm[i]]) << where;
                    seen[perm[i]] = true;
                    permuted.push_back(original[perm[i]]);
                }
                delete[] perm;
                ASSERT_EQ(permuted, sorted) << where;
            }

            // sortIndirect: the pointers are reordered, the values stay
            std::vector<int> values = original;
            // These point into values, which is not resized afterwards, so the pointers stay valid
            // for the rest of the input.
            std::vector<int*> pointers;
            for (int& x : values)
                pointers.push_back(&x);
            sortIndirect(pointers.data(), n, lessInt);
            std::vector<int> designated;
            for (int* p : pointers)
                designated.push_back(*p);
            ASSERT_EQ(designated, sorted) << where;
            ASSERT_EQ(values, original) << where;
            // n distinct pointers means none was lost or duplicated by the reordering.
            ASSERT_EQ(std::set<int*>(pointers.begin(), pointers.end()).size(), static_cast<size_t>(n)) << where;

            // The sorted containers
            ZQ::Set<int> set;
            ZQ::SubSet<int> sortedSubset;
            ZQ::SubSet<int> unsortedSubset;
            for (int& x : values) {
                set.insert(x);
                sortedSubset.insertSorted(&x, lessInt);
                unsortedSubset.append(&x);
            }
            std::vector<int> setContents;
            for (int i = 0; i < set.count; ++i)
                setContents.push_back(*set[i]);
            ASSERT_EQ(setContents, distinct) << where;
            std::vector<int> subsetContents;
            for (int i = 0; i < sortedSubset.count; ++i)
                subsetContents.push_back(*sortedSubset[i]);
            ASSERT_EQ(subsetContents, sorted) << where;
            // sortUnique on the subset returns how many entries it removed, not how many it kept.
            ASSERT_EQ(unsortedSubset.sortUnique(lessInt), n - static_cast<int>(distinct.size())) << where;
            ASSERT_EQ(unsortedSubset.count, static_cast<int>(distinct.size())) << where;

            // Searches for every key from below the smallest to above the largest value
            const int lo = n > 0 ? sorted.front() - 1 : 0;
            const int hi = n > 0 ? sorted.back() + 1 : 0;
            for (int key = lo; key <= hi; ++key) {
                const bool hit = present(sorted, key);
                // With duplicates any matching index is acceptable, so the test checks the element
                // found rather than an exact index.
                const int index = binarySearch(key, sorted.data(), n, lessInt);
                ASSERT_EQ(index >= 0, hit) << where << " key " << key;
                if (hit) {
                    ASSERT_EQ(sorted[index], key) << where;
                }

                // Presetting 99 shows whether find writes pos on every call.
                int pos = 99;
                ASSERT_EQ(set.find(key, pos, lessInt), hit) << where << " key " << key;
                // On a miss pos is the index of the last element below the key, -1 if none. For
                // {1,3,5} and key 4 that is 1, the slot of 3.
                ASSERT_EQ(pos, hit ? countBelow(distinct, key) : countBelow(distinct, key) - 1) << where << " key " << key;

                pos = 99;
                ASSERT_EQ(sortedSubset.findSorted(&key, pos, lessInt), hit) << where << " key " << key;
                if (hit) {
                    ASSERT_EQ(*sortedSubset[pos], key) << where;
                } else {
                    // The same miss rule holds with duplicates: for {1,3,3,5} and key 4 countBelow
                    // is 3, so pos is 2.
                    ASSERT_EQ(pos, countBelow(sorted, key) - 1) << where << " key " << key;
                }
            }
        }
    }
    // Confirms every row ran its full count of inputs.
    EXPECT_EQ(checkedInputs, 10000);
}

// ---- the order that the algorithm fixes -------------------------------------------------------

struct Keyed {
    int key;
    char tag;
};
// Compares only the key, so the tags expose the order the sort leaves for equal keys.
bool keyedLess(const Keyed& a, const Keyed& b)
{
    return a.key < b.key;
}
std::string tagsOf(const Keyed* a, int n)
{
    // Renders each element as key then tag, e.g. {1,'d'} becomes "1d".
    std::string s;
    for (int i = 0; i < n; ++i)
        s += std::to_string(a[i].key) + a[i].tag;
    return s;
}

// The quick sort is not stable; its exchanges decide the order of equivalent elements, and every
// routine built on it (permutation, indirect sort, subset sort) leaves the same order.
TEST(QuickSort, OrderOfEquivalentElementsIsThatOfThePartitioning)
{
    const Keyed input[5] = {{2, 'a'}, {1, 'b'}, {2, 'c'}, {1, 'd'}, {2, 'e'}};
    // Neither input order (b before d, a c e) nor its reverse; this is what the partition
    // exchanges produce.
    const std::string expected = "1d1b2e2a2c";

    Keyed direct[5];
    std::copy(input, input + 5, direct);
    quickSort(direct, 0, 4, keyedLess);
    EXPECT_EQ(tagsOf(direct, 5), expected);

    int* perm = nullptr;
    // The permutation, over an untouched input, must reproduce the same order, so it follows the
    // same exchanges.
    sortPermutation(input, 5, perm, keyedLess);
    Keyed permuted[5];
    for (int i = 0; i < 5; ++i)
        permuted[i] = input[perm[i]];
    delete[] perm;
    EXPECT_EQ(tagsOf(permuted, 5), expected);

    Keyed objects[5];
    std::copy(input, input + 5, objects);
    Keyed* pointers[5];
    ZQ::SubSet<Keyed> subset;
    for (int i = 0; i < 5; ++i) {
        pointers[i] = &objects[i];
        subset.append(&objects[i]);
    }
    sortIndirect(pointers, 5, keyedLess);
    // The pointer sort and the subset sort must also land on the same tie order.
    subset.sort(keyedLess);
    Keyed indirect[5], viaSubset[5];
    for (int i = 0; i < 5; ++i) {
        indirect[i] = *pointers[i];
        viaSubset[i] = *subset[i];
    }
    EXPECT_EQ(tagsOf(indirect, 5), expected);
    EXPECT_EQ(tagsOf(viaSubset, 5), expected);

    // sortUnique keeps the first of each run in that order; the tail keeps what it held.
    std::copy(input, input + 5, direct);
    EXPECT_EQ(sortUnique(direct, 5, keyedLess), 2);
    // From 1d1b2e2a2c, slot 1 is overwritten with 2e, the first element of the second run, and
    // slots 2..4 are left as sorted.
    EXPECT_EQ(tagsOf(direct, 5), "1d2e2e2a2c");

    // A constant array comes out as the exchanges leave it.
    const double constant[3] = {7.0, 7.0, 7.0};
    perm = nullptr;
    sortPermutation(constant, 3, perm, lessDouble);
    // Three equal values come out in reverse index order, the result of the exchanges alone.
    EXPECT_EQ(std::vector<int>(perm, perm + 3), (std::vector<int>{2, 1, 0}));
    delete[] perm;
}

TEST(QuickSort, MiddlePivotKeepsRecursionShallow)
{
    // Kind 0 is ascending 0..999, kind 1 descending 1000..1, kind 2 all 7.
    for (int kind = 0; kind < 3; ++kind) {
        std::vector<int> v(1000);
        for (int i = 0; i < 1000; ++i)
            v[i] = kind == 0 ? i : kind == 1 ? 1000 - i : 7;
        int* a = v.data();
        // quickSortRange works only through these index callbacks and never touches the elements
        // itself.
        auto less = [a](int x, int y) { return a[x] < a[y]; };
        auto exchange = [a](int x, int y) { std::swap(a[x], a[y]); };
        int maxDepth = 0;
        // The depth counter starts at 1 and maxDepth collects the deepest level reached.
        ZQ::detail::quickSortRange(0, 999, less, exchange, 1, &maxDepth);
        // 10 is about log2 of 1000, so each of these ordered or constant inputs must split close
        // to evenly at every level.
        EXPECT_LE(maxDepth, 10) << "kind " << kind;
        EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
    }
}

// ---- edge cases -------------------------------------------------------------------------------

TEST(SortEdgeCases, SmallArrays)
{
    int one[1] = {5};
    lessCalls = 0;
    // A range of one element, a sortUnique of one and of zero, and a sortArray of one must all
    // finish without one comparison.
    quickSort(one, 0, 0, countingLess);
    EXPECT_EQ(one[0], 5);
    EXPECT_EQ(sortUnique(one, 1, countingLess), 1);
    EXPECT_EQ(lessCalls, 0) << "a single element is never compared";
    EXPECT_EQ(sortUnique(one, 0, countingLess), 0);
    sortArray(one, 1, countingLess);
    EXPECT_EQ(lessCalls, 0);

    int three[3] = {3, 1, 2};
    quickSort(three, 0, 2, lessInt);
    EXPECT_EQ(std::vector<int>(three, three + 3), (std::vector<int>{1, 2, 3}));

    int five[5] = {3, 1, 3, 2, 1};
    // Sorted as {1,1,2,3,3}, the three distinct values go to slots 0..2 and slots 3 and 4 keep
    // their 3s.
    EXPECT_EQ(sortUnique(five, 5, lessInt), 3);
    EXPECT_EQ(std::vector<int>(five, five + 5), (std::vector<int>{1, 2, 3, 3, 3}));
    int same[3] = {5, 5, 5};
    EXPECT_EQ(sortUnique(same, 3, lessInt), 1);
    int withDefault[5] = {3, 1, 3, 2, 1};
    // Even with a null comparator the ints come out ascending.
    EXPECT_EQ(sortUnique(withDefault, 5, nullptr), 3);
    EXPECT_EQ(std::vector<int>(withDefault, withDefault + 3), (std::vector<int>{1, 2, 3}));

    int partial[6] = {9, 8, 3, 2, 1, 0};
    // Only slots 1..4, inclusive, are sorted; the 9 and the 0 outside them stay put.
    quickSort(partial, 1, 4, lessInt);
    EXPECT_EQ(std::vector<int>(partial, partial + 6), (std::vector<int>{9, 1, 2, 3, 8, 0}));
}

struct Point3 {
    float x[3];
};
// Lexicographic over the three coordinates; equal points return false, as a strict ordering
// requires.
bool pointLess(const Point3& a, const Point3& b)
{
    for (int i = 0; i < 3; ++i) {
        if (a.x[i] < b.x[i])
            return true;
        if (a.x[i] > b.x[i])
            return false;
    }
    return false;
}

TEST(SortEdgeCases, IndirectAndPermutation)
{
    Point3 points[3] = {{{2, 0, 0}}, {{1, 5, 0}}, {{1, 2, 9}}};
    Point3* pointers[3] = {&points[0], &points[1], &points[2]};
    // (1,2,9) < (1,5,0) on the second coordinate, and both are < (2,0,0) on the first.
    sortIndirect(pointers, 3, pointLess);
    EXPECT_EQ(pointers[0], &points[2]);
    EXPECT_EQ(pointers[1], &points[1]);
    EXPECT_EQ(pointers[2], &points[0]);
    EXPECT_EQ(points[0].x[0], 2.0f) << "the objects do not move";

    const double values[3] = {0.5, 0.1, 0.3};
    int* perm = nullptr;
    sortPermutation(values, 3, perm, lessDouble);
    // 0.1 at index 1 is smallest, then 0.3 at 2, then 0.5 at 0.
    EXPECT_EQ(std::vector<int>(perm, perm + 3), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(values[0], 0.5);

    int given[3] = {-1, -1, -1};  // a caller's permutation array is filled, not replaced
    int* reused = given;
    sortPermutation(values, 3, reused, lessDouble);
    EXPECT_EQ(reused, given);
    EXPECT_EQ(std::vector<int>(given, given + 3), (std::vector<int>{1, 2, 0}));
    // Frees the array allocated by the first call; given lives on the stack.
    delete[] perm;

    int* none = nullptr;
    // A single element needs no order, so a null permutation pointer stays null.
    sortPermutation(values, 1, none, lessDouble);
    EXPECT_EQ(none, nullptr);

    Point3* ptrPerm[3] = {&points[0], &points[1], &points[2]};
    int* indirectPerm = nullptr;
    // The elements are pointers while pointLess takes Point3, so the routine compares the
    // pointees. The result matches the pointer sort above.
    sortPermutation(ptrPerm, 3, indirectPerm, pointLess);
    EXPECT_EQ(std::vector<int>(indirectPerm, indirectPerm + 3), (std::vector<int>{2, 1, 0}));
    delete[] indirectPerm;
}

TEST(SortEdgeCases, BinarySearch)
{
    lessCalls = 0;
    // An empty range returns -1 without one comparison, so null data is never read.
    EXPECT_EQ(binarySearch(3, static_cast<const int*>(nullptr), 0, countingLess), -1);
    EXPECT_EQ(lessCalls, 0);

    const int a[3] = {2, 4, 6};
    struct Row {
        int key;
        int index;
    };
    // Hits at the middle and both ends; misses below, above and between elements all give -1.
    for (Row row : {Row{4, 1}, Row{2, 0}, Row{6, 2}, Row{5, -1}, Row{1, -1}, Row{7, -1}, Row{3, -1}})
        EXPECT_EQ(binarySearch(row.key, a, 3, lessInt), row.index) << row.key;

    const c_pair<int, int> nodes[4] = {{10, 100}, {20, 200}, {30, 300}, {40, 400}};
    // The key's second member 0 differs from the stored 300, yet the node is found, so only first
    // takes part in this comparison.
    const int found = binarySearch(c_pair<int, int>(30, 0), nodes, 4, lessInt);
    ASSERT_EQ(found, 2);
    EXPECT_EQ(nodes[found].second, 300);
}

TEST(SortEdgeCases, SortPairSwapAndIntList)
{
    struct Row {
        int a, b;
        bool ascending;
        int outA, outB;
    };
    // Ascending puts the smaller value first, descending the larger; equal values are unchanged
    // either way.
    const Row rows[] = {{5, 2, true, 2, 5}, {2, 5, true, 2, 5}, {2, 5, false, 5, 2},
                        {5, 2, false, 5, 2}, {4, 4, true, 4, 4}, {4, 4, false, 4, 4}};
    for (const Row& row : rows) {
        int a = row.a, b = row.b;
        sortPair(a, b, row.ascending);
        EXPECT_EQ(a, row.outA);
        EXPECT_EQ(b, row.outB);
    }
    double lo = 0.75, hi = -0.25;
    sortPair(lo, hi, true);
    EXPECT_EQ(lo, -0.25);

    int x = 1, y = 2;
    int* p = &x;
    int* q = &y;
    // Exchanges the pointer values; x and y keep their contents.
    ZQ::swap(p, q);
    EXPECT_EQ(p, &y);
    EXPECT_EQ(q, &x);

    ZQ::List<int> list;
    for (int v : {4, -2, 9, 0, -2})
        list.append(v);
    // Ascending, with the duplicate -2 kept.
    sortIntList(list);
    EXPECT_EQ(std::vector<int>(list.items, list.items + list.count), (std::vector<int>{-2, -2, 0, 4, 9}));
}

}  // namespace

// The side-by-side quick sort leaves every element where the serial one does, ties included
// (elements of equal key keep the serial sort's relative order), for any number of levels.
TEST(QuickSortSideBySide, SameArrangementAsTheSerialSort)
{
    struct Item {
        int key;
        // id records each item's input position, so ties can be told apart after sorting.
        int id;
    };
    for (const int count : {1, 2, 7, 1000, 200000}) {
        std::vector<Item> items;
        // The seed depends on count, so each size gets its own sequence.
        unsigned s = 12345u + unsigned(count);
        for (int k = 0; k < count; ++k) {
            s = s * 1103515245u + 12345u;
            // Keys fall in 0..count/4, e.g. 0..250 for 1000 items, giving about four items per
            // key.
            items.push_back({int((s >> 8) % unsigned(count / 4 + 1)), k});  // about four items per key
        }
        std::vector<Item> serial = items;
        auto lessSerial = [&serial](int x, int y) { return serial[std::size_t(x)].key < serial[std::size_t(y)].key; };
        auto exchangeSerial = [&serial](int x, int y) { std::swap(serial[std::size_t(x)], serial[std::size_t(y)]); };
        // The serial reference: depth 0 and no depth output.
        ZQ::detail::quickSortRange(0, count - 1, lessSerial, exchangeSerial, 0, nullptr);
        // levels runs from 0 to 20; for each value the arrangement must equal the serial one.
        for (const int levels : {0, 1, 4, 20}) {
            std::vector<Item> sideBySide = items;
            auto less = [&sideBySide](int x, int y) {
                return sideBySide[std::size_t(x)].key < sideBySide[std::size_t(y)].key;
            };
            auto exchange = [&sideBySide](int x, int y) {
                std::swap(sideBySide[std::size_t(x)], sideBySide[std::size_t(y)]);
            };
            ZQ::detail::quickSortRangeSideBySide(0, count - 1, less, exchange, levels);
            bool same = true;
            // Comparing ids rather than keys makes the order of ties count.
            for (int k = 0; k < count; ++k)
                same = same && sideBySide[std::size_t(k)].id == serial[std::size_t(k)].id;
            EXPECT_TRUE(same) << count << " items, " << levels << " levels";
        }
    }
}
