// The sorting and searching instances of the mesh, curve and mesh-editing code.
//
// Every sort here is the container library's quick sort (quickSort, sortIndirect, sortPermutation
// in containers/sort.h) under the name its users call it by: in-place sorts of records exchange
// whole values, index sorts exchange the entries of a permutation and compare the values (or, over
// pointer arrays, the objects) they designate. A null comparison callback stands for the element
// type's default order (ZQ::DefaultLess); records of other subsystems give their default order by
// specialising ZQ::DefaultLess next to their definitions.
#pragma once

#include <functional>

#include "containers/pair.h"
#include "containers/sort.h"
#include "containers/vertex.h"
#include "containers/vertex_order.h"

// --- comparison callbacks ---------------------------------------------------------------------

// Int pairs by their first members, signed (the id tables of the node readers).
inline bool compareIntPairs(const c_pair<int, int>& a, const c_pair<int, int>& b)
{
    return lessInt(a, b);
}
inline bool lessIntPair(const c_pair<int, int>& a, const c_pair<int, int>& b)
{
    return compareIntPairs(a, b);
}

// Records keyed by a leading int: the int members, signed.
template <class B>
bool compareByFirstInt(const c_pair<int, B>& a, const c_pair<int, B>& b)
{
    return lessInt(a, b);
}
template <class B>
bool lessFirstInt(const c_pair<int, B>& a, const c_pair<int, B>& b)
{
    return compareByFirstInt(a, b);
}

// Records keyed by a leading int (the topology rebuild): the int keys, signed.
template <class B>
bool lessByIntKey(const c_pair<int, B>& a, const c_pair<int, B>& b)
{
    return lessInt(a, b);
}

// Edge records of the indexed mesh (any record with the vertex pointers va and vb) by their first
// vertex, then their second vertex, both by address (std::less, which orders unrelated pointers
// totally, as unsigned addresses on this platform).
template <class E>
bool lessVertexPointerPair(const E& a, const E& b)
{
    typedef const void* Address;
    const std::less<Address> before;
    if (before(Address(a.va), Address(b.va)))
        return true;
    if (before(Address(b.va), Address(a.va)))
        return false;
    return before(Address(a.vb), Address(b.vb));
}

// Floats in single precision: the default order of the float index sorts.
inline bool compareFloats(const float& a, const float& b)
{
    return a < b;
}

// --- index sorts over a range -----------------------------------------------------------------

// Sorts perm[lo..hi] so that values[perm[lo]] .. values[perm[hi]] ascend by less; values stay.
template <class T>
void quickSortIndexed(const T* values, int* perm, int lo, int hi, ZQ::LessFn<T> less)
{
    less = ZQ::lessOrDefault<T>(less);
    auto lessAt = [values, perm, less](int x, int y) { return less(values[perm[x]], values[perm[y]]); };
    auto exchange = [perm](int x, int y) { ZQ::detail::exchangeValues(perm[x], perm[y]); };
    ZQ::detail::quickSortRange(lo, hi, lessAt, exchange, 0, nullptr);
}

// The same over an array of pointers, comparing the objects they designate.
template <class T>
void quickSortPointerIndexed(T* const* pointers, int* perm, int lo, int hi, ZQ::LessFn<T> less)
{
    less = ZQ::lessOrDefault<T>(less);
    auto lessAt = [pointers, perm, less](int x, int y) { return less(*pointers[perm[x]], *pointers[perm[y]]); };
    auto exchange = [perm](int x, int y) { ZQ::detail::exchangeValues(perm[x], perm[y]); };
    ZQ::detail::quickSortRange(lo, hi, lessAt, exchange, 0, nullptr);
}

// --- sorts of the mesh readers, mesh core, mesh queries and mesh editing ----------------------

// Sorts n ints ascending by less (null: <); nothing for n <= 1.
inline void quickSortInts(int* a, int n, ZQ::LessFn<int> less)
{
    if (n > 1)
        quickSort(a, 0, n - 1, less);
}

inline void quickSortDoubles(double* a, int n, ZQ::LessFn<double> less)
{
    if (n > 1)
        quickSort(a, 0, n - 1, less);
}

// Pointers to records whose first member is an int, ordered by that int (null: <).
inline void sortPointersByIndex(int** p, int n, ZQ::LessFn<int> less)
{
    sortIndirect(p, n, less);
}

// Pointers to the records of the topology rebuild (ordered by lessByIntKey) and of the
// advancing-front hole filling (by lessByDoubleKey), null: the record's default order.
template <class R>
void sortPointersByIndex2(R** p, int n, ZQ::LessFn<R> less)
{
    sortIndirect(p, n, less);
}
template <class R>
void sortPointersByIndex3(R** p, int n, ZQ::LessFn<R> less)
{
    sortIndirect(p, n, less);
}

// Records sorted in place over [lo, hi], exchanged as whole values.
template <class R>
void quickSortRecords(R* a, int lo, int hi, ZQ::LessFn<R> less)
{
    quickSort(a, lo, hi, less);
}

inline void quickSortIntPairs(c_pair<int, int>* a, int lo, int hi, ZQ::LessFn<c_pair<int, int>> less)
{
    quickSort(a, lo, hi, less ? less : &lessIntPair);
}

// Intersection segments in place; each record keeps its own coordinate storage, since an exchange
// assigns values.
template <class R>
void quickSortISectSegms(R* a, int lo, int hi, ZQ::LessFn<R> less)
{
    quickSort(a, lo, hi, less);
}

inline void quickSortIndexedDoubles(const double* values, int* idx, int lo, int hi, ZQ::LessFn<double> less)
{
    quickSortIndexed(values, idx, lo, hi, less);
}

template <class T>
void quickSortPointerIndex(T* const* p, int* idx, int lo, int hi, ZQ::LessFn<T> less)
{
    quickSortPointerIndexed(p, idx, lo, hi, less);
}
template <class T>
void quickSortPointerIndex2(T* const* p, int* idx, int lo, int hi, ZQ::LessFn<T> less)
{
    quickSortPointerIndexed(p, idx, lo, hi, less);
}
template <class T>
void quickSortPointerIndex3(T* const* p, int* idx, int lo, int hi, ZQ::LessFn<T> less)
{
    quickSortPointerIndexed(p, idx, lo, hi, less);
}

// The index of an element of the sorted array a[0..n-1] whose first member equals key's (null
// less: lessIntPair), or -1.
inline int binarySearchIntPairs(const c_pair<int, int>& key, const c_pair<int, int>* a, int n,
                                ZQ::LessFn<c_pair<int, int>> less)
{
    return binarySearch(key, a, n, less ? less : &lessIntPair);
}

// --- sorts of the curve code, the flat mesh and the remeshing ---------------------------------

inline void quickSortIndexedFloats(const float* values, int* permutation, int lo, int hi, ZQ::LessFn<float> less)
{
    quickSortIndexed(values, permutation, lo, hi, less ? less : &compareFloats);
}

// The permutation that orders values[0..n-1] by less (null: single-precision <). A null
// permutation is allocated with array new (the caller frees it); for n <= 1 nothing happens.
inline void sortIndexByValue(const float* values, int n, int*& permutation, ZQ::LessFn<float> less)
{
    sortPermutation(values, n, permutation, less ? less : &compareFloats);
}

// Null less: vertexOrder.
inline void quickSortIndexedVertices(const CVertex<float, 3>* vertices, int* permutation, int lo, int hi,
                                     ZQ::LessFn<CVertex<float, 3>> less)
{
    const ZQ::LessFn<CVertex<float, 3>> order = vertexOrder;
    quickSortIndexed(vertices, permutation, lo, hi, less ? less : order);
}

template <class T>
void quickSortPolygonEdgePointers(T* const* pointers, int* permutation, int lo, int hi, ZQ::LessFn<T> less)
{
    quickSortPointerIndexed(pointers, permutation, lo, hi, less);
}

template <class T>
void quickSortWedgePointers(T* const* pointers, int* permutation, int lo, int hi, ZQ::LessFn<T> less)
{
    quickSortPointerIndexed(pointers, permutation, lo, hi, less);
}

template <class R>
void quickSortFlipEdgeInfos(R* records, int lo, int hi, ZQ::LessFn<R> less)
{
    quickSort(records, lo, hi, less);
}
