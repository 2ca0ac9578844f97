#pragma once
// Test geometry shared by the benchmarks.

#include <cmath>
#include <memory>
#include <random>

#include "numerics/vector.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"

// A wavy bicubic over about [0, n - 1]^2 with n x n control points on uniform clamped knots,
// jittered by a fixed seed; a and b set the waves in x and y.
inline std::unique_ptr<NurbsSurf> makeWavyBicubic(int n, double a = 0.5, double b = 0.4) {
    const knots k(n - 1, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<NurbsSurf> s(new NurbsSurf(&k, &k));
    std::mt19937 gen(1);
    std::uniform_real_distribution<double> jitter(-0.2, 0.2);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            s->setControlPoint(i, j, Vector(i + jitter(gen), j + jitter(gen), std::sin(a * i) * std::cos(b * j)));
    return s;
}
