/*
 * Probes mesh curvature by cutting nearby facets with planes and measuring the section curves, and
 * estimates curvature from a control polygon. Facets are gathered within a radius in hash cells
 * around a point, and sectionFacets turns them into NURBS section pieces. Each call reads those
 * pieces and deletes them before it returns. The plane sections share a process-wide merge radius,
 * so calls must not run concurrently.
 */
#include "mesh/curve_sections.h"

#include <cmath>
#include <iostream>

#include "containers/list.h"
#include "mesh/mesh_hits.h"
#include "mesh/plane_sections.h"
#include "numerics/statistics.h"
#include "nurbs/knots.h"
#include "nurbs/nearest_parameters.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/projection_problems.h"

namespace {

CVector<float, 3> floatUnit(const Vector &d)
{
    Vector u(d);
    const double l = norm(u);
    // The epsilon guard turns a zero direction into the zero vector instead of dividing by zero.
    u.divideBy(l > 2.2e-16 ? l : 2.2e-16);
    CVector<float, 3> v;
    for (int c = 0; c < 3; ++c)
        v[c] = float(u[c]);
    return v;
}

void deleteCurves(ZQ::List<NurbsSurf *> &curves)
{
    for (int i = 0; i < curves.count; ++i)
        delete curves.items[i];
    // Cleared after deleting so the list keeps no dangling pointers.
    curves.clear();
}

}  // namespace

int sectionMeshAlongCurve(Mesh::CBaseMesh *mesh, CParametricGeometry *curve, double facetTol)
{
    if (!mesh || !curve)
        return 0;
    ZQ::List<double> params;
    curve->facetCurve(params, facetTol, false, 2000, true, false, -1.0);
    for (int k = 0; k < params.count; ++k) {
        const double t = params.items[k];
        const CVertex<float, 3> P(curve->pointAt(t, 0.0));
        // Fresh lists for each sample; the pieces are freed before the next sample.
        ZQ::List<int> facets;
        facetsNearPoint(*mesh, P, facets, 6.9);
        const CVector<float, 3> T = floatUnit(curve->tangentAt(t));
        ZQ::List<NurbsSurf *> curves;
        sectionFacets(mesh, P, T, curves, facets, false);
        if (curves.count > 0) {
            NurbsSurf *section = curves.items[0];
            CStatistics stats;
            Vector breaks;
            section->uKnots->breakpoints(breaks, 1);
            for (int b = 0; b < breaks.n; ++b) {
                const double kappa = section->curvature(breaks[b]);
                stats.add(kappa);
                // A curvature of zero prints an infinite radius.
                std::cout << " r = " << 1.0 / kappa << std::endl;
            }
            std::cout << "kStat=";
            printStatistics(std::cout, stats) << std::endl;
        }
        deleteCurves(curves);
    }
    return 0;
}

bool sectionCurvatureAt(Mesh::CBaseMesh *mesh, const Vector &point, const Vector &planeNormal, double &curvatureOut,
                        Vector &curvatureVectorOut, double radiusFactor)
{
    if (!mesh)
        return false;
    const CVertex<float, 3> P(point);
    ZQ::List<int> facets;
    facetsNearPoint(*mesh, P, facets, radiusFactor);
    ZQ::List<NurbsSurf *> curves;
    sectionFacets(mesh, P, floatUnit(planeNormal), curves, facets, true);
    if (curves.count == 0)
        return false;
    // Facets of another sheet (the far wall of a thin part) or beyond a gap give pieces of their
    // own: the curvature is that of the piece through the point.
    NurbsSurf *section = nullptr;
    double t = 0.0, nearest = 0.0;
    for (int i = 0; i < curves.count; ++i) {
        double ti = 0.0;
        // The nearest parameter gives a start, the projection refines it, and the distance at the
        // result picks the piece.
        nearestCurveParameter(curves.items[i], point, ti);
        projectPointOnCurve(curves.items[i], point, ti);
        const double d = norm(vectorDifference(curves.items[i]->pointAt(ti, 0.0), point));
        // The first piece always sets section; on equal distances the earlier piece is kept.
        if (!section || d < nearest) {
            section = curves.items[i];
            t = ti;
            nearest = d;
        }
    }
    // Read before deleteCurves frees the section.
    curvatureOut = section->curvatureVector(t, &curvatureVectorOut);
    deleteCurves(curves);
    return true;
}

double controlPolygonCurvature(NurbsSurf *curve, int index)
{
    const int n = curve && curve->uKnots ? curve->uKnots->numCtrlPts() : 1;
    if (n <= 2)
        return 0.0;
    // Clamped so both neighbours exist: index 0 uses control points 0, 1, 2, and index n - 1 uses
    // n - 3, n - 2, n - 1.
    int i = index < 1 ? 1 : index;
    if (i > n - 2)
        i = n - 2;
    double w = 1.0;
    const Vector P0 = curve->pointAndWeight(i - 1, 0, w);
    const Vector P1 = curve->pointAndWeight(i, 0, w);
    const Vector P2 = curve->pointAndWeight(i + 1, 0, w);
    const Vector leg1 = vectorDifference(P1, P0), leg2 = vectorDifference(P2, P1);
    const double l1 = norm(leg1), l2 = norm(leg2);
    double a = angleBetween(leg1, leg2);
    // A non-finite angle counts as no turn.
    if (!std::isfinite(a))
        a = 0.0;
    const double l = l1 + l2;
    // Two legs of length 1 turning 90 degrees give 2 · (pi/2) / 2 ≈ 1.571.
    return 2.0 * a / (l > 2.2e-16 ? l : 2.2e-16);
}
