#pragma once
// Small helpers several toolbox tests share: an owning list of curves, a straight line, the
// control points of a curve and the area of a planar polygon.

#include <cstddef>
#include <memory>
#include <vector>

#include "containers/list.h"
#include "containers/vector.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"

namespace toolbox_test {

// Curves the test hands over as a list; deleted with it.
struct OwnedCurveList {
    ZQ::List<NurbsSurf *> list;
    ~OwnedCurveList()
    {
        for (int i = 0; i < list.count; ++i)
            delete list.items[i];
    }
};

// The straight line from a to b.
inline std::unique_ptr<NurbsSurf> line(const Vector &a, const Vector &b)
{
    return std::unique_ptr<NurbsSurf>(makeLineCurve(a, b));
}

// The Cartesian control points of the curve c, in order.
inline std::vector<Vector> controlPoints(NurbsSurf *c)
{
    std::vector<Vector> out;
    for (int i = 0; i < c->nuCtrlPts(); ++i)
        out.push_back(c->cartesianControlPointValue(i, 0));
    return out;
}

// The signed area of the closed polygon with the corners (xy[0], xy[1]), (xy[2], xy[3]), ...:
// positive when counter-clockwise.
inline double shoelace(const std::vector<double> &xy)
{
    double sum = 0.0;
    const std::size_t n = xy.size() / 2;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        sum += xy[2 * i] * xy[2 * j + 1] - xy[2 * j] * xy[2 * i + 1];
    }
    return 0.5 * sum;
}

}  // namespace toolbox_test
