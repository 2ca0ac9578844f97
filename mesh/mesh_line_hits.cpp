// The hit queries of the mesh-query code: facets preselected through the centroid hash, the
// hit test of a facet list with its substitute hit, and the normals of facet lists.
#include <cfloat>
#include <cmath>

#include "mesh/mesh_hits.h"

namespace {

typedef Mesh::CBaseMesh::CBaseHitInfo HitInfo;

const int maxSubstituteCorners = 20;

// The hit on the nearest edge of the listed facets when the line misses them all; false when no
// facet has an edge whose foot falls inside it.
bool addSubstituteHit(Mesh::CBaseMesh &mesh, const ZQ::List<int> &facets, const CVertex<float, 3> &origin,
                      const CVector<float, 3> &direction, ZQ::Set<HitInfo> &hits)
{
    CVector<float, 3> a = anyPerpendicular(direction, 0.0f);
    a.normalize();
    CVector<float, 3> b;
    crossInto(direction, a, b);
    b.normalize();

    CVertex<float, 3> corners[maxSubstituteCorners];
    double best = DBL_MAX;
    int bestFacet = -1;
    int bestP = -1, bestQ = -1;
    for (int i = 0; i < facets.count; ++i) {
        const int f = facets.items[i];
        const int n = mesh.getCornerCount(f);
        if (n > maxSubstituteCorners)
            continue;
        bool fetched = true;
        for (int k = 0; k < n && fetched; ++k)
            fetched = mesh.getCorner(f, k, corners[k]);
        if (!fetched)
            continue;
        int p = -1, q = -1;
        const double d = distanceToPolygonInPlane(corners, n, origin, a, b, p, q);
        if (d < best) {
            best = d;
            bestFacet = f;
            bestP = p;
            bestQ = q;
        }
    }
    if (bestFacet < 0)
        return false;

    CLocalVertex3f P, Q;
    mesh.getCorner(bestFacet, bestP, P);
    mesh.getCorner(bestFacet, bestQ, Q);
    const double o[3] = {origin[0], origin[1], origin[2]};
    const double d[3] = {direction[0], direction[1], direction[2]};
    // P and Q projected onto the plane through the origin across the line.
    double Pp[3], Qp[3];
    {
        double tp = 0.0, tq = 0.0;
        for (int i = 0; i < 3; ++i) {
            tp += (double(P[i]) - o[i]) * d[i];
            tq += (double(Q[i]) - o[i]) * d[i];
        }
        for (int i = 0; i < 3; ++i) {
            Pp[i] = double(P[i]) - tp * d[i];
            Qp[i] = double(Q[i]) - tq * d[i];
        }
    }
    double pq2 = 0.0, dotOP = 0.0;
    for (int i = 0; i < 3; ++i) {
        pq2 += (Qp[i] - Pp[i]) * (Qp[i] - Pp[i]);
        dotOP += (o[i] - Pp[i]) * (Qp[i] - Pp[i]);
    }
    double s = pq2 < 2.2e-16 ? -1.0 : dotOP / pq2;
    s = s < 0.0 ? 0.0 : (s > 1.0 ? 1.0 : s);
    double E[3];
    for (int i = 0; i < 3; ++i)
        E[i] = (1.0 - s) * double(P[i]) + s * double(Q[i]);

    double unit[3] = {d[0], d[1], d[2]};
    double length = std::sqrt(unit[0] * unit[0] + unit[1] * unit[1] + unit[2] * unit[2]);
    if (!(length > 2.2e-16))
        length = 2.2e-16;
    double t = 0.0;
    for (int i = 0; i < 3; ++i) {
        unit[i] /= length;
        t += (E[i] - o[i]) * unit[i];
    }

    HitInfo hit;
    for (int i = 0; i < 3; ++i)
        hit[i] = float(o[i] + t * unit[i]);
    hit.facet = bestFacet;
    hit.distance = DBL_MAX;
    hit.isFallback = 0;
    mesh.getFacetNormal(bestFacet, hit.normal);
    ZQ::List<int> near;
    if (facetsNearPoint(mesh, hit, near, 0.98))
        hit.normal = smoothedFacetNormal(mesh, near, bestFacet, true);
    insertHitByPoint(hits, hit);
    return true;
}

}  // namespace

bool facetsNearPoint(Mesh::CBaseMesh &mesh, const CVertex<float, 3> &point, ZQ::List<int> &facets,
                     double radiusFactor)
{
    if (mesh.centroidHash.cellCount() == 0)
        return false;
    facets.clear();
    const float r = float(radiusFactor * mesh.centroidHash.m_cellSize);
    ZQ::List<Mesh::CFacetCentroid *> &found = mesh.centroidHash.findWithinRadius(point, r, true);
    for (int i = 0; i < found.count; ++i)
        facets.append(found.items[i]->facet);
    facets.sortUnique(nullptr);
    return facets.count > 0;
}

bool facetsNearLine(Mesh::CBaseMesh &mesh, const CVertex<float, 3> &origin, const CVector<float, 3> &direction,
                    ZQ::List<int> &facets, double radiusFactor)
{
    if (mesh.centroidHash.cellCount() == 0)
        return false;
    facets.clear();
    if (origin.coords && direction.coords)
        mesh.getCentroidsNearLine(origin, direction, facets, radiusFactor);
    facets.sortUnique(nullptr);
    return facets.count > 0;
}

bool hitFacetList(Mesh::CBaseMesh &mesh, const ZQ::List<int> &facets, const CVertex<float, 3> &origin,
                  const CVector<float, 3> &direction, ZQ::Set<HitInfo> &hits, bool bothSides, bool nearestIfNone,
                  double margin)
{
    mesh.setHitLine(origin, direction);
    HitInfo hit;
    for (int i = 0; i < facets.count; ++i) {
        if (mesh.hitFacet(facets.items[i], hit, bothSides, margin))
            insertHitByPoint(hits, hit);
    }
    if (nearestIfNone && hits.count == 0)
        addSubstituteHit(mesh, facets, origin, direction, hits);
    sortHitsByDistance(hits);
    return hits.count > 0;
}

bool getHitsNearLine(Mesh::CBaseMesh &mesh, const CVertex<float, 3> &origin, const CVector<float, 3> &direction,
                     ZQ::Set<HitInfo> &hits, double radiusFactor)
{
    hits.clear(true, false);
    ZQ::List<int> facets;
    if (!facetsNearLine(mesh, origin, direction, facets, radiusFactor))
        return false;
    return hitFacetList(mesh, facets, origin, direction, hits, true, true, 0.0);
}

bool getHitsNearPoint(Mesh::CBaseMesh &mesh, const CVertex<float, 3> &origin, const CVector<float, 3> &direction,
                      ZQ::Set<HitInfo> &hits, double radiusFactor)
{
    hits.clear(true, false);
    ZQ::List<int> facets;
    if (!facetsNearPoint(mesh, origin, facets, radiusFactor))
        return false;
    return hitFacetList(mesh, facets, origin, direction, hits, true, true, 0.0);
}

bool getHitsAlongLine(Mesh::CBaseMesh *mesh, const CVertex<float, 3> &origin, const CVector<float, 3> &direction,
                      ZQ::Set<HitInfo> &hits)
{
    if (!mesh)
        return false;
    hits.clear(true, false);
    if (mesh->centroidHash.cellCount() == 0)
        return false;
    mesh->lock();
    ZQ::List<int> facets;
    bool wideFound = false;
    if (!facetsNearPoint(*mesh, origin, facets, 0.6))
        wideFound = facetsNearPoint(*mesh, origin, facets, 1.9);
    bool found = hitFacetList(*mesh, facets, origin, direction, hits, true, false, 0.0);
    if (!found && !wideFound && facetsNearPoint(*mesh, origin, facets, 1.9))
        found = hitFacetList(*mesh, facets, origin, direction, hits, true, false, 0.0);
    mesh->unlock();
    return found;
}

bool getHitsAlongLocalNormal(Mesh::CBaseMesh *mesh, const CVertex<float, 3> &point, ZQ::Set<HitInfo> &hits)
{
    hits.clear(true, false);
    if (!mesh || mesh->centroidHash.cellCount() == 0)
        return false;
    mesh->lock();
    ZQ::List<int> facets;
    bool wide = false;
    bool found = facetsNearPoint(*mesh, point, facets, 0.6);
    if (!found) {
        wide = true;
        found = facetsNearPoint(*mesh, point, facets, 1.75);
    }
    bool hit = false;
    if (found) {
        const CVector<float, 3> n = averageFacetNormal(*mesh, facets);
        hit = hitFacetList(*mesh, facets, point, n, hits, true, false, 0.0);
        if (!wide && hits.count == 0 && facetsNearPoint(*mesh, point, facets, 1.75))
            hit = hitFacetList(*mesh, facets, point, n, hits, true, false, 0.0);
    }
    mesh->unlock();
    return found ? hit : false;
}

CVector<float, 3> averageFacetNormal(Mesh::CBaseMesh &mesh, const ZQ::List<int> &facets)
{
    double sum[3] = {0.0, 0.0, 0.0};
    CLocalVector3f n;
    for (int i = 0; i < facets.count; ++i) {
        const double area = mesh.getFacetAreaNormal(facets.items[i], n);
        if (!std::isfinite(area))
            continue;
        const double w[3] = {area * n[0], area * n[1], area * n[2]};
        const double sign = sum[0] * w[0] + sum[1] * w[1] + sum[2] * w[2] < 0.0 ? -1.0 : 1.0;
        for (int k = 0; k < 3; ++k)
            sum[k] += sign * w[k];
    }
    CVector<float, 3> result(static_cast<float>(sum[0]), static_cast<float>(sum[1]), static_cast<float>(sum[2]));
    result.normalize();
    return result;
}

CVector<float, 3> smoothedFacetNormal(Mesh::CBaseMesh &mesh, const ZQ::List<int> &facets, int facet, bool smooth)
{
    CVector<float, 3> normal;
    if (!smooth) {
        mesh.getFacetNormal(facet, normal);
        return normal;
    }
    ZQ::List<int> neighbours;
    neighbours.append(facet);
    CLocalVertex3f c, k;
    const int n = mesh.getCornerCount(facet);
    const double limit = 0.001 * 0.001;
    for (int i = 0; i < n; ++i) {
        if (!mesh.getCorner(facet, i, c))
            continue;
        for (int j = 0; j < facets.count; ++j) {
            const int g = facets.items[j];
            const int m = mesh.getCornerCount(g);
            for (int l = 0; l < m; ++l) {
                if (!mesh.getCorner(g, l, k))
                    continue;
                double d2 = 0.0;
                for (int a = 0; a < 3; ++a)
                    d2 += (double(c[a]) - double(k[a])) * (double(c[a]) - double(k[a]));
                if (d2 < limit) {
                    neighbours.append(g);
                    break;
                }
            }
        }
    }
    neighbours.sortUnique(nullptr);
    return averageFacetNormal(mesh, neighbours);
}

CVector<float, 3> meanMeshNormal(Mesh::CBaseMesh &mesh)
{
    double sum[3] = {0.0, 0.0, 0.0};
    CLocalVector3f n;
    const int count = mesh.getFacetCount();
    for (int f = 0; f < count; ++f) {
        if (!mesh.getFacetNormal(f, n))
            continue;
        for (int k = 0; k < 3; ++k)
            sum[k] += n[k];
    }
    CVector<float, 3> result(static_cast<float>(sum[0]), static_cast<float>(sum[1]), static_cast<float>(sum[2]));
    result.normalize();
    return result;
}
