/*
 * Checks a sparse vector of doubles in which indexing yields a cell proxy: writing a nonzero value
 * through the proxy adds or updates one cell in the index-ordered cells list, and writing zero or
 * negative zero removes that cell again.
 */
#include "containers/sparse_numeric_vector.h"

#include <gtest/gtest.h>

namespace {

typedef CSparseNumericVector<double> Sparse;

// Reads the stored value at index by searching the ordered cells with cell::less; an index with no
// cell reads as 0.0.
double entry(const Sparse &v, int index) {
    int pos = 0;
    const Sparse::cell probe(index, 0.0, nullptr);
    return v.cells.find(probe, pos, &Sparse::cell::less) ? v.cells.items[pos]->value : 0.0;
}

}  // namespace

TEST(SparseNumericVector, WritesStoreUpdateAndRemoveOneCell) {
    Sparse v;
    EXPECT_EQ(v.cells.count, 0);
    EXPECT_EQ(v.zeroCell.index, 0);
    EXPECT_EQ(v.zeroCell.owner, nullptr);

    struct Step {
        double value;
        int cells;
        double read;
    } steps[] = {{2.5, 1, 2.5}, {4.0, 1, 4.0}, {0.0, 0, 0.0}, {1.0, 1, 1.0}, {-0.0, 0, 0.0}};
    for (const Step &s : steps) {
        Sparse::cell proxy = v[3];
        proxy = s.value;
        EXPECT_EQ(proxy.value, s.value);
        EXPECT_EQ(v.cells.count, s.cells) << "after writing " << s.value;
        EXPECT_EQ(entry(v, 3), s.read);
    }

    // Writing zero to an index that has no cell adds nothing.
    v[5] = 0.0;
    EXPECT_EQ(v.cells.count, 0);
    EXPECT_EQ(entry(v, 5), 0.0);
}

TEST(SparseNumericVector, CellsStayOrderedByIndexAndAreFreedOnce) {
    Sparse v;
    v[-2] = 1.0;
    v[7] = 1.0;
    v[0] = 1.0;
    ASSERT_EQ(v.cells.count, 3);
    EXPECT_EQ(v.cells.items[0]->index, -2);
    EXPECT_EQ(v.cells.items[1]->index, 0);
    EXPECT_EQ(v.cells.items[2]->index, 7);
    EXPECT_EQ(entry(v, 1), 0.0);

    // A copy owns its own cells (the sanitizer sees a double free otherwise).
    Sparse copy(v);
    // Removing index 7 from the copy leaves the original's cell in place.
    copy[7] = 0.0;
    EXPECT_EQ(copy.cells.count, 2);
    EXPECT_EQ(entry(v, 7), 1.0);

    // A zero written to a cell without owner changes nothing but the cell.
    Sparse::cell loose;
    loose = 0.0;
    EXPECT_EQ(loose.value, 0.0);
}
