#pragma once
// A pair of corresponding parameters, both single precision: the parameter on one curve (the
// left side of a seam) and the facing parameter on the other (the right side).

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
