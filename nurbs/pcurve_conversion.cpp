/*
 * Builds the parameter-plane curve of a 3D curve lying on a NURBS surface. euclidianToPCurve only
 * passes NurbsSurf surfaces on to ConsToPCurve. ConsToPCurve samples the curve and projects the
 * samples onto the surface in curve order, each projection starting from the previous sample's (u,
 * v). It then tries three fits in turn: crossBoundaryCurve on the measured points, interpolation
 * of the (u, v) points when asked, and approximation of the polyline through them. A cyclic result
 * finally has its seam moved to the parameter point of the first sample.
 */
#include "nurbs/pcurve_conversion.h"

#include <cmath>
#include <iostream>

#include "containers/list.h"
#include "containers/messpunkt.h"
#include "platform/stopwatch.h"
#include "containers/vector.h"
#include "nurbs/arc_length.h"
#include "nurbs/arc_length_samplers.h"
#include "nurbs/curve_interpolation.h"
#include "nurbs/knots.h"
#include "nurbs/nearest_parameters.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/cross_boundary_curve.h"
#include "nurbs/parametric_geometry.h"
#include "nurbs/point_approximation.h"
#include "nurbs/projection_problems.h"
#include "nurbs/line_curve.h"

NurbsSurf *euclidianToPCurve(CParametricGeometry *curve, CParametricGeometry *surface, int degree, double tolerance)
{
    if (NurbsSurf *nurbs = dynamic_cast<NurbsSurf *>(surface))
        return ConsToPCurve(curve, nurbs, false, degree, tolerance);
    std::cout << "Euclidian to PCurve must fail on Non-Nurbs-Surfaces, sorry" << std::endl;
    return nullptr;
}

NurbsSurf *ConsToPCurve(CParametricGeometry *curve, NurbsSurf *surface, bool interpolate, int degree, double tolerance)
{
    if (!curve || !surface)
        return nullptr;
    // The estimated length sets the longest chord the faceting may keep, 0.05 L0, so even a nearly
    // straight curve is split into about twenty chords or more.
    const double L0 = estimatedCurveLength(curve, 20, false);
    ZQ::List<double> params;
    curve->facetCurve(params, 0.001, false, 10000, false, false, 0.05 * L0);
    debugLog << "ConsToPCurve:: tList.getCard()=" << params.size() << " dTol=" << 0.001 << std::endl;
    // Only two parameters means only the domain ends came back; the curve is then resampled by arc
    // length, e.g. length 3.2 gives n = max(5, 16) = 16.
    if (params.size() == 2) {
        params.clear();
        const int n = std::max(5, int(5.0 * curve->length()));
        equalArcLengthParameters(curve, n, params, 10000);
    }

    CMessPunktArray points(params.size());
    for (int i = 0; i < params.size(); ++i)
        points.append(MessPunkt(curve->pointAt(params[i], 0.0), Vector(params[i], 0.0)));
    if (points.count > 0) {
        double u = 0.0, v = 0.0;
        // Only the first point gets a start search; u and v then carry over through the loop, so
        // each later projection starts at its predecessor's result and follows the curve.
        nearestSurfaceParameters(surface, u, v, points[0].Point, 10);
        for (int i = 0; i < points.count; ++i) {
            projectPointOnSurface(surface, points[i].Point, u, v);
            points[i].uv = Vector(u, v);
        }
    }

    const bool closed = curve->isClosed();
    // The fit tolerance is 1000 * 1e-8 = 1e-5.
    NurbsSurf *result = crossBoundaryCurve(surface, closed, points, true, 1000.0 * 1e-8, degree);
    if (!result) {
        // The fallback fits work in the parameter plane, so each point becomes (u, v, 0).
        for (int i = 0; i < points.count; ++i)
            points[i].Point = Vector(points[i].uv[0], points[i].uv[1], 0.0);
        if (interpolate) {
            CMessPunktSubset all(points);
            all.selectAll();
            result = interpolateCurve(all, 2, degree, true, closed);
        }
    }
    if (!result) {
        // This is the last resort, and the only other fit when interpolate is false.
        // approximateControlPoints reads only the polyline's control points into a new curve, so
        // the polyline is deleted right after.
        NurbsSurf *polyline = polylineThroughArray(points, closed ? 1 : 0);
        result = approximateControlPoints(polyline, tolerance, degree, 0, 0, 1);
        delete polyline;
    }

    if (result && result->uKnots && result->uKnots->endCondition == knots::CyclicEnd && points.count > 0) {
        const Vector q(points[0].uv[0], points[0].uv[1], 0.0);
        double t = result->startU();
        // The start point may lie near either end of the cyclic parameter range; if the projection
        // from startU lands more than 0.001 away, it is retried from endU.
        if (projectPointOnCurve(result, q, t) > 0.001) {
            t = result->endU();
            projectPointOnCurve(result, q, t);
        }
        result->moveSeam(t, false);
    }
    return result;
}
