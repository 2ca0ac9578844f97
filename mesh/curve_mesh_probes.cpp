/*
 * Measures curves against a mesh and lays curves onto it by shooting lines from curve samples to
 * the mesh and keeping the first hit of each. Each sample finds its nearby facets through the
 * hash-cell search in facetsAround, and the kept hits are then interpolated or approximated into
 * cubics. fitCurveToMeshHits approximates the hits and raises the control-point count by knot
 * insertion. It then lays the curve onto the mesh with closedCurveThroughHits for closed runs,
 * falling back to projectCurveOntoMesh, and checks the outcome with largestDistanceFrom. The hit
 * tests overwrite state kept in the mesh, so calls on one mesh must not overlap; returned curves
 * belong to the caller.
 */
#include "mesh/curve_mesh_probes.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "containers/set.h"
#include "mesh/mesh_hits.h"
#include "numerics/matrix.h"
#include "numerics/rotation.h"
#include "nurbs/adaptive_approximation.h"
#include "nurbs/arc_length_samplers.h"
#include "nurbs/curve_interpolation.h"
#include "nurbs/curve_surface_intersection.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"
#include "platform/stopwatch.h"

namespace {

typedef Mesh::CBaseMesh::CBaseHitInfo HitInfo;

// The facets near p: within half a hash cell, else within one and a half.
bool facetsAround(Mesh::CBaseMesh &mesh, const CVertex<float, 3> &p, ZQ::List<int> &facets)
{
    // Cleared first so the count test sees only this search's facets.
    facets.clear();
    if (facetsNearPoint(mesh, p, facets, 0.5) && facets.count > 0)
        return true;
    // The wider search runs only when the narrow one fails or finds nothing, and its result alone
    // decides. A point farther than 1.5 cells from any facet gives false, and callers skip that
    // sample.
    facets.clear();
    return facetsNearPoint(mesh, p, facets, 1.5) && facets.count > 0;
}

// The largest distance of the points from the curve.
double largestDistanceFrom(NurbsSurf *curve, CMessPunktArray &points)
{
    // Every point takes part: grid start parameters on the curve are refined by point inversion,
    // which leaves each point's squared distance in dist2.
    CMessPunktSubset all(points);
    all.selectAll();
    curve->gridStartParameters(all, 4, 1, 0);
    PointInversion(curve, &all, 20);
    // Starts at 0, so an empty point set gives 0 and passes any non-negative tolerance.
    double largest = 0.0;
    for (int i = 0; i < all.size(); ++i)
        largest = std::max(largest, std::sqrt(all[i].dist2));
    return largest;
}

// A closed run is started from the asked number of control points and refined until the
// curve laid onto the mesh lies within tolerance of the hits and of the points half way
// between them.  The closed approximation, made within a tenth of the tolerance, has about
// one control point per hit; it stands for the run between the hits.  The cubic
// through equal-length samples of it, laid onto the mesh, keeps the sample count as
// its control-point count.  Null when no count below one per hit holds the tolerance.
NurbsSurf *closedCurveThroughHits(Mesh::CBaseMesh *mesh, const CMessPunktArray &hits, NurbsSurf *approximated,
                                  int wanted, double tolerance)
{
    // The hits and the approximation half way between each hit and the next, round the seam.
    CMessPunktArray probes;
    // Length of one period, used to unwrap the next hit's parameter when the seam lies between two
    // hits.
    const double period = approximated->endU() - approximated->startU();
    for (int i = 0; i < hits.count; ++i) {
        probes.append(MessPunkt(hits.items[i].Point, Vector(0.0, 0.0)));
        const double u0 = hits.items[i].uv[0];
        // The modulo pairs the last hit with the first, closing the loop. uv[0] is read as each
        // hit's parameter on approximated. When u1 <= u0 the pair straddles the seam: with period
        // 1, u0 = 0.9 and u1 = 0.1, u1 becomes 1.1, and the midpoint 1.0 is wrapped back into
        // range. A single hit pairs with itself and probes the point half a period away.
        double u1 = hits.items[(i + 1) % hits.count].uv[0];
        if (u1 <= u0)
            u1 += period;
        double half = 0.5 * (u0 + u1);
        approximated->uKnots->wrapParameter(half);
        probes.append(MessPunkt(approximated->pointAt(half, 0.0), Vector(0.0, 0.0)));
    }
    // Counts start at max(wanted, 4) and grow by about a quarter, at least one. For 20 hits from 4
    // this tries 4, 5, 6, 7, 8, 10, 12, 15, 18. The loop stops before one per hit, and then the
    // function returns null.
    for (int count = std::max(wanted, 4); count < hits.count; count += std::max(1, count / 4)) {
        ZQ::List<double> params;
        // Equal arc-length samples spread the start curve's control points evenly along the
        // approximation.
        equalArcLengthParameters(approximated, count - 1, params, count - 1);
        CMessPunktArray samples;
        for (int k = 0; k < params.count; ++k)
            samples.append(MessPunkt(approximated->pointAt(params.items[k], 0.0), Vector(0.0, 0.0)));
        // A failed closed cubic interpolation moves on to the next count instead of ending the
        // search.
        NurbsSurf *start = interpolateCurve(samples, 1, 3, false, true);
        if (!start)
            continue;
        NurbsSurf *projected = projectCurveOntoMesh(mesh, start, true, nullptr);
        delete start;
        // The probes include the midpoints, so the curve must keep the tolerance between the hits
        // as well as at them. A rejected candidate is deleted before more control points are
        // tried.
        if (projected && largestDistanceFrom(projected, probes) <= tolerance)
            return projected;
        delete projected;
    }
    return nullptr;
}

}  // namespace

bool refineSegmentSurfaceIntersection(CCurveSurfaceIntersection *context, CVertex<float, 3> *const segment[2])
{
    // A context curve that is not a NurbsSurf gives false without any refinement.
    NurbsSurf *line = dynamic_cast<NurbsSurf *>(context->curve);
    if (!line)
        return false;
    // Overwrites the context's own curve, so the segment stays in the context after the call.
    line->setCartesianControlPointAt(0, 0, Vector(segment[0]->coords, 3));
    line->setCartesianControlPointAt(1, 0, Vector(segment[1]->coords, 3));
    return refineCurveSurfacePoint(context, 1e-6);
}

CParametricGeometry *findSurfaceStartNearMesh(Mesh::CBaseMesh *mesh, CParametricGeometry *surface,
                                              const Vector *uvHint)
{
    if (!mesh)
        return nullptr;
    // An empty edge list is taken as not yet built.
    if (mesh->polygonEdges.count == 0)
        mesh->buildPolygonEdges();
    if (uvHint && surface) {
        const CVertex<float, 3> p(surface->pointAt((*uvHint)[0], (*uvHint)[1]));
        const Mesh::CFacetCentroid *nearest = mesh->centroidHash.findNearest(p, true, false);
        if (nearest) {
            float d2 = 0.0f;
            for (int c = 0; c < 3; ++c)
                d2 += ((*nearest)[c] - p[c]) * ((*nearest)[c] - p[c]);
            std::cout << "break on first given guess. fMin=" << std::sqrt(d2) << " uvHint=";
            writeVector(std::cout, *uvHint) << std::endl;
        }
    }
    return nullptr;
}

Vector &rotateTowards(Vector &result, const Vector &a, const Vector &b, double t, double *angle,
                      double *partialAngle)
{
    Vector an(a);
    const double la = norm(a);
    // The epsilon guard keeps a zero-length a from dividing by zero; b goes through normalize
    // instead.
    an.divideBy(la > 2.2e-16 ? la : 2.2e-16);
    Vector bn(b);
    bn.normalize();
    const double c = dotProduct(an, bn);
    // Near parallel or antiparallel the cross product gives no usable axis, so the linear blend is
    // used. For b = -a at t = 0.5 it gives the zero vector.
    if (std::fabs(std::fabs(c) - 1.0) < 1e-6) {
        result = lerp(a, b, t);
        return result;
    }
    // Clamped because rounding can push the dot product of unit vectors just past ±1, where acos
    // returns NaN.
    const double theta = std::acos(c < -1.0 ? -1.0 : (c > 1.0 ? 1.0 : c));
    const Vector k = normalizedVector(crossProduct(an, bn));
    if (angle)
        *angle = theta;
    if (partialAngle)
        *partialAngle = t * theta;
    // The unnormalized a is rotated about the unit axis, so its length is kept: a of length 2 at
    // right angles to b with t = 0.5 turns 45 degrees and stays length 2.
    const CRotation R(k, t * theta);
    result = matrixTimesVector(R, a);
    return result;
}

CStatistics getCurveMeshDistances(Mesh::CBaseMesh *mesh, CParametricGeometry *curve, ZQ::List<double> &parameters,
                                  ZQ::List<HitInfo> &hits)
{
    StopUhr watch(true, "getDistance", false);
    CStatistics stats(true);
    // An inverted statistics object comes back and both output lists are left as they were.
    if (!mesh || !curve)
        return CStatistics(false);

    ZQ::List<double> samples;
    // facetCurve returns the sample count, and a straight curve facets to very few samples. Five
    // or fewer trigger resampling at two per unit length, at least 5: length 10 gives n = 20.
    if (curve->facetCurve(samples, 0.005, false, 2000, false, false, -1.0) <= 5) {
        samples.clear();
        int n = int(2.0 * curve->length());
        if (n < 5)
            n = 5;
        equalArcLengthParameters(curve, n, samples, 1000);
        std::cout << "using facetCurveWith because linear curve. " << std::endl;
    }

    ZQ::Set<HitInfo> found;
    ZQ::List<int> facets;
    for (int k = 0; k < samples.count; ++k) {
        const double t = samples.items[k];
        // Cleared each sample so found holds only this sample's hits.
        found.clear(true, false);
        const CVertex<float, 3> P(curve->pointAt(t, 0.0));
        if (!facetsAround(*mesh, P, facets))
            continue;
        // The first kept sample shoots along the average normal of its facets. Later samples reuse
        // the previous kept hit's smoothed normal, so the direction follows the surface along the
        // curve.
        const CVector<float, 3> direction =
            hits.count > 0 ? hits.items[hits.count - 1].normal : averageFacetNormal(*mesh, facets);
        if (!hitFacetList(*mesh, facets, P, direction, found, true, false, 0.0) || found.count == 0)
            continue;
        HitInfo h(*found.items[0]);
        float d2 = 0.0f;
        for (int c = 0; c < 3; ++c)
            d2 += (h[c] - P[c]) * (h[c] - P[c]);
        stats.add(double(std::sqrt(d2)));
        // The smoothed normal replaces the raw one and becomes the next sample's shooting
        // direction.
        h.normal = smoothedFacetNormal(*mesh, facets, h.facet, true);
        // parameters and hits grow together, so entry i of each belongs to the same sample;
        // skipped samples add to neither.
        parameters.append(t);
        hits.append(h);
    }
    found.clear(true, false);
    std::cout << parameters.count << " hits out of " << samples.count << std::endl;
    return stats;
}

NurbsSurf *projectCurveOntoMesh(Mesh::CBaseMesh *mesh, CParametricGeometry *curve, bool closed,
                                const Vector *direction)
{
    if (!curve || !mesh)
        return nullptr;
    ZQ::List<double> params;
    // Chord-tolerance parameters serve any curve; for a NURBS with knots they are replaced below.
    curve->facetCurve(params, 0.005, false, 2000, false, false, -1.0);
    NurbsSurf *nurbs = dynamic_cast<NurbsSurf *>(curve);
    if (nurbs && nurbs->uKnots) {
        Vector g;
        // Sorted Greville abscissae with repeats dropped give one sample per distinct abscissa,
        // tied to the control points.
        nurbs->uKnots->greville(g);
        g.sortValues();
        params.clear();
        for (int k = 0; k < g.n; ++k)
            if (params.count == 0 || g[k] != params.last())
                params.append(g[k]);
    }
    // A closed curve's last sample, where it meets its start again (one period on), would be
    // the first point twice over: a closed interpolation through it folds at the seam.
    if (closed && params.count > 1) {
        const Vector first = curve->pointAt(params.items[0], 0.0);
        const Vector last = curve->pointAt(params.last(), 0.0);
        // The tolerance is relative to the size of the first point, so it holds at any coordinate
        // magnitude.
        if (norm(vectorDifference(last, first)) <= 1e-9 * (1.0 + norm(first)))
            --params.count;
    }

    CVector<float, 3> fixed;
    if (direction) {
        Vector d(*direction);
        const double l = norm(d);
        d.divideBy(l > 2.2e-16 ? l : 2.2e-16);
        for (int c = 0; c < 3; ++c)
            fixed[c] = float(d[c]);
    }
    CMessPunktArray points;
    ZQ::Set<HitInfo> found;
    ZQ::List<int> facets;
    for (int k = 0; k < params.count; ++k) {
        found.clear(true, false);
        const CVertex<float, 3> P(curve->pointAt(params.items[k], 0.0));
        if (direction) {
            // A given direction searches the whole mesh. Without one, only nearby facets are shot
            // along their average normal, and samples with none nearby are dropped.
            mesh->getHits(P, fixed, found, true, false, false, nullptr, 0.0);
        } else {
            if (!facetsAround(*mesh, P, facets))
                continue;
            hitFacetList(*mesh, facets, P, averageFacetNormal(*mesh, facets), found, true, false, 0.0);
        }
        if (found.count == 0)
            continue;
        const HitInfo &h = *found.items[0];
        // uv starts at (0, 0); the cut below reads uv[0] back as each point's parameter on the
        // interpolated curve.
        points.append(MessPunkt(Vector(h.coords, 3), Vector(0.0, 0.0), Vector(h.normal.coords, 3)));
    }
    found.clear(true, false);
    if (points.count < 2)
        return nullptr;
    NurbsSurf *result = interpolateCurve(points, 1, 3, false, closed);
    if (!result || closed)
        return result;
    // Trims the open curve to the span between the first and last hit; if subSurface fails, the
    // uncut curve is returned.
    NurbsSurf *cut = subSurface(result, points[0].uv[0], points[points.count - 1].uv[0]);
    if (cut) {
        delete result;
        result = cut;
    }
    return result;
}

NurbsSurf *fitCurveToMeshHits(Mesh::CBaseMesh *mesh, const ZQ::List<HitInfo> &hits, int controlPoints,
                              double tolerance)
{
    // The sign picks the topology: -12 asks for a closed curve with at least 12 control points.
    const bool closed = controlPoints < 0;
    CMessPunktArray points;
    for (int i = 0; i < hits.count; ++i)
        points.append(MessPunkt(Vector(hits.items[i].coords, 3), Vector(0.0, 0.0)));
    // A cubic within tolerance, then at least the asked number of control points: knots go into
    // the middle of the widest span, which keeps the shape.
    const int wanted = closed ? -controlPoints : controlPoints;
    NurbsSurf *approximated = nullptr;
    const bool ok = approximatePointsAdaptive(points, tolerance, 3, &approximated, closed);
    if (!ok || !approximated) {
        delete approximated;
        return nullptr;
    }
    // Each insertion adds one control point at the middle of the widest breakpoint span:
    // breakpoints 0, 0.2, 1 take a knot at 0.6. The loop stops early when insertKnot reports 0.
    while (approximated->nuCtrlPts() < wanted) {
        Vector breaks;
        approximated->uKnots->breakpoints(breaks, 0);
        int widest = 1;
        for (int i = 2; i < breaks.n; ++i)
            if (breaks[i] - breaks[i - 1] > breaks[widest] - breaks[widest - 1])
                widest = i;
        if (breaks.n < 2 || approximated->insertKnot(0.5 * (breaks[widest - 1] + breaks[widest]), 1, 0) == 0)
            break;
    }
    // Closed runs first try the refinement against hits and midpoints. Open runs, or closed ones
    // where that gives nothing, use the plain projection.
    NurbsSurf *projected = closed ? closedCurveThroughHits(mesh, points, approximated, wanted, tolerance) : nullptr;
    if (!projected)
        projected = projectCurveOntoMesh(mesh, approximated, closed, nullptr);
    delete approximated;
    if (!projected)
        return nullptr;
    // Laying the approximation onto the mesh resamples it: what comes back must still keep
    // the tolerance at the hits.
    const double miss = largestDistanceFrom(projected, points);
    // The negated test also rejects a NaN distance.
    if (!(miss <= tolerance)) {
        std::cout << "fitCurveToMeshHits: the curve on the mesh lies " << miss << " from the hits, more than tolerance="
                  << tolerance << std::endl;
        delete projected;
        return nullptr;
    }
    return projected;
}

NurbsSurf *makeHitRibbons(Mesh::CBaseMesh *mesh, const ZQ::List<HitInfo> &hits, NurbsSurf *&normalRibbon,
                          NurbsSurf *&sideRibbon, int degree, double normalHalfWidth, double sideHalfWidth, bool invert)
{
    CMessPunktArray points;
    for (int i = 0; i < hits.count; ++i)
        points.append(
            MessPunkt(Vector(hits.items[i].coords, 3), Vector(0.0, 0.0), Vector(hits.items[i].normal.coords, 3)));
    // A negative degree asks for a closed interpolation of degree |degree|; the hit normals travel
    // with the points.
    NurbsSurf *curve = interpolateCurve(points, 2, degree < 0 ? -degree : degree, false, degree < 0);
    if (!curve)
        return nullptr;

    knots *across = new knots(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    sideRibbon = new NurbsSurf(curve->uKnots, across);
    normalRibbon = new NurbsSurf(curve->uKnots, across);
    delete across;
    const int n = curve->nuCtrlPts();
    // Hit i is paired with control point i, within both counts. The frame comes from the tangent
    // at the hit's parameter and the hit normal, but the offsets are applied to control point i.
    for (int i = 0; i < points.count && i < n; ++i) {
        const Vector T = normalizedVector(curve->tangentAt(points[i].uv[0]));
        const Vector &N = points[i].Normal;
        const Vector S = normalizedVector(crossProduct(T, N));
        double w = 1.0;
        // Only the Cartesian point is used; the weight output is discarded.
        const Vector Q = curve->pointAndWeight(i, 0, w);
        Vector a(Q), b(Q), c(Q), d(Q);
        for (int k = 0; k < 3; ++k) {
            a[k] -= sideHalfWidth * S[k];
            b[k] += sideHalfWidth * S[k];
            c[k] -= normalHalfWidth * N[k];
            d[k] += normalHalfWidth * N[k];
        }
        sideRibbon->setControlPoint(i, 0, a);
        sideRibbon->setControlPoint(i, 1, b);
        normalRibbon->setControlPoint(i, 0, c);
        normalRibbon->setControlPoint(i, 1, d);
    }
    if (invert) {
        CParametricGeometry *start = findSurfaceStartNearMesh(mesh, normalRibbon, nullptr);
        if (start) {
            NurbsSurf *asNurbs = dynamic_cast<NurbsSurf *>(start);
            if (asNurbs) {
                delete curve;
                curve = asNurbs;
            }
        }
    }
    return curve;
}

CStatistics getTangentNormalAngles(CMessPunktArray &points, CParametricGeometry *curve)
{
    CStatistics stats(false);
    if (!curve)
        return stats;
    for (int i = 0; i < points.count; ++i) {
        // Points without a three-component normal are skipped, not counted.
        if (points[i].Normal.n != 3)
            continue;
        const Vector t = normalizedVector(curve->tangentAt(points[i].uv[0]));
        const Vector n = normalizedVector(points[i].Normal);
        // 57.29577951308232 is 180/pi, turning radians into degrees.
        stats.add(std::acos(1.0 - std::fabs(dotProduct(t, n))) * 57.29577951308232);
    }
    return stats;
}
