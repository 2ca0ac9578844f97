#pragma once
// Test geometry shared by the benchmarks.

#include <cmath>
#include <memory>
#include <random>

#include "containers/vector.h"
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

// A cubic uv curve across the parameter square of a surface on [0, 1]^2.
inline std::unique_ptr<NurbsSurf> makeUvSpline() {
    const knots k(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<NurbsSurf> c(new NurbsSurf(&k, nullptr));
    const double uv[4][2] = {{0.05, 0.1}, {0.3, 0.9}, {0.7, 0.05}, {0.95, 0.8}};
    for (int i = 0; i < 4; ++i) c->setControlPoint(i, 0, Vector(uv[i][0], uv[i][1], 0.0));
    return c;
}
