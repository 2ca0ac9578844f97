/*
 * Checks the sort helpers of mesh_sorts.h against std::sort on seeded random inputs of several
 * sizes, then checks range-limited index sorts, the permutation that sortIndexByValue allocates,
 * the binary search over int pairs and the comparators. Value sorts take a count or an inclusive
 * first..last range and reorder the data in place. Index sorts reorder only an index or pointer
 * array and leave the values where they are. Passing nullptr as the comparator gives ascending
 * order in every case shown.
 */
#include "containers/mesh_sorts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

// A record moved as a whole value (as the polygon-edge and flip records are).
struct Rec {
    int key;
    double value;
    // Orders by key alone, so records with equal keys but different values are equivalent, and the
    // is_sorted check below holds whatever order such ties take.
    bool operator<(const Rec& o) const { return key < o.key; }
};
// Descending by value; passed explicitly so the sort must use the callback and not Rec::operator<.
bool greaterValue(const Rec& a, const Rec& b)
{
    return a.value > b.value;
}

TEST(MeshSorts, SortsAgreeWithStdSort)
{
    std::mt19937 rng(21);
    // Sizes 0 to 3 cover the empty and trivial ranges; 500 values drawn from the 41 integers in
    // -20..20 force many duplicate keys.
    for (int n : {0, 1, 2, 3, 17, 500}) {
        SCOPED_TRACE(n);
        std::uniform_int_distribution<int> small(-20, 20);
        std::vector<int> ints(n);
        for (int& v : ints)
            v = small(rng);
        std::vector<int> expectedInts = ints;
        std::sort(expectedInts.begin(), expectedInts.end());
        quickSortInts(ints.data(), n, nullptr);
        EXPECT_EQ(ints, expectedInts);

        std::uniform_real_distribution<double> u(-1, 1);
        std::vector<double> doubles(n);
        for (double& v : doubles)
            v = u(rng);
        std::vector<double> expectedDoubles = doubles;
        std::sort(expectedDoubles.begin(), expectedDoubles.end());
        quickSortDoubles(doubles.data(), n, nullptr);
        EXPECT_EQ(doubles, expectedDoubles);

        std::vector<c_pair<int, int>> pairs(n);
        for (auto& p : pairs)
            p = c_pair<int, int>(small(rng), small(rng));
        // Range sorts take inclusive bounds, so the last index is n - 1; for n = 0 that would be
        // -1, so the call is skipped.
        if (n > 0)
            quickSortIntPairs(pairs.data(), 0, n - 1, nullptr);
        // Only the firsts are checked, since pairs with equal firsts may end in either order.
        EXPECT_TRUE(std::is_sorted(pairs.begin(), pairs.end(),
                                   [](const c_pair<int, int>& a, const c_pair<int, int>& b) { return a.first < b.first; }));

        std::vector<Rec> recs(n);
        for (Rec& r : recs)
            r = Rec{small(rng), u(rng)};
        std::vector<Rec> byValue = recs;
        if (n > 0) {
            quickSortRecords(recs.data(), 0, n - 1, nullptr);
            quickSortFlipEdgeInfos(byValue.data(), 0, n - 1, greaterValue);
        }
        EXPECT_TRUE(std::is_sorted(recs.begin(), recs.end()));
        EXPECT_TRUE(std::is_sorted(byValue.begin(), byValue.end(), greaterValue));

        // Index sorts leave the values and order the permutation.
        std::vector<float> floats(n);
        for (float& v : floats)
            v = float(u(rng));
        const std::vector<float> before = floats;
        int* perm = nullptr;
        // perm starts null; for n > 1 the call fills it with an array the caller frees with
        // delete[], and for n of 0 or 1 it stays null.
        sortIndexByValue(floats.data(), n, perm, nullptr);
        EXPECT_EQ(floats, before);
        if (n > 1) {
            ASSERT_NE(perm, nullptr);
            std::vector<float> ordered;
            for (int i = 0; i < n; ++i)
                ordered.push_back(floats[perm[i]]);
            std::vector<float> expectedFloats = floats;
            std::sort(expectedFloats.begin(), expectedFloats.end());
            EXPECT_EQ(ordered, expectedFloats);
            // Sorting a copy of the permutation and matching it to 0..n-1 proves each index
            // appears exactly once.
            std::vector<int> all(perm, perm + n);
            std::sort(all.begin(), all.end());
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(all[i], i);
        } else {
            EXPECT_EQ(perm, nullptr);
        }
        delete[] perm;

        // Pointers by the ints they designate.
        std::vector<int> keys(n);
        std::vector<int*> pointers(n);
        for (int i = 0; i < n; ++i) {
            keys[i] = small(rng);
            // keys is never resized after this, so the pointers into it stay valid while they are
            // sorted by the ints they point to.
            pointers[i] = &keys[i];
        }
        sortPointersByIndex(pointers.data(), n, nullptr);
        EXPECT_TRUE(std::is_sorted(pointers.begin(), pointers.end(), [](int* a, int* b) { return *a < *b; }));
    }
}

TEST(MeshSorts, IndexSortsOverRanges)
{
    const double values[] = {5, 3, 9, 1, 7};
    int idx[] = {0, 1, 2, 3, 4};
    // Positions 1..3 hold indices 1, 2, 3 with values 3, 9, 1; ascending by value they become 3,
    // 1, 2, while positions 0 and 4 keep 0 and 4.
    quickSortIndexedDoubles(values, idx, 1, 3, nullptr);  // only positions 1..3
    EXPECT_EQ(std::vector<int>(idx, idx + 5), (std::vector<int>{0, 3, 1, 2, 4}));

    Rec r0{3, 0}, r1{1, 0}, r2{2, 0};
    Rec* recs[] = {&r0, &r1, &r2};
    int p[] = {0, 1, 2};
    // The keys of r0, r1, r2 are 3, 1, 2, so the index array orders as 1, 2, 0 while recs itself
    // is not rearranged.
    quickSortPointerIndex(recs, p, 0, 2, nullptr);
    EXPECT_EQ(std::vector<int>(p, p + 3), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(recs[0], &r0);  // the pointers stay

    CVertex<float, 3> vs[3] = {CVertex<float, 3>(2, 0, 0), CVertex<float, 3>(1, 5, 0), CVertex<float, 3>(1, 2, 9)};
    int q[] = {0, 1, 2};
    // The expected 2, 1, 0 puts (1, 2, 9) before (1, 5, 0) before (2, 0, 0): the two vertices with
    // x = 1 are separated by y.
    quickSortIndexedVertices(vs, q, 0, 2, nullptr);
    EXPECT_EQ(std::vector<int>(q, q + 3), (std::vector<int>{2, 1, 0}));
}

TEST(MeshSorts, SortIndexByValueCases)
{
    const float values[] = {3, 1, 2};
    int* perm = nullptr;
    // Values 3, 1, 2 give the permutation 1, 2, 0: the smallest value sits at index 1.
    sortIndexByValue(values, 3, perm, nullptr);
    ASSERT_NE(perm, nullptr);
    EXPECT_EQ(std::vector<int>(perm, perm + 3), (std::vector<int>{1, 2, 0}));
    delete[] perm;

    int given[1] = {42};
    int* one = given;
    // With one value the caller's buffer is not written.
    sortIndexByValue(values, 1, one, nullptr);
    EXPECT_EQ(given[0], 42);
    EXPECT_TRUE(compareFloats(1.0f, 2.0f));
    EXPECT_FALSE(compareFloats(2.0f, 2.0f));
}

TEST(MeshSorts, BinarySearchIntPairs)
{
    const c_pair<int, int> a[] = {c_pair<int, int>(1, 7), c_pair<int, int>(4, 2), c_pair<int, int>(9, 0)};
    struct Case {
        int key;
        int index;
    };
    // Misses between, below and above the keys all give -1; the inner loop shows the second member
    // never changes the result.
    for (const Case& c : std::vector<Case>{{4, 1}, {1, 0}, {9, 2}, {5, -1}, {0, -1}, {10, -1}}) {
        for (int second : {-3, 0, 2, 99})
            EXPECT_EQ(binarySearchIntPairs(c_pair<int, int>(c.key, second), a, 3, nullptr), c.index) << c.key;
    }
    EXPECT_EQ(binarySearchIntPairs(c_pair<int, int>(4, 0), a, 0, nullptr), -1);
    EXPECT_EQ(binarySearchIntPairs(c_pair<int, int>(4, 0), a, 3, lessIntPair), 1);
}

TEST(MeshSorts, ComparatorAliases)
{
    const c_pair<int, int> lo(-3, 9), hi(2, 0);
    EXPECT_TRUE(compareIntPairs(lo, hi));
    EXPECT_TRUE(lessIntPair(lo, hi));
    EXPECT_FALSE(lessIntPair(hi, lo));
    EXPECT_FALSE(lessIntPair(c_pair<int, int>(2, 1), hi));
    int x = 0;
    const c_pair<int, int*> a(1, &x), b(5, nullptr);
    EXPECT_TRUE(compareByFirstInt(a, b));
    EXPECT_TRUE(lessFirstInt(a, b));
    EXPECT_FALSE(lessFirstInt(b, a));
}

// Edge records by their first vertex, then their second, by address as unsigned values: an
// address at or above 2^31 follows the ones below it.
TEST(MeshSorts, VertexPointerPairs)
{
    struct Edge {
        const void *va;
        const void *vb;
    };
    const void *low = reinterpret_cast<const void *>(std::uintptr_t(0x7ffffff0u));
    const void *high = reinterpret_cast<const void *>(std::uintptr_t(0x80000010u));
    const Edge cases[][2] = {
        {{low, high}, {high, low}},   // first vertices decide
        {{low, low}, {low, high}},    // equal first vertices: the second decide
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(lessVertexPointerPair(c[0], c[1]));
        EXPECT_FALSE(lessVertexPointerPair(c[1], c[0]));
        EXPECT_FALSE(lessVertexPointerPair(c[0], c[0]));
    }
}

}  // namespace

TEST(MeshSorts, PointersToIntKeyedRecords)
{
    // Records keyed by a leading int, sorted through their pointers by the signed key; the
    // values travel with their keys.
    c_pair<int, int> r[] = {{4, 40}, {-2, -20}, {7, 70}, {0, 0}};
    c_pair<int, int>* p[] = {&r[0], &r[1], &r[2], &r[3]};
    // The pointers are rearranged while the records in r stay put; -2 sorting before 0 shows the
    // key compares as signed.
    sortPointersByIndex2(p, 4, &lessByIntKey<int>);
    std::vector<int> keys, values;
    for (c_pair<int, int>* q : p) {
        keys.push_back(q->first);
        values.push_back(q->second);
    }
    EXPECT_EQ(keys, (std::vector<int>{-2, 0, 4, 7}));
    EXPECT_EQ(values, (std::vector<int>{-20, 0, 40, 70}));
    EXPECT_FALSE(lessByIntKey(c_pair<int, int>(3, 1), c_pair<int, int>(3, 9)));
    EXPECT_TRUE(lessByIntKey(c_pair<int, int>(-3, 1), c_pair<int, int>(3, 0)));
}
