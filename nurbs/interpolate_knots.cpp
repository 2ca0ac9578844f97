#include "nurbs/interpolate_knots.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "numerics/matrix.h"
#include "numerics/sparse_matrix.h"
#include "numerics/sparse_solvers.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"

namespace {

// False, after a line naming both counts, when the points do not match the
// control points one to one.
bool countsMatch(const char *caller, const knots *kv, const CMessPunktSubset &points) {
    const int m = points.size();
    const int nc = kv->numCtrlPts();
    if (m == nc)
        return true;
    std::cout << caller << ": " << m << " points for " << nc << " control points" << std::endl;
    return false;
}

// The basis row of point k: its span s, the p + 1 values and their columns (s + i - p) mod m.
const Vector &collocationRow(knots *kv, const MessPunkt &point, int m, IntArray &columns) {
    double t = point.uv.data[0];
    kv->wrapParameter(t);
    const int s = kv->findSpan(t);
    const Vector &N = kv->basisFunctionsAt(s, t);
    const int p = kv->p;
    columns.clear(false);
    for (int i = 0; i <= p; ++i) {
        int c = (s + i - p) % m;
        if (c < 0)
            c += m;
        columns.append(c);
    }
    return N;
}

// True when half the squared residual of coordinate c is at most 1.0; else (also when it
// is no number) "resx too large:" (resy, resz) with the value is written.
bool residualAccepted(int c, double residual) {
    static const char *const tooLarge[3] = {"resx too large:", "resy too large:", "resz too large:"};
    if (residual <= 1.0)
        return true;
    std::cout << tooLarge[c] << residual << std::endl;
    return false;
}

// One coordinate of the collocation system A u = b, solved in the data's own units.  The
// sparse solver stops on absolute thresholds, so the right side is taken relative to its
// mean (every row sums to one, so the mean carries over to the solution as it is) and
// divided by its largest deviation from it, and the solver starts from that scaled data.
// What the solve leaves over is solved again the same way, at most twice, while it
// exceeds 1e-12 of that deviation.  Returns half the squared residual in the data's units
// (NaN when the solution has a component that is no number).
double solveCollocationCoordinate(const CSparseMatrix &A, const Vector &b, Vector &u, int maxIterations) {
    const int m = b.n;
    double mean = 0.0;
    for (int k = 0; k < m; ++k)
        mean += b.data[k];
    mean /= m;
    u = Vector(m);
    Vector left(m);
    for (int k = 0; k < m; ++k) {
        u.data[k] = mean;
        left.data[k] = b.data[k] - mean;
    }
    double spread = 0.0;
    for (int k = 0; k < m; ++k)
        spread = std::max(spread, std::fabs(left.data[k]));
    for (int pass = 0; pass < 3; ++pass) {
        double largest = 0.0;
        for (int k = 0; k < m; ++k)
            largest = std::max(largest, std::fabs(left.data[k]));
        if (!(largest > (pass == 0 ? 0.0 : 1e-12 * spread)))
            break;
        Vector scaled(left);
        scaled.divideBy(largest);
        Vector step(scaled);
        if (std::isnan(solveSparseChecked(A, scaled, step, maxIterations)))
            return std::nan("");
        for (int k = 0; k < m; ++k)
            u.data[k] += largest * step.data[k];
        for (int k = 0; k < m; ++k)
            left.data[k] = b.data[k] - sparseRowDot(A.rows[k], u);
    }
    double half = 0.0;
    for (int k = 0; k < m; ++k)
        half += 0.5 * left.data[k] * left.data[k];
    return half;
}

}  // namespace

void buildCollocationRows(knots *kv, const CMessPunktSubset &points, int columns, CSparseMatrix &A, Vector b[3]) {
    const int m = points.size();
    const int p = kv->p;
    IntArray cols(p + 1);
    for (int c = 0; c < 3; ++c)
        b[c].resize(m);
    for (int k = 0; k < m; ++k) {
        const MessPunkt &point = points[k];
        const Vector &N = collocationRow(kv, point, columns, cols);
        CSparseRow &row = A.rows[k];
        row.columns.assign(cols);
        row.values.resize(p + 1);
        for (int i = 0; i <= p; ++i)
            row.values[i] = N.data[i];
        row.dim = columns;
        for (int c = 0; c < 3; ++c)
            b[c][k] = point.Point.data[c];
    }
}

double solveSparseChecked(const CSparseMatrix &A, const Vector &b, Vector &x, int maxIterations) {
    const double objective = solveSparseLeastSquares(&A, &b, &x, maxIterations);
    for (int i = 0; i < x.n; ++i)
        if (!std::isfinite(x.data[i]))
            return std::nan("");
    return objective;
}

bool solveCoordinates(const CSparseMatrix &A, const Vector b[3], Vector u[3], int maxIterations) {
    for (int c = 0; c < 3; ++c)
        if (!residualAccepted(c, solveSparseChecked(A, b[c], u[c], maxIterations)))
            return false;
    return true;
}

NurbsSurf *interpolateWithKnotVector(knots *kv, CMessPunktSubset &points) {
    if (!countsMatch("interpolateWithKnotVector", kv, points))
        return nullptr;
    const int m = points.size();

    CSparseMatrix A(m, m);
    Vector b[3];
    buildCollocationRows(kv, points, m, A, b);
    Vector u[3];
    for (int c = 0; c < 3; ++c)
        if (!residualAccepted(c, solveCollocationCoordinate(A, b[c], u[c], 3 * m)))
            return nullptr;

    NurbsSurf *curve = new NurbsSurf(kv, nullptr);
    for (int k = 0; k < kv->numCtrlPts(); ++k)
        curve->setControlPointWeighted(k, 0, Vector(u[0][k], u[1][k], u[2][k]), 1.0);
    return curve;
}

NurbsSurf *interpolateWithKnotVectorDense(knots *kv, CMessPunktSubset &points) {
    if (!countsMatch("interpolateWithKnotVectorDense", kv, points))
        return nullptr;
    const int m = points.size();
    const int p = kv->p;

    NurbsSurf *curve = new NurbsSurf(kv, nullptr);
    CMatrix A(m, Dense);
    Vector b[3] = {Vector(m), Vector(m), Vector(m)};
    IntArray columns(p + 1);
    for (int k = 0; k < m; ++k) {
        const MessPunkt &point = points[k];
        const Vector &N = collocationRow(kv, point, m, columns);
        for (int i = 0; i <= p; ++i)
            A.at(k, columns[i]) += N.data[i];
        for (int c = 0; c < 3; ++c)
            b[c][k] = point.Point.data[c];
    }

    if (A.factorize(0, 2.2e-16) != 0) {
        delete curve;
        return nullptr;
    }
    Vector x[3] = {Vector(m), Vector(m), Vector(m)};
    for (int c = 0; c < 3; ++c)
        A.solve(x[c], b[c]);
    for (int k = 0; k < m; ++k)
        curve->setControlPoint(k, 0, Vector(x[0][k], x[1][k], x[2][k]));
    return curve;
}
