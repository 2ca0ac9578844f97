#include "nurbs/point_on_curve.h"

#include <cmath>

#include "containers/vector.h"
#include "nurbs/parametric_geometry.h"

CPointOnCurve::CPointOnCurve(CParametricGeometry* c, double t) : CTopoVertex(), curve(c), parameter(t)
{
    updatePoint();
}

void CPointOnCurve::updatePoint()
{
    if (!curve)
        return;
    const Vector P = curve->pointAt(parameter, 0.0);
    for (int i = 0; i < 3; ++i)
        position[i] = P[i];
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
