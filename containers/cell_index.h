#pragma once
// Cell indices of the uniform hashes.

#include <climits>

// A floored coordinate as a cell index: values beyond the int range are held at its
// ends, a value that is not a number counts as 0.
inline int clampedCellIndex(double v) {
    if (v != v)
        return 0;
    if (v <= double(INT_MIN))
        return INT_MIN;
    if (v >= double(INT_MAX))
        return INT_MAX;
    return int(v);
}
