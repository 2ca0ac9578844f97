// Post-processors of a step of the constrained Newton fit, in its reduced
// variables: the position step of each free control point restricted to the
// surface normal, or smoothed over the control net.
//
// A control point takes part through the reduced variable of its x coordinate; its
// y and z follow as the next two reduced variables.  Only free variables stand for
// a single coordinate (the null-space coordinates of coupled variables do not), so
// a control point takes part only when x, y and z are free variables in a row.
#include <vector>

#include "nurbs/newton_fit.h"
#include "nurbs/nurbs_surf.h"

namespace {

// The control point (i, j) whose position step starts at reduced variable k, or false.
bool positionStepAt(NurbsSurf *S, const Vector &dx, int k, int &i, int &j) {
    if (k < 0 || k + 2 >= dx.n || k + 2 >= S->freeVariables.count) return false;
    const int *free = S->freeVariables.items;
    const int v = free[k];
    int c = 0;
    S->decodeVariableIndex(v, i, j, c);
    if (c != 0 || free[k + 1] != v + 1 || free[k + 2] != v + 2) return false;
    return !S->fixedControlPoints.contains(i + j * S->nuCtrlPts());
}

// The parameter of control point i along a knot vector: the mean of three knots
// inside, the domain ends for the first and the last.
double controlPointParameter(knots *k, int i, double start, double end) {
    if (i <= 0) return start;
    if (i >= k->n) return end;
    return (k->value(k->p + i - 2) + k->value(k->p + i - 1) + k->value(k->p + i)) / 3.0;
}

}  // namespace

void restrictStepDirection(Vector &dx, NurbsSurf *S) {
    if (!S || !S->vKnots || S->vKnots->n == 0) return;
    const Interval du = *S->domain(0), dv = *S->domain(1);
    Vector **table = nullptr;
    for (int k = 0; k < dx.n; ++k) {
        int i = 0, j = 0;
        if (!positionStepAt(S, dx, k, i, j)) continue;
        const double u = controlPointParameter(S->uKnots, i, du.lo, du.hi);
        const double v = controlPointParameter(S->vKnots, j, dv.lo, dv.hi);
        table = S->evalDerivatives(1, u, v, table);
        Vector n = normalizedVector(crossProduct(table[1][0], table[0][1]));
        if (squaredNorm(n) == 0.0) n = Vector(0.0, 0.0, 1.0);
        const double along = dx[k] * n[0] + dx[k + 1] * n[1] + dx[k + 2] * n[2];
        for (int c = 0; c < 3; ++c) dx[k + c] = along * n[c];
    }
    freeDerivativeTable(table, 2);
}

void smoothStepGrid(Vector &dx, NurbsSurf *S) {
    const int nu = S->uKnots ? S->uKnots->n : 0, nv = S->vKnots ? S->vKnots->n : 0;
    const int width = nu + 1;
    std::vector<StepGridCell> grid((nu + 1) * (nv + 1));
    for (StepGridCell &cell : grid) cell.step.resize(3);
    for (int k = 0; k < dx.n; ++k) {
        int i = 0, j = 0;
        if (!positionStepAt(S, dx, k, i, j) || S->isNearBoundary(i, j, 0)) continue;
        StepGridCell &cell = grid[i + j * width];
        for (int c = 0; c < 3; ++c) cell.step[c] = dx[k + c];
        cell.variable = k;
    }
    static const int around[9][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (int i = 1; i < nu; ++i)
        for (int j = 1; j < nv; ++j) {
            double sum[3] = {0.0, 0.0, 0.0};
            int count = 0;
            for (const auto &d : around) {
                const StepGridCell &cell = grid[(i + d[0]) + (j + d[1]) * width];
                if (cell.variable == -1) continue;
                for (int c = 0; c < 3; ++c) sum[c] += cell.step[c];
                ++count;
            }
            if (count >= 1)
                for (int c = 0; c < 3; ++c) grid[i + j * width].step[c] = sum[c] / count;
        }
    for (int i = 1; i < nu; ++i)
        for (int j = 1; j < nv; ++j) {
            const StepGridCell &cell = grid[i + j * width];
            if (cell.variable != -1)
                for (int c = 0; c < 3; ++c) dx[cell.variable + c] = cell.step[c];
        }
}
