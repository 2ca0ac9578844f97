/*
 * Fits a four-sided NURBS patch to the part of a mesh inside four boundary curves, or re-runs the
 * fitting steps on a patch the caller already has. fitSurfaceInSteps checks the inputs, builds
 * coarse start sides by casting rays along a fitted plane normal onto the mesh, and lofts them
 * with surfaceFromCurveLoop. It then orients and snaps the patch and calls refinementStep up to
 * three times; refineSurfaceFit repeats only the snap and refinement part. Every snap goes through
 * snapToMesh with one fixed option set, and each step stops on a net that healSpikes reports as
 * spiky. tightenBoundary pulls matching sides back onto the curves when the boundary is kept, and
 * debugRecord writes the surface after each stage.
 */
#include "net/region_fit.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "containers/set.h"
#include "mesh/base_mesh.h"
#include "mesh/control_point_count.h"
#include "mesh/deviation_refinement.h"
#include "mesh/fit_hits.h"
#include "mesh/surface_fit.h"
#include "net/face.h"
#include "numerics/progress.h"
#include "containers/vector.h"
#include "nurbs/arc_length_samplers.h"
#include "nurbs/boundary_fits.h"
#include "nurbs/control_polygon_repairs.h"
#include "nurbs/geometry_dumps.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/surface_plane_fit.h"
#include "platform/debug_file.h"
#include "toolbox/surface_from_loop.h"

namespace {

// Writes the object's record to the debug file `name` (under the debug folder, when one is set).
void debugRecord(const char *name, CGeoObject *object, bool append)
{
    // Platform::debugFilePath decides the final path; an empty answer means no record is written.
    const std::string path = Platform::debugFilePath(std::string("c:/tmp/") + name);
    if (!path.empty())
        writeObjectToFile(path.c_str(), object, append);
}

bool aborted(CProgress *progress) { return progress && progress->isAborted(); }

// The snap of the control net onto the mesh with the options of the region fit.
void snapToMesh(NurbsSurf *surface, Mesh::CBaseMesh *mesh, CProgress *progress, bool keepBoundary, bool push)
{
    // Every snap uses these options; the callers choose only whether boundary rows stay put and
    // whether points are pushed along the normal.
    CMeshFitOptions options;
    options.surface = surface;
    options.mesh = mesh;
    options.snap = true;
    options.keepBoundary = keepBoundary;
    options.pushAlongNormal = push;
    options.retryMisses = true;
    options.sameSide = false;
    options.progress = progress;
    options.planar = false;
    options.margin = 2.0;
    options.nearestOnRetry = true;
    options.cosLimit = -1.0;
    fitSurfaceToMesh(options);
}

// Pulls each side of the patch whose end points match a boundary curve onto that curve. With
// progress: a text, a step per side, and an abort ends the tightening.
void tightenBoundary(NurbsSurf *surface, ZQ::Array<CParametricGeometry *> &boundary, CProgress *progress)
{
    if (progress) {
        progress->setText("tighten boundary curves");
        progress->resetCount(0);
        progress->start(1, 5);
    }
    // The abort is checked before each side, so a pending abort stops before the next side is
    // fitted.
    for (int j = 0; j < 4; ++j) {
        if (progress) {
            progress->step(1);
            if (progress->isAborted())
                return;
        }
        CParametricGeometry *curve = boundary.items[j];
        const Interval d = *curve->domain(0);
        // The curve's two end points pick the patch side they match; 0 means no side matches, and
        // that curve is skipped.
        const int side =
            getBoundaryPOsOfVertices(curve->pointAt(d.lo, 0.0), curve->pointAt(d.hi, 0.0), surface);
        if (side)
            fitBoundaryToCons(surface, side, curve, false, true, false, true, false, 0.001, 2500);
    }
}

// One refinement step s (0, 1, 2): every span split, the net respaced and snapped. True when the
// net became too spiky (recorded in "2plus.out").
bool refinementStep(NurbsSurf *surface, Mesh::CBaseMesh *mesh, CProgress *progress, bool keepBoundary, int s,
                    bool withText)
{
    // Both knot directions are split before the rows are respaced, so the snap below works on the
    // finer net.
    refineKnots(surface, 0, 1, false);
    refineKnots(surface, 1, 1, false);
    respaceControlRows(surface);
    if (withText && progress) {
        char text[32];
        std::snprintf(text, sizeof text, "Step%1i: ", s + 2);
        progress->setText(text);
    }
    // Points are pushed along the normal only on the last step (s == 2).
    snapToMesh(surface, mesh, progress, keepBoundary, s == 2);
    char name[16];
    // s = 0, 1, 2 gives "2.out", "3.out", "4.out"; each overwrites its file.
    std::snprintf(name, sizeof name, "%1d.out", s + 2);
    debugRecord(name, surface, false);
    // healSpikes answering true marks the net as spiky. Only then is the surface appended to
    // "2plus.out" and true returned.
    if (!healSpikes(surface, 30.0))
        return false;
    debugRecord("2plus.out", surface, true);
    return true;
}

// The start side of curve j: m + 1 control points at equal arc-length fractions, moved onto the
// mesh along `direction` unless the boundary is kept.
NurbsSurf *startSide(CParametricGeometry *curve, int m, int degree, Mesh::CBaseMesh *mesh, const Vector &direction,
                     bool keepBoundary)
{
    ZQ::List<double> params;
    // Returns an index into params. If the grid has fewer than m + 1 entries, the index is clamped
    // to the last parameter.
    arcLengthParameterGrid(curve, m, params);
    const knots k(m, degree, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *side = new NurbsSurf(&k, nullptr);
    ZQ::Set<Mesh::CBaseMesh::CBaseHitInfo> hits;
    CVertex<float, 3> origin;
    CVector<float, 3> dir;
    for (int c = 0; c < 3; ++c)
        dir[c] = float(direction[c]);
    for (int i = 0; i <= m; ++i) {
        Vector p = curve->pointAt(params.items[i < params.count ? i : params.count - 1], 0.0);
        if (!keepBoundary) {
            for (int c = 0; c < 3; ++c)
                origin[c] = float(p[c]);
            // The first hit replaces the curve point. With no hit, the point stays on the curve.
            mesh->getHits(origin, dir, hits, true, true, false, nullptr, 0.0);
            if (hits.count > 0)
                p = Vector(double((*hits.items[0])[0]), double((*hits.items[0])[1]), double((*hits.items[0])[2]));
        }
        side->setControlPointWeighted(i, 0, p, 1.0);
    }
    return side;
}

}  // namespace

NurbsSurf *fitSurfaceInSteps(Mesh::CBaseMesh *mesh, ZQ::Array<CParametricGeometry *> &boundary, int count,
                             CProgress *progress, bool autoCount, double dTol, int degree, bool keepBoundary,
                             double *deviationOut)
{
    if (!mesh)
        return nullptr;
    // The centroid hash is built only when it is still empty, so a hash the caller already built
    // is reused.
    if (mesh->centroidHash.cellCount() == 0)
        mesh->buildCentroidHash(500.0, -1.0);
    if (boundary.count != 4)
        return nullptr;
    ZQ::Array<NurbsSurf *> sides;
    for (int j = 0; j < 4; ++j) {
        NurbsSurf *curve = dynamic_cast<NurbsSurf *>(boundary.items[j]);
        // Rejects a boundary entry that is not a NurbsSurf or is a surface rather than a curve;
        // nothing is allocated yet at this point.
        if (!curve || curve->isSurface()) {
            std::cout << "fitSurfaceInSteps: the four sides must be NurbsSurf curves" << std::endl;
            return nullptr;
        }
        sides.append(curve);
    }
    Vector normal, centre;
    // The plane normal is the ray direction for the start sides and is also passed to
    // chooseControlPointCount.
    fitPlaneToSurface(sides, normal, centre);
    if (autoCount && count < 2)
        count = chooseControlPointCount(boundary, mesh, dTol, normal, progress);

    // Example: Lu = 100, Lv = 40, count = 20 gives nu = 20 and nv = ceil(20 * 40 / 100) = 8.
    const double Lu = std::max(sides[0]->curveLength(nullptr), sides[2]->curveLength(nullptr));
    const double Lv = std::max(sides[1]->curveLength(nullptr), sides[3]->curveLength(nullptr));
    int nu, nv;
    if (Lu > Lv) {
        nu = count;
        nv = int(std::ceil(count * Lv / Lu));
    } else {
        nv = count;
        nu = int(std::ceil(count * Lu / Lv));
    }

    ZQ::Array<CParametricGeometry *> startSides;
    for (int j = 0; j < 4; ++j) {
        int m = j % 2 == 1 ? nv : nu;
        // Example: nu = 20 gives ceil(41 / 8) = 6 spans, clamped to 2 .. 200.
        m = int(std::ceil((m + 21) / 8.0));
        m = std::max(2, std::min(m, 200));
        // degree is overwritten here, so a clamp carries over. A side with m = 2 and degree 3
        // lowers the degree to 2 for every later side.
        degree = std::min(m, std::max(1, degree));
        startSides.append(startSide(sides[j], m, degree, mesh, normal, keepBoundary));
    }
    NurbsSurf *surface = surfaceFromCurveLoop(startSides, 1, 1, nullptr);
    if (surface) {
        debugRecord("start.out", surface, false);
        for (int j = 0; j < 4; ++j)
            debugRecord("start.out", sides[j], true);
        for (int j = 0; j < 4; ++j)
            debugRecord("start.out", startSides[j], true);
    }
    // The start sides are deleted whether or not the loop surface was built.
    for (int j = 0; j < 4; ++j)
        delete startSides[j];
    if (!surface)
        return nullptr;

    orientSurfaceToMesh(surface, mesh);
    if (progress)
        progress->setText("Step1: ");
    // The first snap never keeps the boundary rows, even when keepBoundary is set.
    snapToMesh(surface, mesh, progress, false, false);
    debugRecord("1.out", surface, false);
    bool spiky = healSpikes(surface, 30.0);
    if (spiky)
        debugRecord("1-healed.out", surface, false);
    // The abort state is read once here. It gates both the refinement steps and the final
    // deviation refinement; an abort seen only later does not change it.
    const bool notAborted = !aborted(progress);
    if (!spiky && notAborted) {
        for (int s = 0; s < 3 && !spiky; ++s) {
            spiky = refinementStep(surface, mesh, progress, keepBoundary, s, true);
            // The boundary is tightened after the second and third steps, or right after a step
            // that left the net spiky.
            if (keepBoundary && (s >= 1 || spiky))
                tightenBoundary(surface, boundary, progress);
        }
    }
    if (autoCount && notAborted)
        refineByDeviation(surface, mesh, dTol, progress, deviationOut);
    return surface;
}

CStatistics refineSurfaceFit(Mesh::CBaseMesh *mesh, NurbsSurf *surface, bool keepBoundary,
                             ZQ::Array<CParametricGeometry *> &boundary, CProgress *progress)
{
    // The statistics stay empty; only keepValues carries the answer.
    CStatistics result(true);
    snapToMesh(surface, mesh, progress, false, false);
    debugRecord("1.out", surface, false);
    // A spike after the first snap ends the run without any refinement step.
    if (healSpikes(surface, 30.0)) {
        result.keepValues = false;
        return result;
    }
    if (aborted(progress))
        return result;
    debugRecord("3.out", surface, false);
    for (int s = 0; s < 3; ++s) {
        if (refinementStep(surface, mesh, progress, keepBoundary, s, false)) {
            result.keepValues = false;
            return result;
        }
        // Tightening runs without progress here and only when exactly four boundary curves are
        // given.
        if (keepBoundary && s >= 1 && boundary.count == 4)
            tightenBoundary(surface, boundary, nullptr);
    }
    return result;
}
