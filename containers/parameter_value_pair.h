#pragma once
// CParameterValuePair: a (parameter, value) record, such as a profile value at an arc-length
// fraction.  Sets of them order by the parameter, with lessDouble as for the other records whose
// key is a leading double (containers/pair.h).

#include "containers/pair.h"

template <class T>
struct CParameterValuePair {
    double parameter;
    T value;

    CParameterValuePair() : parameter(0.0), value() {}
    CParameterValuePair(double parameter, const T &value) : parameter(parameter), value(value) {}
};

inline bool lessDouble(const CParameterValuePair<double> &a, const CParameterValuePair<double> &b)
{
    return a.parameter < b.parameter;
}

namespace ZQ {
template <>
struct DefaultLess<CParameterValuePair<double>> {
    static bool less(const CParameterValuePair<double> &a, const CParameterValuePair<double> &b)
    {
        return lessDouble(a, b);
    }
};
}  // namespace ZQ
