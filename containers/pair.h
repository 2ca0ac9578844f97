// c_pair and the comparison callbacks of the container library.
//
// A comparison callback is a plain function of two elements, taken by reference, that returns
// true when the first element orders strictly before the second. Two elements are equivalent
// when the callback is false both ways. Where a routine accepts a null callback, null stands for
// the element type's own order, ZQ::DefaultLess<T> (T's less-than operator; addresses compared as
// unsigned values for pointer types). An element type whose default order is not its less-than
// operator specialises ZQ::DefaultLess for itself next to its own definition.
// (ZQ::DefaultLess<T> has a second, defaulted template parameter; a specialisation names only T.)
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

namespace ZQ {

// The type of a comparison callback over T. Used as a parameter type it is not deduced, so the
// element type of a routine comes from its array argument and an overloaded callback name (or
// null) converts to the right function.
template <class T>
struct LessOf {
    typedef bool (*type)(const T&, const T&);
};
template <class T>
using LessFn = typename LessOf<T>::type;

// The element type's own order: T's less-than operator where T has one (the second parameter
// only selects that case), the address order for pointers. An element type whose default order is
// something else specialises DefaultLess<T> with a static member function `less`; a type with
// neither has no default order, and a null callback must not be passed for it.
template <class T, class = void>
struct DefaultLess {
};

template <class T>
struct DefaultLess<T, typename std::enable_if<!std::is_pointer<T>::value,
                                              decltype(void(std::declval<const T&>() < std::declval<const T&>()))>::type> {
    static bool less(const T& a, const T& b) { return a < b; }
};

// Pointers order by their addresses as unsigned values.
template <class T>
struct DefaultLess<T*, void> {
    static bool less(T* const& a, T* const& b)
    {
        return reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b);
    }
};

// Whether T has a default order.
template <class T, class = void>
struct HasDefaultLess : std::false_type {
};
template <class T>
struct HasDefaultLess<T, decltype(void(&DefaultLess<T>::less))> : std::true_type {
};

// The callback that applies the element type's own order.
template <class T>
bool lessThan(const T& a, const T& b)
{
    return DefaultLess<T>::less(a, b);
}

// A given callback, or the element type's own order in place of null (null stays null for a type
// without a default order).
template <class T>
LessFn<T> lessOrDefault(LessFn<T> less)
{
    if constexpr (HasDefaultLess<T>::value)
        return less ? less : &lessThan<T>;
    else
        return less;
}

}  // namespace ZQ

// Two public fields, a key and a value. The default constructor leaves plain fields uninitialised.
// Pairs order by their first fields only.
template <class A, class B>
struct c_pair {
    A first;
    B second;

    c_pair() {}
    c_pair(const A& a, const B& b) : first(a), second(b) {}

    A& getFirst() { return first; }
    const A& getFirst() const { return first; }
    B& getSecond() { return second; }
    const B& getSecond() const { return second; }

    // Defined only when A has an order of its own.
    template <class Key = A, class = typename std::enable_if<ZQ::HasDefaultLess<Key>::value>::type>
    bool operator<(const c_pair& other) const
    {
        return ZQ::lessThan<A>(first, other.first);
    }
};

// Pairs of parameter intervals (the pieces of a curve/curve intersection: the interval on the first
// curve, then the one on the second) order by the lower end of their first interval; pieces with
// equal lower ends are equivalent. Defined with Interval (numerics/interval.cpp).
class Interval;
namespace ZQ {
template <>
struct DefaultLess<c_pair<Interval, Interval>> {
    static bool less(const c_pair<Interval, Interval>& a, const c_pair<Interval, Interval>& b);
};
}  // namespace ZQ

// Doubles, and records whose key is a leading double.
inline bool lessDouble(const double& a, const double& b)
{
    return a < b;
}
template <class B>
bool lessDouble(const c_pair<double, B>& a, const c_pair<double, B>& b)
{
    return a.first < b.first;
}

// Signed ints and longs, and pairs whose key is a leading int.
inline bool lessInt(const int& a, const int& b)
{
    return a < b;
}
inline bool lessInt(const long& a, const long& b)
{
    return a < b;
}
template <class B>
bool lessInt(const c_pair<int, B>& a, const c_pair<int, B>& b)
{
    return a.first < b.first;
}

// Pointers by their addresses, compared as unsigned values.
template <class T>
bool lessPointer(T* const& a, T* const& b)
{
    return reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b);
}

// Three-way comparison of two ints in the form the run-time library's qsort expects:
// -1 when the first is smaller, 1 when it is greater, 0 when they are equal.
inline int compareIntThreeWay(const void* a, const void* b)
{
    const int x = *static_cast<const int*>(a);
    const int y = *static_cast<const int*>(b);
    if (x < y)
        return -1;
    if (x > y)
        return 1;
    return 0;
}
