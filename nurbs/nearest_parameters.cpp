/*
 * Finds start parameters near a point. For a curve it takes the best facet segment of its
 * faceting. For a NURBS surface it runs point inversion from a grid of start values, and for other
 * surfaces it repeatedly halves a parameter box towards its nearest corner. For a NURBS curve it
 * inverts from the nearest of its samples. The functions keep no state, and all return true except
 * the sampling search.
 */
#include "nurbs/nearest_parameters.h"

#include <cfloat>
#include <cmath>
#include <memory>

#include "containers/list.h"
#include "numerics/geometry_solvers.h"
#include "numerics/interval.h"
#include "containers/messpunkt.h"
#include "containers/vector.h"
#include "nurbs/boundary_curves.h"
#include "nurbs/constraint.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/parametric_geometry.h"
#include "nurbs/point_inversion.h"
#include "nurbs/sampling.h"

namespace {

// The facet parameters of the geometry for the search (dTol 1.0, no verification;
// a bare chord is faceted again with verification).
void searchFacets(CParametricGeometry *geometry, ZQ::List<double> &params) {
    geometry->facetCurve(params, 1.0, false, 2000, false, false, -1);
    if (params.count == 2) geometry->facetCurve(params, 1.0, true, 2000, false, false, -1);
}

}  // namespace

bool nearestCurveParameter(CParametricGeometry *geometry, const Vector &point, double &parameter) {
    ZQ::List<double> params;
    searchFacets(geometry, params);
    CParametricGeometry *searched = geometry;
    std::unique_ptr<CCONS> side;
    // With no facets the geometry is taken as a surface, and `side` owns its boundary curve until
    // return. A null boundary leaves params empty.
    if (params.count == 0) {
        // A surface: its uvSouth boundary curve stands in for it.
        side.reset(boundaryCons(geometry, uvSouth));
        searched = side.get();
        if (searched) searched->facetCurve(params, 1.0, false, 2000, false, false, -1);
    }
    // With no segment, parameter is left as it came in and the result is still true.
    if (params.count == 0) return true;

    const double q[3] = {point[0], point[1], point[2]};
    double previous[3], current[3];
    // derivatives(0, t, 0.0)[0][0] is the point at t. Each pair of consecutive facet points forms
    // a segment scored with the query point.
    const Vector &first = searched->derivatives(0, params[0], 0.0)[0][0];
    for (int k = 0; k < 3; ++k) previous[k] = first[k];
    // A segment whose score is not below this start value never sets parameter.
    double best = 3.4028234663852886e38;
    for (int i = 1; i < params.count; ++i) {
        const Vector &p = searched->derivatives(0, params[i], 0.0)[0][0];
        for (int k = 0; k < 3; ++k) current[k] = p[k];
        // The lowest blendFactor wins, and strict < keeps the first of equal scores. Example:
        // params 0.2 and 0.4 give parameter 0.3.
        const double e = blendFactor(previous, current, q, 3, nullptr);
        if (e < best) {
            best = e;
            parameter = 0.5 * params[i] + 0.5 * params[i - 1];
        }
        for (int k = 0; k < 3; ++k) previous[k] = current[k];
    }
    return true;
}

bool nearestSurfaceParameters(CParametricGeometry *surface, double &u, double &v, const Vector &point, int n) {
    NurbsSurf *nurbs = dynamic_cast<NurbsSurf *>(surface);
    if (!nurbs) return nearestSurfaceParametersBySubdivision(surface, u, v, point, n);
    if (n < 1) n = 1;

    // Start values run from lo to hi in n steps per direction. Example: n 2 gives u at lo, middle
    // and hi, so 9 records.
    const Interval ur = *surface->domain(0), vr = *surface->domain(1);
    const Vector query(point[0], point[1], point[2]);
    CMessPunktArray records((n + 1) * (n + 1));
    for (int i = 0; i <= n; ++i) {
        const double a = static_cast<double>(i) / n;
        for (int j = 0; j <= n; ++j) {
            const double b = static_cast<double>(j) / n;
            records.append(MessPunkt(query, Vector(a * ur.hi + (1.0 - a) * ur.lo, b * vr.hi + (1.0 - b) * vr.lo)));
        }
    }
    CMessPunktSubset all(records);
    all.selectAll();
    // PointInversion refines each record's uv and dist2 in place, with 20 as its iteration
    // argument.
    PointInversion(nurbs, &all, 20);

    // The smallest dist2 wins, and the first of equal values is kept. If no dist2 is below DBL_MAX
    // (for example NaN), u and v stay untouched.
    double best = DBL_MAX;
    for (int k = 0; k < records.count; ++k) {
        const MessPunkt &record = records.items[k];
        if (record.dist2 < best) {
            best = record.dist2;
            u = record.uv[0];
            v = record.uv[1];
        }
    }
    return true;
}

bool nearestSurfaceParametersBySubdivision(CParametricGeometry *surface, double &u, double &v, const Vector &point,
                                           int n) {
    const Interval ur = *surface->domain(0), vr = *surface->domain(1);
    double uLow = ur.lo, uHigh = ur.hi, vLow = vr.lo, vHigh = vr.hi;
    double best = DBL_MAX;
    // The domain centre is kept only if no corner distance ever falls below DBL_MAX.
    double bestU = 0.5 * ur.lo + 0.5 * ur.hi, bestV = 0.5 * vr.lo + 0.5 * vr.hi;
    int su = 0, sv = 0;
    // Each round evaluates the box's four corners and halves it in both directions towards the
    // best corner so far. A round with no improvement reuses the earlier side flags. Example: on
    // [0,1]² with nearest corner (1,0), the next box is u [0.5,1], v [0,0.5]. The answer is always
    // an evaluated corner.
    for (int round = 0; round <= n; ++round) {
        const double corners[4][2] = {{uLow, vLow}, {uHigh, vLow}, {uHigh, vHigh}, {uLow, vHigh}};
        const int sides[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int c = 0; c < 4; ++c) {
            const Vector &p = surface->derivatives(0, corners[c][0], corners[c][1])[0][0];
            double d2 = 0.0;
            for (int k = 0; k < 3; ++k) d2 += (p[k] - point[k]) * (p[k] - point[k]);
            const double d = d2 > 0.0 ? std::sqrt(d2) : 0.0;
            if (d < best) {
                best = d;
                su = sides[c][0];
                sv = sides[c][1];
                bestU = corners[c][0];
                bestV = corners[c][1];
            }
        }
        const double uMid = 0.5 * uLow + 0.5 * uHigh, vMid = 0.5 * vLow + 0.5 * vHigh;
        Interval nextU, nextV;
        nextU.set(su == 0 ? uLow : uMid, su == 0 ? uMid : uHigh);
        nextV.set(sv == 0 ? vLow : vMid, sv == 0 ? vMid : vHigh);
        uLow = nextU.lo;
        uHigh = nextU.hi;
        vLow = nextV.lo;
        vHigh = nextV.hi;
    }
    u = bestU;
    v = bestV;
    return true;
}

bool nearestParameterBySampling(Vector p, NurbsSurf *curve, double *t, double *dist) {
    if (!curve) return false;
    CMessPunktArray samples;
    samples.reserve(25);
    sampleCurve(samples, 25, curve, false, false);
    int nearest = -1;
    double best = 0.0;
    for (int i = 0; i < samples.count; ++i) {
        // The distance is Euclidean, and the first of equal distances is kept.
        const double d = std::sqrt(squaredNorm(vectorDifference(p, samples.items[i].Point)));
        if (nearest < 0 || d < best) {
            best = d;
            nearest = i;
        }
    }
    // With no sample, *t and *dist are not written.
    if (nearest < 0) return false;
    CMessPunktArray probe;
    // The probe starts at the nearest sample's parameters. After inversion, uv[0] is the curve
    // parameter and dist2 the squared distance left.
    probe.append(MessPunkt(p, samples.items[nearest].uv));
    CMessPunktSubset subset(probe);
    subset.selectAll();
    PointInversion(curve, &subset, 20);
    *t = probe.items[0].uv[0];
    if (dist) *dist = std::sqrt(probe.items[0].dist2);
    return true;
}
