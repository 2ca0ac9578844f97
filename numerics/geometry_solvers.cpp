// Small closed-form geometric helpers.

#include "numerics/geometry_solvers.h"

#include <cmath>

CTransform::CTransform() {
    // The diagonal of the left 3 x 3 block is one and every other element is zero, the translation
    // column included.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] = i == j ? 1.0 : 0.0;
}

void CTransform::setTranslation(const Vector &v) {
    // v needs at least three components.
    for (int i = 0; i < 3; ++i) m[i][3] = v.data[i];
}

Vector &CTransform::transformPoint(Vector &result, const Vector &v) const {
    // The result is built in a temporary, so result may be the same Vector as v.
    Vector r(3);
    for (int i = 0; i < 3; ++i) {
        double s = 0.0;
        for (int j = 0; j < 3; ++j) s += m[i][j] * v.data[j];
        r.data[i] = s + m[i][3];
    }
    result = r;
    return result;
}

void closestPointsOfLines(const CLine &A, const CLine &B, double *sOut, double *tOut, Vector &point,
                          double *gapOut) {
    const Vector &a = A.direction, &b = B.direction;
    const Vector d = vectorDifference(B.origin, A.origin);
    const Vector h = crossProduct(a, b);
    *gapOut = dotProduct(d, h);
    // The outputs are set before the parallel test, so every path writes all of them.
    point.fill(0.0);
    *sOut = 0.0;
    *tOut = 0.0;
    const double ab = dotProduct(a, b);
    // The system [ab 1; 1 ab] has determinant ab^2 - 1, zero when ab = ±1 for unit directions;
    // factorize returning 1 is taken as that parallel case.
    CMatrix M(2, 2);
    M.at(0, 0) = ab;
    M.at(0, 1) = 1.0;
    M.at(1, 0) = 1.0;
    M.at(1, 1) = ab;
    if (M.factorize(SingularStop, 2.2e-16) == 1) {  // parallel lines
        *sOut = *tOut = *gapOut = 1e20;
        point = lerp(A.origin, B.origin, 0.5);
        return;
    }
    // The right-hand side (d.b, d.a) is solved for (s, t).
    const Vector rhs(dotProduct(d, b), dotProduct(d, a));
    Vector g(2);
    M.solve(g, rhs);
    *sOut = g.data[0];
    *tOut = g.data[1];
    Vector p = A.pointAt(g.data[0]);
    const double half = 0.5 * *gapOut;
    // The shift by half the gap along h moves the point between the two lines; with a zero gap it
    // stays at A.pointAt(s).
    for (int i = 0; i < p.n && i < h.n; ++i) p.data[i] += half * h.data[i];
    point = p;
}

double lerpByIndex(const double *p, const double *q, int i, int n) {
    // Example: i = 2, n = 5 gives x = 0.5, the midpoint; with n of 0 or 1, x = i.
    const double x = double(i) / (n < 2 ? 1.0 : double(n - 1));
    return *p * (1.0 - x) + *q * x;
}

Vector &multiplyTransposedDense(Vector &result, const Vector &x, const CMatrix &A) {
    result.resize(A.cols);
    result.fill(0.0);
    for (int i = 0; i < A.rows; ++i) {
        const Vector &row = A.row(i);
        // limit keeps the inner loop inside both result and the current row.
        const int limit = result.n < row.n ? result.n : row.n;
        for (int j = 0; j < limit; ++j) result.data[j] += x.data[i] * row.data[j];
    }
    return result;
}

int subtractArrays(const Vector &a, const Vector &b, Vector &r) {
    for (int i = 0; i < r.n; ++i) r.data[i] = a.data[i] - b.data[i];
    return r.n;
}

int indexOfMaxAbs(const Vector &v) {
    int best = 0;
    for (int i = 1; i < v.n; ++i)
        if (std::fabs(v.data[i]) > std::fabs(v.data[best])) best = i;
    return best;
}

int clampIndex(int i, int lo, int hi) {
    if (i < lo) return lo;
    if (i >= hi) return hi - 1;
    return i;
}

int cyclicIndex(int a, int n) {
    if (n <= 1) return 0;
    // C++ % keeps the sign of a, so -1 % 5 = -1 is shifted to 4.
    int r = a % n;
    if (r < 0) r += n;
    return r;
}
