/*
 * Rebuilds a parametric curve as a NURBS curve on a prescribed knot vector: each function makes a
 * NurbsSurf on that vector, seeds every control point with a point of the curve and hands it to
 * tierToCurve for refinement. The two differ only in the seed parameters, spread evenly over the
 * curve's domain or at arc-length fractions taken from a model's control polygon.
 */
#include "nurbs/knot_vector_curves.h"

#include <vector>

#include "numerics/interval.h"
#include "containers/vector.h"
#include "nurbs/arc_length.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/parametric_geometry.h"
#include "nurbs/tolerance_fit.h"

NurbsSurf *convertWithKnotVector(CParametricGeometry *curve, const knots *k, double tolerance, bool &ok,
                                 bool option)
{
    ok = false;
    if (!curve || !k)
        return nullptr;
    NurbsSurf *result = new NurbsSurf(k, nullptr);
    const int m = result->nuCtrlPts();
    const Interval *d = curve->domain(0);
    // A curve without a domain is sampled over [0, 1].
    const double t0 = d ? d->lo : 0.0, t1 = d ? d->hi : 1.0;
    for (int i = 0; i < m; ++i) {
        const double x = m > 1 ? double(i) / (m - 1) : 0.0;
        result->setControlPoint(i, 0, curve->pointAt(x * t1 + (1.0 - x) * t0, 0.0));
    }
    if (k->endCondition != knots::CyclicEnd) {
        result->fixControlPoint(0, 0);
        result->fixControlPoint(m - 1, 0);
    }
    // result is passed by address, so the pointer returned is the one tierToCurve leaves there.
    ok = tierToCurve(&result, curve, tolerance, nullptr, true, option, true, false, false, 2500);
    return result;
}

NurbsSurf *curveWithPolygonSpacing(NurbsSurf *model, CParametricGeometry *curve)
{
    if (!model || !curve || !model->uKnots)
        return nullptr;
    NurbsSurf *result = new NurbsSurf(model->uKnots, nullptr);
    CArcLengthParametrisation table(curve);
    const int m = result->nuCtrlPts();
    std::vector<double> L(m, 0.0);
    // Example: model legs of length 1, 1 and 2 give L = 0, 1, 2, 4 and seed fractions 0, 0.25,
    // 0.5, 1.
    for (int i = 1; i < m; ++i)
        L[i] = L[i - 1] + norm(vectorDifference(model->cartesianControlPointValue(i, 0),
                                                model->cartesianControlPointValue(i - 1, 0)));
    const double total = L[m - 1];
    for (int i = 0; i < m; ++i) {
        const double f = total > 0.0 ? L[i] / total : (m > 1 ? double(i) / (m - 1) : 0.0);
        const Vector P = curve->pointAt(table.parameterAtFraction(f), 0.0);
        result->setControlPoint(i, 0, P);
    }
    tierToCurve(&result, curve, 0.001, nullptr, true, false, true, false, false, 2500);
    return result;
}
