#pragma once
// CCurveSubset: an index selection over a list of curves, the curve counterpart of
// CMessPunktSubset.  It selects and orders the curves an operation works on (the curves to
// join, the curves to bring to one degree) and never owns, copies or deletes them.  An index
// may appear more than once and in any order.

#include "containers/array.h"

class CParametricGeometry;

class CCurveSubset {
public:
    IntArray indices;                         // the selected curve indices, in selection order
    ZQ::Array<CParametricGeometry *> *base;  // not owned

    explicit CCurveSubset(ZQ::Array<CParametricGeometry *> &curves) : base(&curves) {}

    // Selects every curve of the base list, in index order.
    void selectAll()
    {
        indices.clear(false);
        for (int i = 0; i < base->count; ++i)
            indices.append(i);
    }

    // The i-th selected curve (no bounds check).
    CParametricGeometry *&operator[](int i) { return base->items[indices.items[i]]; }
    CParametricGeometry *operator[](int i) const { return base->items[indices.items[i]]; }

    int size() const { return indices.count; }
    int append(int index) { return indices.append(index); }
};
