// Local maxima of a principal-curvature measure on a surface.
#include "nurbs/curvature_search.h"

#include <algorithm>
#include <cmath>

#include "nurbs/nurbs_surf.h"

// Modes 0 to 3 combine magnitudes, so they never answer a negative value. Any other mode passes
// `previous` through, which repeats the last measure.
double curvatureMeasure(int mode, double k1, double k2, double previous) {
    switch (mode) {
    case 0:
        return std::fabs(k1 * k2);
    case 1:
        return std::fabs(k1) + std::fabs(k2);
    case 2:
        return std::min(std::fabs(k1), std::fabs(k2));
    case 3:
        return std::max(std::fabs(k1), std::fabs(k2));
    default:
        return previous;
    }
}

CFindMaxCurvature::CFindMaxCurvature(CParametricGeometry *s, int m)
    : CConjugateGradient(2, true), x(2), k1(0.0), k2(0.0), surface(s), value(0.0), best(0.0), mode(m) {
    m_bFiniteDifferences = true;
}

// trial = at + alpha*d over the shorter of the two vectors, so extra components of `at` are kept
// unchanged. The gradient argument is not written here.
double CFindMaxCurvature::evaluate(int, Vector &, Vector &at, double alpha, Vector &d) {
    trial = at;
    for (int k = 0; k < std::min(at.n, d.n); ++k) trial[k] += alpha * d[k];
    double c1 = 0.0, c2 = 0.0;
    // A failed evaluation leaves k1 and k2 at their last successful values, so the measure repeats
    // instead of dropping to zero.
    if (surface->principalCurvatures(trial[0], trial[1], c1, c2, normal)) {
        k1 = c1;
        k2 = c2;
    }
    value = curvatureMeasure(mode, k1, k2, value);
    if (std::fabs(value) > best) best = value;
    // Negating and scaling makes the minimiser raise the measure. For example, a measure of 0.002
    // answers -1e7.
    return value * -5e9;
}

double localCurvatureMaximum(CParametricGeometry *surface, Vector &U, Vector &V, int i, int j, int mode) {
    CFindMaxCurvature problem(surface, mode);
    problem.x[0] = U[i];
    problem.x[1] = V[j];
    // Clamps the neighbour index into the grid, so at i = 0 the lower bound is U[0] itself and at
    // the last index the upper bound is the last value.
    const auto at = [](const Vector &grid, int k) { return grid[std::min(grid.n - 1, std::max(k, 0))]; };
    problem.setUpperBounds(Vector(at(U, i + 1), at(V, j + 1)));
    problem.setLowerBounds(Vector(at(U, i - 1), at(V, j - 1)));
    problem.m_fTarget = -1e10;
    problem.best = 0.0;
    problem.minimize(problem.x, 20, 0);
    // Writing the result back moves the grid value, so later searches whose box reads this
    // neighbour see the moved point.
    U[i] = problem.x[0];
    V[j] = problem.x[1];
    return problem.best;
}

Vector refinedBreakpointGrid(const NurbsSurf *surface, int direction) {
    const knots *k = direction == 0 ? surface->uKnots : surface->vKnots;
    if (!k || k->n == 0) return Vector(1);
    Vector breaks;
    k->breakpoints(breaks, 0);
    // Example: breakpoints {0, 1} with p = 3 give 0, the six values 1/7 .. 6/7, and 1, which makes
    // eight points.
    return Vector(breaks, 2 * k->p);
}

bool curvatureGridStatistics(NurbsSurf *surface, double &rmsOut, double &maxOut, int mode) {
    maxOut = 0.0;
    if (!surface) return false;
    Vector U = refinedBreakpointGrid(surface, 0), V = refinedBreakpointGrid(surface, 1);
    double sum = 0.0;
    for (int i = 0; i < U.n; ++i)
        for (int j = 0; j < V.n; ++j) {
            const double b = localCurvatureMaximum(surface, U, V, i, j, mode);
            if (std::fabs(b) > maxOut) maxOut = std::fabs(b);
            sum += b * b;
        }
    // A 3 x 4 grid divides by 11. A single point divides by max(1, 0) = 1.
    rmsOut = std::sqrt(sum / std::max(1, U.n * V.n - 1));
    return true;
}
