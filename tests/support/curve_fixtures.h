#pragma once
// Small curves the tests build directly.

#include <vector>

#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"

namespace curvefixture {

// The degree-1 curve through the points (clamped, uniform knots); closed adds the first point again.
inline NurbsSurf *polygonCurve(std::vector<Vector> points, bool closed = false)
{
    if (closed)
        points.push_back(points.front());
    const knots k(int(points.size()) - 1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *c = new NurbsSurf(&k, nullptr);
    c->parametricKind = 0;
    for (size_t i = 0; i < points.size(); ++i)
        c->setControlPoint(int(i), 0, points[i]);
    return c;
}

}  // namespace curvefixture
