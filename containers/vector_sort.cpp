// Sorting of index permutations over Vector values, quantiles, and the upkeep of
// a sorted permutation when one value is removed or replaced.

#include <cmath>
#include <iostream>

#include "containers/sort.h"
#include "containers/vector.h"

namespace {

// The order of an index sort.  The settings travel with the comparator, so two
// threads may sort with different settings at the same time.
struct IndexOrder {
    // Borrowed pointer to the values being ordered; the permutation holds indices into it.
    const double *values;
    bool ascending;
    bool signedValues;

    double key(int i) const { return signedValues ? values[i] : std::fabs(values[i]); }
    // Descending swaps the arguments instead of negating the test, so the comparator stays a
    // strict order and equal keys compare false both ways.
    bool operator()(int a, int b) const { return ascending ? key(a) < key(b) : key(b) < key(a); }
};

}  // namespace

void sortIndicesByComponent(const double *values, int **perm, int n, int ascending, bool signedValues) {
    // A null out-pointer leaves nothing to fill, and an empty list needs no permutation.
    if (perm == nullptr || n <= 0)
        return;
    // A caller-supplied array must already hold at least n ints.
    if (*perm == nullptr)
        *perm = new int[n];
    int *p = *perm;
    for (int i = 0; i < n; ++i)
        p[i] = i;
    ZQ::detail::sortIndices(p, n, IndexOrder{values, ascending != 0, signedValues});
}

void Vector::sortIndices(int **perm, int ascending, bool signedValues) const {
    sortIndicesByComponent(data, perm, n, ascending, signedValues);
}

void Vector::sortValues() {
    if (n > 1)
        quickSort(data, 0, n - 1, nullptr);
}

double quantileOfArray(const double *values, int n, double q, int **perm, int *position, bool permValid,
                       bool signedValues) {
    if (n <= 0) {
        if (position != nullptr)
            *position = 0;
        return 0.0;
    }
    if (!(q >= 0.0))
        q = 0.0;
    if (q > 1.0)
        q = 1.0;
    int *local = nullptr;
    if (perm == nullptr)
        perm = &local;
    // Even a caller's array is sorted afresh when permValid is false, so stale orders are never
    // used.
    if (*perm == nullptr || !permValid)
        sortIndicesByComponent(values, perm, n, 1, signedValues);
    // Example: n = 5, q = 0.5 gives floor(2.5) = 2, the third smallest; q = 1 gives 5, clamped to
    // the last position 4.
    int c = static_cast<int>(std::floor(n * q));
    if (c < 0)
        c = 0;
    if (c > n - 1)
        c = n - 1;
    if (position != nullptr)
        *position = c;
    const double value = values[(*perm)[c]];
    // Only a permutation allocated here is released; a caller's array stays with the caller.
    delete[] local;
    return signedValues ? value : std::fabs(value);
}

double quantileSorted(const Vector &v, double q, int **perm, int *position, bool permValid, bool signedValues) {
    return quantileOfArray(v.data, v.n, q, perm, position, permValid, signedValues);
}

double quantile(const Vector &v, double q) {
    // This array is sorted before use, because permValid is passed as false.
    int *perm = v.n > 0 ? new int[v.n] : nullptr;
    int position = 0;
    const double value = quantileSorted(v, q, &perm, &position, false, true);
    delete[] perm;
    return value;
}

void removeSortedEntry(Vector &v, int *perm, int k) {
    const int count = v.n;
    const int i = perm[k];
    // Every index above the removed one drops by one; the removed entry drops too but is shifted
    // out below.
    for (int j = 0; j < count; ++j) {
        if (perm[j] >= i)
            --perm[j];
    }
    // Example: values [5,1,3], perm [1,2,0], k = 1 removes 3, leaving [5,1] and perm [1,0]. The
    // perm array keeps its length.
    for (int j = i; j + 1 < count; ++j)
        v.data[j] = v.data[j + 1];
    for (int j = k; j + 1 < count; ++j)
        perm[j] = perm[j + 1];
    v.resize(count - 1);
}

void updateSortedEntry(Vector &v, int *perm, int k, double value, int ascending) {
    const int p = perm[k];
    const double old = v.data[p];
    std::cout << "k=" << k << " pos=" << p << " value=" << value << " old=" << old << std::endl;
    v.data[p] = value;
    const int last = v.n - 1;
    auto exchange = [perm](int a, int b) {
        const int t = perm[a];
        perm[a] = perm[b];
        perm[b] = t;
    };
    // An unchanged value takes the else branch, whose loop does not move it because the order
    // already holds.
    const bool increased = value > old;
    if (ascending != 0) {
        if (increased) {
            // Strict comparisons stop at equal neighbours, so a value moves past only strictly
            // smaller or larger ones.
            while (k < last && v.data[perm[k + 1]] < value) {
                exchange(k, k + 1);
                ++k;
            }
        } else {
            while (k > 0 && v.data[perm[k - 1]] > value) {
                exchange(k, k - 1);
                --k;
            }
        }
    } else {
        if (increased) {
            while (k > 0 && v.data[perm[k - 1]] < value) {
                exchange(k, k - 1);
                --k;
            }
        } else {
            while (k < last && v.data[perm[k + 1]] > value) {
                exchange(k, k + 1);
                ++k;
            }
        }
    }
}
