#pragma once
// Two bicubic patches meeting along y = 1 with a crease: A lies in the plane z = 0 over
// [0, 1] x [0, 1] (u along x, v along y), B rises from A's north side at `degrees` over
// [0, 1] x [1, 2] (its south side on A's north side).  Both have 5 x 5 control points on
// the knots {0, 0, 0, 0, 0.5, 1, 1, 1, 1}; a gentle wave on the middle row makes the
// surfaces less regular without changing the crease along the seam.

#include <cmath>
#include <memory>

#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"

namespace g1_fixture {

inline NurbsSurf *patch(double y0, double slopeDegrees, double wave) {
    const knots k = nurbs_test::makeKnots({0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3);
    NurbsSurf *s = new NurbsSurf(&k, &k);
    const double slope = std::tan(slopeDegrees * M_PI / 180.0);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            const double x = i / 4.0, y = j / 4.0;
            const double z = slope * y + (j == 2 ? wave * std::sin(3.0 * x) : 0.0);
            s->setControlPoint(i, j, Vector(x, y0 + y, z));
        }
    return s;
}

// A: the flat patch; B: the raised one.
inline NurbsSurf *flatPatch() { return patch(0.0, 0.0, 0.05); }
inline NurbsSurf *raisedPatch(double degrees) { return patch(1.0, degrees, 0.05); }

// Largest angle in degrees between the two patches' unit normals along the seam y = 1.
inline double largestSeamAngle(NurbsSurf *a, NurbsSurf *b) {
    double worst = 0.0;
    for (int k = 0; k <= 40; ++k) {
        const double u = k / 40.0;
        const Vector na = a->unitNormalAt(u, 1.0), nb = b->unitNormalAt(u, 0.0);
        double c = dotProduct(na, nb);
        c = std::max(-1.0, std::min(1.0, c));
        worst = std::max(worst, std::acos(c) * 180.0 / M_PI);
    }
    return worst;
}

// The central differences (step h) of value() with respect to every component of x, which
// value reads; x is restored.
template <class F>
Vector centralDifferences(F value, Vector &x, double h = 1e-6) {
    Vector out(x.n);
    for (int k = 0; k < x.n; ++k) {
        const double keep = x[k];
        x[k] = keep + h;
        const double fp = value();
        x[k] = keep - h;
        const double fm = value();
        x[k] = keep;
        out[k] = (fp - fm) / (2 * h);
    }
    return out;
}

}  // namespace g1_fixture
