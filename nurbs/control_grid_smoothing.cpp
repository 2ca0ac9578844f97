/*
 * Fills the empty entries of a point grid by solving, one coordinate at a time, a sparse system in
 * which each given entry keeps its value and each empty entry equals a weighted sum of its eight
 * neighbours. startValue seeds every empty entry from the nearest given entries along its row and
 * column, so the iterative least-squares solve starts near an answer. The solved coordinates are
 * written back, every entry becomes four components, and the weight is reset to 1 unless the input
 * was found rational.
 */
#include "nurbs/control_grid_smoothing.h"

#include <cmath>

#include "numerics/sparse_matrix.h"
#include "numerics/sparse_solvers.h"

namespace {

// The start value of an empty entry: the inverse-distance mean of the nearest given entries to
// its left and right in its row and below and above in its column; zero when there is none.
Vector startValue(ZQ::Grid<Vector> &grid, int i, int j, int d)
{
    Vector sum(d);
    double weights = 0.0;
    auto take = [&](int a, int b, int steps) {
        const Vector &e = *grid.at(a, b);
        // Weight 1/steps: an entry two steps away counts half as much as an adjacent one.
        const double w = 1.0 / steps;
        for (int k = 0; k < e.n && k < d; ++k)
            sum[k] += w * e[k];
        weights += w;
    };
    const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto &step : steps)
        for (int s = 1;; ++s) {
            const int a = i + s * step[0], b = j + s * step[1];
            if (a < 0 || a >= grid.sizeI || b < 0 || b >= grid.sizeJ)
                break;
            if (grid.at(a, b)->n > 0) {
                take(a, b, s);
                break;
            }
        }
    // For example, given values 0 one step left and 4 three steps right give weights 1 and 1/3,
    // sum 4/3, and a start value of (4/3)/(4/3) = 1. With no given entry in any direction the
    // result stays zero.
    if (weights > 0.0)
        sum.divideBy(weights);
    return sum;
}

}  // namespace

int smoothControlGrid(ZQ::Grid<Vector> &grid, double h)
{
    const int W = grid.sizeI, H = grid.sizeJ, N = W * H;
    double mask[3][3];
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            mask[dx + 1][dy + 1] = dx != 0 && dy != 0 ? -h / 4.0 : (1.0 + h) / 4.0;
    mask[1][1] = -1.0;

    int d = 0;
    bool rational = false;
    // d is the largest component count, so a grid mixing 3- and 4-component entries solves four
    // coordinates.
    for (int r = 0; r < N; ++r) {
        const Vector &e = grid.items[r];
        if (e.n > d)
            d = e.n;
    }
    // The grid is left unchanged.
    if (d == 0)
        return 1;  // nothing given: nothing to fill from
    // Only checked when d is 4; a single weight more than 0.01 from 1 keeps the solved weights.
    for (int r = 0; r < N && d == 4; ++r) {
        const Vector &e = grid.items[r];
        if (e.n == 4 && std::fabs(e[3] - 1.0) > 0.01)
            rational = true;
    }

    ZQ::Grid<Vector> start(W, H);
    CSparseMatrix A(N, N);
    for (int j = 0; j < H; ++j)
        for (int i = 0; i < W; ++i) {
            const int r = i + j * W;
            const bool empty = grid.at(i, j)->n == 0;
            *start.at(i, j) = empty ? startValue(grid, i, j, d) : *grid.at(i, j);
            CSparseRow &row = A.rows[r];
            row.values.resize(empty ? 9 : 1, true);
            row.columns.append(r);
            // A given entry's row is x_r = b_r alone, which holds it at its value.
            row.values[0] = 1.0;
            if (!empty)
                continue;
            int k = 1;
            // An empty entry's row is x_r minus the mask-weighted neighbours, with b_r = 0.
            // Neighbours outside the grid are skipped, so a corner row has three off-diagonal
            // cells and the nine-slot row is trimmed to k.
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) {
                    const int a = i + dx, b = j + dy;
                    if ((dx == 0 && dy == 0) || a < 0 || a >= W || b < 0 || b >= H)
                        continue;
                    row.columns.append(a + b * W);
                    row.values[k++] = -mask[dx + 1][dy + 1];
                }
            row.values.resize(k);
        }

    // One solution vector of length N per coordinate.
    ZQ::Grid<Vector> solved(1, d);
    for (int k = 0; k < d; ++k) {
        Vector b(N), x(N);
        for (int r = 0; r < N; ++r) {
            const Vector &e = grid.items[r];
            // Empty entries and missing components give 0, matching the right-hand side of the
            // mask rows.
            b[r] = e.n > k ? e[k] : 0.0;
            x[r] = start.items[r].n > k ? start.items[r][k] : 0.0;
        }
        // Least squares from the start values, at most 5 W H iterations, tolerance 1e-16.
        solveSparseLeastSquares2(&A, &b, &x, 5 * W * H, 1e-16);
        *solved.at(0, k) = x;
    }
    for (int r = 0; r < N; ++r) {
        Vector &e = grid.items[r];
        // With d = 3 the fourth component is not solved; it is set to 1 below, since rational
        // needs d = 4.
        e.resize(4);
        for (int k = 0; k < d; ++k)
            e[k] = (*solved.at(0, k))[r];
        if (!rational)
            e[3] = 1.0;
    }
    // Always 1, also for the unchanged grid above.
    return 1;
}
