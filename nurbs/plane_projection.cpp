// Plane projection of curves and the adapters of curve lists and point arrays.
#include "nurbs/plane_projection.h"

#include "containers/array.h"
#include "numerics/interval.h"
#include "nurbs/control_polygon_turns.h"
#include "nurbs/curve_conversion.h"
#include "nurbs/curve_interpolation.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/skinning.h"

NurbsSurf *projectCurveOntoPlane(CParametricGeometry *curve, const CPlane &plane) {
    if (!curve) return nullptr;
    // A NURBS curve is projected directly; any other curve is first converted.
    NurbsSurf *source = dynamic_cast<NurbsSurf *>(curve);
    NurbsSurf *converted = nullptr;
    if (!source) {
        converted = toNurbsLengthChecked(curve, 0.005, 3, false, false, true, true, nullptr);
        if (!converted) return nullptr;
        source = converted;
    }
    // The copy keeps knots and weights. Orthogonal projection is affine, so projecting each
    // control point projects the whole curve.
    NurbsSurf *result = new NurbsSurf(*source);
    const int n = source->nuCtrlPts();
    Vector p;
    for (int i = 0; i < n; ++i) {
        source->cartesianControlPoint(i, 0, p);
        result->setCartesianControlPoint(i, 0, plane.project(p));
    }
    // converted is null for a NURBS input, and deleting null does nothing.
    delete converted;
    unfoldControlPolygon(result);
    return result;
}

NurbsSurf *midCurveOfIndexed(ZQ::List<NurbsSurf *> &curves, int degree, int closed, Vector *parameters,
                             double fraction, int orient) {
    // skinCurvesByMidCurve takes an array, so the list's pointers are copied into one; the int
    // flags count as true when nonzero.
    ZQ::Array<NurbsSurf *> row(curves.count);
    for (int i = 0; i < curves.count; ++i) row.append(curves[i]);
    return skinCurvesByMidCurve(row, degree, closed != 0, parameters, fraction, orient != 0);
}

NurbsSurf *interpolateArrayOnKnots(knots *kv, CMessPunktArray &points, int mode) {
    CMessPunktSubset subset(points);
    subset.selectAll();
    // The parametrization writes each point's parameter into its uv, which interpolateWithKnots
    // then uses.
    parametrizeByControlPolygon(subset, kv, 0);
    return interpolateWithKnots(kv, subset, mode);
}
