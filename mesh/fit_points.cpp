// The mesh vertices under a surface.
#include "mesh/fit_points.h"

#include <iostream>

#include "containers/set.h"
#include "mesh/base_mesh.h"
#include "mesh/fit_hits.h"
#include "mesh/polygon_vertices.h"
#include "nurbs/nurbs_surf.h"
#include "toolbox/vertex_list.h"

int collectFitPoints(NurbsSurf *surface, Mesh::CBaseMesh *mesh, CMessPunktArray &points, bool sameDirection,
                     int refine, const CVertexList *region, const ZQ::List<int> *extraFacets)
{
    if (!surface || !mesh)
        return 0;
    Vector U, V;
    fitSampleGrid(surface, refine, refine, U, V);
    // A hit qualifies only when the sign of the dot product of the surface normal and the facet
    // normal equals wanted; a dot product of exactly 0 counts as +1, so it passes only with
    // sameDirection.
    const int wanted = sameDirection ? 1 : -1;
    ZQ::List<int> polNums;
    ZQ::Set<Mesh::CBaseMesh::CBaseHitInfo> hits;
    CVertex<double, 3> sample(0.0, 0.0, 0.0);
    Vector P(3), N(3);
    for (int i = 0; i < U.n; ++i)
        for (int j = 0; j < V.n; ++j) {
            // Region points are (u, v, 0), so the sample is tested in parameter space with its
            // third coordinate left at 0.
            if (region) {
                sample[0] = U[i];
                sample[1] = V[j];
                if (!region->containsPoint(sample))
                    continue;
            }
            // Samples with a collapsed normal, or whose line misses the mesh, add no facet.
            if (!surfaceNormalHits(surface, mesh, U[i], V[j], P, N, hits))
                continue;
            // Only the first qualifying hit in the set's order is taken per sample, so one sample
            // adds at most one facet, though separate samples may add the same facet.
            for (int k = 0; k < hits.count; ++k) {
                const CVector<float, 3> &n = hits.items[k]->normal;
                const double facing = N[0] * n[0] + N[1] * n[1] + N[2] * n[2];
                if ((facing < 0.0 ? -1 : 1) == wanted) {
                    polNums.append(hits.items[k]->facet);
                    break;
                }
            }
        }
    hits.clear(true, false);
    if (extraFacets)
        for (int k = 0; k < extraFacets->count; ++k)
            polNums.append(extraFacets->items[k]);

    ZQ::List<int> vNums;
    getPolygonVertices(*mesh, polNums, vNums);
    std::cout << "polNums.getCard() = " << polNums.count << " vNums.getCard() = " << vNums.count << std::endl;

    // Emptied only here, after the null check, so an early return leaves points untouched.
    points.clear(false);
    // Every record gets uv (0, 0); the vertex is not mapped back to surface parameters.
    const Vector origin0(0.0, 0.0);
    CVertex<float, 3> vertex;
    for (int k = 0; k < vNums.count; ++k) {
        mesh->getVertex(vNums.items[k], vertex);
        const Vector position(static_cast<double>(vertex[0]), static_cast<double>(vertex[1]),
                              static_cast<double>(vertex[2]));
        points.append(MessPunkt(position, origin0));
    }
    return points.count;
}
