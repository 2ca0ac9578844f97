/*
 * Lays sample points into a plane, builds their 2D convex hull and lifts the hull back to space as
 * a closed polyline. convexOutlineOfCurves only gathers the facet points of every curve and
 * delegates the work to convexOutlineOfPoints. That function picks the frame, drops
 * near-duplicates through a spatial hash and runs CConvexHull2D on what remains.
 */
#include "toolbox/convex_outline.h"

#include <algorithm>

#include "containers/array.h"
#include "containers/hash3d.h"
#include "numerics/convex_hull.h"
#include "numerics/interval.h"
#include "numerics/matrix.h"
#include "numerics/scatter_plane.h"
#include "nurbs/c_vertex.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"

NurbsSurf *convexOutlineOfCurves(ZQ::List<NurbsSurf *> &curves, CPlane *plane)
{
    ZQ::List<Vector> points;
    for (int i = 0; i < curves.size(); ++i) {
        ZQ::List<double> parameters;
        curves[i]->facetCurve(parameters, 0.01, true, 2000, false, false, -1.0);
        for (int k = 0; k < parameters.size(); ++k)
            points.append(curves[i]->pointAt(parameters[k], 0.0));
    }
    return convexOutlineOfPoints(points, plane);
}

NurbsSurf *convexOutlineOfPoints(ZQ::List<Vector> &points, CPlane *plane)
{
    if (points.size() == 0)
        return nullptr;
    Vector origin(3), normal(3);
    if (plane) {
        origin = plane->origin;
        normal = plane->normal;
    } else {
        // The centroid of the points; the list is not empty here, so the divisor is the point
        // count.
        for (int i = 0; i < points.size(); ++i)
            for (int k = 0; k < 3; ++k)
                origin[k] += points[i][k];
        origin.divideBy(std::max(double(points.size()), 2.2e-16));
        CMatrix scatter(3, Symmetric);
        const double centre[3] = {origin[0], origin[1], origin[2]};
        for (int i = 0; i < points.size(); ++i)
            addScatterPoint(scatter, points[i][0], points[i][1], points[i][2], centre);
        double v[3] = {0.0, 0.0, 0.0};
        // The eigenvector of the smallest eigenvalue is the direction of least spread, which is
        // the normal of the best-fit plane.
        smallestScatterEigenvector(scatter, v);
        normal = Vector(v, 3);
    }
    const CPlane frame(origin, normal);
    const Vector &n = frame.normal;
    const Vector e1 = normalizedVector(perpendicularTo(n, 0.0));
    const Vector e2 = crossProduct(n, e1);

    Mesh::C3DHash<cVertex, float> seen;
    seen.setCellSize(1e-6);
    CVectorArray kept;
    for (int i = 0; i < points.size(); ++i) {
        const Vector d = vectorDifference(points[i], origin);
        cVertex p(float(dotProduct(d, e1)), float(dotProduct(d, e2)), 0.0f);
        // Points within 1e-6 of an earlier one in plane coordinates are skipped, so the hull never
        // receives coincident points.
        if (seen.findWithinRadius(p, 1e-6f, true).count > 0)
            continue;
        seen.insert(&p, true, false);
        kept.append(Vector(double(p[0]), double(p[1])));
    }
    const CConvexHull2D hull(kept);
    const int h = hull.hull.count;
    // Collinear or coincident input yields at most two hull points, and then no outline is made.
    if (h <= 2)
        return nullptr;
    const knots ring(h - 1, 1, 0.0, 1.0, knots::CyclicEnd, knots::Uniform);
    NurbsSurf *outline = new NurbsSurf(&ring, nullptr);
    for (int i = 0; i < h; ++i) {
        const Vector &q = hull.pointAt(i)->point;
        Vector p(origin);
        for (int k = 0; k < 3; ++k)
            p[k] += q[0] * e1[k] + q[1] * e2[k];
        outline->setControlPointWeighted(i, 0, p, 1.0);
    }
    return outline;
}
