/*
 * Joins several curves into one cubic. Each curve is sampled into data points, and the edgeroll
 * tracer orders the samples into a chain unless the caller keeps their order. A polyline through
 * the ordered points is approximated within tol by a cubic. When the chain left some samples out,
 * that cubic is refitted to every sample.
 */
#include "mesh/curve_joins.h"

#include <algorithm>

#include "containers/messpunkt.h"
#include "mesh/edge_roll.h"
#include "nurbs/arc_length_samplers.h"
#include "nurbs/curve_conversion.h"
#include "nurbs/knots.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_approximation.h"
#include "nurbs/point_inversion.h"

namespace {

// The cubic approximation of the polyline through `order`, refitted to the samples of
// `refitTo` when one is given.
NurbsSurf *approximateChain(CMessPunktSubset &order, bool closed, double tol, CMessPunktSubset *refitTo) {
    NurbsSurf *P = polylineThroughSubset(order, closed ? 1 : 0);
    if (!P)
        return nullptr;
    NurbsSurf *R = approximateControlPoints(P, tol, 3, 0, 0, 1);
    delete P;
    if (R && refitTo) {
        // The refit runs in three steps: grid start parameters, then point inversion with 20
        // iterations, then five Newton fitting steps with the result as its own reference.
        R->gridStartParameters(*refitTo, 6, 1, 0);
        PointInversion(R, refitTo, 20);
        R->fitSurfaceNewton(refitTo, &R, 5, false, true, 1, nullptr, 1.0, 0.0, -1.0);
    }
    return R;
}

// The tracer's chain through all samples.
void traceChain(CMessPunktSubset &all, CMessPunktSubset &chain) {
    edgeroll(&all, &chain, 0, 5, 0, -1, 0.0, 1.0, Vector(), 0, nullptr, nullptr);
}

}  // namespace

NurbsSurf *joinCurvesByApproximation(ZQ::Array<NurbsSurf *> &curves, double tol) {
    if (curves.count == 1) {
        // A single curve is converted directly, and the ok flag is not read.
        bool ok = false;
        return toNurbsLengthChecked(curves[0], tol, 3, true, true, true, true, &ok);
    }
    CMessPunktArray samples;
    for (int c = 0; c < curves.count; ++c) {
        NurbsSurf *curve = curves[c];
        const double s = curve->startU(), e = curve->endU();
        // For curves below degree 2, the control points themselves are the samples, with
        // parameters k / (count - 1). The max keeps a single control point from dividing by zero.
        if (curve->uKnots->p < 2) {
            const int count = curve->nuCtrlPts();
            for (int k = 0; k < count; ++k) {
                double w = 1.0;
                samples.append(MessPunkt(curve->pointAndWeight(k, 0, w), Vector(double(k) / std::max(count - 1, 1), 0.0)));
            }
        } else {
            // Higher-degree curves get at least 100 intervals, or 2 per unit of length when that
            // is more. Each sample keeps its curve parameter.
            const int M = std::max(100, int(2.0 * curve->curveLength(nullptr)));
            for (int k = 0; k <= M; ++k) {
                const double t = double(k) / M, u = (1 - t) * s + t * e;
                samples.append(MessPunkt(curve->evalPoint(u, 0.0), Vector(u, 0.0)));
            }
        }
    }
    CMessPunktSubset all(samples), chain(samples);
    all.selectAll();
    traceChain(all, chain);
    // With fewer than four points in the chain, nothing is built.
    if (chain.size() < 4)
        return nullptr;
    return approximateChain(chain, false, tol, chain.size() < all.size() ? &all : nullptr);
}

NurbsSurf *joinCurvesByArcLengthSamples(ZQ::List<CParametricGeometry *> &curves, double tol, double spacing,
                                        bool keepOrder) {
    CMessPunktArray samples;
    for (int c = 0; c < curves.count; ++c) {
        ZQ::List<double> parameters;
        spacedArcLengthParameters(curves[c], spacing, parameters, 10000);
        for (int k = 0; k < parameters.count; ++k)
            samples.append(MessPunkt(curves[c]->pointAt(parameters[k], 0.0), Vector(0.0, 0.0)));
    }
    CMessPunktSubset all(samples);
    all.selectAll();
    if (!keepOrder) {
        CMessPunktSubset chain(samples);
        traceChain(all, chain);
        // Without keepOrder the samples take the tracer's chain order, and any sample it skipped
        // drops out of all.
        all.indices.assign(chain.indices);
    }
    // Only a single closed input curve gives a closed polyline. With keepOrder all holds every
    // sample, so no refit happens.
    const bool closed = curves.count == 1 && curves[0]->isClosed();
    // Samples the chain left out: the cubic is refitted to the chain.
    return approximateChain(all, closed, tol, all.size() < samples.count ? &all : nullptr);
}
