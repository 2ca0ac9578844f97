// The sampled surface: building the node hash and turning model-space curves into
// parameter-space curves by projection.

#include "formats/discrete_surface.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "containers/messpunkt.h"
#include "nurbs/arc_length_samplers.h"
#include "nurbs/cross_boundary_curve.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/parametric_geometry.h"
#include "numerics/statistics.h"
#include "toolbox/vector3.h"

namespace {

// The values with `extra` equally spaced values inserted between neighbours.
Vector refined(const Vector &values, int extra)
{
    // For the values 0, 1, 3 and extra = 1 this gives 0, 0.5, 1, 2, 3.
    ZQ::List<double> out;
    for (int i = 0; i < values.n; ++i) {
        if (i > 0)
            for (int k = 1; k <= extra; ++k) {
                const double f = double(k) / (extra + 1);
                out.append((1.0 - f) * values[i - 1] + f * values[i]);
            }
        out.append(values[i]);
    }
    Vector v(out.count);
    for (int i = 0; i < out.count; ++i)
        v[i] = out[i];
    return v;
}

}  // namespace

void CDiscreteSurface::build(int nu, int nv)
{
    // Earlier nodes are dropped first, so a second call replaces the sampling.
    nodes.clear();
    Vector gu, gv;
    surface->grevilleU(gu);
    surface->grevilleV(gv);
    const Vector us = refined(gu, nu), vs = refined(gv, nv);
    // With no abscissae nothing is sampled and the cell size is not set; projectCurves reports
    // "degenerate sampled surface" when the cell size is not positive.
    if (us.n == 0 || vs.n == 0)
        return;
    nodes.m_origin = CNodeInfo(surface->pointAt(us[0], vs[0]), us[0], vs[0]);

    const Interval du = *surface->domain(0), dv = *surface->domain(1);
    const Vector a = surface->pointAt(du.lo, dv.lo), b = surface->pointAt(du.hi, dv.lo);
    const Vector c = surface->pointAt(du.hi, dv.hi), d = surface->pointAt(du.lo, dv.hi);
    // The chords join the corner points of the domain; on a 30 by 30 square patch each measures
    // 30, which gives a cell size of 1.
    CStatistics chords;
    chords.add(distance3(b, a));
    chords.add(distance3(c, b));
    chords.add(distance3(c, d));
    chords.add(distance3(d, a));
    nodes.setCellSize(chords.mean() / 30.0);

    for (int i = 0; i < us.n; ++i)
        for (int j = 0; j < vs.n; ++j)
            nodes.insert(CNodeInfo(surface->pointAt(us[i], vs[j]), us[i], vs[j]));
}

bool CDiscreteSurface::nearestNode(const Vector &p, double r, CNodeInfo &found) const
{
    double best2 = 0.0;
    int index = -1;
    const CNodeInfo probe(p, 0.0, 0.0);
    // index receives the position of the nearest node within near, or -1 when no node lies within
    // r.
    const ZQ::List<CNodeInfo> near = nodes.findWithinRadius(probe, r, false, true, &best2, &index);
    if (index < 0)
        return false;
    found = near[index];
    return true;
}

ZQ::List<CParametricGeometry *> CDiscreteSurface::projectCurves(const ZQ::List<CParametricGeometry *> &curves,
                                                                double tol)
{
    ZQ::List<CParametricGeometry *> result;
    if (curves.count == 0)
        return result;
    const double r = nodes.m_dCellSize;
    // The negated test also catches a NaN cell size.
    if (!(r > 0.0)) {
        std::cout << "degenerate sampled surface" << std::endl;
        return result;
    }
    const Vector P = curves[0]->startPoint();
    CNodeInfo start;
    // The search widens to 5 and then 15 cell sizes only when the narrower search finds nothing.
    if (!nearestNode(P, r, start) && !nearestNode(P, 5.0 * r, start) && !nearestNode(P, 15.0 * r, start)) {
        std::cout << "no start value for the trimming curves" << std::endl;
        return result;
    }
    // u and v carry over from sample to sample and from one curve to the next, so only the first
    // curve's start uses a node.
    double u = start.u, v = start.v;
    NurbsSurf *nurbs = dynamic_cast<NurbsSurf *>(surface);
    const Interval uRange = *surface->domain(0), vRange = *surface->domain(1);
    for (int i = 0; i < curves.count; ++i) {
        CParametricGeometry *curve = curves[i];
        ZQ::List<double> params;
        curve->facetCurve(params, tol, false, 2000, false, false, -1.0);
        // Four samples or fewer are replaced by equal arc-length samples, five per unit of length
        // and never fewer than 5; a curve of length 3.2 gets 16.
        if (params.count <= 4) {
            params.clear();
            const int n = std::max(5, int(5.0 * curve->length()));
            equalArcLengthParameters(curve, n, params, 10000);
        }
        CMessPunktArray points;
        for (int k = 0; k < params.count; ++k) {
            const Vector X = curve->pointAt(params[k], 0.0);
            const CVertex<float, 3> x(static_cast<float>(X[0]), static_cast<float>(X[1]), static_cast<float>(X[2]));
            // The sample is projected in single precision, starting from the current u and v and
            // kept within the surface's domain.
            projector.project(surface, x, u, v, uRange, vRange);
            points.append(MessPunkt(X, Vector(u, v)));
        }
        // On a surface that is not a NurbsSurf the samples are still projected, so u and v move
        // on, but no curve is added.
        if (!nurbs)
            continue;
        // A null answer from crossBoundaryCurve adds nothing, so the result can hold fewer curves
        // than the input.
        if (NurbsSurf *uv = crossBoundaryCurve(nurbs, curve->isClosed(), points, true, 1e-5, 2))
            result.append(uv);
    }
    return result;
}
