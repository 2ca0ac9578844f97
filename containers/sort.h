// Sorting and searching over plain arrays: quick sort with the middle element as first pivot,
// sorting with removal of duplicates, sorting of pointer arrays through an index permutation, the
// sorted index permutation of an array, binary search, and ordering or exchanging two values.
//
// The callbacks are ZQ::LessFn<T>: true when the first element orders strictly before the second.
// Where a routine accepts null, null stands for the element type's own order (ZQ::DefaultLess).
// The sorts exchange elements and never construct or destroy them, apart from the temporary of an
// exchange; they are not stable.
#pragma once

#include <cstdlib>
#include <type_traits>

#include "containers/pair.h"

namespace ZQ {

template <class T>
class List;

namespace detail {

// The partition step of quickSortRange on positions lo to hi (lo < hi), the same comparisons and
// exchanges: afterwards [lo, jOut] and [iOut, hi] remain to be sorted (jOut < iOut) and every
// element of the first orders no later than every element of the second.
template <class Less, class Exchange>
void quickSortPartition(int lo, int hi, Less& less, Exchange& exchange, int& iOut, int& jOut)
{
    int i = lo;
    int j = hi;
    int m = (lo + hi) / 2;
    do {
        while (i != m && less(i, m))
            ++i;
        while (j != m && less(m, j))
            --j;
        if (i < j) {
            exchange(i, j);
            if (m == i)
                m = j;
            else if (m == j)
                m = i;
        }
        if (i <= j) {
            ++i;
            if (j > lo)
                --j;
        }
    } while (i <= j);
    iOut = i;
    jOut = j;
}

// The quick sort on positions lo to hi (both inclusive). less(x, y) compares the elements at
// positions x and y, exchange(x, y) exchanges them. The pivot stays in the range and its position
// follows it through the exchanges. depth is the recursion level of this call; the deepest level
// reached is recorded in *maxDepth when maxDepth is not null.
template <class Less, class Exchange>
void quickSortRange(int lo, int hi, Less& less, Exchange& exchange, int depth, int* maxDepth)
{
    if (maxDepth && depth > *maxDepth)
        *maxDepth = depth;
    if (lo >= hi)
        return;
    int i = lo;
    int j = hi;
    quickSortPartition(lo, hi, less, exchange, i, j);
    if (lo < j)
        quickSortRange(lo, j, less, exchange, depth + 1, maxDepth);
    if (i < hi)
        quickSortRange(i, hi, less, exchange, depth + 1, maxDepth);
}

template <class T>
void exchangeValues(T& a, T& b)
{
    T t(a);
    a = b;
    b = t;
}

// Sorts the index array p[0..n-1] so that the values they designate ascend by lessAt(p[x], p[y]).
template <class LessAt>
void sortIndices(int* p, int n, LessAt lessAt)
{
    auto less = [p, &lessAt](int x, int y) { return lessAt(p[x], p[y]); };
    auto exchange = [p](int x, int y) { exchangeValues(p[x], p[y]); };
    quickSortRange(0, n - 1, less, exchange, 0, nullptr);
}

}  // namespace detail

// Exchanges two values through a copy.
template <class T>
void swap(T& a, T& b)
{
    T t(a);
    a = b;
    b = t;
}

}  // namespace ZQ

// Sorts a[lo] to a[hi] ascending by less (not null). lo > hi sorts nothing.
template <class T>
void quickSort(T* a, int lo, int hi, ZQ::LessFn<T> less)
{
    less = ZQ::lessOrDefault<T>(less);
    auto lessAt = [a, less](int x, int y) { return less(a[x], a[y]); };
    auto exchange = [a](int x, int y) { ZQ::detail::exchangeValues(a[x], a[y]); };
    ZQ::detail::quickSortRange(lo, hi, lessAt, exchange, 0, nullptr);
}

// Sorts a[0] to a[n - 1]; nothing happens when n < 2.
template <class T>
void sortArray(T* a, int n, ZQ::LessFn<T> less)
{
    if (n < 2)
        return;
    quickSort(a, 0, n - 1, ZQ::lessOrDefault<T>(less));
}

// Sorts a[0..n-1] and moves the first element of every run of equivalent elements to the front, in
// ascending order. Returns the number of distinct elements (n itself when n < 2, without sorting);
// the slots behind them keep whatever they held.
template <class T>
int sortUnique(T* a, int n, ZQ::LessFn<T> less)
{
    if (n < 2)
        return n;
    less = ZQ::lessOrDefault<T>(less);
    quickSort(a, 0, n - 1, less);
    int last = 0;
    int kept = 1;
    for (int k = 1; k < n; ++k) {
        if (less(a[last], a[k]) || less(a[k], a[last])) {
            a[kept] = a[k];
            last = k;
            ++kept;
        }
    }
    return kept;
}

// Sorts an array of pointers by the objects they designate, through an index permutation; the
// objects do not move.
template <class T>
void sortIndirect(T** a, int n, ZQ::LessFn<T> less)
{
    if (n < 2)
        return;
    less = ZQ::lessOrDefault<T>(less);
    int* p = new int[n];
    T** c = new T*[n];
    for (int i = 0; i < n; ++i) {
        p[i] = i;
        c[i] = a[i];
    }
    ZQ::detail::sortIndices(p, n, [a, less](int x, int y) { return less(*a[x], *a[y]); });
    for (int j = 0; j < n; ++j)
        a[j] = c[p[j]];
    delete[] p;
    delete[] c;
}

// Fills perm with the indices of a[0..n-1] in ascending order of the elements; a stays untouched.
// perm is allocated with array new when it is null (the caller frees it). For n < 2 nothing happens
// and perm is not touched.
template <class T>
void sortPermutation(const T* a, int n, int*& perm, ZQ::LessFn<T> less)
{
    if (n < 2)
        return;
    less = ZQ::lessOrDefault<T>(less);
    if (!perm)
        perm = new int[n];
    for (int i = 0; i < n; ++i)
        perm[i] = i;
    ZQ::detail::sortIndices(perm, n, [a, less](int x, int y) { return less(a[x], a[y]); });
}

// The same for an array of pointers, ordered by the objects they designate.
template <class T>
void sortPermutation(T** a, int n, int*& perm, ZQ::LessFn<T> less)
{
    if (n < 2)
        return;
    less = ZQ::lessOrDefault<T>(less);
    if (!perm)
        perm = new int[n];
    for (int i = 0; i < n; ++i)
        perm[i] = i;
    ZQ::detail::sortIndices(perm, n, [a, less](int x, int y) { return less(*a[x], *a[y]); });
}

// The index of an element of a[0..n-1], sorted ascending by less, that is equivalent to key; -1
// when there is none. With several equivalent elements any one of them may be returned.
template <class T>
int binarySearch(const T& key, const T* a, int n, ZQ::LessFn<T> less)
{
    if (n <= 0)
        return -1;
    less = ZQ::lessOrDefault<T>(less);
    int low = 0;
    int high = n - 1;
    for (;;) {
        const int mid = (low + high) / 2;
        if (less(a[mid], key)) {
            low = mid + 1 < high ? mid + 1 : high;
        } else if (less(key, a[mid])) {
            high = mid - 1 > low ? mid - 1 : low;
        } else {
            return mid;
        }
        if (low == high)
            break;
    }
    if (less(key, a[high]) || less(a[high], key))
        return -1;
    return high;
}

// Exchanges a and b when they are in the wrong order: ascending leaves a <= b, descending a >= b.
// Equal values are not exchanged.
template <class T>
void sortPair(T& a, T& b, bool ascending)
{
    if (ascending ? (b < a) : (a < b))
        ZQ::detail::exchangeValues(a, b);
}

// Sorts a list of ints in place with the run-time library's qsort.
template <class T>
void sortIntList(ZQ::List<T>& list)
{
    static_assert(std::is_same<T, int>::value, "sortIntList sorts lists of int");
    if (list.count > 1)
        std::qsort(list.items, static_cast<std::size_t>(list.count), sizeof(int), compareIntThreeWay);
}
