#pragma once
// CSparseNumericVector<T>: a sparse vector indexed by int that stores only its
// non-zero entries, as cells (index, value, owner) in a set sorted by index.
//
// Writing goes through a proxy: v[i] returns a cell that carries the index and
// the vector's cell set, and assigning a value to it stores, updates or (for 0)
// removes the entry.  Reading: look a probe cell up in `cells`; a missing index
// is 0.

#include "containers/set.h"

template <class T>
class CSparseNumericVector {
public:
    struct cell {
        int index;
        T value;
        ZQ::Set<cell> *owner;  // the set an assignment writes to; null in a default cell

        cell() : index(0), value(T(0)), owner(nullptr) {}
        cell(int i, const T &v, ZQ::Set<cell> *set) : index(i), value(v), owner(set) {}

        // A non-zero x is stored at this cell's index (a new cell, or the stored one
        // updated); zero removes the stored cell.  This cell takes the value too.
        cell &operator=(const T &x) {
            if (x != T(0)) {
                cell *stored = owner->insert(*this);
                stored->value = x;
            } else if (owner != nullptr) {
                owner->remove(*this, true);
            }
            value = x;
            return *this;
        }

        cell &operator=(const cell &) = default;
        cell(const cell &) = default;

        // The cell order: by index.
        friend bool operator<(const cell &a, const cell &b) { return a.index < b.index; }
        static bool less(const cell &a, const cell &b) { return a.index < b.index; }
    };

    cell zeroCell;
    ZQ::Set<cell> cells;  // owns its cells

    CSparseNumericVector() : zeroCell(0, T(0), nullptr), cells(false) {}
    virtual ~CSparseNumericVector() { cells.clear(true, false); }

    // The proxy of index i; nothing is looked up or changed.
    cell operator[](int i) { return cell(i, zeroCell.value, &cells); }
};
