#pragma once
// Vectors for the numerics tests: one from its components, and how far one lies from another.

#include <cmath>
#include <initializer_list>

#include "containers/vector.h"

namespace numtest {

// The vector of the given components.
inline Vector vec(std::initializer_list<double> values) {
    Vector v(int(values.size()));
    int i = 0;
    for (double x : values) v[i++] = x;
    return v;
}

// |a - b| / |b| over the components of a.
inline double relativeDifference(const Vector &a, const Vector &b) {
    double diff = 0.0, size = 0.0;
    for (int i = 0; i < a.n; ++i) {
        diff += (a[i] - b[i]) * (a[i] - b[i]);
        size += b[i] * b[i];
    }
    return std::sqrt(diff / size);
}

}  // namespace numtest
