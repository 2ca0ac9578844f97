/*
 * Searches by brute force. At each half-degree angle it projects every point onto the turned axes,
 * and it keeps the bounds whose extent product is smallest.
 */
#include "mesh/min_area_rectangle.h"

#include <cfloat>
#include <cmath>

namespace {

// The first value sets both extremes; later ones raise the largest or else lower the smallest.
void extend(double value, bool first, double &lo, double &hi)
{
    // The else-if chain holds, because a value above hi cannot also be below lo once lo <= hi.
    if (first) {
        lo = hi = value;
    } else if (value > hi) {
        hi = value;
    } else if (value < lo) {
        lo = value;
    }
}

}  // namespace

bool minAreaRectangle(const ZQ::List<CVertex<float, 2>> &points, ZQ::List<CVertex<float, 2>> &corners,
                      double &angleDegrees, double margin)
{
    double bestArea = DBL_MAX;
    angleDegrees = -1.0;
    double best[4] = {0.0, 0.0, 0.0, 0.0};  // umin, umax, vmin, vmax
    // 0.5 is exact in binary, so the loop runs exactly 180 angles, 0 through 89.5. At 90 degrees
    // the frame would only repeat 0 with u and v swapped.
    for (double angle = 0.0; angle < 90.0; angle += 0.5) {
        const double a = angle * 3.141592653589793 / 180.0;
        const double c = std::cos(a);
        const double s = std::sin(a);
        double umin = 0.0, umax = 0.0, vmin = 0.0, vmax = 0.0;
        for (int i = 0; i < points.count; ++i) {
            const double x = points.items[i][0];
            const double y = points.items[i][1];
            extend(x * c + y * s, i == 0, umin, umax);
            extend(-x * s + y * c, i == 0, vmin, vmax);
        }
        const double area = std::fabs(umax - umin) * std::fabs(vmax - vmin);
        // The strict less-than keeps the earliest angle on ties. With no points every area is 0,
        // so angle 0 wins.
        if (area < bestArea) {
            bestArea = area;
            angleDegrees = angle;
            best[0] = umin;
            best[1] = umax;
            best[2] = vmin;
            best[3] = vmax;
        }
    }
    const double m = margin;
    const double corner[4][2] = {{best[0] - m, best[2] - m},
                                 {best[1] + m, best[2] - m},
                                 {best[1] + m, best[3] + m},
                                 {best[0] - m, best[3] + m}};
    // The corners are appended, not assigned: anything already in the list stays ahead of them,
    // and the result is then false.
    for (const double *k : corner)
        corners.append(CVertex<float, 2>(float(k[0]), float(k[1])));
    return corners.count == 4;
}
