/*
 * Builds point-on-curve vertices and the small helpers around them: the constructor evaluates the
 * position once from the curve, updatePoint evaluates it again after the curve or parameter
 * changes, and the free functions compare positions, build a straight curve between two vertices
 * and order points by parameter on one curve.
 */
#include "nurbs/point_on_curve.h"

#include <cmath>

#include "containers/vector.h"
#include "nurbs/line_curve.h"
#include "nurbs/parametric_geometry.h"

CPointOnCurve::CPointOnCurve(CParametricGeometry* c, double t) : CTopoVertex(), curve(c), parameter(t)
{
    // Without a curve the position keeps the value its default construction gave it.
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

bool isWithinDistance(const CVertex<double, 3>& a, const CVertex<double, 3>& b, double tol)
{
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double d = a[i] - b[i];
        sum += d * d;
    }
    return std::sqrt(sum) < tol;
}

NurbsSurf* makeLineCurveBetween(const CVertex<double, 3>& a, const CVertex<double, 3>& b)
{
    return makeLineCurve(Vector(a[0], a[1], a[2]), Vector(b[0], b[1], b[2]));
}

bool lessOnSameCurve(const CPointOnCurve& a, const CPointOnCurve& b)
{
    return a.curve == b.curve && a.parameter < b.parameter;
}
