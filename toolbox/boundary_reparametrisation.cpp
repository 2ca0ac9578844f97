/*
 * Resamples a surface on a grid whose parameters blend the arc-length parametrisations of opposite
 * boundaries, then fits a new surface on uniform knots through the samples. Each u value mixes the
 * bottom and top boundary tables, weighted by the row fraction j / nV. Each v value mixes the left
 * and right tables, weighted by i / nU. Rows near a boundary therefore follow that boundary's
 * spacing.
 */
#include "toolbox/boundary_reparametrisation.h"

#include <algorithm>
#include <fstream>

#include "containers/grid.h"
#include "containers/messpunkt.h"
#include "numerics/interval.h"
#include "numerics/point_records.h"
#include "nurbs/arc_length.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/grid_interpolation.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "platform/debug_file.h"

namespace {

// Blend of two boundary tables at the fraction r, the weight of `second` being s; with
// cubic degree the inner points next to each end are pulled 0.3 towards their neighbours.
double blendedParameter(CArcLengthParametrisation &first, CArcLengthParametrisation &second, int i, int n,
                        double s, bool cubic)
{
    auto at = [&](int k) {
        const double r = (double)k / n;
        // For example, s = 0.25 and r = 0.5 give 0.75 times the first table's parameter at half
        // its length plus 0.25 times the second's.
        return s * second.parameterAtFraction(r) + (1.0 - s) * first.parameterAtFraction(r);
    };
    double t = at(i);
    if (cubic) {
        // The pull goes towards the plain blend at(i - 1), not towards an already pulled
        // neighbour; for n = 3, point 1 is also n - 2 and gets both pulls.
        if (i == 1 || i == 2) t = 0.7 * t + 0.3 * at(i - 1);
        if (i == n - 1 || i == n - 2) t = 0.7 * t + 0.3 * at(i + 1);
    }
    return t;
}

}  // namespace

NurbsSurf *reparametriseByBoundaryArcLength(NurbsSurf *surface, int pU, int pV, int nU, int nV)
{
    if (!surface) return nullptr;
    nU = std::max(nU, 1);
    nV = std::max(nV, 1);
    // The degree is at least 1, at most 20 and at most the count; for example, pU = 5 with nU = 3
    // gives 3.
    pU = std::min(std::min(std::max(pU, 1), 20), nU);
    pV = std::min(std::min(std::max(pV, 1), 20), nV);
    const int endU = surface->uKnots && surface->uKnots->endCondition == knots::CyclicEnd ? knots::CyclicEnd
                                                                                          : knots::ClampedEnd;
    const int endV = surface->vKnots && surface->vKnots->endCondition == knots::CyclicEnd ? knots::CyclicEnd
                                                                                          : knots::ClampedEnd;
    // The domain [0, nU - pU + 1] gives each of the nU - pU + 1 spans the length 1.
    const knots kU(nU, pU, 0.0, nU - pU + 1, endU, knots::Uniform);
    const knots kV(nV, pV, 0.0, nV - pV + 1, endV, knots::Uniform);

    const Interval du = *surface->domain(0), dv = *surface->domain(1);
    // The third argument picks the iso direction: 3 for the v = constant borders, 2 for the u =
    // constant ones.
    CIsoParametricCurve S(surface, dv.lo, 3), N(surface, dv.hi, 3), W(surface, du.lo, 2), E(surface, du.hi, 2);
    CArcLengthParametrisation tS(&S), tN(&N), tW(&W), tE(&E);

    ZQ::Grid<MessPunkt> grid(nU + 1, nV + 1);
    for (int i = 0; i <= nU; ++i)
        for (int j = 0; j <= nV; ++j) {
            const double r = (double)i / nU, s = (double)j / nV;
            const double u = blendedParameter(tS, tN, i, nU, s, pU == 3);
            const double v = blendedParameter(tW, tE, j, nV, r, pV == 3);
            MessPunkt *p = grid.at(i, j);
            p->Point = surface->evalPoint(u, v);
            // The uv stored with each sample gives the fit its base parameters.
            p->uv = Vector(u, v);
        }
    NurbsSurf *result = paramFromBase(grid, &kU, &kV, true, false, 3, 3, nullptr, 1e-6);
    // On a failed fit every sample is written to the debug stream, one per line, if that stream
    // opens.
    if (!result) {
        std::ofstream out;
        if (Platform::openDebugStream(out, "c:/tmp/mp.mp"))
            for (int i = 0; i <= nU; ++i)
                for (int j = 0; j <= nV; ++j) {
                    writeMessPunkt(out, *grid.at(i, j));
                    out << std::endl;
                }
    }
    return result;
}
