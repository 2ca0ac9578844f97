/*
 * Fits mesh data onto a given geometry's parametrisation. For a NurbsSurf, a line is cast from
 * each Greville sample along the surface normal onto the mesh. The hits, or the surface points
 * where a line misses, form a grid that paramFromBase interpolates on the input's knots, with
 * uniform cubic knots as the fallback. The input's boundary rows can then be copied into the
 * result, and distance statistics are printed. Curves follow the same sample-hit-interpolate path
 * in exactCurveApprox.
 */
#include "mesh/exact_approximation.h"

#include <iostream>

#include "containers/grid.h"
#include "containers/set.h"
#include "mesh/base_mesh.h"
#include "mesh/fit_hits.h"
#include "mesh/mesh_hits.h"
#include "containers/messpunkt.h"
#include "numerics/progress.h"
#include "numerics/statistics.h"
#include "platform/stopwatch.h"
#include "nurbs/curve_interpolation.h"
#include "nurbs/grid_interpolation.h"
#include "nurbs/nurbs_surf.h"

namespace {

typedef Mesh::CBaseMesh::CBaseHitInfo HitInfo;

Vector hitPoint(const HitInfo &h) { return Vector(double(h[0]), double(h[1]), double(h[2])); }

// The index is wrapped into [0, n): i = -1, n = 5 gives 4 and i = 7 gives 2; n ≤ 0 gives 0.
int wrapIndex(int i, int n) { return n > 0 ? ((i % n) + n) % n : 0; }

// Copies the input's homogeneous control point at (i, j), indices wrapped into its net.
void copyControlPoint(NurbsSurf *from, NurbsSurf *to, int i, int j)
{
    // The raw homogeneous point is copied, so weights come along unchanged.
    to->setControlPointRaw(i, j,
                           from->controlPointAt(wrapIndex(i, from->nuCtrlPts()), wrapIndex(j, from->nvCtrlPts())));
}

void copyBoundaryRows(NurbsSurf *from, NurbsSurf *to, bool keepSecondRows)
{
    // Rows j = 0 and nv - 1 are copied first, then columns i = 0 and nu - 1, so the corners are
    // written twice with the same value.
    const int nu = to->nuCtrlPts(), nv = to->nvCtrlPts();
    for (int i = 0; i < nu; ++i) {
        for (int j : {0, nv - 1})
            copyControlPoint(from, to, i, j);
        if (keepSecondRows)
            for (int j : {1, nv - 2})
                copyControlPoint(from, to, i, j);
    }
    for (int j = 0; j < nv; ++j) {
        for (int i : {0, nu - 1})
            copyControlPoint(from, to, i, j);
        if (keepSecondRows)
            for (int i : {1, nu - 2})
                copyControlPoint(from, to, i, j);
    }
}

// Distances of the surface from the mesh at the midpoints between the samples, printed.
void printMidpointDistances(NurbsSurf *surface, Mesh::CBaseMesh *mesh, const Vector &U, const Vector &V)
{
    StopUhr timer(true, "measure distance");
    CStatistics stats;
    ZQ::Set<HitInfo> hits;
    Vector F, N;
    for (int i = 1; i < U.n; ++i)
        for (int j = 1; j < V.n; ++j) {
            // Midpoints of adjacent Greville values, e.g. 0 and 0.5 give 0.25. Only samples that
            // hit the mesh add a distance.
            const double u = 0.5 * U[i] + 0.5 * U[i - 1], v = 0.5 * V[j] + 0.5 * V[j - 1];
            // Cleared on every sample so that items[0] is this sample's first hit.
            hits.clear(true, false);
            if (surfaceNormalHits(surface, mesh, u, v, F, N, hits, true))
                stats.add(norm(vectorDifference(F, hitPoint(*hits.items[0]))));
        }
    std::cout << "interpolate dStat = " << std::endl;
    printStatistics(std::cout, stats) << std::endl;
}

}  // namespace

NurbsSurf *exactSurfaceApprox(CParametricGeometry *geometry, Mesh::CBaseMesh *mesh, bool exact, bool keepSecondRows,
                              CProgress *progress)
{
    if (!geometry)
        return nullptr;
    if (!geometry->isSurface())
        return exactCurveApprox(geometry, mesh);
    // A surface that is not a NurbsSurf gives null.
    NurbsSurf *surface = dynamic_cast<NurbsSurf *>(geometry);
    if (!mesh || !surface)
        return nullptr;

    Vector U, V;
    surface->uKnots->greville(U);
    surface->vKnots->greville(V);
    ZQ::Grid<MessPunkt> grid(U.n, V.n);
    if (progress) {
        progress->setText("get hits");
        // One step per sample; an abort returns null and keeps no partial result.
        progress->start(1, U.n * V.n);
    }
    ZQ::Set<HitInfo> hits;
    Vector P, N;
    for (int i = 0; i < U.n; ++i)
        for (int j = 0; j < V.n; ++j) {
            if (progress) {
                progress->step(1);
                if (progress->isAborted())
                    return nullptr;
            }
            hits.clear(true, false);
            const bool hit = surfaceNormalHits(surface, mesh, U[i], V[j], P, N, hits);
            MessPunkt &record = *grid.at(i, j);
            // A miss stores the surface point itself, so every grid cell is filled.
            record.Point = hit ? hitPoint(*hits.items[0]) : P;
            record.uv = Vector(U[i], V[j]);
        }
    if (progress)
        progress->setText("perform exact approx");

    NurbsSurf *result = paramFromBase(grid, surface->uKnots, surface->vKnots, true, false, surface->uKnots->p,
                                      surface->vKnots->p, progress, 1e-6);
    if (!result) {
        // exact is cleared so that the fallback's net, on different knots, never receives the
        // input's boundary rows.
        exact = false;
        result = paramFromBase(grid, nullptr, nullptr, true, false, 3, 3, progress, 1e-6);
    }
    if (result && exact && result->uKnots->p == surface->uKnots->p && result->vKnots->p == surface->vKnots->p)
        copyBoundaryRows(surface, result, keepSecondRows);

    // These are distances of the input surface, not of the result.
    printMidpointDistances(surface, mesh, U, V);
    return result;
}

NurbsSurf *exactCurveApprox(CParametricGeometry *curve, Mesh::CBaseMesh *mesh)
{
    if (!curve || !mesh)
        return nullptr;
    ZQ::List<double> params;
    NurbsSurf *nurbs = dynamic_cast<NurbsSurf *>(curve);
    if (nurbs && nurbs->uKnots) {
        Vector g;
        nurbs->uKnots->greville(g);
        // Sorted, with repeated values skipped, so no parameter is sampled twice.
        g.sortValues();
        for (int k = 0; k < g.n; ++k)
            if (params.count == 0 || g[k] != params.last())
                params.append(g[k]);
    } else {
        curve->facetCurve(params, 0.005, false, 2000, false, false, -1.0);
    }

    CMessPunktArray points;
    ZQ::Set<HitInfo> hits;
    CVector<float, 3> D;
    // Until the first hit sets D, the fallback cast runs along +z.
    D[2] = 1.0f;
    CVertex<float, 3> origin;
    for (int k = 0; k < params.count; ++k) {
        const double t = params.items[k];
        hits.clear(true, false);
        const Vector P = curve->pointAt(t, 0.0);
        for (int c = 0; c < 3; ++c)
            origin[c] = float(P[c]);
        getHitsAlongLocalNormal(mesh, origin, hits);
        if (hits.count == 0)
            mesh->getHits(origin, D, hits, true, false, false, nullptr, 0.0);
        // Samples that miss the mesh are dropped.
        if (hits.count == 0)
            continue;
        const HitInfo &h = *hits.items[0];
        MessPunkt record(hitPoint(h), Vector(0.0, 0.0));
        record.SurfNormal = Vector(double(h.normal[0]), double(h.normal[1]), double(h.normal[2]));
        points.append(record);

        // The direction for the samples the local normal cannot place.
        Vector d = vectorDifference(record.Point, P);
        // A hit less than 1 away from the curve point takes its direction from the mesh normal
        // instead.
        if (norm(d) < 1.0)
            d = record.SurfNormal;
        Vector T = curve->tangentAt(t);
        double l = norm(T);
        T.divideBy(l > 2.2e-16 ? l : 2.2e-16);
        const double along = dotProduct(d, T);
        // The tangent part is removed, e.g. d = (1,1,0) with T = (1,0,0) becomes (0,1,0). The
        // later fallback casts therefore run across the curve.
        for (int c = 0; c < 3; ++c)
            d[c] -= along * T[c];
        l = norm(d);
        d.divideBy(l > 2.2e-16 ? l : 2.2e-16);
        for (int c = 0; c < 3; ++c)
            D[c] = float(d[c]);
    }
    // Interpolation needs at least two points on the mesh.
    if (points.count < 2)
        return nullptr;
    return interpolateCurve(points, 2, 3, true, false);
}
