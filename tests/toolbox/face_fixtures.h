#pragma once
// Trimmed faces on planar patches whose points equal their parameters: the patch over
// [u0, u1] x [v0, v1] maps (u, v) to (u, v, 0), so that distances in (u, v) and in space agree.

#include <initializer_list>
#include <utility>

#include "containers/vector.h"
#include "nurbs/knots.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "toolbox/topology.h"

namespace face_test {

inline NurbsSurf *makeParameterPlane(double u0, double u1, double v0, double v1)
{
    const knots ku(1, 1, u0, u1, knots::ClampedEnd, knots::Uniform);
    const knots kv(1, 1, v0, v1, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *s = new NurbsSurf(&ku, &kv);
    s->setControlPoint(0, 0, Vector(u0, v0, 0.0));
    s->setControlPoint(1, 0, Vector(u1, v0, 0.0));
    s->setControlPoint(0, 1, Vector(u0, v1, 0.0));
    s->setControlPoint(1, 1, Vector(u1, v1, 0.0));
    return s;
}

// The bilinear patch over the parameters [0, 1]^2 spanning the rectangle [0, a] x [0, b] (z = 0).
inline NurbsSurf *makeUnitParameterPatch(double a, double b)
{
    const knots k(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *s = new NurbsSurf(&k, &k);
    s->setControlPoint(0, 0, Vector(0.0, 0.0, 0.0));
    s->setControlPoint(1, 0, Vector(a, 0.0, 0.0));
    s->setControlPoint(0, 1, Vector(0.0, b, 0.0));
    s->setControlPoint(1, 1, Vector(a, b, 0.0));
    return s;
}

// A parameter curve on `surface` along the straight uv line from a to b, with edge and samples.
inline CParCurve *uvSegment(CParametricGeometry *surface, double au, double av, double bu, double bv)
{
    return new CParCurve(makeLineCurve(Vector(au, av, 0.0), Vector(bu, bv, 0.0)), surface, true);
}

// A loop of straight curves through the corners in order, closed back to the first.
inline CLoop *polygonLoop(CParametricGeometry *surface, std::initializer_list<std::pair<double, double>> corners)
{
    CLoop *loop = new CLoop;
    const std::pair<double, double> *c = corners.begin();
    const int n = int(corners.size());
    for (int i = 0; i < n; ++i) {
        const auto &a = c[i], &b = c[(i + 1) % n];
        loop->curves.append(uvSegment(surface, a.first, a.second, b.first, b.second));
    }
    return loop;
}

// The axis-parallel square [x0, x1] x [y0, y1] as a loop.
inline CLoop *squareLoop(CParametricGeometry *surface, double x0, double y0, double x1, double y1)
{
    return polygonLoop(surface, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// Every curve of the loop starts where the one before it ends (in (u, v), within tol).
inline bool isChained(const CLoop &loop, double tol = 1e-9)
{
    for (int i = 0; i < loop.numCurves(); ++i) {
        double e[2], s[2];
        loop.curveAt(i)->uvEndPointInto(e);
        loop.curveAt(i + 1)->uvStartPointInto(s);
        if (std::abs(e[0] - s[0]) > tol || std::abs(e[1] - s[1]) > tol)
            return false;
    }
    return true;
}

}  // namespace face_test
