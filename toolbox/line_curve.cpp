/*
 * Builds degree-1 NurbsSurf curves with no v knots from given points, copying the first three
 * components of each point into a control point. Each call returns a new curve, or null, that the
 * caller must delete.
 */
#include "toolbox/line_curve.h"

#include "numerics/vector.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"

NurbsSurf *makeLineCurve(const Vector &a, const Vector &b)
{
    knots k(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *curve = new NurbsSurf(&k, nullptr);
    curve->setControlPoint(0, 0, Vector(a[0], a[1], a[2]));
    curve->setControlPoint(1, 0, Vector(b[0], b[1], b[2]));
    return curve;
}

NurbsSurf *makeClosedPolylineCurve(const Vector *points, int count)
{
    if (!points || count < 2)
        return nullptr;
    knots k(count - 1, 1, 0.0, 1.0, knots::CyclicEnd, knots::Uniform);
    NurbsSurf *curve = new NurbsSurf(&k, nullptr);
    for (int i = 0; i < count; ++i)
        curve->setControlPoint(i, 0, Vector(points[i][0], points[i][1], points[i][2]));
    return curve;
}
