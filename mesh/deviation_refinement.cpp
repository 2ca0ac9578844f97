/*
 * Refines a curve or surface against a mesh in rounds. Each round refits it to the mesh, shoots
 * lines along local normals from the middles of its knot-span cells, and takes the 0.98 quantile
 * of the hit distances. It then changes control points through fixUnsupportedControlPoints and
 * healSpikes before the next round. The lowest-deviation surface seen is kept and restored unless
 * the tolerance is reached. Rounds end on success, after two rounds without a new best, past 50
 * rounds or 160000 control points, or when no check point hits.
 */
#include "mesh/deviation_refinement.h"

#include <cstdio>
#include <iostream>
#include <memory>

#include "containers/set.h"
#include "numerics/point_statistics.h"
#include "mesh/base_mesh.h"
#include "mesh/exact_approximation.h"
#include "mesh/fit_hits.h"
#include "mesh/mesh_hits.h"
#include "containers/messpunkt.h"
#include "numerics/progress.h"
#include "nurbs/control_polygon_repairs.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"

namespace {

typedef Mesh::CBaseMesh::CBaseHitInfo HitInfo;

const int maxSteps = 50;
const int maxControlPoints = 160000;
// Measurements in a row without a new lowest deviation after which the refinement stops.
const int stepsWithoutGain = 2;

// The hits of the line from the curve point at t along the mesh's local normal there.
bool curveNormalHits(NurbsSurf *curve, Mesh::CBaseMesh *mesh, double t, ZQ::Set<HitInfo> &hits)
{
    const Vector P = curve->pointAt(t, 0.0);
    Vector N = curve->normalAt(t, 0.0);
    CVertex<float, 3> origin;
    CVector<float, 3> direction;
    for (int c = 0; c < 3; ++c)
        origin[c] = float(P[c]);
    // The mesh's local normal near the point, when found, replaces the curve's own normal as the
    // shooting direction.
    if (getHitsAlongLocalNormal(mesh, origin, hits))
        for (int c = 0; c < 3; ++c)
            N[c] = hits.items[0]->normal[c];
    hits.clear(true, false);
    for (int c = 0; c < 3; ++c)
        direction[c] = float(N[c]);
    getHitsAlongLine(mesh, origin, direction, hits);
    if (hits.count == 0)
        mesh->getHits(origin, direction, hits, true, true, false, nullptr, 0.0);
    return hits.count > 0;
}

}  // namespace

bool refineByDeviation(NurbsSurf *surface, Mesh::CBaseMesh *mesh, double tolerance, CProgress *progress,
                       double *deviationOut)
{
    // Stays -1 when no round measures anything, and that value is then reported.
    double q = -1.0;
    bool reached = false;
    // The surface of the lowest deviation measured so far: refining below what the mesh can
    // show (its chord error) makes the deviation rise again, and the surface handed back is
    // never worse than this one.
    std::unique_ptr<NurbsSurf> best;
    double bestQ = -1.0;
    int sinceBest = 0;
    char text[128];
    CMessPunktArray checks;
    ZQ::Set<HitInfo> hits;
    Vector P, N;
    for (int k = 0; k < maxSteps; ++k) {
        // Checked at the start of each round, so a surface already past the limit returns false
        // unchanged.
        if (surface->nuCtrlPts() * surface->nvCtrlPts() > maxControlPoints)
            break;
        std::snprintf(text, sizeof text, "step (%d/%d)", k, maxSteps);
        if (progress) {
            progress->setText(text);
            // An abort returns at once, without restoring the best surface or setting
            // deviationOut.
            if (progress->isAborted())
                return false;
        }
        checks.clear(false);
        // The refit replaces the surface only when it succeeds.
        if (NurbsSurf *approx = exactSurfaceApprox(surface, mesh, false, false, progress)) {
            surface->assign(*approx);
            delete approx;
        }
        Vector bu, bv(1);
        surface->uKnots->breakpoints(bu, 0);
        if (surface->vKnots && surface->vKnots->n > 0)
            surface->vKnots->breakpoints(bv, 0);
        if (progress) {
            progress->setText("check distance");
            progress->start(0, bu.n * bv.n);
        }
        const bool isCurve = !surface->isSurface();
        for (int i = 1; i < bu.n; ++i)
            for (int j = 1; j < bv.n; ++j) {
                if (progress) {
                    progress->step(1);
                    if (progress->isAborted())
                        return false;
                }
                // Middle of each knot-span cell: breakpoints 0 and 0.5 give u = 0.25.
                const double u = 0.5 * bu[i] + 0.5 * bu[i - 1], v = 0.5 * bv[j] + 0.5 * bv[j - 1];
                hits.clear(true, false);
                const bool hit = isCurve ? curveNormalHits(surface, mesh, u, hits)
                                         : surfaceNormalHits(surface, mesh, u, v, P, N, hits, true);
                if (!hit)
                    continue;
                const HitInfo &h = *hits.items[0];
                checks.append(MessPunkt(Vector(double(h[0]), double(h[1]), double(h[2])), Vector(bu[i], bv[j])));
            }
        CMessPunktSubset subset(checks);
        subset.selectAll();
        PointInversion(surface, &subset, 10);
        // The 0.98 quantile, not the maximum, so a few stray hits do not decide.
        q = distanceQuantile(subset, 0.98);
        if (deviationOut)
            *deviationOut = q;
        std::cout << "V2 Maximal Deviation (" << 0.98 << "%quantile)= " << q << std::endl;
        // Without a single check point nothing was measured: neither success nor a refinement.
        if (subset.size() == 0)
            break;
        // The copy is taken before the tolerance test, so a round that succeeds is also the best
        // one.
        if (!best || q < bestQ) {
            best.reset(new NurbsSurf(*surface));
            bestQ = q;
            sinceBest = 0;
        } else if (++sinceBest >= stepsWithoutGain) {
            std::cout << "V2 deviation no longer falling, best= " << bestQ << std::endl;
            break;
        }
        if (q < tolerance) {
            std::cout << "V2 success!, tolerance level reached." << std::endl;
            reached = true;
            break;
        }
        if (!NurbsSurf::fixUnsupportedControlPoints(surface, subset, tolerance, false, true, true))
            break;
        surface->setUKnots(nullptr);
        surface->setVKnots(nullptr);
        std::snprintf(text, sizeof text, "intermediate step (%d/%d)", 2 * k + 2, 2 * maxSteps);
        if (progress)
            progress->setText(text);
        // A true result from healSpikes ends the refinement.
        if (healSpikes(surface, 30.0))
            break;
    }
    // Only a run that missed the tolerance restores the best copy and reports its deviation; a
    // successful last round is kept as it is.
    if (best && !reached) {
        surface->assign(*best);
        q = bestQ;
    }
    if (deviationOut)
        *deviationOut = q;
    if (progress)
        progress->setText(nullptr);
    return reached;
}
