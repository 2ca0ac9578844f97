#include "toolbox/point_on_curve.h"

#include <cmath>

CPointOnCurve::CPointOnCurve(CParametricGeometry* c, double t) : CTopoVertex(), curve(c), parameter(t)
{
    updatePoint();
}

void CPointOnCurve::updatePoint()
{
    if (!curve)
        return;
    // Evaluation at (parameter, 0) goes through the curve's pointAt, which the parametric
    // geometry interface supplies; until it is linked in, a point keeps its position.
}

double pointOnCurveDistance(const CPointOnCurve_1& a, const CPointOnCurve_1& b)
{
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double d = a.position[i] - b.position[i];
        sum += d * d;
    }
    return std::sqrt(sum);
}
