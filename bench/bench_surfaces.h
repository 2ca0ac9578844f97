#pragma once
// Test geometry shared by the benchmarks.

#include <cmath>
#include <memory>
#include <random>

#include "numerics/vector.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"

// A wavy bicubic over [0, n - 1]^2 with n x n control points, jittered by a fixed seed.
inline std::unique_ptr<NurbsSurf> makeWavyBicubic(int n) {
    const knots k(n - 1, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<NurbsSurf> s(new NurbsSurf(&k, &k));
    std::mt19937 gen(1);
    std::uniform_real_distribution<double> jitter(-0.2, 0.2);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            s->setControlPoint(i, j, Vector(i + jitter(gen), j + jitter(gen), std::sin(0.5 * i) * std::cos(0.4 * j)));
    return s;
}
