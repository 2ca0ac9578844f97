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

// The largest distance of the curve `moved`, at n + 1 equal parameter steps, from the curve
// `original`: for each point the nearest of 400 samples of `original`, refined by a ternary
// search between that sample's neighbours.
inline double farthestFromCurve(NurbsSurf *moved, NurbsSurf *original, int n = 200)
{
    const double a = original->startU(), b = original->endU();
    const int m = 400;
    double worst = 0.0;
    for (int i = 0; i <= n; ++i) {
        const Vector P = moved->evalPoint(moved->startU() + (moved->endU() - moved->startU()) * i / n, 0.0);
        auto off = [&](double t) {
            const Vector Q = original->evalPoint(t, 0.0);
            return std::sqrt((P[0] - Q[0]) * (P[0] - Q[0]) + (P[1] - Q[1]) * (P[1] - Q[1]) + (P[2] - Q[2]) * (P[2] - Q[2]));
        };
        int best = 0;
        double bestOff = off(a);
        for (int k = 1; k <= m; ++k) {
            const double d = off(a + (b - a) * k / m);
            if (d < bestOff) best = k, bestOff = d;
        }
        double lo = a + (b - a) * std::max(best - 1, 0) / m, hi = a + (b - a) * std::min(best + 1, m) / m;
        for (int k = 0; k < 60; ++k) {
            const double t1 = lo + (hi - lo) / 3.0, t2 = hi - (hi - lo) / 3.0;
            if (off(t1) < off(t2))
                hi = t2;
            else
                lo = t1;
        }
        worst = std::max(worst, std::min(off(0.5 * (lo + hi)), bestOff));
    }
    return worst;
}

}  // namespace curvefixture
