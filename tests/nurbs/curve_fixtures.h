#pragma once
// Small curves and surfaces for the tests of curves on surfaces and of chains:
// straight segments on a given domain, planes, a rational octant of the unit
// sphere with a pole, a rational quarter cylinder, and distances.

#include <cmath>
#include <vector>

#include "containers/vector.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/projection_problems.h"
#include "nurbs_test_support.h"

#include <algorithm>

namespace curve_fixtures {

using nurbs_test::distance;

// Largest distance of `samples` + 1 evenly spaced points of the source from c, each
// projection warm-started at the previous foot.
inline double largestDeviation(CParametricGeometry *source, NurbsSurf *c, int samples) {
    double s = c->startU(), worst = 0.0;
    const double a = source->startU(), b = source->endU();
    for (int k = 0; k <= samples; ++k) {
        const Vector P = source->pointAt(a + (b - a) * k / samples, 0.0);
        projectPointOnCurve(c, P, s);
        worst = std::max(worst, distance(P, c->pointAt(s, 0.0)));
    }
    return worst;
}

// The straight segment from a to b as a degree-1 curve on [t0, t1].
inline NurbsSurf *segment(const Vector &a, const Vector &b, double t0 = 0.0, double t1 = 1.0) {
    return nurbs_test::makeCurve({t0, t0, t1, t1}, 1, {a, b});
}

// The plane S(u, v) = (u + skew v, v, 0) on [0, 1] x [0, 1].
inline NurbsSurf *plane(double skew = 0.0) {
    const knots lin = nurbs_test::makeKnots({0, 0, 1, 1}, 1);
    NurbsSurf *s = new NurbsSurf(&lin, &lin);
    s->setControlPoint(0, 0, Vector(0, 0, 0));
    s->setControlPoint(1, 0, Vector(1, 0, 0));
    s->setControlPoint(0, 1, Vector(skew, 1, 0));
    s->setControlPoint(1, 1, Vector(1 + skew, 1, 0));
    return s;
}

// The octant x, y, z >= 0 of the unit sphere as a rational biquadratic: u runs
// along the meridian from the equator (u = 0) to the pole (u = 1), v along the
// equator from (1, 0, 0) to (0, 1, 0).  Sv vanishes at the pole.
inline NurbsSurf *sphereOctant() {
    const knots q = nurbs_test::makeKnots({0, 0, 0, 1, 1, 1}, 2);
    NurbsSurf *s = new NurbsSurf(&q, &q);
    const double h = std::sqrt(0.5);
    const double px[3] = {1, 1, 0}, pz[3] = {0, 1, 1}, pw[3] = {1, h, 1};
    const double cx[3] = {1, 1, 0}, cy[3] = {0, 1, 1}, cw[3] = {1, h, 1};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            s->setControlPointWeighted(i, j, Vector(px[i] * cx[j], px[i] * cy[j], pz[i]), pw[i] * cw[j]);
    s->rational = NurbsSurf::isRational(s);
    return s;
}

// A rational quarter cylinder of radius 1 about the z axis: u along the arc from
// (1, 0, z) to (0, 1, z), v along z from 0 to 1.
inline NurbsSurf *quarterCylinder() {
    const knots q = nurbs_test::makeKnots({0, 0, 0, 1, 1, 1}, 2);
    const knots lin = nurbs_test::makeKnots({0, 0, 1, 1}, 1);
    NurbsSurf *s = new NurbsSurf(&q, &lin);
    const double h = std::sqrt(0.5);
    const double x[3] = {1, 1, 0}, y[3] = {0, 1, 1}, w[3] = {1, h, 1};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            s->setControlPointWeighted(i, j, Vector(x[i], y[i], double(j)), w[i]);
    s->rational = NurbsSurf::isRational(s);
    return s;
}

}  // namespace curve_fixtures
