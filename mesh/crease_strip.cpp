/*
 * Builds a strip surface along a mesh crease from a guide curve. At each facet point of the guide,
 * the mesh is hit along the local normal. Two probes are sent sideways at distance r; the farther
 * flank is re-probed toward the hit, and the two flank tangent lines are intersected to find an
 * apex. Each accepted left–apex–right profile becomes a degree-1 curve, and skinning lofts these
 * into the strip. Optionally, fitFlankEdges then selects mesh points near the strip's outer spans
 * and Newton-fits the strip to them. The three hit sets are reused across all samples and cleared
 * at the end.
 */
#include "mesh/crease_strip.h"

#include <cmath>
#include <fstream>
#include <iostream>

#include "containers/array.h"
#include "containers/list.h"
#include "containers/messpunkt.h"
#include "containers/set.h"
#include "mesh/fit_hits.h"
#include "mesh/mesh_hits.h"
#include "numerics/geometry_solvers.h"
#include "numerics/point_records.h"
#include "numerics/point_statistics.h"
#include "numerics/statistics.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"
#include "nurbs/skinning.h"
#include "platform/debug_file.h"

namespace {

typedef Mesh::CBaseMesh::CBaseHitInfo HitInfo;

Vector toVector(const CVertex<float, 3> &p) { return Vector(double(p[0]), double(p[1]), double(p[2])); }

CVertex<float, 3> toVertex(const Vector &p)
{
    CVertex<float, 3> v;
    for (int c = 0; c < 3; ++c)
        v[c] = float(p[c]);
    return v;
}

CVector<float, 3> toDirection(const Vector &d)
{
    CVector<float, 3> v;
    for (int c = 0; c < 3; ++c)
        v[c] = float(d[c]);
    return v;
}

// Returns p + s * d, with d not normalised here.
Vector along(const Vector &p, double s, const Vector &d)
{
    Vector q(p);
    for (int c = 0; c < 3; ++c)
        q[c] += s * d[c];
    return q;
}

// The first hit of the line through `from` along `direction`, both sides, the nearest facet point
// when the line misses; false when there is none.
bool probe(Mesh::CBaseMesh &mesh, const Vector &from, const Vector &direction, ZQ::Set<HitInfo> &hits, Vector &point,
           Vector &normal)
{
    // Only the first entry of the hit set is used. The set is reused by the caller and overwritten
    // by each call.
    mesh.getHits(toVertex(from), toDirection(direction), hits, true, true, false, nullptr, 0.0);
    if (hits.count == 0)
        return false;
    point = toVector(*hits.items[0]);
    normal = toVector(hits.items[0]->normal);
    return true;
}

// The profile across the crease: a degree-1 curve through left, apex and right on [0, 1].
NurbsSurf *profileCurve(const Vector &left, const Vector &apex, const Vector &right)
{
    const knots k(2, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *c = new NurbsSurf(&k, nullptr);
    c->parametricKind = 0;
    c->setControlPoint(0, 0, left);
    c->setControlPoint(1, 0, apex);
    c->setControlPoint(2, 0, right);
    return c;
}

// Fits the strip's flank edges to the mesh points beside them.
void fitFlankEdges(Mesh::CBaseMesh *mesh, NurbsSurf *strip, double r)
{
    // The degree-elevated copy is used only to select hits and for the debug output, and it is
    // deleted before the fit.
    NurbsSurf *sampling = new NurbsSurf(*strip);
    elevateDegree(sampling, 0);
    CMessPunktArray records;
    selectFitHits(sampling, mesh, records, false, true, false, false, nullptr, 0.0, -1.0, nullptr, false);
    int uMax = 0;
    for (int i = 0; i < records.count; ++i)
        if (records[i].spanU > uMax)
            uMax = records[i].spanU;
    std::cout << "uMax = " << uMax << std::endl;
    CMessPunktSubset selected(records);
    // Only points in the two lowest and two highest u spans and within r are kept. For uMax = 5
    // these are spans 0, 1, 4 and 5.
    for (int i = 0; i < records.count; ++i)
        if ((records[i].spanU <= 1 || records[i].spanU >= uMax - 1) && records[i].dist2 < r * r)
            selected.append(i);
    std::cout << "uselect: " << selected.size() << " out of " << records.count << std::endl;

    std::ofstream points;
    if (Platform::openDebugStream(points, "c:/tmp/vkante.mp"))
        for (int i = 0; i < selected.size(); ++i)
            writeMessPunkt(points, selected[i]) << std::endl;
    std::ofstream surfaces;
    if (Platform::openDebugStream(surfaces, "c:/tmp/vkante.out")) {
        strip->write(surfaces);
        sampling->write(surfaces);
        surfaces << std::endl;
    }
    delete sampling;

    // The strip itself serves as the fit's reference surface, and its step limit is set before the
    // Newton fit.
    PointInversion(strip, &selected, 20);
    strip->limitFitStep = true;
    strip->fitStepLimitFactor = 2.0;
    NurbsSurf *reference = strip;
    strip->fitSurfaceNewton(&selected, &reference, 5, false, true, 1, nullptr, 1.0, 0.0, -1.0);
    strip->freeConstraintElimination();
    printStatistics(std::cout, distanceStatistics(selected, nullptr, "", 0.0, 0)) << std::endl;
}

}  // namespace

NurbsSurf *fitCreaseCurve(Mesh::CBaseMesh *mesh, CParametricGeometry *guide, double r, double facetTol, bool,
                          bool fitEnds)
{
    if (!mesh || !guide)
        return nullptr;
    ZQ::List<double> params;
    // The guide is faceted within facetTol, producing at most 2000 parameters.
    guide->facetCurve(params, facetTol, false, 2000, true, false, -1.0);

    ZQ::Set<HitInfo> H, HL, HR;
    ZQ::Array<NurbsSurf *> profiles;
    for (int k = 0; k < params.count; ++k) {
        const double t = params.items[k];
        // The hit set is cleared before each query so the first item belongs to this guide point.
        H.clear(true, false);
        if (!getHitsAlongLocalNormal(mesh, toVertex(guide->pointAt(t, 0.0)), H) || H.count == 0)
            continue;
        const Vector h0 = toVector(*H.items[0]);
        const Vector N0 = toVector(H.items[0]->normal);
        const Vector T = guide->tangentAt(t);
        // S lies across the guide in the mesh's tangent plane, and the flank probes start at h0 ±
        // r * S.
        const Vector S = normalizedVector(crossProduct(N0, T));

        Vector L, NL, R, NR;
        if (!probe(*mesh, along(h0, r, S), N0, HL, L, NL))
            continue;
        if (!probe(*mesh, along(h0, -r, S), N0, HR, R, NR))
            continue;
        const double dL = norm(vectorDifference(L, h0)), dR = norm(vectorDifference(R, h0));
        // The farther flank is probed again from the point at distance r toward it, along its own
        // normal. For r = 1, dL = 1 and dR = 4, the new start is h0 + 0.25 * (R - h0). When dL
        // equals dR, neither side is re-probed.
        if (dL < dR) {
            if (!probe(*mesh, along(h0, r / dR, vectorDifference(R, h0)), NR, HR, R, NR))
                continue;
            // A re-found flank point more than 2r from the crease hit rejects the sample.
            if (norm(vectorDifference(R, h0)) > 2.0 * r)
                continue;
        } else if (dL > dR) {
            if (!probe(*mesh, along(h0, r / dL, vectorDifference(L, h0)), NL, HL, L, NL))
                continue;
            if (norm(vectorDifference(L, h0)) > 2.0 * r)
                continue;
        }

        // The flank lines across the guide and the point between them where they pass closest.
        const CLine lineL(L, crossProduct(NL, T)), lineR(R, crossProduct(NR, T));
        double s1, s2, gap;
        Vector X;
        // X lies between the closest points of the two flank lines. s1 and s2 are their parameters
        // along lines whose directions are not normalised.
        closestPointsOfLines(lineL, lineR, &s1, &s2, X, &gap);
        const double a1 = std::fabs(s1), a2 = std::fabs(s2);
        // The apex must lie between 0.5r and 5r along each flank line, which rejects nearly
        // parallel flanks and flanks that meet right at the probe points.
        if (a1 < 0.5 * r || a1 > 5.0 * r || a2 < 0.5 * r || a2 > 5.0 * r)
            continue;
        profiles.append(profileCurve(L, X, R));
    }
    H.clear(true, false);
    HL.clear(true, false);
    HR.clear(true, false);

    NurbsSurf *guideNurbs = dynamic_cast<NurbsSurf *>(guide);
    // The strip is closed only when the guide is a NURBS curve with cyclic u knots.
    const bool closed = guideNurbs && guideNurbs->uKnots && guideNurbs->uKnots->endCondition == knots::CyclicEnd;
    NurbsSurf *strip = profiles.count >= 2 ? skinCurvesByMidCurve(profiles, 2, closed, nullptr, 0.5, true) : nullptr;
    // The profiles are freed whether or not the loft succeeded.
    for (int i = 0; i < profiles.count; ++i)
        delete profiles[i];
    if (!strip)
        return nullptr;
    if (fitEnds)
        fitFlankEdges(mesh, strip, r);
    return strip;
}
