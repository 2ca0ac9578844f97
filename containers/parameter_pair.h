#pragma once
// A sample pair of a seam: the parameter on the left side and the facing parameter on the
// right side, both single precision.

#include "containers/pair.h"

typedef c_pair<float, float> parameter_pair;

// The first parameter, then the second.
inline bool parameterPairLess(const parameter_pair &a, const parameter_pair &b)
{
    if (a.first < b.first)
        return true;
    if (b.first < a.first)
        return false;
    return a.second < b.second;
}
