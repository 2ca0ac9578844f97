#pragma once
// tuple<T, n>: a fixed-length row of n numbers in a heap array that the tuple
// always owns.  Used by value inside lists: (u, v) points of parameter curves,
// 2D points and index pairs of the faceter, cell keys of the sparse point hash.
// Every element access from outside goes through the virtual operations, so a
// subclass may change how the elements are reached.

#include <cmath>
#include <type_traits>

template <class T, int n>
class tuple {
public:
    T *items;

    tuple() : items(new T[n]) {}

    // (x, y): both elements first take y, then element 0 takes x.
    template <int m = n, typename std::enable_if<m == 2, int>::type = 0>
    tuple(const T &x, const T &y) : items(new T[n]) {
        items[0] = y;
        items[1] = y;
        items[0] = x;
    }

    // (x, y, z): all three elements first take z, then elements 0 and 1 take x and y.
    template <int m = n, typename std::enable_if<m == 3, int>::type = 0>
    tuple(const T &x, const T &y, const T &z) : items(new T[n]) {
        for (int i = 0; i < n; ++i) items[i] = z;
        items[0] = x;
        items[1] = y;
    }

    tuple(const tuple &other) : items(new T[n]) {
        for (int i = 0; i < n; ++i) items[i] = other[i];
    }

    virtual ~tuple() {
        if (items) delete[] items;
        items = nullptr;
    }

    // Copies the values through the source's element access; the target keeps its array.
    tuple &operator=(const tuple &other) {
        if (this != &other)
            for (int i = 0; i < n; ++i) items[i] = other[i];
        return *this;
    }

    // Sum of squares in T (integer tuples wrap in 32-bit arithmetic, float tuples
    // round every partial sum to float).
    virtual T norm2() const {
        if constexpr (std::is_integral<T>::value) {
            typedef typename std::make_unsigned<T>::type U;
            U sum = 0;
            for (int i = 0; i < n; ++i) sum += U(items[i]) * U(items[i]);
            return T(sum);
        } else {
            T sum = T(0);
            for (int i = 0; i < n; ++i) sum = T(sum + items[i] * items[i]);
            return sum;
        }
    }

    virtual double norm() const { return std::sqrt(double(norm2())); }

    virtual const T *elements() const { return data(); }
    virtual T *elements() { return data(); }
    virtual const T *data() const { return items; }
    virtual T *data() { return items; }
    virtual const T &operator[](int i) const { return items[i]; }
    virtual T &operator[](int i) { return items[i]; }

    void fill(const T &value) {
        for (int i = 0; i < n; ++i) items[i] = value;
    }
};

// Element-wise sum as a new tuple.
template <class T, int n>
tuple<T, n> operator+(const tuple<T, n> &a, const tuple<T, n> &b) {
    tuple<T, n> r;
    for (int i = 0; i < n; ++i) r[i] = T(a[i] + b[i]);
    return r;
}

// Lexicographic order: the first differing element decides; equal tuples are not less.
template <class T, int n>
bool operator<(const tuple<T, n> &a, const tuple<T, n> &b) {
    for (int i = 0; i < n; ++i) {
        if (a[i] < b[i]) return true;
        if (b[i] < a[i]) return false;
    }
    return false;
}
