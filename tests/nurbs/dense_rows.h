#pragma once
// The dense constraint rows of a surface as equations on the fit steps: a random step
// projected into their null space, applied to the control net.

#include <cmath>
#include <random>
#include <vector>

#include "containers/vector.h"
#include "nurbs/nurbs_surf.h"

namespace denserows {

// The rows from `first` on, orthonormalised (modified Gram-Schmidt; dependent rows dropped).
inline std::vector<std::vector<double>> orthonormalRows(const NurbsSurf &s, int first = 0) {
    std::vector<std::vector<double>> basis;
    for (int r = first; r < s.linearConstraints.count; ++r) {
        const Vector &a = *s.linearConstraints.items[r].coefficients;
        std::vector<double> v(a.data, a.data + a.n);
        for (const auto &q : basis) {
            double d = 0.0;
            for (std::size_t k = 0; k < v.size(); ++k) d += v[k] * q[k];
            for (std::size_t k = 0; k < v.size(); ++k) v[k] -= d * q[k];
        }
        double len = 0.0;
        for (double x : v) len += x * x;
        len = std::sqrt(len);
        if (len < 1e-10) continue;
        for (double &x : v) x /= len;
        basis.push_back(v);
    }
    return basis;
}

// A random step of all fit variables (weights 0) in the null space of the rows.
inline Vector nullSpaceStep(const NurbsSurf &s, unsigned seed, double size = 0.3, int first = 0) {
    const int n = 4 * s.nuCtrlPts() * s.nvCtrlPts();
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> value(-size, size);
    std::vector<double> v(n, 0.0);
    for (int k = 0; k < n; ++k)
        if (k % 4 != 3) v[k] = value(gen);
    for (const auto &q : orthonormalRows(s, first)) {
        double d = 0.0;
        for (int k = 0; k < n; ++k) d += v[k] * q[k];
        for (int k = 0; k < n; ++k) v[k] -= d * q[k];
    }
    Vector step(n);
    for (int k = 0; k < n; ++k) step[k] = v[k];
    return step;
}

// Adds the coordinate steps to the cartesian control points (weights kept).
inline void applyStep(NurbsSurf &s, const Vector &step) {
    for (int j = 0; j < s.nvCtrlPts(); ++j)
        for (int i = 0; i < s.nuCtrlPts(); ++i) {
            Vector d(3);
            for (int c = 0; c < 3; ++c) d[c] = step[s.variableIndex(i, j, c)];
            s.moveControlPointBy(i, j, d);
        }
}

// The coefficients of row r at coordinate c of control point (i, j).
inline double coefficient(const NurbsSurf &s, int r, int i, int j, int c) {
    return (*s.linearConstraints.items[r].coefficients)[s.variableIndex(i, j, c)];
}

}  // namespace denserows
