/*
 * Computes the curvature of a parametric curve from its first two derivatives as |d1 x d2| /
 * |d1|^3. It integrates that curvature over a parameter interval by Gauss–Legendre quadrature, and
 * sums such integrals over equal parts of the domain.
 */
#include "nurbs/curvature_integral.h"

#include <cmath>

#include "numerics/interval.h"
#include "containers/vector.h"
#include "nurbs/parametric_geometry.h"

namespace {

double curvatureAt(CParametricGeometry *curve, double s) {
    // Entry 0 of rows 1 and 2 of the derivative table serves as the first and the second
    // derivative at s.
    Vector **table = curve->derivatives(2, s, 0.0);
    return curvatureFromDerivatives(table[1][0], table[2][0]);
}

}  // namespace

double curvatureFromDerivatives(const Vector &d1, const Vector &d2) {
    // Components beyond a vector's size stay 0, so a planar derivative is taken as lying in z = 0.
    double x[3] = {0.0, 0.0, 0.0}, y[3] = {0.0, 0.0, 0.0};
    for (int k = 0; k < 3; ++k) {
        if (k < d1.n) x[k] = d1[k];
        if (k < d2.n) y[k] = d2[k];
    }
    const double c[3] = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
    const double cc = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
    double dd = 0.0;
    // The speed uses every component of d1, while the cross product uses only the first three.
    for (int k = 0; k < d1.n; ++k) dd += d1[k] * d1[k];
    const double speed = dd > 0.0 ? std::sqrt(dd) : 0.0;
    return (cc > 0.0 ? std::sqrt(cc) : 0.0) / (speed * speed * speed);
}

double curvatureIntegral(CParametricGeometry *curve, double a, double b, int n) {
    // n is clamped to 3 .. 10. An odd n adds the midpoint with weight w[n / 2]; for example, n 5
    // gives two mirrored pairs plus the midpoint.
    if (n < 3) n = 3;
    if (n > 10) n = 10;
    const double *x = gaussLegendreAbscissae(n);
    const double *w = gaussLegendreWeights(n);
    // The tabulated abscissae are the negative roots: a + b + (b - a) x lies left of the middle.
    double sum = 0.0;
    for (int i = 0; i < n / 2; ++i) sum += w[i] * curvatureAt(curve, (a + b + (b - a) * x[i]) / 2.0);
    for (int i = 0; i < n / 2; ++i) sum += w[i] * curvatureAt(curve, (a + b - (b - a) * x[i]) / 2.0);
    if (n % 2 == 1) sum += w[n / 2] * curvatureAt(curve, (a + b) / 2.0);
    return (b - a) * sum / 2.0;
}

double totalCurvature(CParametricGeometry *curve, int pieces) {
    const Interval range = *curve->domain(0);
    // The domain is cut into pieces + 1 equal parts, so pieces 3 gives quarters, each integrated
    // with 5 points.
    const int m = pieces + 1;
    double sum = 0.0;
    for (int i = 0; i <= pieces; ++i) {
        const double f0 = static_cast<double>(i) / m, f1 = static_cast<double>(i + 1) / m;
        sum += curvatureIntegral(curve, f0 * range.hi + (1.0 - f0) * range.lo, f1 * range.hi + (1.0 - f1) * range.lo, 5);
    }
    return sum;
}
