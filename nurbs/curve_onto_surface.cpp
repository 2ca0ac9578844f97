/*
 * Pulls row 0 of a curve onto a surface. In each pass the curve is sampled at refined breakpoints,
 * and each sample is projected onto the surface starting from the previous sample's foot point.
 * The pass records the largest distance, inserts knots at the midpoints of the spans whose samples
 * lie beyond tol, and then interpolates new control points through the surface points found for
 * the Greville abscissae. The surface parameters of that refit are kept so that, once the passes
 * fail, a strip's second row can be flattened into the tangent planes at those points.
 */
#include "nurbs/curve_onto_surface.h"

#include <iostream>
#include <memory>

#include "containers/set.h"
#include "numerics/statistics.h"
#include "nurbs/interpolate_knots.h"
#include "nurbs/knots.h"
#include "nurbs/nearest_parameters.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/projection_problems.h"
#include "nurbs/tolerance_fit.h"

namespace {

// Passes run from 0 to 10, so eleven in all; the last one inserts no knots and only refits.
const int lastPass = 10;

// The control points of row 0 recomputed through the surface points found for the
// Greville abscissae; `found` receives their surface parameters.
void refitRow(NurbsSurf *curve, CParametricGeometry *surface, double uStart, double vStart,
              ZQ::List<MatchG1::CParPos> &found) {
    Vector G;
    curve->uKnots->greville(G);
    // Each refit starts from the given start parameters and then carries (u, v) from one Greville
    // point to the next, so every projection begins near the previous foot point.
    double u = uStart, v = vStart;
    // After the call, found holds exactly one entry per Greville value, in the same order, even
    // when the interpolation below fails.
    found.truncate(0);
    CMessPunktArray records;
    for (int k = 0; k < G.n; ++k) {
        projectPointOnSurface(surface, curve->pointAt(G[k], 0.0), u, v);
        // Each surface point is tied to its own Greville abscissa as parameter (G[k], 0), so
        // interpolating on the curve's own u knots gives one control point per point.
        records.append(MessPunkt(surface->pointAt(u, v), Vector(G[k], 0.0)));
        found.append(MatchG1::CParPos(float(u), float(v)));
    }
    CMessPunktSubset all(records);
    all.selectAll();
    std::unique_ptr<NurbsSurf> fresh(interpolateWithKnotVector(curve->uKnots, all));
    if (!fresh) {
        std::cout << "Interpolation to a new curve failed." << std::endl;
        return;
    }
    // Only row 0 is overwritten, and only up to the smaller of the two control-point counts.
    for (int i = 0; i < fresh->nuCtrlPts() && i < curve->nuCtrlPts(); ++i)
        curve->controlPointRef(i, 0) = fresh->controlPointAt(i, 0);
}

// Row 1 of a strip: every leg from row 0 loses its component along the surface normal at
// the Greville parameters.
void turnLegsIntoTangentPlanes(NurbsSurf *strip, CParametricGeometry *surface,
                               const ZQ::List<MatchG1::CParPos> &found) {
    // Entry j of found belongs to Greville value j, which is paired here with control point j of
    // the strip.
    for (int j = 0; j < found.count && j < strip->nuCtrlPts(); ++j) {
        const Vector N = surface->unitNormalAt(found[j].u, found[j].v);
        const Vector P0 = strip->cartesianControlPointValue(j, 0);
        // D is the leg from row 0 to row 1; subtracting (D·N)N keeps only its part in the tangent
        // plane. For example, D = (1, 0, 2) and N = (0, 0, 1) give along = 2 and D = (1, 0, 0).
        Vector D = vectorDifference(strip->cartesianControlPointValue(j, 1), P0);
        const double along = dotProduct(D, N);
        for (int c = 0; c < 3; ++c)
            D[c] -= along * N[c];
        strip->setCartesianControlPointAt(j, 1, vectorSum(P0, D));
    }
}

}  // namespace

bool tierToCurveOnSurface(NurbsSurf **curveRef, CParametricGeometry *surface, double tol,
                          ZQ::List<MatchG1::CParPos> &params, double &maxErr) {
    NurbsSurf *curve = *curveRef;
    double uStart = 0.0, vStart = 0.0;
    // A list holding one entry per control point (last index + 1) is taken as supplied parameters,
    // and only its first entry is read.
    if (params.count == curve->uKnots->n + 1) {
        uStart = params[0].u;
        vStart = params[0].v;
    } else {
        nearestSurfaceParameters(surface, uStart, vStart, curve->startPoint(), 10);
    }
    ZQ::List<MatchG1::CParPos> greville;
    for (int pass = 0; pass <= lastPass; ++pass) {
        CStatistics stats;
        ZQ::Set<int> spans;
        params.truncate(0);
        const int p = curve->uKnots->p;
        // The refinement argument is the degree, raised to 3 for a degree-1 curve.
        const Vector samples = refinedBreakpoints(curve, p == 1 ? 3 : p);
        double u = uStart, v = vStart;
        for (int k = 0; k < samples.n; ++k) {
            const float d = projectPointOnSurface(surface, curve->pointAt(samples[k], 0.0), u, v);
            stats.add(d);
            params.append(MatchG1::CParPos(float(u), float(v)));
            // spans is a set, so a span holding several far samples is marked once.
            if (d > tol)
                markKnotSpan(spans, curve, samples[k]);
        }
        maxErr = stats.max;
        // Success returns before any refit, so the curve keeps the shape that was just sampled and
        // a strip's row 1 is left untouched.
        if (maxErr < tol)
            return true;
        if (pass < lastPass)
            insertSpanMidpoints(curve, spans, nullptr);
        refitRow(curve, surface, uStart, vStart, greville);
        // Reached after a pass whose maxErr was not below tol; a maxErr equal to tol, or not a
        // number, ends the passes here.
        if (!(maxErr > tol))
            break;
    }
    // The tangent-plane step uses the Greville parameters from the last refit.
    if (curve->vKnots && curve->vKnots->n != 0)
        turnLegsIntoTangentPlanes(curve, surface, greville);
    return maxErr < tol;
}
