#pragma once
// Surfaces and curves with known intersections for the intersection tests: planar
// patches, a rational sphere, a cyclic tube, straight lines and circles.

#include <cmath>
#include <vector>

#include "containers/vector.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"

namespace intersection_test {

// The bilinear patch o + u a + v b, u and v in [0, 1].
inline NurbsSurf *makePlanePatch(const Vector &o, const Vector &a, const Vector &b) {
    const knots k(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *s = new NurbsSurf(&k, &k);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
            s->setControlPoint(i, j, Vector(o[0] + i * a[0] + j * b[0], o[1] + i * a[1] + j * b[1],
                                            o[2] + i * a[2] + j * b[2]));
    return s;
}

// The exact rational sphere of radius r around c: the quadratic full circle (u)
// swept along the quadratic half circle from the south pole to the north pole (v).
inline NurbsSurf *makeSphere(double r, const Vector &c) {
    const double h = std::sqrt(0.5);
    const double circle[9][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
    const double meridian[5][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}};  // (radius, height)
    const double wu[9] = {1, h, 1, h, 1, h, 1, h, 1}, wv[5] = {1, h, 1, h, 1};
    const knots u = nurbs_test::makeKnots({0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1}, 2);
    const knots v = nurbs_test::makeKnots({0, 0, 0, 0.5, 0.5, 1, 1, 1}, 2);
    NurbsSurf *s = new NurbsSurf(&u, &v);
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 9; ++i) {
            const Vector p(c[0] + r * meridian[j][0] * circle[i][0], c[1] + r * meridian[j][0] * circle[i][1],
                           c[2] + r * meridian[j][1]);
            s->setControlPointWeighted(i, j, p, wu[i] * wv[j]);
        }
    s->rational = NurbsSurf::isRational(s);
    return s;
}

using nurbs_test::makeTube;

// The straight line from a (t = 0) to b (t = 1) as a degree-1 curve.
inline NurbsSurf *makeSegment(const Vector &a, const Vector &b) {
    return nurbs_test::makeCurve({0, 0, 1, 1}, 1, {a, b});
}

// The exact circle of radius r around c in the plane z = c.z (t in [0, 1]).
inline NurbsSurf *makeCircleAt(double r, const Vector &c) {
    NurbsSurf *circle = nurbs_test::makeCircle(r);
    for (int i = 0; i < circle->nuCtrlPts(); ++i) {
        double w = 1.0;
        const Vector p = circle->pointAndWeight(i, 0, w);
        circle->setControlPointWeighted(i, 0, Vector(p[0] + c[0], p[1] + c[1], p[2] + c[2]), w);
    }
    return circle;
}

using nurbs_test::distance;

}  // namespace intersection_test
