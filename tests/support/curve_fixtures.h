#pragma once
// Small curves the tests build directly.

#include <algorithm>
#include <cmath>
#include <vector>

#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"

namespace curvefixture {

// The degree-1 curve through the points (clamped, uniform knots); closed adds the first point again.
inline NurbsSurf *polygonCurve(std::vector<Vector> points, bool closed = false)
{
    if (closed)
        points.push_back(points.front());
    const knots k(int(points.size()) - 1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *c = new NurbsSurf(&k, nullptr);
    c->parametricKind = 0;
    for (size_t i = 0; i < points.size(); ++i)
        c->setControlPoint(int(i), 0, points[i]);
    return c;
}

// A cubic over [0, 1] with a corner at u = 0.5 (a triple knot there): from (0, 0, 0) up to the
// corner (1, 1, 0) and down to (2, 0, 0), every control point scaled by `scale` and moved by
// (shift, shift, shift).
inline NurbsSurf *kinkedCubic(double scale = 1.0, double shift = 0.0)
{
    const double xy[7][2] = {{0, 0}, {0.3, 0.2}, {0.6, 0.5}, {1, 1}, {1.4, 0.5}, {1.7, 0.2}, {2, 0}};
    const double values[11] = {0, 0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1, 1};
    const knots k(Vector(values, 11), 6, 3);
    NurbsSurf *c = new NurbsSurf(&k, nullptr);
    for (int i = 0; i < 7; ++i)
        c->setControlPoint(i, 0, Vector(scale * xy[i][0] + shift, scale * xy[i][1] + shift, shift));
    return c;
}

// The distance of p from the curve by brute force: the nearest of many samples, refined by
// ternary search on the neighbouring sample intervals.
inline double distanceFromCurve(NurbsSurf *c, const Vector &p, int samples = 4000)
{
    const double a = c->startU(), b = c->endU();
    auto d = [&](double u) {
        const Vector q = c->evalPoint(u, 0.0);
        return std::sqrt((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) + (q[2] - p[2]) * (q[2] - p[2]));
    };
    int best = 0;
    double bestD = d(a);
    for (int k = 1; k <= samples; ++k) {
        const double dk = d(a + (b - a) * k / samples);
        if (dk < bestD) bestD = dk, best = k;
    }
    double lo = a + (b - a) * std::max(best - 1, 0) / samples, hi = a + (b - a) * std::min(best + 1, samples) / samples;
    for (int it = 0; it < 100; ++it) {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        (d(m1) < d(m2) ? hi : lo) = d(m1) < d(m2) ? m2 : m1;
    }
    return std::min(bestD, d(0.5 * (lo + hi)));
}

// The largest distance of the curve `moved`, at n + 1 equal parameter steps, from the curve
// `original`.
inline double farthestFromCurve(NurbsSurf *moved, NurbsSurf *original, int n = 200)
{
    double worst = 0.0;
    for (int i = 0; i <= n; ++i)
        worst = std::max(worst, distanceFromCurve(original, moved->evalPoint(moved->startU() + (moved->endU() - moved->startU()) * i / n, 0.0), 400));
    return worst;
}

}  // namespace curvefixture
