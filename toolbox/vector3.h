#pragma once
// Products over the first three components of Vectors, without allocation.

#include <cmath>

#include "containers/vector.h"

inline double dot3(const Vector &a, const Vector &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// a x b into out; out may be a or b.
inline void cross3(const Vector &a, const Vector &b, Vector &out) {
    const double x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2], z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

inline double distance3(const Vector &a, const Vector &b) {
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
