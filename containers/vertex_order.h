// vertexOrder: the lexicographic order in which the 3D hashes keep the elements of a cell and the
// flat mesh sorts its vertices.
#pragma once

#include "containers/vertex.h"

// The lexicographic order of points: for x, then y, then z, a precedes b when not (a >= b), and
// does not when a > b; equal on all three axes, a does not precede b. +0 equals -0; a point with
// a NaN coordinate precedes and follows every point, so it never equals one.
inline bool vertexOrder(const CVertex<float, 3>& a, const CVertex<float, 3>& b)
{
    for (int i = 0; i < 3; ++i) {
        if (!(a[i] >= b[i]))
            return true;
        if (a[i] > b[i])
            return false;
    }
    return false;
}

// The same order over double coordinates.
inline bool vertexOrder(const CVertex<double, 3>& a, const CVertex<double, 3>& b)
{
    for (int i = 0; i < 3; ++i) {
        if (!(a[i] >= b[i]))
            return true;
        if (a[i] > b[i])
            return false;
    }
    return false;
}
