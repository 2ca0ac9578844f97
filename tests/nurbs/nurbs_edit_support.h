#pragma once
// Fixtures of the editing tests: a random rational non-uniform bicubic, cyclic
// cubic curves and surfaces on non-uniform periods, and shape comparisons at
// corresponding parameters.

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "nurbs/nurbs_surf.h"
#include "nurbs_test_support.h"

namespace edit_test {

using nurbs_test::makeKnots;

// Knots of the random bicubic: 7 x 7 control points, non-uniform, a double knot in v.
const std::vector<double> kBicubicU = {0, 0, 0, 0, 0.2, 0.45, 0.5, 1, 1, 1, 1};
const std::vector<double> kBicubicV = {0, 0, 0, 0, 0.3, 0.7, 0.7, 2, 2, 2, 2};

inline NurbsSurf *randomBicubic(unsigned seed = 7) {
    return nurbs_test::makeRandomSurface(kBicubicU, 3, kBicubicV, 3, seed);
}

// A cyclic knot vector of degree p whose period [0, T] has the breakpoints t
// (t[0] = 0, ascending, all below T), one control point per breakpoint.
inline knots cyclicKnots(const std::vector<double> &t, double T, int p) {
    const int N = static_cast<int>(t.size());
    auto periodic = [&](int i) {  // unrolled knot i with knot p = t[0]
        int k = i - p;
        double shift = 0.0;
        while (k < 0) {
            k += N;
            shift -= T;
        }
        while (k >= N) {
            k -= N;
            shift += T;
        }
        return t[k] + shift;
    };
    std::vector<double> v(N + p + 1);
    for (int i = 0; i <= N + p; ++i) v[i] = periodic(i);
    return knots(v.data(), N + 2 * p + 1, p, true);
}

const std::vector<double> kCyclicBreaks = {0, 0.15, 0.3, 0.5, 0.62, 0.8, 0.9};
const double kCyclicPeriod = 1.1;

// A closed rational cubic curve of 7 control points on a non-uniform period.
inline NurbsSurf *cyclicCurve(unsigned seed = 3) {
    const knots u = cyclicKnots(kCyclicBreaks, kCyclicPeriod, 3);
    NurbsSurf *c = new NurbsSurf(&u, nullptr);
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> jitter(-0.2, 0.2), weight(0.6, 1.8);
    const int N = c->nuCtrlPts();
    for (int i = 0; i < N; ++i) {
        const double a = 2 * M_PI * i / N;
        c->setControlPointWeighted(i, 0, Vector(std::cos(a) + jitter(gen), std::sin(a) + jitter(gen), jitter(gen)),
                                   weight(gen));
    }
    c->rational = NurbsSurf::isRational(c);
    return c;
}

// A rational bicubic surface cyclic in v (a tube) and clamped in u.
inline NurbsSurf *cyclicTube(unsigned seed = 5) {
    const knots u = makeKnots({0, 0, 0, 0, 0.4, 1, 1, 1, 1}, 3);
    const knots v = cyclicKnots(kCyclicBreaks, kCyclicPeriod, 3);
    NurbsSurf *s = new NurbsSurf(&u, &v);
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> jitter(-0.1, 0.1), weight(0.6, 1.8);
    for (int j = 0; j < s->nvCtrlPts(); ++j)
        for (int i = 0; i < s->nuCtrlPts(); ++i) {
            const double a = 2 * M_PI * j / s->nvCtrlPts();
            s->setControlPointWeighted(
                i, j, Vector(std::cos(a) + jitter(gen), std::sin(a) + jitter(gen), i + jitter(gen)), weight(gen));
        }
    s->rational = NurbsSurf::isRational(s);
    return s;
}

using nurbs_test::distance;

// Takes ownership of a surface made by a builder.
inline std::unique_ptr<NurbsSurf> own(NurbsSurf *s) { return std::unique_ptr<NurbsSurf>(s); }

// An owned copy of a surface.
inline std::unique_ptr<NurbsSurf> copyOf(const NurbsSurf &s) { return std::unique_ptr<NurbsSurf>(new NurbsSurf(s)); }

// Largest |a(x) - b(f(x))| / max(1, |a(x)|) over a grid of parameters of a (about
// `samples` of them, ends included); f maps a's (u, v) to b's.
inline double maxRelativeDeviation(NurbsSurf &a, NurbsSurf &b,
                                   const std::function<void(double &, double &)> &map = nullptr, int samples = 500) {
    const bool surface = a.vKnots->n > 0;
    const int nu = surface ? static_cast<int>(std::ceil(std::sqrt(double(samples)))) : samples;
    const int nv = surface ? nu : 1;
    double worst = 0.0;
    for (int j = 0; j < nv; ++j) {
        for (int i = 0; i < nu; ++i) {
            const double u = a.startU() + (a.endU() - a.startU()) * i / (nu - 1);
            const double v = surface ? a.startV() + (a.endV() - a.startV()) * j / (nv - 1) : 0.0;
            double bu = u, bv = v;
            if (map) map(bu, bv);
            const Vector pa = a.evalPoint(u, v), pb = b.evalPoint(bu, bv);
            worst = std::max(worst, distance(pa, pb) / std::max(1.0, nurbs_test::len(pa)));
        }
    }
    return worst;
}

// The knot values of a vector, index 0 .. n + p + 1.
inline std::vector<double> knotValues(knots &k) {
    std::vector<double> v;
    for (int i = 0; i <= k.n + k.p + 1; ++i) v.push_back(k.value(i));
    return v;
}

// Largest distance between the nets of two surfaces of equal counts (homogeneous).
inline double netDistance(const NurbsSurf &a, const NurbsSurf &b) {
    double worst = 0.0;
    const int count = a.nuCtrlPts() * a.nvCtrlPts();
    for (int k = 0; k < count; ++k) worst = std::max(worst, distance(a.controlNet[k], b.controlNet[k]));
    return worst;
}

}  // namespace edit_test
