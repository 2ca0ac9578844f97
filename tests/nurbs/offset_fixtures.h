#pragma once
// Surfaces for the tests of offsets, silhouettes and curvature: an exact cylinder, a bicubic
// patch over a quarter cylinder, and a flat patch of given knot vectors; and a closed cubic
// near a circle on a cyclic knot vector.

#include <gtest/gtest.h>

#include <cmath>

#include "containers/grid.h"
#include "nurbs/grid_interpolation.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs_test_support.h"

namespace offset_fixtures {

// The exact cylinder of radius r about the z axis from z = z0 (v = 0) to z1 (v = 1): u runs
// counter-clockwise round the axis from (r, 0), so the normal Su x Sv points outwards.
inline NurbsSurf *cylinder(double r, double z0, double z1) {
    NurbsSurf *circle = nurbs_test::makeCircle(r);
    const knots line = nurbs_test::makeKnots({0, 0, 1, 1}, 1);
    NurbsSurf *s = new NurbsSurf(circle->uKnots, &line);
    for (int i = 0; i < circle->nuCtrlPts(); ++i)
        for (int j = 0; j < 2; ++j) {
            double w = 1.0;
            Vector p = circle->pointAndWeight(i, 0, w);
            p[2] = j == 0 ? z0 : z1;
            s->setControlPointWeighted(i, j, p, w);
        }
    s->rational = NurbsSurf::isRational(s);
    delete circle;
    return s;
}

// A non-rational bicubic patch of n x n control points on uniform clamped knots over [0, 1]
// interpolating the quarter cylinder of radius r about the z axis, u along the arc from
// (r, 0, z) to (0, r, z) (normal outwards), v along z from 0 to h, at its Greville grid.
inline NurbsSurf *bicubicQuarterCylinder(double r, int n, double h) {
    const knots k(n - 1, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    Vector g;
    k.greville(g);
    ZQ::Grid<MessPunkt> grid(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double a = 0.5 * M_PI * g[i];
            *grid.at(i, j) = MessPunkt(Vector(r * std::cos(a), r * std::sin(a), h * g[j]), Vector(g[i], g[j]));
        }
    return paramFromBase(grid, &k, &k, true, false, 3, 3, nullptr, 1e-20);
}

// The flat patch S(u, v) = (sx u, sy v, 0) over [0, 1] x [0, 1] on clamped uniform knots of
// nu control points and degree pu in u (nv, pv in v); normal +z.
inline NurbsSurf *flatPatch(int nu, int pu, int nv, int pv, double sx = 1.0, double sy = 1.0) {
    const knots ku(nu - 1, pu, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    const knots kv(nv - 1, pv, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *s = new NurbsSurf(&ku, &kv);
    Vector gu, gv;
    ku.greville(gu);
    kv.greville(gv);
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) s->setControlPoint(i, j, Vector(sx * gu[i], sy * gv[j], 0.0));
    return s;
}

// A closed cubic on a cyclic uniform knot vector whose m control points lie evenly on the
// circle of radius r in the plane z = 0, counter-clockwise from (r, 0) (a curve close to a
// circle of radius about 0.96 r for m = 12).
inline NurbsSurf *cyclicCircle(double r, int m) {
    const knots k(m - 1, 3, 0.0, 1.0, knots::CyclicEnd, knots::Uniform);
    NurbsSurf *c = new NurbsSurf(&k, nullptr);
    for (int i = 0; i < c->nuCtrlPts(); ++i) {
        const double a = 2.0 * M_PI * i / c->nuCtrlPts();
        c->setControlPoint(i, 0, Vector(r * std::cos(a), r * std::sin(a), 0.0));
    }
    return c;
}

// The same degree, end condition and knot values.
inline void expectSameKnots(const knots *a, const knots *b) {
    ASSERT_EQ(a->n, b->n);
    ASSERT_EQ(a->p, b->p);
    EXPECT_EQ(a->endCondition, b->endCondition);
    for (int i = 0; i <= a->n + a->p + 1; ++i)
        EXPECT_DOUBLE_EQ(const_cast<knots *>(a)->value(i), const_cast<knots *>(b)->value(i)) << i;
}

}  // namespace offset_fixtures
