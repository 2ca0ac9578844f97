// The patch of a face fitted to the mesh: snap, planar and constrained fit, and the report of
// the signed distances.
#include "mesh/surface_fit.h"

#include <GL/gl.h>

#include <cmath>
#include <iostream>
#include <memory>

#include "numerics/point_statistics.h"
#include "mesh/base_mesh.h"
#include "mesh/fit_hits.h"
#include "display/color_coding.h"
#include "numerics/interval.h"
#include "numerics/plane_fit.h"
#include "numerics/statistics.h"
#include "nurbs/constraint.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"
#include "nurbs/relation_constraint.h"

namespace {

const int inversionIterations = 10;
const double outlierFactor = 5.0;
const double stepLimitFactor = 5.0;
const int newtonIterations = 3;
const float pointSize = 4.0f;

// The homogeneous control points of the four boundary rows copied from `saved`.
void restoreBoundaryRows(NurbsSurf *surface, const NurbsSurf &saved)
{
    const int nu = surface->nuCtrlPts(), nv = surface->nvCtrlPts();
    for (int i = 0; i < nu; ++i) {
        surface->controlPointAt(i, 0) = saved.homogeneousControlPoint(i, 0);
        surface->controlPointAt(i, nv - 1) = saved.homogeneousControlPoint(i, nv - 1);
    }
    for (int j = 0; j < nv; ++j) {
        surface->controlPointAt(0, j) = saved.homogeneousControlPoint(0, j);
        surface->controlPointAt(nu - 1, j) = saved.homogeneousControlPoint(nu - 1, j);
    }
}

// Every control point projected onto the least-squares plane of the points (weights kept).
void flattenOntoPlane(NurbsSurf *surface, const CMessPunktArray &points)
{
    if (points.count == 0)
        return;
    Vector centroid, normal;
    fitPlaneToArray(points, centroid, normal);
    const CPlane plane(centroid, normal);
    for (int j = 0; j < surface->nvCtrlPts(); ++j)
        for (int i = 0; i < surface->nuCtrlPts(); ++i)
            surface->setCartesianControlPointAt(i, j, plane.project(surface->cartesianControlPointValue(i, j)));
}

// The report over the points of P: six floats per point into `values`, one coloured point per
// point into the open OpenGL primitive stream.  d = side * sqrt(dist2), or +sqrt(dist2) when the
// points carry no side.
void report(const CMeshFitOptions &o, CMessPunktSubset &P, bool useSide)
{
    if (o.values) {
        o.values->clear();
        o.values->reserve(6 * P.size(), false);
    }
    if (o.colours) {
        glPointSize(pointSize);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glBegin(GL_POINTS);
    }
    CColorRGBA colour;
    for (int k = 0; k < P.size(); ++k) {
        const MessPunkt &p = P[k];
        // The inversion's side is +1 where the surface point lies beyond the data point along
        // the normal (S - P along Su x Sv): d is positive where the mesh lies on the normal's side,
        // as the measuring signs it.
        const double d = (useSide ? -p.side : 1) * std::sqrt(p.dist2);
        if (o.values) {
            const float tuple[6] = {float(p.uv[0]), float(p.uv[1]), float(d),
                                    float(p.Point[0]), float(p.Point[1]), float(p.Point[2])};
            for (float x : tuple)
                o.values->append(x);
        }
        if (o.colours) {
            o.colours->colorOfValue(colour, d);
            glColor3fv(&colour.red);
            glVertex3dv(p.Point.data);
        }
    }
    if (o.colours)
        glEnd();
}

// Adds c unless an equal one is held, which is deleted first.
void addConstraint(NurbsSurf *surface, CConstraint *c) { surface->replaceConstraint(c); }

// Ties (i, j) to (i0, j0): the two control points stay together.
void addTie(NurbsSurf *surface, int i0, int j0, int i1, int j1)
{
    addConstraint(surface, new CIJRelationConstraint(i0, j0, i1, j1, 0, -1, -1, 0.0));
}

}  // namespace

void replaceMeshFitConstraints(NurbsSurf *surface)
{
    surface->deleteConstraints();
    surface->fixedControlPoints.clear(false);
    surface->constraints.deleteAll();
    addConstraint(surface, new CFixWeightsConstraint(weightsConstraint, fixAllWeights));
    const int nu = surface->nuCtrlPts(), nv = surface->nvCtrlPts();
    const ZQ::Set<BoundaryPosition> &collapsed = surface->degenerateBoundaries;
    for (int k = 0; k < collapsed.count; ++k) {
        switch (*collapsed.items[k]) {
        case uvSouth:
            for (int i = 1; i < nu; ++i)
                addTie(surface, 0, 0, i, 0);
            break;
        case uvNorth:
            for (int i = 1; i < nu; ++i)
                addTie(surface, 0, nv - 1, i, nv - 1);
            break;
        // Along a column the constrained point comes first: the order of relation constraints
        // does not look at the second point's row, so ties (0, 0)-(0, j) would all count as one
        // and replace each other.
        case uvWest:
            for (int j = 1; j < nv; ++j)
                addTie(surface, 0, j, 0, 0);
            break;
        case uvEast:
            for (int j = 1; j < nv; ++j)
                addTie(surface, nu - 1, j, nu - 1, 0);
            break;
        default:
            break;
        }
    }
}

bool fitSurfaceToMesh(CMeshFitOptions o)
{
    NurbsSurf *surface = o.surface;
    if (!surface || !o.mesh)
        return false;

    if (o.snap || o.planar) {
        std::unique_ptr<NurbsSurf> saved(o.keepBoundary ? new NurbsSurf(*surface) : nullptr);
        CMessPunktArray points;
        if (o.snap)
            selectFitHits(surface, o.mesh, points, true, o.pushAlongNormal, o.retryMisses, o.sameSide, o.progress,
                          o.margin, o.cosLimit, nullptr, o.nearestOnRetry);
        if (saved)
            restoreBoundaryRows(surface, *saved);
        if (o.planar)
            flattenOntoPlane(surface, points);
        CMessPunktSubset all(points);
        all.selectAll();
        report(o, all, false);
        return true;
    }

    std::unique_ptr<CMeshFitPoints> selected = CMeshFitPoints::select(o);
    selected->fit();
    return true;
}

CMeshFitPoints::CMeshFitPoints() = default;

CMeshFitPoints::~CMeshFitPoints() = default;

std::unique_ptr<CMeshFitPoints> CMeshFitPoints::select(const CMeshFitOptions &o)
{
    if (!o.surface || !o.mesh)
        return nullptr;
    std::unique_ptr<CMeshFitPoints> selected(new CMeshFitPoints);
    selected->options = o;
    if (o.keepBoundary)
        selected->saved.reset(new NurbsSurf(*o.surface));
    selectFitHits(o.surface, o.mesh, selected->points, false, o.pushAlongNormal, o.retryMisses, o.sameSide,
                  o.progress, o.margin, o.cosLimit, nullptr, o.nearestOnRetry);
    return selected;
}

void CMeshFitPoints::fit()
{
    CMeshFitOptions &o = options;
    NurbsSurf *surface = o.surface;
    CMessPunktSubset S(points);
    S.selectAll();
    PointInversion(surface, &S, inversionIterations);
    // Points at 5 rms distances or farther go; with an rms of 0 every point stays.
    distanceStatistics(S, nullptr, "", outlierFactor, 1);
    replaceMeshFitConstraints(surface);
    surface->limitFitStep = true;
    surface->fitStepLimitFactor = stepLimitFactor;

    // Three Newton iterations, sparse rows, first-order parameter correction, normal weight 1
    // (the fit points carry no normals), no quantile stop.
    surface->fitSurfaceNewton(&S, &o.surface, newtonIterations, false, true, 1, nullptr, 1.0, 0.0, -1.0);
    printStatistics(std::cout, distanceStatistics(S, nullptr, "", 0.0, 0)) << std::endl;
    if (saved)
        restoreBoundaryRows(surface, *saved);
    report(o, S, true);
}
