/*
 * Gives each facet of one mesh a signed distance to another mesh, measured along a normal by a
 * line hit test. The line is tested only against facets whose centroids lie near the point in the
 * target's centroid hash. nearestAmongFound reads the hash's result list from the most recent
 * findWithin, and hitFacet uses the line stored by setHitLine, so each search and setHitLine must
 * come before the scan. signedMeshDistance widens the search radius step by step.
 * meshToMeshDistances rebuilds the target's hash, then measures either at welded vertices or at
 * facet centroids.
 */
#include "mesh/mesh_distances.h"

#include <cfloat>
#include <cmath>
#include <iostream>

#include "containers/welded_vertex.h"
#include "mesh/indexed_mesh.h"
#include "numerics/statistics.h"

namespace {

typedef Mesh::CBaseMesh::CBaseHitInfo HitInfo;

// The nearest hit among the facets of the hash's last search result; best and sign updated.
void nearestAmongFound(Mesh::CBaseMesh &mesh, const CVertex<float, 3> &point, const CVector<float, 3> &direction,
                       HitInfo &hit, float &best, float &sign)
{
    // This is the hash's shared result list, so it holds the hits of the most recent search on
    // this mesh only.
    const ZQ::List<Mesh::CFacetCentroid *> &found = mesh.centroidHash.m_hits;
    for (int i = 0; i < found.count; ++i) {
        // The test is against both sides with zero tolerance; distances are compared squared.
        if (!mesh.hitFacet(found.items[i]->facet, hit, true, 0.0))
            continue;
        float d2 = 0.0f, ahead = 0.0f;
        for (int c = 0; c < 3; ++c) {
            const float d = hit[c] - point[c];
            d2 += d * d;
            // This is the projection of the offset onto direction; zero counts as ahead.
            ahead += d * direction[c];
        }
        if (d2 < best) {
            best = d2;
            sign = ahead >= 0.0f ? 1.0f : -1.0f;
        }
    }
}

}  // namespace

bool signedMeshDistance(const CVertex<float, 3> &point, const CVector<float, 3> &direction, Mesh::CBaseMesh &mesh,
                        HitInfo &hit, float &distance, bool widen)
{
    // For example, a cell size of 10 gives r = 4.5, widened to 19 here and to 74.1 in the retry
    // below.
    double r = 0.45 * mesh.centroidHash.m_cellSize;
    // A successful search that returns no centroids counts as nothing found.
    bool found = mesh.centroidHash.findWithin(point, float(r), true) && mesh.centroidHash.m_hits.count > 0;
    if (!found && widen) {
        r *= 4.222222222222222;
        found = mesh.centroidHash.findWithin(point, float(r), true) && mesh.centroidHash.m_hits.count > 0;
    }
    float best = FLT_MAX, sign = 1.0f;
    if (found) {
        mesh.setHitLine(point, direction);
        nearestAmongFound(mesh, point, direction, hit, best, sign);
        // Facets were found but none was hit. The wider search replaces the list, and its facets,
        // including those already tried, are tested again.
        if (best == FLT_MAX) {
            r *= 3.9;
            mesh.centroidHash.findWithin(point, float(r), true);
            nearestAmongFound(mesh, point, direction, hit, best, sign);
        }
    }
    // With no hit, best stays FLT_MAX and sign stays 1, so distance is sqrt(FLT_MAX).
    distance = std::sqrt(best) * sign;
    return best < FLT_MAX;
}

bool meshToMeshDistances(Mesh::CBaseMesh *A, Mesh::CBaseMesh *B, ZQ::List<float> &values, bool widen)
{
    values.clear();
    if (!A || !B)
        return false;
    values.reserve(A->getTriangleCount(), false);
    // B may have moved or changed since its hash was built: it is built afresh.
    B->clearCentroidHash();
    B->buildCentroidHash(350.0, -1.0);
    HitInfo hit;

    // Only a CMesh<CSTLVertex> takes the per-vertex path.
    Mesh::CMesh<Mesh::CSTLVertex> *welded = dynamic_cast<Mesh::CMesh<Mesh::CSTLVertex> *>(A);
    if (welded) {
        typedef Mesh::CMesh<Mesh::CSTLVertex>::CVertexHash VertexHash;
        int pointCount = 0;
        // The vertex count is used only for the printed line.
        for (int c = 0; c < welded->vertexHash.m_cells.count; ++c)
            pointCount += welded->vertexHash.m_cells.items[c]->m_elements.count;
        std::cout << "we have a normal mesh as mesh 0 here pointCount = " << pointCount << std::endl;
        CStatistics fStat;
        for (VertexHash::CIterator it(welded->vertexHash); Mesh::CSTLVertex *v = it.current(); it.next()) {
            // FLT_MAX marks a vertex as unmeasured; the test against half of FLT_MAX below skips
            // such vertices.
            v->baseVector()[0] = FLT_MAX;
            float d = 0.0f;
            // The search here always widens, whatever widen says.
            if (signedMeshDistance(*v, v->normal, *B, hit, d, true)) {
                v->baseVector()[0] = d;
                fStat.add(d);
            }
        }
        std::cout << " fStat=";
        printStatistics(std::cout, fStat) << std::endl;
        CVertex<float, 3> corner;
        for (int f = 0; f < A->getFacetCount(); ++f) {
            CStatistics facet;
            for (int k = 0; k < A->getCornerCount(f); ++k) {
                if (!A->getCorner(f, k, corner))
                    continue;
                // Each corner is found again by its position; corners with no vertex are skipped.
                const Mesh::CSTLVertex *v = welded->vertexHash.find(corner);
                if (v && v->baseVector()[0] < 1.7014117e38f)
                    facet.add(v->baseVector()[0]);
            }
            // For example, corners measured at 0.2 and 0.4 with a third unmeasured give 0.3.
            values.append(facet.count > 0 ? float(facet.mean()) : FLT_MAX);
        }
        return true;
    }

    CVertex<float, 3> centroid;
    CVector<float, 3> normal;
    for (int f = 0; f < A->getFacetCount(); ++f) {
        // This placeholder keeps values aligned with the facet index when nothing is hit.
        values.append(-FLT_MAX);
        A->getFacetNormal(f, normal);
        A->getFacetCentroid(f, centroid);
        float d = 0.0f;
        if (signedMeshDistance(centroid, normal, *B, hit, d, widen))
            values.last() = d;
    }
    return true;
}
