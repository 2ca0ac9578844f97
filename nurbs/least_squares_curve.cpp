/*
 * Fits a space curve, a NurbsSurf with one row of control points, to measured points whose
 * parameters are already set in uv.data[0], placing knots at those parameters and starting from a
 * polyline through the points. A point whose Normal has three components carries a contract: the
 * curve must pass through it with its tangent perpendicular to that normal. leastSquaresCurve
 * keeps contracts only at the two ends and passes that case to interpolateWithContract. That
 * function pins the end control points, inverts the points, runs a Newton fit and falls back to
 * enforceInterpolationContract when the contract fails. The sparse systems interleave the unknowns
 * as x, y, z per control point.
 */
#include "nurbs/least_squares_curve.h"

#include <cmath>
#include <iostream>

#include "numerics/sparse_matrix.h"
#include "nurbs/interpolate_knots.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"
#include "nurbs/line_curve.h"

namespace {

const double radToDeg = 57.29577951308232;

bool isContractPoint(const MessPunkt &p) { return p.Normal.n == 3; }

int contractCount(const CMessPunktSubset &subset) {
    int r = 0;
    for (int i = 0; i < subset.size(); ++i)
        if (isContractPoint(subset[i]))
            ++r;
    return r;
}

// Knots count + p - 2, p on [t_first, t_last] with knot p + i at the parameter of point i,
// after the health check; null when they are unhealthy (equal parameters).
knots *knotsAtParameters(const CMessPunktSubset &subset, int p) {
    // Knot p + i takes the parameter of point i, e.g. four points with p = 3 give n = 5 and knots
    // 3 to 6 equal to t0 to t3; the caller owns the result.
    const int count = subset.size();
    knots *kv = new knots(count + p - 2, p, subset[0].uv.data[0], subset[count - 1].uv.data[0], knots::ClampedEnd,
                          knots::Uniform);
    for (int i = 0; i < count; ++i)
        kv->setKnotValue(p + i, subset[i].uv.data[0]);
    kv->checkHealth(true);
    if (kv->isHealthy)
        return kv;
    delete kv;
    return nullptr;
}

// Start values of m control points: the polyline through the points at m even steps.
void polylineStartValues(CMessPunktSubset &subset, int m, Vector start[3]) {
    // Samples at m even steps of the polyline's parameter range, e.g. m = 3 gives a, (a + b)/2 and
    // b; m = 1 gives only a.
    NurbsSurf *polyline = polylineThroughSubset(subset, 0);
    const double a = polyline->startU(), b = polyline->endU();
    for (int c = 0; c < 3; ++c)
        start[c].resize(m);
    for (int i = 0; i < m; ++i) {
        const double s = m > 1 ? double(i) / (m - 1) : 0.0;
        const Vector q = polyline->evalPoint(s * b + (1 - s) * a, 0.0);
        for (int c = 0; c < 3; ++c)
            start[c].data[i] = q.data[c];
    }
    delete polyline;
}

NurbsSurf *curveFromCoordinates(const knots *kv, const Vector x[3]) {
    // Every control point gets weight 1, so the curve is non-rational.
    NurbsSurf *curve = new NurbsSurf(kv, nullptr);
    for (int i = 0; i < curve->nuCtrlPts(); ++i)
        curve->setControlPointWeighted(i, 0, Vector(x[0].data[i], x[1].data[i], x[2].data[i]), 1.0);
    return curve;
}

// The basis values (order 0) or first derivatives (order 1) at the point's parameter on
// the curve's knots, with the span.
const Vector &basisRow(NurbsSurf *curve, double t, int order, int &span) {
    knots *kv = curve->uKnots;
    kv->wrapParameter(t);
    span = kv->findSpan(t);
    if (order == 0)
        return kv->basisFunctionsAt(span, t);
    return kv->basisDerivatives(span, 1, t)[1];
}

// The interleaved variable of coordinate c of control point (span - p + l) mod m.
int variable(int span, int p, int l, int m, int c) {
    // The modulo folds a wrapped index back onto the m control points, e.g. span 5, p 3, l 0, m 6
    // gives point 2, which is variables 6 to 8.
    int i = (span - p + l) % m;
    if (i < 0)
        i += m;
    return 3 * i + c;
}

// Three position rows of a point (first row `row`) and right-hand sides.
void addPositionRows(CSparseMatrix &A, Vector &rhs, int row, NurbsSurf *curve, const MessPunkt &point, int m) {
    // Row row + c holds the p + 1 basis values at the columns of coordinate c, so that it reads
    // C_c(t) = Q_c.
    const int p = curve->uKnots->p;
    int span = 0;
    const Vector &N = basisRow(curve, point.uv.data[0], 0, span);
    for (int c = 0; c < 3; ++c) {
        CSparseRow &r = A.rows[row + c];
        r.values.resize(p + 1);
        r.columns.clear(false);
        for (int l = 0; l <= p; ++l) {
            r.columns.append(variable(span, p, l, m, c));
            r.values.data[l] = N.data[l];
        }
        r.dim = 3 * m;
        rhs.data[row + c] = point.Point.data[c];
    }
}

// The normal row of a contract point: N'_l n_c, divided by `scale` when it is positive.
void addNormalRow(CSparseMatrix &A, int row, NurbsSurf *curve, const MessPunkt &point, int m, double scale) {
    // With the normal components as weights the row reads n · C'(t); dividing by the tangent
    // length turns it into the cosine between tangent and normal.
    const int p = curve->uKnots->p;
    int span = 0;
    const Vector &dN = basisRow(curve, point.uv.data[0], 1, span);
    CSparseRow &r = A.rows[row];
    r.values.resize(3 * (p + 1));
    r.columns.clear(false);
    int e = 0;
    for (int l = 0; l <= p; ++l)
        for (int c = 0; c < 3; ++c) {
            r.columns.append(variable(span, p, l, m, c));
            double v = dN.data[l] * point.Normal.data[c];
            if (scale > 0.0)
                v /= scale;
            r.values.data[e++] = v;
        }
    r.dim = 3 * m;
}

// Solves the interleaved system; false after "res too large:" when the objective is
// above 1.0 or no number.
bool solveInterleaved(const CSparseMatrix &A, const Vector &rhs, Vector &x, int maxIterations) {
    // x serves as both the start and the answer; the negated test also rejects NaN.
    const double objective = solveSparseChecked(A, rhs, x, maxIterations);
    if (!(objective <= 1.0)) {
        std::cout << "res too large:" << objective << std::endl;
        return false;
    }
    return true;
}

// The statistics of the contract: |Q - K(t)| over the contract points (every point with
// allPositions) and the angles over the contract points.
void contractStatistics(NurbsSurf *K, const CMessPunktSubset &subset, bool allPositions, CStatistics &position,
                        CStatistics &angle) {
    for (int i = 0; i < subset.size(); ++i) {
        const MessPunkt &point = subset[i];
        const bool contract = isContractPoint(point);
        if (contract || allPositions)
            position.add(norm(vectorDifference(point.Point, K->evalPoint(point.uv.data[0], 0.0))));
        if (contract)
            angle.add(contractAngle(K, point));
    }
}

bool contractHolds(const CStatistics &position, const CStatistics &angle) {
    // Position errors must stay below 0.001 and angles below 0.5 degrees; without contract points
    // the angle check is skipped.
    return position.max < 0.001 && (angle.count == 0 || angle.max < 0.5);
}

// The Newton curve fit of the contract path: at most 5 iterations of the sparse form
// with first-order parameter correction, normal weight 10, no quantile stop.
void newtonCurveFit(NurbsSurf *K, CMessPunktSubset &subset) {
    NurbsSurf *self = K;
    K->fitSurfaceNewton(&subset, &self, 5, false, true, 1, nullptr, 10.0, 0.0, -1.0);
}

}  // namespace

double contractAngle(NurbsSurf *curve, const MessPunkt &point) {
    const Vector n = normalizedVector(point.Normal);
    const Vector tau = normalizedVector(curve->derivatives(1, point.uv.data[0], 0.0)[1][0]);
    // The result is acos(1 − |n·τ|) in degrees: 0 when tangent and normal are perpendicular and 90
    // when parallel, e.g. |n·τ| = 0.01 gives about 8.1. The clamps keep acos inside its domain.
    double cosine = 1.0 - std::fabs(dotProduct(n, tau));
    if (cosine > 1.0)
        cosine = 1.0;
    if (cosine < -1.0)
        cosine = -1.0;
    return std::acos(cosine) * radToDeg;
}

// The third argument is unused. Interior contract points lose their normal and get paramMode 2, so
// only the two end points can keep a contract; when both do, the interpolation path takes over.
NurbsSurf *leastSquaresCurve(CMessPunktSubset &subset, int p, int) {
    const int count = subset.size();
    if (count < 2)
        return nullptr;
    for (int i = 1; i < count - 1; ++i) {
        if (isContractPoint(subset[i])) {
            subset[i].Normal.resize(0);
            subset[i].paramMode = 2;
        }
    }
    if (contractCount(subset) == 2)
        return interpolateWithContract(subset, p, 0);
    knots *kv = knotsAtParameters(subset, p);
    if (kv == nullptr)
        return nullptr;
    const int m = kv->numCtrlPts();
    Vector x[3];
    polylineStartValues(subset, m, x);
    CSparseMatrix A(count, m);
    Vector b[3];
    buildCollocationRows(kv, subset, m, A, b);
    NurbsSurf *curve = solveCoordinates(A, b, x, 3 * m) ? curveFromCoordinates(kv, x) : nullptr;
    delete kv;
    return curve;
}

NurbsSurf *interpolateWithContract(CMessPunktSubset &subset, int p, int) {
    const int count = subset.size();
    if (count < 2)
        return nullptr;
    for (int i = 0; i < count; ++i)
        subset[i].paramMode = isContractPoint(subset[i]) ? 2 : 1;
    knots *kv = knotsAtParameters(subset, p);
    if (kv == nullptr)
        return nullptr;
    const int m = kv->numCtrlPts();
    Vector x[3];
    polylineStartValues(subset, m, x);
    NurbsSurf *K = curveFromCoordinates(kv, x);
    delete kv;
    K->fixControlPoint(0, 0);
    K->fixControlPoint(m - 1, 0);

    // With only two points, Qa and Qb are Q0 and Q1, so both inner control points land on that one
    // chord, using f = 0.7; with more points f is 0.4.
    const Vector &Q0 = subset[0].Point, &Q1 = subset[1].Point;
    const Vector &Qa = subset[count - 2].Point, &Qb = subset[count - 1].Point;
    const double f = count > 2 ? 0.4 : 0.7;
    K->setCartesianControlPoint(1, 0, lerp(Q0, Q1, 1.0 - f));
    K->setCartesianControlPoint(m - 2, 0, lerp(Qa, Qb, f));

    // Point inversion corrects the parameters before the Newton fit refines control points and
    // parameters together.
    PointInversion(K, &subset, 10);
    newtonCurveFit(K, subset);

    CStatistics position, angle;
    contractStatistics(K, subset, false, position, angle);
    if (contractHolds(position, angle))
        return K;
    // A failed solve discards K. A successful one is checked again, and K is returned even if the
    // contract still fails, after the report.
    if (enforceInterpolationContract(K, subset) == nullptr) {
        delete K;
        return nullptr;
    }
    position.reset();
    angle.reset();
    contractStatistics(K, subset, false, position, angle);
    if (!contractHolds(position, angle)) {
        std::cout << "!!**** interpolation-contract not fulfilled" << std::endl;
        if (!(position.max <= 0.001)) {
            std::cout << " position failure " << std::endl;
            printStatistics(std::cout, position) << std::endl;
        }
        if (angle.count > 0 && !(angle.max <= 0.5)) {
            std::cout << " tangent  failure " << std::endl;
            printStatistics(std::cout, angle) << std::endl;
        }
    }
    return K;
}

// K is changed in place and returned, or null when the solve fails, with K left to the caller.
// When the contract points number at least half the control points, the knots are refined once for
// more freedom, e.g. m = 6 and r = 3. Rows 0 to 3r − 1 hold the positions, three per point,
// followed by one normal row per point; the current control points start the solve.
NurbsSurf *enforceInterpolationContract(NurbsSurf *K, CMessPunktSubset &subset) {
    const int r = contractCount(subset);
    if (r == 0)
        return K;
    int m = K->nuCtrlPts();
    if (r >= m / 2) {
        refineKnots(K, 0, 1, false);
        m = K->nuCtrlPts();
    }
    Vector x(3 * m);
    for (int i = 0; i < m; ++i) {
        const Vector P = K->cartesianControlPointValue(i, 0);
        for (int c = 0; c < 3; ++c)
            x.data[3 * i + c] = P.data[c];
    }
    CSparseMatrix A(4 * r, 3 * m);
    Vector rhs(4 * r);
    int k = 0;
    for (int i = 0; i < subset.size(); ++i) {
        const MessPunkt &point = subset[i];
        if (!isContractPoint(point))
            continue;
        addPositionRows(A, rhs, 3 * k, K, point, m);
        // A tangent of length at most 1e-9 leaves the row undivided.
        const double length = norm(K->derivatives(1, point.uv.data[0], 0.0)[1][0]);
        addNormalRow(A, 3 * r + k, K, point, m, length > 1e-9 ? length : 0.0);
        ++k;
    }
    if (!solveInterleaved(A, rhs, x, 3 * m > 3 ? 3 * m : 3))
        return nullptr;
    for (int i = 0; i < m; ++i)
        K->setCartesianControlPoint(i, 0, Vector(x.data[3 * i], x.data[3 * i + 1], x.data[3 * i + 2]));
    return K;
}

// With two or more contract points, a knot is inserted in the middle of the first and of the last
// span; n equals the count that knotsAtParameters used. Every point adds three position rows and
// each contract point an unscaled normal row, so everything is fitted in one solve.
NurbsSurf *leastSquaresCurveWithNormals(CMessPunktSubset &subset, int p) {
    const int count = subset.size();
    if (count < 2)
        return nullptr;
    const int r = contractCount(subset);
    knots *kv = knotsAtParameters(subset, p);
    if (kv == nullptr)
        return nullptr;
    if (r >= 2) {
        const int n = count + p - 2;
        const double first = 0.5 * kv->value(p) + 0.5 * kv->value(p + 1);
        const double last = 0.5 * kv->value(n) + 0.5 * kv->value(n + 1);
        kv->insertKnot(first, 1);
        kv->insertKnot(last, 1);
    }
    const int m = kv->numCtrlPts();
    Vector start[3];
    polylineStartValues(subset, m, start);
    Vector x(3 * m);
    for (int i = 0; i < m; ++i)
        for (int c = 0; c < 3; ++c)
            x.data[3 * i + c] = start[c].data[i];

    // The rows are built on a curve that holds the knots.
    NurbsSurf *K = new NurbsSurf(kv, nullptr);
    delete kv;
    CSparseMatrix A(3 * count + r, 3 * m);
    Vector rhs(3 * count + r);
    int k = 0;
    for (int i = 0; i < count; ++i) {
        addPositionRows(A, rhs, 3 * i, K, subset[i], m);
        if (isContractPoint(subset[i]))
            addNormalRow(A, 3 * count + k++, K, subset[i], m, 0.0);
    }
    if (!solveInterleaved(A, rhs, x, 4 * m > 3 ? 4 * m : 3)) {
        delete K;
        return nullptr;
    }
    for (int i = 0; i < m; ++i)
        K->setControlPointWeighted(i, 0, Vector(x.data[3 * i], x.data[3 * i + 1], x.data[3 * i + 2]), 1.0);

    CStatistics distance, angle;
    // The distances cover every point and the angles only contract points; both are printed, and K
    // is returned whatever they show.
    contractStatistics(K, subset, true, distance, angle);
    std::cout << "aStat=";
    printStatistics(std::cout, angle) << std::endl;
    std::cout << "dStat=";
    printStatistics(std::cout, distance) << std::endl;
    return K;
}
