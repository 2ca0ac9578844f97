// Mesh::C3DHashColumns: where the cells of a Mesh::C3DHash lie, column by column.
//
// The hash keeps its cells sorted by (i, j, k), so the cells of one column (i, j) are one run of
// its cell order, sorted by k. This index records the box of occupied cell indices and, for every
// column of that box, where its run starts; a query that walks along a line then finds the cells
// near the line without searching or touching empty columns.
//
// The index describes the cell set it was built from: it keeps the hash's count of cell-set
// changes at that time, and describes() answers whether the hash has changed its cells since.
// Elements added to existing cells do not change the index.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "containers/hash3d.h"

namespace Mesh {

template <class T, class S>
class C3DHashColumns {
public:
    typedef C3DCell<T, S> Cell;

    bool valid;                 // an index box was taken
    bool hasColumns;            // the column table was built (small enough)
    int lo[3];                  // smallest occupied cell index per axis
    int hi[3];                  // largest occupied cell index per axis
    std::vector<int> first;     // first[c] .. first[c + 1]: the run of column c, c = (i - lo) * nj + (j - lo)
    std::vector<int> k;         // with the column table: the k index of every cell, in cell order

    C3DHashColumns() : valid(false), hasColumns(false), lo{0, 0, 0}, hi{0, 0, 0}, tagChanges(0) {}

    void clear()
    {
        valid = false;
        hasColumns = false;
        std::vector<int>().swap(first);
        std::vector<int>().swap(k);
        tagChanges = 0;
    }

    // Takes the index box of the hash's cells and, when the box has at most maxColumns columns,
    // the column table. An empty hash gives no index.
    void build(const C3DHash<T, S> &hash, std::int64_t maxColumns)
    {
        clear();
        const int n = hash.m_cells.count;
        if (n == 0)
            return;
        Cell *const *cells = hash.m_cells.items;
        lo[0] = cells[0]->m_i;
        hi[0] = cells[n - 1]->m_i;
        lo[1] = lo[2] = INT_MAX;
        hi[1] = hi[2] = INT_MIN;
        for (int c = 0; c < n; ++c) {
            const Cell *cell = cells[c];
            if (cell->m_j < lo[1])
                lo[1] = cell->m_j;
            if (cell->m_j > hi[1])
                hi[1] = cell->m_j;
            if (cell->m_k < lo[2])
                lo[2] = cell->m_k;
            if (cell->m_k > hi[2])
                hi[2] = cell->m_k;
        }
        valid = true;
        tagChanges = hash.m_cellSetChanges;

        const std::int64_t ni = std::int64_t(hi[0]) - lo[0] + 1;
        const std::int64_t nj = std::int64_t(hi[1]) - lo[1] + 1;
        if (ni * nj > maxColumns)
            return;
        first.assign(std::size_t(ni * nj + 1), 0);
        // Counts per column, then their running sum: the cells arrive in column order.
        for (int c = 0; c < n; ++c)
            ++first[std::size_t(columnOf(cells[c]->m_i, cells[c]->m_j)) + 1];
        for (std::size_t c = 1; c < first.size(); ++c)
            first[c] += first[c - 1];
        k.resize(std::size_t(n));
        for (int c = 0; c < n; ++c)
            k[std::size_t(c)] = cells[c]->m_k;
        hasColumns = true;
    }

    // Whether the hash still holds the cell set this index was built from.
    bool describes(const C3DHash<T, S> &hash) const
    {
        return valid && hash.m_cells.count > 0 && hash.m_cellSetChanges == tagChanges;
    }

    // Column number of (i, j) inside the index box.
    std::int64_t columnOf(std::int64_t i, std::int64_t j) const
    {
        return (i - lo[0]) * (std::int64_t(hi[1]) - lo[1] + 1) + (j - lo[1]);
    }

private:
    std::uint64_t tagChanges;  // the hash's count of cell-set changes when the index was built
};

}  // namespace Mesh
