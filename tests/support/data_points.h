#pragma once
// Small data-point sets for the tests of parametrisation, interpolation and fitting.

#include <algorithm>
#include <vector>

#include "containers/messpunkt.h"
#include "containers/vector.h"
#include "nurbs/nurbs_surf.h"

namespace testsupport {

// An array of points with a subset that selects all of them in order.  Point i gets the
// parameter (u[i], v) when u has an entry for it, else (0, 0).
struct DataPoints {
    CMessPunktArray array;
    CMessPunktSubset subset{array};

    explicit DataPoints(const std::vector<Vector> &positions, const std::vector<double> &u = {}, double v = 0.0) {
        for (std::size_t i = 0; i < positions.size(); ++i)
            array.append(MessPunkt(positions[i], i < u.size() ? Vector(u[i], v) : Vector(0.0, 0.0)));
        subset.selectAll();
    }
    double u(int i) const { return subset[i].uv[0]; }
    std::vector<double> us() const {
        std::vector<double> all;
        for (int i = 0; i < subset.size(); ++i)
            all.push_back(u(i));
        return all;
    }
};

// The largest distance of the subset's points from the curve at their parameters.
inline double largestMiss(NurbsSurf *curve, const CMessPunktSubset &points) {
    double worst = 0.0;
    for (int i = 0; i < points.size(); ++i)
        worst = std::max(worst, norm(vectorDifference(curve->evalPoint(points[i].uv[0], 0), points[i].Point)));
    return worst;
}

}  // namespace testsupport
