// Signed distances from a surface to the mesh.
#include "mesh/measure_surface.h"

#include "containers/set.h"
#include "mesh/base_mesh.h"
#include "mesh/fit_hits.h"
#include "nurbs/nurbs_surf.h"

namespace {

// Calls emit(u, v, d, P) for every measured sample in grid order.
template <class Emit>
void measureSamples(NurbsSurf *surface, Mesh::CBaseMesh *mesh, int refineU, int refineV, Emit emit)
{
    // A null surface or mesh yields no samples, so both callers return true with an empty list.
    if (!surface || !mesh)
        return;
    Vector U, V;
    // Refinements below 1 count as 1.
    fitSampleGrid(surface, refineU > 1 ? refineU : 1, refineV > 1 ? refineV : 1, U, V);
    ZQ::Set<Mesh::CBaseMesh::CBaseHitInfo> hits;
    Vector P(3), N(3);
    CSurfaceNormalLines lines(surface, mesh, U, V);
    for (int i = 0; i < U.n; ++i)
        for (int j = 0; j < V.n; ++j) {
            // A collapsed side has no normal to measure along.
            if (!lines.hits(i * V.n + j, P, N, hits))
                continue;
            // The first hit gives the distance and its side gives the sign. With N = (0, 0, 1), P
            // at z = 0 and the hit at z = -2, along is -2 and d is -distance. A hit with along
            // exactly 0 stays positive.
            const Mesh::CBaseMesh::CBaseHitInfo &h = *hits.items[0];
            double along = 0.0;
            for (int c = 0; c < 3; ++c)
                along += N[c] * (double(h[c]) - P[c]);
            emit(U[i], V[j], along >= 0.0 ? h.distance : -h.distance, P);
        }
    // The hit set is cleared once, after the last sample.
    hits.clear(true, false);
}

}  // namespace

bool measureSurfaceToMesh(NurbsSurf *surface, Mesh::CBaseMesh *mesh, ZQ::List<float> &values, int refineU,
                          int refineV)
{
    values.clear();
    measureSamples(surface, mesh, refineU, refineV, [&values](double u, double v, double d, const Vector &P) {
        const float tuple[6] = {float(u), float(v), float(d), float(P[0]), float(P[1]), float(P[2])};
        for (float x : tuple)
            values.append(x);
    });
    // True even when nothing was measured.
    return true;
}

bool measureSurfacePointsToMesh(NurbsSurf *surface, Mesh::CBaseMesh *mesh, ZQ::List<float> &values, int refineU,
                                int refineV)
{
    values.clear();
    measureSamples(surface, mesh, refineU, refineV, [&values](double, double, double d, const Vector &P) {
        const float tuple[4] = {float(P[0]), float(P[1]), float(P[2]), float(d)};
        for (float x : tuple)
            values.append(x);
    });
    return true;
}
