/*
 * Rebuilds curves by sampling them with a curvature-based step. It walks from the middle of the
 * knot range to both ends to make a polyline, and can interpolate a smooth curve through that
 * polyline. It also intersects a straight line with a surface by turning the line into a long
 * segment and refining a curve-surface intersection from the given surface parameters.
 */
#include "nurbs/curve_rebuilding.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

#include "containers/list.h"
#include "numerics/interval.h"
#include "containers/messpunkt.h"
#include "containers/vector.h"
#include "nurbs/curve_interpolation.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"
#include "nurbs/curve_surface_intersection.h"
#include "nurbs/line_curve.h"

namespace {

// The parameter step at t after which the osculating circle departs from the tangent by
// the tolerance.
double curvatureStep(NurbsSurf *curve, double t, double tolerance, double smallest, Vector **&table)
{
    // The curvature is floored at 2.2e-16 so the division stays finite on straight pieces. For
    // example, tolerance 0.01 with k = 1 gives sqrt(0.0201) ≈ 0.1418, which speed 2 turns into a
    // parameter step of about 0.0709.
    const double k = std::max(curve->curvature(t), 2.2e-16);
    // The derivative table is reused across calls through the reference and freed once in
    // curvatureStepPolyline.
    table = curve->evalDerivatives(1, t, 0.0, table);
    const double speed = norm(table[1][0]);
    if (speed == 0.0)
        return smallest;
    return std::max(std::sqrt(2.0 * tolerance / k + tolerance * tolerance) / speed, smallest);
}

}  // namespace

NurbsSurf *curvatureStepPolyline(NurbsSurf *curve, double tolerance)
{
    if (!curve || !curve->uKnots)
        return nullptr;
    Vector B;
    curve->uKnots->breakpoints(B, 0);
    // m0 is the midpoint between the first and last breakpoints, and both walks start from it.
    const double m0 = 0.5 * (B[0] + B[B.n - 1]);
    const double s = curve->startU(), e = curve->endU();
    // The least step of 1/1000 of the domain bounds the number of steps in each walk.
    const double smallest = (e - s) / 1000.0;
    Vector **table = nullptr;
    std::vector<double> ahead, behind;
    for (double t = m0; t < e;) {
        // Clamping to e makes the last entry exactly e and ends the loop.
        t = std::min(e, t + curvatureStep(curve, t, tolerance, smallest, table));
        ahead.push_back(t);
    }
    for (double t = m0; t > s;) {
        t = std::max(s, t - curvatureStep(curve, t, tolerance, smallest, table));
        behind.push_back(t);
    }
    freeDerivativeTable(table, 2);

    // behind is reversed so that the parameters ascend from s through m0 to e.
    std::vector<double> params(behind.rbegin(), behind.rend());
    params.push_back(m0);
    params.insert(params.end(), ahead.begin(), ahead.end());
    const int m = int(params.size());
    // The degree is 1, or 0 when only one parameter was produced.
    const knots k(m - 1, std::min(1, m - 1), 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *polyline = new NurbsSurf(&k, nullptr);
    for (int i = 0; i < m; ++i)
        polyline->setControlPoint(i, 0, curve->evalPoint(params[i], 0.0));
    return polyline;
}

NurbsSurf *polyToNurbs2(NurbsSurf *curve, double tolerance, int degree)
{
    NurbsSurf *poly = curvatureStepPolyline(curve, tolerance);
    if (!poly)
        return nullptr;
    CMessPunktArray points(poly->nuCtrlPts());
    for (int i = 0; i < poly->nuCtrlPts(); ++i)
        points.append(MessPunkt(poly->cartesianControlPointValue(i, 0), Vector(0.0, 0.0)));
    NurbsSurf *result = interpolateCurve(points, 2, degree, true, false);
    // The label "poly.getp()" prints the input curve's control-point count.
    std::cout << "polyToNurbs2 tol=" << tolerance << " poly.getp()=" << curve->nuCtrlPts()
              << " new=" << (result ? result->nuCtrlPts() : 0) << std::endl;
    // The polyline is freed here; the caller owns the result.
    delete poly;
    return result;
}

double intersectLineWithSurface(NurbsSurf *surface, const CLine &line, double &u, double &v)
{
    const Vector S = surface->evalPoint(u, v);
    // If the line's origin lies on S(u, v), L is 0 and both ends of the segment coincide.
    const double L = 100.0 * norm(vectorDifference(line.origin, S));
    CMessPunktArray ends(2);
    for (double side : {-1.0, 1.0}) {
        Vector P(line.origin);
        for (int c = 0; c < 3; ++c)
            P[c] += side * L * line.direction[c];
        ends.append(MessPunkt(P, Vector(0.0, 0.0)));
    }
    NurbsSurf *segment = polylineThroughArray(ends, 0);
    // When no segment can be built, u and v stay unchanged and the distance from the origin to S
    // is returned.
    if (!segment)
        return norm(vectorDifference(line.origin, S));

    CMessPunktArray start(1);
    start.append(MessPunkt(S, Vector(0.5, 0.0)));
    CMessPunktSubset one(start);
    one.selectAll();
    // PointInversion writes its result into start[0].uv, starting from 0.5, so t0 is the segment
    // parameter used as the starting guess for t.
    PointInversion(segment, &one, 10);
    const double t0 = start[0].uv[0];

    CMessPunktArray results;
    CCurveSurfaceIntersection record;
    findCurveSurfaceIntersection(surface, segment, u, v, t0, &results, 0.001, &record);
    // The record is read whether or not the refinement succeeded, so gap also reports the miss
    // when no intersection was found.
    u = record.params[0];
    v = record.params[1];
    const double t = record.params[2];
    const double gap = norm(vectorDifference(surface->evalPoint(u, v), segment->evalPoint(t, 0.0)));
    delete segment;
    return gap;
}
