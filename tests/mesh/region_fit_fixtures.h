#pragma once
// A four-sided region on a generated height field: the mesh and its four boundary curves.

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "containers/array.h"
#include "nurbs/nurbs_surf.h"
#include "tests/mesh/surface_fit_fixtures.h"

namespace regionfixture {

inline double bump(double x, double y)
{
    return 0.2 * std::exp(-((x - 0.5) * (x - 0.5) + (y - 0.5) * (y - 0.5)) / 0.05);
}

// The degree-1 curve through `samples + 1` points of the height field h along the segment from
// (x0, y0) to (x1, y1).
inline NurbsSurf *sideOnField(double x0, double y0, double x1, double y1, int samples,
                              const std::function<double(double, double)> &h)
{
    const knots k(samples, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *c = new NurbsSurf(&k, nullptr);
    for (int i = 0; i <= samples; ++i) {
        const double t = double(i) / samples, x = x0 + t * (x1 - x0), y = y0 + t * (y1 - y0);
        c->setControlPoint(i, 0, Vector(x, y, h(x, y)));
    }
    return c;
}

// The four sides of the rectangle [x0, x0 + w] x [0, 1] on h in loop order, each running against
// the side facing it.
struct Region {
    std::vector<std::unique_ptr<NurbsSurf>> owned;
    ZQ::Array<CParametricGeometry *> boundary;

    Region(double w, const std::function<double(double, double)> &h, int samples = 20, double x0 = 0.0)
    {
        const int su = int(std::ceil(samples * w));
        const double x1 = x0 + w;
        add(sideOnField(x0, 0, x1, 0, su, h));
        add(sideOnField(x1, 0, x1, 1, samples, h));
        add(sideOnField(x1, 1, x0, 1, su, h));
        add(sideOnField(x0, 1, x0, 0, samples, h));
    }
    void add(NurbsSurf *c)
    {
        owned.emplace_back(c);
        boundary.append(c);
    }
};

}  // namespace regionfixture
