// The curves of network edges: the cubic through an edge's grid points, its pieces, the
// poly-line between two points, and the further builders of net/edge_curves.h.
#include "net/edge_curves.h"

#include "mesh/curve_mesh_probes.h"

#include <cmath>
#include <cstdint>
#include <iostream>

#include "nurbs/point_parametrisation.h"
#include "containers/welded_vertex.h"
#include "net/boundary_approximation.h"
#include "net/grid_point.h"
#include "net/point_list.h"
#include "nurbs/curve_interpolation.h"
#include "nurbs/least_squares_curve.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/newton_fit.h"
#include "nurbs/point_inversion.h"
#include "nurbs/single_constraint.h"
#include "nurbs/line_curve.h"

namespace {

// The data record of a point: its position and a zero parameter; with the mesh normal when
// asked and the point is a mesh hit.
MessPunkt recordOf(const CVertex<float, 3> *p, bool withNormal)
{
    // The Vector(2) holds the record's two parameters, which start at zero until a parametrisation
    // fills them.
    MessPunkt m(Vector(p->coords[0], p->coords[1], p->coords[2]), Vector(2));
    if (withNormal) {
        // Only mesh hits carry a normal, so other vertices keep the default Normal even when one
        // is asked for. getCurve later tells these records apart by a normal of three components.
        if (const Mesh::CBaseMesh::CBaseHitInfo *hit = dynamic_cast<const Mesh::CBaseMesh::CBaseHitInfo *>(p))
            m.Normal = Vector(hit->normal.coords[0], hit->normal.coords[1], hit->normal.coords[2]);
    }
    return m;
}

// A null curve passes through unchanged, so this can wrap a builder that may fail.
NurbsSurf *markedAsCurve(NurbsSurf *c)
{
    if (c)
        c->parametricKind = 0;
    return c;
}

double distanceTo(NurbsSurf *c, const MessPunkt &m)
{
    // The record is measured at its own first parameter with v = 0, so the answer is the 3D gap
    // between the point and the curve at that parameter.
    const Vector q = c->evalPoint(m.uv[0], 0.0);
    double s = 0.0;
    for (int k = 0; k < 3; ++k)
        s += (q[k] - m.Point[k]) * (q[k] - m.Point[k]);
    return std::sqrt(s);
}

// The least-squares cubic of the records (held to the contract at the records that keep a
// normal) and the interpolating cubic by the square root of the chord length.
NurbsSurf *leastSquaresCubic(CMessPunktSubset &records) { return leastSquaresCurve(records, 3, 0); }
NurbsSurf *interpolatingCubic(CMessPunktSubset &records) { return interpolateCurve(records, 2, 3, false, false); }

}  // namespace

CParametricGeometry *COffset_PointList::getCurve()
{
    // A ribbon keeps its stored geometry as it is and is never rebuilt from the points.
    if (isRibbon)
        return geometry;
    invalidateGeometry();
    // The old geometry is already invalidated here, so an edge with fewer than two points is left
    // without a curve.
    if (points.count < 2)
        return nullptr;
    CMessPunktArray records;
    for (int i = 0; i < points.count; ++i) {
        // Nodes are the two ends and any point used two or more times. For example, with five
        // points where point 2 is shared by another edge, records 0, 2 and 4 ask for a normal.
        const bool node = i == 0 || i == points.count - 1 || useCountOf(points[i]) >= 2;
        records.append(recordOf(points[i], node));
    }
    CMessPunktSubset selection(records);
    selection.selectAll();
    parametrizePoints(selection, 1.0, 1, 3);
    NurbsSurf *curve = leastSquaresCubic(selection);
    // records.count equals points.count, which is at least two at this point, so the fallback runs
    // whenever the least-squares fit gives no curve.
    if (!curve && records.count >= 2) {
        std::cout << "resorting to old-fashioned interpolation on points=" << std::endl;
        for (int i = 0; i < points.count; ++i)
            std::cout << "points to=" << reinterpret_cast<std::uintptr_t>(points[i]) << std::endl;
        curve = interpolatingCubic(selection);
    }
    if (curve) {
        geometry = markedAsCurve(curve);
        // parameters is indexed like points and gives each point's curve parameter. getSubCurve
        // cuts pieces at these values.
        parameters.clear();
        for (int i = 0; i < records.count; ++i)
            parameters.append(records[i].uv[0]);
        // The builder keeps the normals of the records it holds to the contract (the ends).
        for (int i = 0; i < records.count; ++i) {
            // Only records with a three-component normal are checked, which are the mesh-hit
            // nodes. A gap above 0.001 is only reported, and the curve is kept.
            if (records[i].Normal.n != 3)
                continue;
            const double d = distanceTo(curve, records[i]);
            if (d > 0.001)
                std::cout << "** severe: interpolation parameter at Start/End/Join is not correct (3d) d=" << d
                          << std::endl;
        }
    }
    return geometry;
}

NurbsSurf *COffset_PointList::getSubCurve(int first, int last, bool simplify, int spanBound)
{
    // The curve is built lazily on first use, so a cleared geometry is rebuilt here.
    if (!geometry)
        getCurve();
    NurbsSurf *g = dynamic_cast<NurbsSurf *>(geometry);
    if (!g || !g->hasKnownStatus() || g->isInvalid())
        return nullptr;
    NurbsSurf *piece = nullptr;
    const int larger = first > last ? first : last;
    // The whole curve is cloned when the range spans every point, or when an index reaches past
    // the stored parameters, which are only filled after a successful build.
    if ((first <= 0 && last >= points.count - 1) || larger >= parameters.count)
        piece = dynamic_cast<NurbsSurf *>(g->clone());
    else
        piece = subSurface(g, parameters[first], parameters[last]);
    // Ribbon pieces and pieces not asked to be simplified are answered as cut. The caller owns
    // whatever comes back.
    if (hasRibbon() || !simplify || !piece)
        return piece;
    // The span bound is clamped to [1, 20]; for example, 0 becomes 1 and 35 becomes 20.
    int n = spanBound < 1 ? 1 : (spanBound > 20 ? 20 : spanBound);
    NurbsSurf *simplified = approximateCurveByTurning(piece, n, true);
    // If the approximation fails, the unsimplified piece is kept instead of answering null.
    if (!simplified)
        return piece;
    delete piece;
    return simplified;
}

NurbsSurf *COffset_PointList::polylineBetween(int a, int b)
{
    // The order of a and b does not matter: the points a..b are taken inclusive and in ascending
    // order.
    if (a > b) {
        const int t = a;
        a = b;
        b = t;
    }
    CMessPunktArray records;
    for (int i = a; i <= b; ++i)
        records.append(recordOf(points[i], false));
    return polylineThroughArray(records, 0);
}

NurbsSurf *curveThroughPoints(const ZQ::List<CVertex<float, 3> *> &points)
{
    CMessPunktArray records;
    for (int i = 0; i < points.count; ++i)
        records.append(recordOf(points[i], false));
    CMessPunktSubset selection(records);
    selection.selectAll();
    NurbsSurf *curve = markedAsCurve(interpolatingCubic(selection));
    if (curve) {
        for (int i = 0; i < records.count; ++i) {
            if (distanceTo(curve, records[i]) > 0.0001)
                std::cout << "interpolation parameter not correct." << std::endl;
        }
    }
    return curve;
}

namespace {

// The least-squares cubic through all points, parametrised by chord length on [0, 1].
NurbsSurf *chordLengthCubic(CMessPunktArray &points)
{
    CMessPunktSubset selection(points);
    selection.selectAll();
    parametrizePoints(selection, 1.0, 1, 3);
    return leastSquaresCubic(selection);
}

// Empty statistics count as zero, so a curve with no distance samples ends refinement at once and
// is reported as a success.
double largestValue(const CStatistics &s) { return s.count > 0 ? s.max : 0.0; }

}  // namespace

NurbsSurf *approximatePointsOnMesh(CMessPunktArray &points, Mesh::CBaseMesh &mesh, double dTol, int maxIterations)
{
    NurbsSurf *curve = chordLengthCubic(points);
    if (!curve)
        return nullptr;
    ZQ::List<double> samples;
    ZQ::List<Mesh::CBaseMesh::CBaseHitInfo> hits;
    CStatistics dStat = getCurveMeshDistances(&mesh, curve, samples, hits);
    std::cout << "initial dStat.RMS=" << dStat.rms() << " dTol =" << dTol << std::endl;
    // Each pass adds records where the curve strays from the mesh, refits, and measures again. The
    // loop ends when the largest distance is at most dTol or the passes run out.
    for (int iteration = 0; largestValue(dStat) > dTol && iteration < maxIterations; ++iteration) {
        ZQ::List<int> spans;
        for (int i = 0; i < samples.count && i < dStat.values.count; ++i) {
            // Samples within dTol, or whose statistics value is missing or NaN, add no span.
            if (!(dStat.values[i] > dTol))
                continue;
            double t = samples[i];
            const int span = curve->uKnots->findSpan(t);
            int at = 0;
            // The span list is searched for the span, and the span is added only when it is not
            // found, so each offending span brings at most one new record per pass.
            while (at < spans.count && spans[at] < span)
                ++at;
            if (at == spans.count || spans[at] != span)
                spans.insert(span, at - 1);
        }
        std::cout << "inserting " << spans.count << " points " << std::endl;
        for (int s = 0; s < spans.count; ++s) {
            knots &k = *curve->uKnots;
            // The new record aims at the middle of the span. For example, knots 0.25 and 0.5 give
            // m = 0.375, and the mesh hit of the sample nearest 0.375 is used.
            const double m = 0.5 * (k.value(spans[s] + 1) + k.value(spans[s]));
            int nearest = 0;
            for (int i = 1; i < samples.count; ++i)
                if (std::fabs(samples[i] - m) < std::fabs(samples[nearest] - m))
                    nearest = i;
            for (int d = 1; d < points.count; ++d) {
                const double a = points[d - 1].uv[0], b = points[d].uv[0];
                // Neighbouring records with nearly equal parameters (under 2.2e-15 apart) count as
                // a match only when m sits on them within 1.1e-15.
                const bool inside = b - a < 2.2e-15 ? std::fabs(m - a) < 1.1e-15 : (m >= a && m <= b);
                if (!inside)
                    continue;
                const Mesh::CBaseMesh::CBaseHitInfo &h = hits[nearest];
                // The inserted record starts with zero parameters; the chord-length
                // parametrisation of the next refit gives it its place.
                points.insert(MessPunkt(Vector(double(h[0]), double(h[1]), double(h[2])), Vector(0.0, 0.0)), d - 1);
                break;
            }
        }
        NurbsSurf *next = chordLengthCubic(points);
        // When the refit fails, the last good curve and its statistics are kept and refinement
        // stops.
        if (!next)
            break;
        delete curve;
        curve = next;
        samples.clear();
        hits.clear();
        dStat = getCurveMeshDistances(&mesh, curve, samples, hits);
        std::cout << "next dStat.Max=" << largestValue(dStat) << std::endl;
    }
    // A largest distance exactly equal to dTol stops the loop but is still reported as Failed.
    if (largestValue(dStat) >= dTol)
        std::cout << " ****************** Failed. ******************" << std::endl;
    else
        std::cout << "dStat.GetMax()=" << largestValue(dStat) << " Success." << std::endl;
    std::cout << std::endl;
    return curve;
}

NurbsSurf *curveHeldInNormalPlanes(NurbsSurf *guide, const ZQ::List<double> &stations, const knots &k)
{
    NurbsSurf *curve = new NurbsSurf(&k, nullptr);
    curve->parametricKind = 0;
    const int n = curve->nuCtrlPts();
    // Control points past the end of the stations keep the values they had from construction.
    for (int i = 0; i < n && i < stations.count; ++i) {
        const Vector p = guide->pointAt(stations[i], 0.0);
        curve->setCartesianControlPoint(i, 0, p);
        const bool end = i == 0 || i == n - 1;
        // The end points are fixed at their places, so their direction is left as the zero vector.
        // Inner points take the guide's unit tangent as the normal of their plane.
        const Vector t = end ? Vector(3) : normalizedVector(guide->tangentAt(stations[i]));
        curve->replaceConstraint(
            new CIJSingleConstraint(curve, i, 0, p, t, end ? SingleFixType::fixed : SingleFixType::inPlane));
    }
    return curve;
}

NurbsSurf *fitCurveHeldInNormalPlanes(NurbsSurf *curve, CMessPunktSubset &data, int samples)
{
    // The order matters: start parameters, then inversion, then constraint elimination must all
    // come before the Newton fit, and the cached elimination is freed only after the fit.
    curve->gridStartParameters(data, samples, 1, 0);
    PointInversion(curve, &data, 10);
    curve->constraintElimination();
    NurbsSurf *reference = curve;
    curve->fitSurfaceNewton(&data, &reference, 5, false, true, 1, nullptr, 1.0, 0.0, -1.0);
    curve->freeConstraintElimination();
    return curve;
}

NurbsSurf *fitCurveInNormalPlanes(NurbsSurf *guide, CMessPunktSubset &data, int degreeBound)
{
    const int n = data.size();
    if (!guide || n < 2)
        return nullptr;
    // The degree is the bound, capped at max(n - 1, 1). For example, three records with a bound of
    // 3 give degree 2.
    const int degree = degreeBound < (n - 1 > 1 ? n - 1 : 1) ? degreeBound : (n - 1 > 1 ? n - 1 : 1);
    ZQ::List<double> breakpoints;
    guide->addBreakpointsU(breakpoints, true);
    // The guide must offer at least as many breakpoints as there are records. Only the first n are
    // used as stations, and the degree bound is passed on as the sample count of the start grid.
    if (breakpoints.count < n)
        return nullptr;
    const knots k(n - 1, degree, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    return fitCurveHeldInNormalPlanes(curveHeldInNormalPlanes(guide, breakpoints, k), data, degreeBound);
}

NurbsSurf *normalBridgeCurve(const Mesh::CSTLVertex &a, const Mesh::CSTLVertex &b)
{
    Vector pa(3), pb(3), na(3), nb(3), g(3);
    for (int k = 0; k < 3; ++k) {
        pa[k] = a.coords[k];
        pb[k] = b.coords[k];
        na[k] = a.normal.coords[k];
        nb[k] = b.normal.coords[k];
        g[k] = pb[k] - pa[k];
    }
    const double d = std::sqrt(squaredNorm(g));
    // For coincident points the chord length is replaced by 2.2e-16, so g stays the zero vector
    // instead of dividing by zero.
    g.divideBy(d > 2.2e-16 ? d : 2.2e-16);
    // The chord projected into each tangent plane.
    auto tangentDirection = [&g](const Vector &n) {
        Vector t(3);
        const double along = dotProduct(g, n);
        for (int k = 0; k < 3; ++k)
            t[k] = g[k] - along * n[k];
        return normalizedVector(t);
    };
    const Vector ta = tangentDirection(na), tb = tangentDirection(nb);
    const knots k(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *c = new NurbsSurf(&k, nullptr);
    c->parametricKind = 0;
    // For example, a chord of 3.3 puts each inner control point 1.0 from its end along the
    // projected tangent. All four weights are 1, so the span is a plain cubic Bézier.
    const double h = d / 3.3;
    Vector p1(3), p2(3);
    for (int i = 0; i < 3; ++i) {
        p1[i] = pa[i] + h * ta[i];
        p2[i] = pb[i] - h * tb[i];
    }
    c->setControlPointWeighted(0, 0, pa, 1.0);
    c->setControlPointWeighted(1, 0, p1, 1.0);
    c->setControlPointWeighted(2, 0, p2, 1.0);
    c->setControlPointWeighted(3, 0, pb, 1.0);
    return c;
}
