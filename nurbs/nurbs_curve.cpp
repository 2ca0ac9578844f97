// NurbsSurf curve quantities: unit tangents, curvature and principal normal
// (one-sided means at C0 and C1 knots, turning angles on poly-lines), the
// surface's unit normal, and arc length by Gauss-Legendre quadrature.
#include <cmath>

#include "nurbs/nurbs_surf.h"

namespace {

// Distance from a knot at which the one-sided evaluations are taken.
const double oneSidedStep = 1e-4;         // sqrt(1e-8)
// Vertices turning more sharply than this are left out of the least-squares fit.
const double maxTurningAngle = 1.2566370614359172;  // 72 degrees
const double minLegLength = 1e-6;
// Floor on the leg lengths used as divisors, so a zero leg gives a finite result.
const double lengthFloor = 2.2e-16;

// A squared norm of zero or below gives 0 rather than a square root.
double lengthOf(const Vector &v) {
    const double s = squaredNorm(v);
    return s > 0.0 ? std::sqrt(s) : 0.0;
}

// A derivative table of the surface, released with the holder.
struct LocalTable {
    // Null until the first eval, which then lets evalDerivatives allocate the table.
    Vector **t = nullptr;
    // The row count the destructor frees the table with, d + 1 of the first eval.
    int rows = 0;
    ~LocalTable() { freeDerivativeTable(t, rows); }
    Vector **eval(NurbsSurf &s, int d, double u, double v) {
        if (!t) rows = d + 1;
        if (d + 1 > rows) {
            freeDerivativeTable(t, rows);
            rows = d + 1;
        }
        // Judging by its use in this file, T[k][l] is the derivative k times in u and l times in
        // v, and [0][0] is the point.
        t = s.evalDerivatives(d, u, v, t);
        return t;
    }
};

// Curvature and unit principal normal from c' and c''.
double curvatureFrom(const Vector &d1, const Vector &d2, Vector &normal) {
    // kappa = |c' x c''| / |c'|^3. Circle of radius 2 at angle 0: c' = (0, 2, 0), c'' = (-2, 0,
    // 0), b = (0, 0, 4), so kappa = 4 / 8 = 0.5. The normal (0, 0, 1) x (0, 2, 0) normalised is
    // (-1, 0, 0), which points to the centre.
    const Vector b = crossProduct(d1, d2);
    const double speed = lengthOf(d1);
    const double kappa = lengthOf(b) / (speed * speed * speed);
    normal = normalizedVector(crossProduct(normalizedVector(b), d1));
    return kappa;
}

}  // namespace

Vector NurbsSurf::unitTangent(double t) {
    const int p = uKnots->p, n = uKnots->n;
    const int m = uKnots->multiplicityOf(t);
    // findSpan gets a copy, so t itself is used for the evaluations.
    double tt = t;
    const int span = uKnots->findSpan(tt);
    LocalTable table;
    // At a knot of full multiplicity p the tangent jumps, so the direction is the sum of the unit
    // tangents just left and right, normalised (their bisector). Spans p and n + 1 are excluded.
    if (m == p && span != p && span != n + 1) {
        const Vector left = normalizedVector(table.eval(*this, 1, t - oneSidedStep, 0.0)[1][0]);
        const Vector right = normalizedVector(table.eval(*this, 1, t + oneSidedStep, 0.0)[1][0]);
        return normalizedVector(vectorSum(left, right));
    }
    return normalizedVector(table.eval(*this, 1, t, 0.0)[1][0]);
}

Vector NurbsSurf::leftUnitTangent(double t) {
    LocalTable table;
    return normalizedVector(table.eval(*this, 1, t - oneSidedStep, 0.0)[1][0]);
}

Vector NurbsSurf::rightUnitTangent(double t) {
    LocalTable table;
    return normalizedVector(table.eval(*this, 1, t + oneSidedStep, 0.0)[1][0]);
}

double NurbsSurf::curvature(double t) {
    Vector direction(3);
    return curvatureVector(t, &direction);
}

double NurbsSurf::curvatureVector(double t, Vector *direction) {
    // Defined only for curves; a surface gives 0.
    if (vKnots && vKnots->n != 0) return 0.0;
    const int p = uKnots->p, n = uKnots->n;
    // Degree 1 has no second derivative, so turning angles over the control polygon are used
    // instead.
    if (p == 1) return polylineCurvature(t, direction);

    const int m = uKnots->multiplicityOf(t);
    double tt = t;
    const int span = uKnots->findSpan(tt);
    LocalTable table;
    Vector normal;
    // At a knot of multiplicity p or p - 1 the second derivative jumps, so the curvature is the
    // mean of the two one-sided values.
    if ((m == p || m == p - 1) && span != p && span != n + 1) {
        const Vector &r = uKnots->values;
        const int i = uKnots->distinctIndexOf(t);
        // The steps are capped at half the neighbouring distinct-knot gaps so that each sample
        // stays in its own span. Example: distinct knots 0.5 and 0.50001 give hR = min(1e-4, 5e-6)
        // = 5e-6.
        const double hL = std::fmin(oneSidedStep, (r[i] - r[i - 1]) / 2.0);
        const double hR = std::fmin(oneSidedStep, (r[i + 1] - r[i]) / 2.0);
        Vector **T = table.eval(*this, 2, t - hL, 0.0);
        Vector normalLeft;
        const double kL = curvatureFrom(T[1][0], T[2][0], normalLeft);
        T = table.eval(*this, 2, t + hR, 0.0);
        Vector normalRight;
        const double kR = curvatureFrom(T[1][0], T[2][0], normalRight);
        if (direction) *direction = normalizedVector(vectorSum(normalLeft, normalRight));
        return (kL + kR) / 2.0;
    }
    Vector **T = table.eval(*this, 2, t, 0.0);
    const double kappa = curvatureFrom(T[1][0], T[2][0], normal);
    if (direction) *direction = normal;
    return kappa;
}

// Fits the accumulated turning angle against the accumulated leg length over vertices span - 5 to
// span + 3, clamped to 1 to N - 2, and returns the slope. Example: regular legs of length 1
// turning 1.047 each give pairs (1, 1.047), (2, 2.094) and so on, so the slope is 1.047.
double NurbsSurf::polylineCurvature(double t, Vector *direction) {
    Vector ownDirection(3);
    Vector &dir = direction ? *direction : ownDirection;
    dir.resize(3);
    dir.fill(0.0);
    const int N = nuCtrlPts();
    if (N <= 2) return 0.0;
    double tt = t;
    const int span = uKnots->findSpan(tt);

    ZQ::List<c_pair<double, double>> pairs;
    double s = 0.0, theta = 0.0, lastLeg = 0.0, lastAngle = 0.0;
    const int first = span - 5 > 1 ? span - 5 : 1;
    const int last = span + 3 < N - 2 ? span + 3 : N - 2;
    Vector prev, here, next;
    for (int i = first; i <= last; ++i) {
        cartesianControlPoint(i - 1, 0, prev);
        cartesianControlPoint(i, 0, here);
        cartesianControlPoint(i + 1, 0, next);
        const Vector e = vectorDifference(here, prev);
        const Vector d = vectorDifference(next, here);
        const double le = lengthOf(e), ld = lengthOf(d);
        if (le < minLegLength || ld < minLegLength) continue;
        // The direction sums the change of unit leg direction at every vertex with long enough
        // legs, including sharp ones left out of the fit.
        for (int k = 0; k < 3; ++k) dir[k] += d[k] / ld - e[k] / le;
        double c = dotProduct(e, d) / (le * ld);
        // Clamping keeps rounding above 1 from making acos return NaN.
        if (c > 1.0) c = 1.0;
        if (c < -1.0) c = -1.0;
        double angle = std::acos(c);
        if (angle <= maxTurningAngle) {
            if (!std::isfinite(angle)) angle = 0.0;
            s += le;
            theta += angle;
            lastLeg = ld;
            lastAngle = angle;
            pairs.append(c_pair<double, double>(s, theta));
        }
    }
    if (pairs.count > 0) {
        // Near the start, a point at (0, minus the first angle sum) is added to anchor the fit.
        if (span - 5 <= 0) pairs.append(c_pair<double, double>(0.0, -pairs[0].second), true);
        // Near the end, one more point a last leg further on with the last angle added again.
        if (span + 3 >= N - 1) {
            const c_pair<double, double> &tail = pairs.last();
            pairs.append(c_pair<double, double>(tail.first + lastLeg, tail.second + lastAngle));
        }
    }
    dir.normalize();

    double slope = 0.0, intercept = 0.0;
    // No usable vertex, or a singular fit such as a single pair, gives 0.
    if (pairs.count == 0 || !fitLineLeastSquares(pairs, &slope, &intercept)) return 0.0;
    return slope;
}

// 2 x angle / (L1 + L2) at one vertex, clamped to 1 to N - 2. Example: a right-angle corner with
// legs 1 and 1 gives 2 x 1.571 / 2 = 1.571.
double NurbsSurf::polylineVertexCurvature(int vertex, Vector *direction) {
    Vector ownDirection(3);
    Vector &dir = direction ? *direction : ownDirection;
    dir.resize(3);
    const int N = nuCtrlPts();
    if (N <= 2) return 0.0;
    int v = vertex < 1 ? 1 : vertex;
    if (v > N - 2) v = N - 2;
    Vector a, b, c;
    cartesianControlPoint(v - 1, 0, a);
    cartesianControlPoint(v, 0, b);
    cartesianControlPoint(v + 1, 0, c);
    const Vector e = vectorDifference(b, a), d = vectorDifference(c, b);
    const double L1 = lengthOf(e), L2 = lengthOf(d);
    double angle = angleBetween(e, d);
    if (!std::isfinite(angle)) angle = 0.0;
    Vector turn(3);
    for (int k = 0; k < 3; ++k) turn[k] = d[k] / std::fmax(L2, lengthFloor) - e[k] / std::fmax(L1, lengthFloor);
    dir = normalizedVector(turn);
    return 2.0 * angle / std::fmax(L1 + L2, lengthFloor);
}

// Solves the normal equations [sxx sx; sx n] (slope, intercept) = (sxy, sy). Example: pairs (1, 1)
// and (2, 2) give 5s + 3i = 5 and 3s + 2i = 3, so slope 1 and intercept 0.
bool fitLineLeastSquares(const ZQ::List<c_pair<double, double>> &pairs, double *slope, double *intercept) {
    double sxx = 0.0, sx = 0.0, sxy = 0.0, sy = 0.0;
    const int n = pairs.count;
    for (int k = 0; k < n; ++k) {
        const double x = pairs[k].first, y = pairs[k].second;
        sxx += x * x;
        sx += x;
        sxy += x * y;
        sy += y;
    }
    CMatrix A(2, 2);
    A.at(0, 0) = sxx;
    A.at(0, 1) = sx;
    A.at(1, 0) = sx;
    A.at(1, 1) = n;
    // A factorisation that does not return 0 (one pair, or all x equal) gives false with the
    // outputs untouched.
    if (A.factorize(SingularStop, 2.2e-16) != 0) return false;
    Vector b(sxy, sy), x(2);
    A.solve(x, b);
    if (slope) *slope = x[0];
    if (intercept) *intercept = x[1];
    return true;
}

Vector NurbsSurf::unitNormalAt(double u, double v) {
    LocalTable table;
    Vector **T = table.eval(*this, 1, u, v);
    // Su x Sv normalised; its side follows the u, v order.
    return normalizedVector(crossProduct(T[1][0], T[0][1]));
}

// --- arc length ------------------------------------------------------------------------

double NurbsSurf::length() { return curveLength(nullptr); }

// The m = n / 2 abscissae are used at both +x and -x, mapped from [-1, 1] onto [a, b], plus the
// midpoint with weight w[m] for odd n. The sum is scaled by (b - a) / 2.
double NurbsSurf::spanArcLength(NurbsSurf *curve, double a, double b, int n) {
    // n is clamped to 3 to 10.
    n = n < 3 ? 3 : (n > 10 ? 10 : n);
    const double *x = gaussLegendreAbscissae(n);
    const double *w = gaussLegendreWeights(n);
    const int m = n / 2;
    LocalTable table;
    double sum = 0.0;
    for (int g = 0; g < m; ++g)
        sum += w[g] * lengthOf(table.eval(*curve, 1, ((a + b) + (b - a) * x[g]) / 2.0, 0.0)[1][0]);
    for (int g = 0; g < m; ++g)
        sum += w[g] * lengthOf(table.eval(*curve, 1, ((a + b) - (b - a) * x[g]) / 2.0, 0.0)[1][0]);
    if (n % 2 == 1) sum += w[m] * lengthOf(table.eval(*curve, 1, (a + b) / 2.0, 0.0)[1][0]);
    return (b - a) * sum / 2.0;
}

double NurbsSurf::curveLength(Vector *pieces) {
    if (!uKnots) return 0.0;
    const int p = uKnots->p, n = uKnots->n;
    double total = 0.0;
    // Degree 0 or 1: the exact sum of the straight legs between consecutive control points.
    if (p <= 1) {
        // A poly-line: its legs.
        if (pieces) pieces->resize(n > 0 ? n : 0);
        Vector a, b;
        for (int i = 0; i < n; ++i) {
            cartesianControlPoint(i, 0, a);
            cartesianControlPoint(i + 1, 0, b);
            const double leg = lengthOf(vectorDifference(b, a));
            if (pieces) (*pieces)[i] = leg;
            total += leg;
        }
        return total;
    }
    // Degree 2 and above: every knot span by Gauss-Legendre quadrature.
    if (pieces) pieces->resize(n - p + 1);
    // The node count follows the degree, capped at 10; spanArcLength raises anything below 3 to 3.
    const int points = p < 10 ? p : 10;
    for (int i = p; i <= n; ++i) {
        const double a = uKnots->value(i), b = uKnots->value(i + 1);
        // Repeated knots give empty spans, which contribute 0.
        const double piece = b > a ? spanArcLength(this, a, b, points) : 0.0;
        if (pieces) (*pieces)[i - p] = piece;
        total += piece;
    }
    return total;
}

double smoothRamp(double x) {
    const double a = x - 0.2;
    // With a = x - 0.2, the factor a / sqrt(4a^2 + 1) + 0.5 rises from 0 to 1. The result tends to
    // 0.1 far below 0.2 and to x - 0.101 far above it; x = 0.2 gives -0.001 x 0.5 + 0.1 = 0.0995.
    return (a - 0.001) * (a / std::sqrt(4.0 * a * a + 1.0) + 0.5) + 0.1;
}
