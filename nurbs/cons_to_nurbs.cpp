#include "nurbs/cons_to_nurbs.h"

#include <cfloat>
#include <cmath>
#include <iostream>
#include <vector>

#include "containers/list.h"
#include "containers/vertex.h"
#include "numerics/point_statistics.h"
#include "numerics/interval.h"
#include "containers/messpunkt.h"
#include "numerics/statistics.h"
#include "containers/vector.h"
#include "nurbs/curve_interpolation.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/parameter_curves.h"
#include "nurbs/parametric_geometry.h"
#include "nurbs/point_approximation.h"
#include "nurbs/projection_problems.h"

namespace {

const double radiansToDegrees = 57.29577951308232;

// How the refinement passes differ between their users.
struct PassRules {
    int lastPass;       // the pass counter at which the loop ends
    bool guardResult;   // discard interpolants with more than 10000 control points or unhealthy knots
};

// What the passes leave for the caller's verdict.
struct PassOutcome {
    double keptMax = DBL_MAX;  // largest sample distance of the curve kept
    double mean = DBL_MAX;     // mean sample distance of the last pass
    double bestMean = DBL_MAX; // smallest mean of all passes
    bool interrupted = false;  // an interpolation failed; the curve kept before is the answer
};

MessPunkt dataPoint(CParametricGeometry *curve, double t, double u)
{
    return MessPunkt(curve->pointAt(t, 0.0), Vector(u, 0.0));
}

// Interpolates the data points, each point that coincides with the one before it (within
// 1e-12 of the points' extent) left out: a curve on a surface stands still where its uv curve
// runs beyond the surface's domain (the surface holds its edge there), and points repeated
// there would make the knots of the interpolation collapse.
NurbsSurf *interpolateAll(CMessPunktSubset &subset, int degree, bool closed)
{
    const CMessPunktArray &points = *subset.base;
    double extent = 0.0;
    for (int i = 1; i < points.count; ++i)
        extent = std::max(extent, norm(vectorDifference(points.items[i].Point, points.items[0].Point)));
    subset.clear();
    for (int i = 0; i < points.count; ++i)
        if (subset.size() == 0 ||
            norm(vectorDifference(points.items[i].Point, subset[subset.size() - 1].Point)) > 1e-12 * extent)
            subset.append(i);
    NurbsSurf *c = interpolateCurve(subset, 2, degree, true, closed);
    if (!c)
        c = interpolateCurve(subset, 2, degree, false, closed);
    return c;
}

// The interpolation passes: interpolate the data points, project samples at
// j / (degree + 1) of every facet span onto the interpolant (single precision, each
// projection starting where the previous one ended), mark the spans around samples
// farther than tol and put a mid point into each marked span.  The curve of the
// smaller mean distance is kept.  params and points stay aligned and grow in place.
NurbsSurf *refineInterpolant(CParametricGeometry *curve, ZQ::List<double> &params, CMessPunktArray &points,
                             int degree, double tol, bool closed, const PassRules &rules, PassOutcome &out)
{
    CMessPunktSubset subset(points);
    CStatistics stats;
    std::vector<char> marked;
    float xyz[3];
    CVertex<float, 3> vertex(xyz, false);
    NurbsSurf *current = nullptr;
    int counter = 0;
    for (;;) {
        stats.reset();
        NurbsSurf *previous = current;
        current = interpolateAll(subset, degree, closed);
        if (current && rules.guardResult) {
            if (current->nuCtrlPts() > 10000) {
                std::cout << "too many control points." << std::endl;
                delete current;
                current = nullptr;
            } else if (!current->uKnots || !current->uKnots->isHealthy) {
                delete current;
                current = nullptr;
            }
        }
        if (!current) {
            out.interrupted = true;
            return previous;
        }

        const int n = params.size();
        marked.assign(n > 1 ? n - 1 : 0, 0);
        double s = current->startU();
        double passMax = -DBL_MAX;
        for (int k = 1; k < n; ++k) {
            for (int j = 1; j <= degree; ++j) {
                const double f = double(j) / (degree + 1);
                const double t = f * params[k] + (1.0 - f) * params[k - 1];
                const Vector &P = curve->derivatives(0, t, 0.0)[0][0];
                for (int c = 0; c < 3; ++c)
                    xyz[c] = float(P[c]);
                const double d = projectVertexOnCurve(current, vertex, s);
                if (d > tol) {
                    for (int r = k - 1; r <= k + 1; ++r)
                        if (r >= 0 && r < n - 1)
                            marked[r] = 1;
                }
                stats.add(d);
                if (d > passMax)
                    passMax = d;
            }
        }
        const double mean = stats.count > 0 ? stats.sum / stats.count : DBL_MAX;
        if (mean > out.bestMean) {
            delete current;
            current = previous;
        } else {
            delete previous;
            out.keptMax = stats.count > 0 ? passMax : DBL_MAX;
        }

        bool anyMarked = false;
        int shift = 0, count = n;
        for (int r = 0; r + 1 < n; ++r) {
            if (!marked[r])
                continue;
            anyMarked = true;
            const int at = r + shift;
            ++shift;
            if (at >= count - 1)
                continue;
            const double tMid = 0.5 * params[at + 1] + 0.5 * params[at];
            const double uMid = 0.5 * points[at + 1].uv[0] + 0.5 * points[at].uv[0];
            params.insert(tMid, at);
            points.insert(dataPoint(curve, tMid, uMid), at);
            ++count;
        }

        if (mean < out.bestMean)
            out.bestMean = mean;
        out.mean = mean;
        if (!anyMarked || counter++ >= rules.lastPass || !(mean < 10.0 * out.bestMean))
            return current;
    }
}

// Room for the mid points of several passes, so that the lists grow seldom.
void reserveForRefinement(ZQ::List<double> &params, CMessPunktArray &points)
{
    params.reserve(2 * params.size() + 16, false);
    points.reserve(2 * points.count + 16);
}

// The surface's iso-curve when the uv curve runs along an iso-parameter line of a
// NURBS surface; false when this road does not apply.
bool isoCurveOfCons(CCONS *curve, NurbsSurf *&result)
{
    result = nullptr;
    NurbsSurf *uv = dynamic_cast<NurbsSurf *>(curve->uvCurve());
    NurbsSurf *surface = dynamic_cast<NurbsSurf *>(curve->surfaceRef);
    if (!uv || !surface || !uv->uKnots)
        return false;
    double a0 = 0.0, a1 = 0.0, c = 0.0;
    int kind = 0;
    if (!isIsoParCurve(uv, surface, a0, a1, kind, c) || kind < 1 || kind > 4)
        return false;
    NurbsSurf *iso = isoCurve(surface, c, kind <= 2 ? 3 : 2);
    if (!iso)
        return true;
    const double lo = a0 < a1 ? a0 : a1, hi = a0 < a1 ? a1 : a0;
    NurbsSurf *piece = nullptr;
    if (!(Interval(uv->uKnots->ustart).contains(lo) && Interval(uv->uKnots->uend).contains(hi)))
        piece = subSurface(iso, lo, hi);
    if (piece) {
        delete iso;
        iso = piece;
    }
    if (a0 > a1 && !curve->isReversedU())
        iso->reverse(0);
    result = iso;
    return true;
}

NurbsSurf *interpolationRoad(CCONS *curve, int degree, double tol)
{
    ZQ::List<double> params;
    curve->facetCurve(params, 2.0 * tol, false, 10000, true, false, -1.0);
    CMessPunktArray points(params.size() + 16);
    for (int i = 0; i < params.size(); ++i)
        points.append(dataPoint(curve, params[i], params[i]));
    reserveForRefinement(params, points);

    PassOutcome out;
    NurbsSurf *current = refineInterpolant(curve, params, points, degree, tol, curve->isClosed(), {7, true}, out);
    if (out.interrupted || (current && out.keptMax < tol))
        return current;
    std::cout << "failure with dTol=" << tol;
    if (out.mean >= 10.0 * out.bestMean)
        std::cout << " mean error not decreasing:" << out.mean << " " << out.bestMean;
    std::cout << std::endl;
    return current;
}

NurbsSurf *approximationRoad(CCONS *curve, int degree, double tol)
{
    ZQ::List<double> facets, params;
    curve->facetCurve(facets, tol, true, 2000, false, false, -1.0);
    const int n = facets.size();
    CMessPunktArray points(3 * n + 1);
    auto add = [&](double t) {
        params.append(t);
        MessPunkt p = dataPoint(curve, t, t);
        p.Tangent = curve->tangentAt(t);
        points.append(p);
    };
    for (int k = 1; k < n; ++k)
        for (int j = 0; j < 3; ++j) {
            const double f = j / 3.0;
            add(f * facets[k] + (1.0 - f) * facets[k - 1]);
        }
    const bool closed = curve->isClosed();
    if (!closed && n > 0)
        add(facets[n - 1]);

    NurbsSurf *result = approximatePoints(points, closed, tol, degree, true);
    if (!result)
        return nullptr;

    std::cout << "dTol=" << tol << std::endl;
    std::cout << " Positional Error:" << std::endl;
    CMessPunktSubset all(points);
    all.selectAll();
    printStatistics(std::cout, distanceStatistics(all, nullptr, "", 0.0, 0)) << std::endl;

    // A reversed tangent counts by its deviation from the reversed direction.
    CStatistics tangents;
    for (int i = 0; i < points.count && i < params.size(); ++i) {
        double a = angleBetween(curve->tangentAt(params[i]), result->tangentAt(points[i].uv[0]));
        if (a > 0.5 * M_PI)
            a = M_PI - a;
        tangents.add(a * radiansToDegrees);
    }
    std::cout << "tangent statistic = ";
    printStatistics(std::cout, tangents) << std::endl;
    return result;
}

}  // namespace

NurbsSurf *consToNurbs(CCONS *curve, int degree, double tol, bool approximate)
{
    if (!curve)
        return nullptr;
    NurbsSurf *iso = nullptr;
    if (isoCurveOfCons(curve, iso))
        return iso;
    return approximate ? approximationRoad(curve, degree, tol) : interpolationRoad(curve, degree, tol);
}

NurbsSurf *facetAndFitCurve(CParametricGeometry *curve, double tol, int degree, bool adapt)
{
    if (!curve)
        return nullptr;
    ZQ::List<double> params;
    curve->facetCurve(params, 2.0 * tol, true, 10000, true, false, -1.0);
    const bool closed = curve->isClosed();
    if (closed && params.size() > 1 &&
        norm(vectorDifference(curve->pointAt(params.last(), 0.0), curve->pointAt(params[0], 0.0))) < 2.0 * tol)
        params.truncate(params.size() - 1);
    CMessPunktArray points(params.size() + 16);
    for (int i = 0; i < params.size(); ++i)
        points.append(dataPoint(curve, params[i], params[i]));
    reserveForRefinement(params, points);

    PassOutcome out;
    return refineInterpolant(curve, params, points, degree, tol, closed, {adapt ? 5 : 0, false}, out);
}
