// The boundary loop of a mesh patch and the planar quadrilaterals around its boundary.
#include "mesh/boundary_outline.h"

#include <cfloat>
#include <iostream>

#include "containers/array.h"
#include "containers/messpunkt.h"
#include "containers/vector.h"
#include "mesh/edge_roll.h"
#include "mesh/flat_mesh.h"
#include "mesh/four_boundary_curves.h"
#include "mesh/min_area_rectangle.h"
#include "numerics/interval.h"
#include "numerics/matrix.h"
#include "numerics/rotation.h"
#include "nurbs/knots.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/plane_projection.h"
#include "toolbox/control_polygon_tools.h"
#include "toolbox/convex_outline.h"

namespace {

Vector toVector(const CVertex<float, 3> &p) { return Vector(double(p[0]), double(p[1]), double(p[2])); }

}  // namespace

NurbsSurf *traceBoundaryLoop(Mesh::CBaseMesh *mesh)
{
    if (!mesh)
        return nullptr;
    ZQ::List<CBoundaryPoint> samples;
    CStatistics stats;
    sampleMeshBoundary(*mesh, samples, stats);
    if (samples.count == 0)
        return nullptr;

    CMessPunktArray points;
    for (int i = 0; i < samples.count; ++i) {
        MessPunkt p(toVector(samples[i]), Vector(2));
        // The group keeps each measure point's sample index, so after edgeroll has put `result` in
        // order every traced point still leads back to its boundary sample.
        p.group = i;
        points.append(p);
    }
    CMessPunktSubset all(points), result(points);
    all.selectAll();
    const double R = stats.rms();
    ZQ::Array<Vector> centres;
    const int traced = edgeroll(&all, &result, 0, 5, 0, -1, R > 0.0 ? 2.0 * R : 0.0, 1.0, Vector(), 0, &centres, nullptr);
    // A closed trace ends before its start point; the closed polyline wants the start repeated.
    if (traced == 1 && result.size() > 2 && result.indices.items[result.size() - 1] != result.indices.items[0])
        result.append(result.indices.items[0]);
    // The polyline through the ordered subset is built only for its knot vector. The returned loop
    // takes those knots and gets its control points from the float samples, and the polyline is
    // deleted in every case.
    NurbsSurf *polyline = polylineThroughSubset(result, traced == 1 ? 1 : 0);
    NurbsSurf *loop = nullptr;
    if (traced == 1 && result.size() > 2 && polyline) {
        loop = new NurbsSurf(polyline->uKnots, nullptr);
        loop->parametricKind = 0;
        const int n = loop->nuCtrlPts();
        // i % n wraps entries past the last control point back to the start. When the start is
        // repeated at the end and n is one less than the entry count, the last entry rewrites
        // control point 0 with the same sample.
        for (int i = 0; i < result.size(); ++i)
            loop->setCartesianControlPointAt(i % n, 0, toVector(samples[result[i].group]));
    }
    delete polyline;
    return loop;
}

NurbsSurf *boundaryQuadrilateral(ZQ::List<NurbsSurf *> &curves, const CPlane &plane, bool fromOutline)
{
    if (fromOutline) {
        // Curves whose projection fails are left out. The projections are freed once the outline
        // has been reduced to four corners.
        ZQ::List<NurbsSurf *> projections;
        for (int i = 0; i < curves.count; ++i)
            if (NurbsSurf *p = projectCurveOntoPlane(curves[i], plane))
                projections.append(p);
        CPlane outlinePlane(plane.origin, plane.normal);
        NurbsSurf *outline = convexOutlineOfCurves(projections, &outlinePlane);
        NurbsSurf *quad = outline ? reduceToCornerPolygon(outline, 4) : nullptr;
        delete outline;
        projections.deleteAll();
        return quad;
    }

    const Vector &o = plane.origin;
    const Vector &n = plane.normal;
    // Each control point of each non-null curve becomes the 2D pair (d.e1, d.e2) of its offset d
    // from the plane origin.
    const Vector e1 = normalizedVector(perpendicularTo(n, 0.0));
    const Vector e2 = crossProduct(n, e1);
    ZQ::List<CVertex<float, 2>> points;
    for (int i = 0; i < curves.count; ++i) {
        NurbsSurf *c = curves[i];
        if (!c)
            continue;
        for (int k = 0; k < c->nuCtrlPts(); ++k) {
            const Vector d = vectorDifference(c->cartesianControlPointValue(k, 0), o);
            points.append(CVertex<float, 2>(float(dotProduct(d, e1)), float(dotProduct(d, e2))));
        }
    }
    ZQ::List<CVertex<float, 2>> corners;
    double angle = 0.0;
    if (!minAreaRectangle(points, corners, angle, 0.0))
        return nullptr;
    std::cout << "degMin = " << angle << std::endl;
    // The rectangle's angle is in degrees. Its corners are read in the frame e1, e2 rotated about
    // the normal by that angle, so a corner (x, y) maps to o + x f1 + y f2; for example (2, 1)
    // maps to o + 2 f1 + f2.
    const CRotation R(n, angle * 3.141592653589793 / 180.0);
    const Vector f1 = matrixTimesVector(R, e1), f2 = matrixTimesVector(R, e2);
    Vector quad[4];
    for (int i = 0; i < 4; ++i) {
        quad[i] = Vector(o[0], o[1], o[2]);
        for (int k = 0; k < 3; ++k)
            quad[i][k] += double(corners[i][0]) * f1[k] + double(corners[i][1]) * f2[k];
    }
    return makeClosedPolylineCurve(quad, 4);
}

double controlPolygonArea(NurbsSurf *curve)
{
    if (!curve)
        return DBL_MAX;
    // The control points become the corners of a single polygon in a scratch flat mesh, whose
    // facet 0 then gives the area. A failed addPolygon gives 0.
    CFlatMesh polygon;
    const int n = curve->nuCtrlPts();
    ZQ::List<int> corners;
    for (int k = 0; k < n; ++k) {
        const Vector p = curve->cartesianControlPointValue(k, 0);
        corners.append(polygon.addVertex(CVertex<float, 3>(float(p[0]), float(p[1]), float(p[2]))));
    }
    if (polygon.addPolygon(corners.items, corners.count) < 0)
        return 0.0;
    return polygon.getFacetArea(0);
}
