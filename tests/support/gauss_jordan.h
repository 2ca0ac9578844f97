// Gauss-Jordan elimination for the small dense reference solves of the tests.
#pragma once

#include <cmath>
#include <utility>

namespace testsupport {

// Solves the n x (n + 1) augmented system in `rows` (indexable as rows[r][c]) in place, with
// partial pivoting; afterwards the unknown i is rows[i][n] / rows[i][i].  False, with the
// rows half eliminated, when a pivot is not larger than pivotFloor in size.
template <class Rows>
bool gaussJordan(Rows &rows, int n, double pivotFloor = 0.0)
{
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(rows[r][c]) > std::fabs(rows[pivot][c]))
                pivot = r;
        for (int b = 0; b <= n; ++b)
            std::swap(rows[c][b], rows[pivot][b]);
        if (std::fabs(rows[c][c]) <= pivotFloor)
            return false;
        for (int r = 0; r < n; ++r) {
            if (r == c)
                continue;
            const double f = rows[r][c] / rows[c][c];
            for (int b = c; b <= n; ++b)
                rows[r][b] -= f * rows[c][b];
        }
    }
    return true;
}

}  // namespace testsupport
