/*
 * Chooses the interior knots of a clamped knot vector on [0, 1] for fitting measurement points
 * with degree p, using a quadratic program over the knot values. Its least-squares objective pulls
 * the mean of each p consecutive knots toward one point's parameter. Constraint rows act on
 * differences of consecutive knots (right side gap or 0) and tie the end knots to the first and
 * last parameter. lctSolve runs first; its interior values are replaced by uniform ones and
 * checked, and only a satisfying start is refined by the QP solver. Degree 0 and failed checks
 * fall back to a uniform vector.
 */
#include "nurbs/knot_placement.h"

#include <algorithm>
#include <iostream>
#include <memory>

#include "numerics/geometry_solvers.h"
#include "numerics/lct/lct_solve.h"
#include "numerics/lct/qp_solver.h"
#include "numerics/matrix.h"
#include "nurbs/knots.h"

namespace {

knots *uniformFallback(int N, int p) {
    std::cout << "no feasible solution found, returning uniform-knot-vector." << std::endl;
    return new knots(N - 1, p, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
}

// The points' parameters, mapped affinely onto [0, 1] when one of them leaves it.
Vector parametersOnUnitInterval(const CMessPunktArray &points) {
    const int N = points.count;
    Vector u(N);
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < N; ++i) {
        u[i] = points.items[i].uv[0];
        lo = std::min(lo, u[i]);
        hi = std::max(hi, u[i]);
    }
    // Only a parameter outside [0, 1] triggers the remap, which then uses the actual extremes:
    // {-1, 0, 3} spans 4 and becomes {0, 0.25, 1}, and all-equal parameters use range 1.
    if (lo < 0.0 || hi > 1.0) {
        double first = u[0], last = u[0];
        for (int i = 1; i < N; ++i) {
            first = std::min(first, u[i]);
            last = std::max(last, u[i]);
        }
        const double range = last > first ? last - first : 1.0;
        for (int i = 0; i < N; ++i)
            u[i] = (u[i] - first) / range;
    }
    return u;
}

// A row of n + p zeros with +1 at k and, when m >= 0, -1 at m.
Vector *unitRow(int size, int k, int m) {
    Vector *row = new Vector(size);
    (*row)[k] = 1.0;
    if (m >= 0)
        (*row)[m] = -1.0;
    return row;
}

}  // namespace

knots *placeKnotsQP(CMessPunktArray &points, int p, double gap) {
    const int N = points.count;
    if (p < 0 || N < p + 1) {
        // No clamped vector of degree p has fewer than p + 1 control points.
        std::cout << "placeKnotsQP: " << N << " points cannot carry degree " << p << std::endl;
        return nullptr;
    }
    // Degree 0 goes straight to the uniform vector and prints the same no-feasible-solution
    // message.
    if (p < 1)
        return uniformFallback(N, p);
    const int n = N - 1;
    const Vector u = parametersOnUnitInterval(points);
    std::unique_ptr<knots> K(new knots(n, p, 0.0, 1.0, knots::ClampedEnd, knots::NonUniform));

    const int m = n + p;
    CMatrix A(n + 1, m);
    Vector b(n + 1);
    // Row i sums variables i..i+p-1 against p * u[i], so their mean is pulled toward that point's
    // parameter; with p = 3, row 2 covers variables 2, 3 and 4.
    for (int i = 0; i <= n; ++i) {
        for (int k = i; k < i + p; ++k)
            A.at(i, k) = 1.0;
        b[i] = p * u[i];
    }
    std::unique_ptr<CMatrix> G(A.AtA());
    Vector c(m);
    multiplyTransposedDense(c, negatedVector(b), A);
    CQPSolver solver;
    solver.init(G.get(), &c);

    for (int k = p; k <= n - 1; ++k)
        solver.push(unitRow(m, k, k - 1), gap, 1);
    solver.push(unitRow(m, n, n - 1), 0.0, 1);
    for (int k : {0, n}) {
        solver.push(unitRow(m, k, -1), u[k], 0);
        for (int j = 0; j <= p - 2; ++j)
            solver.push(unitRow(m, k + j, k + j + 1), 0.0, 0);
    }

    Vector x(m);
    IntArray infeasible(10);
    lctSolve(solver, x, infeasible, nullptr);
    // The interior variables p..n-1 are overwritten with evenly spaced values before the check: n
    // = 5 and p = 3 give 1/3 and 2/3.
    for (int i = 0; i < n - p; ++i)
        x[p + i] = double(i + 1) / (n - p + 1);

    if (!solver.isSatisfied(x)) {
        knots *uniform = uniformFallback(N, p);
        std::cout << "infeasibilitys=" << "MaxCard=" << infeasible.capacity << " Card=" << infeasible.count
                  << " members=" << "(";
        for (int k = 0; k < infeasible.count; ++k)
            std::cout << (k ? "," : "") << infeasible[k];
        std::cout << ")" << std::endl;
        return uniform;
    }
    solver.solve(x);
    std::cout << "x after qp=Optimization=" << std::endl << x << std::endl;
    // Variable k - 1 holds knot k, so interior knots p + 1..n come from x[p..n-1]; the answer of
    // checkHealth is not used, and the caller owns the result.
    for (int k = p + 1; k <= n; ++k)
        K->value(k) = x[k - 1];
    K->checkHealth(true);
    return K.release();
}
