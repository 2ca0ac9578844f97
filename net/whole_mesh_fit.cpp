// One surface fitted to a whole four-sided mesh patch.
#include "net/whole_mesh_fit.h"

#include <climits>
#include <iostream>

#include "containers/list.h"
#include "containers/vector.h"
#include "mesh/base_mesh.h"
#include "mesh/boundary_outline.h"
#include "mesh/clear_direction.h"
#include "mesh/control_point_count.h"
#include "mesh/control_polygon_corners.h"
#include "mesh/display_sections.h"
#include "mesh/point_list_curves.h"
#include "net/region_fit.h"
#include "numerics/interval.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "toolbox/control_polygon_tools.h"

namespace {

// Corner angle handed to findControlPolygonCorners; the corner route is taken only when it yields
// exactly four corners.
const double cornerAngle = 75.0;
const int sideDegree = 3;

// The four sides of a closed polygon curve with four corners (control-point indices, ascending):
// each side interpolates the control points from one corner's span start to the next one's. A
// polygon whose last point repeats its first wraps past that point once, so the side across the
// seam carries its corner once. Appends what it makes; true when four sides were made.
bool sidesFromCorners(NurbsSurf *loop, const ZQ::List<int> &corners, ZQ::Array<NurbsSurf *> &sides)
{
    int n = loop->nuCtrlPts();
    // A closed polygon that repeats its first point at the end counts that point once, so indices
    // wrap over distinct points: 9 points with point 8 equal to point 0 give n = 8.
    if (n > 1 && norm(vectorDifference(loop->cartesianControlPointValue(n - 1, 0),
                                       loop->cartesianControlPointValue(0, 0))) == 0.0)
        --n;
    int start[5];
    for (int k = 0; k < 4; ++k) {
        // Each corner index becomes a side start through the knot at corners[k] + 1 and the span
        // holding it, one index lower.
        double u = loop->uKnots->value(corners[k] + 1);
        start[k] = loop->uKnots->findSpan(u) - 1;
    }
    start[4] = start[0];
    int made = 0;
    for (int s = 0; s < 4; ++s) {
        ZQ::List<Vector> points;
        // Both ends are reduced into 0..n-1 even when negative: a start of -1 with n = 8 becomes
        // 7.
        const int from = ((start[s] % n) + n) % n, to = ((start[s + 1] % n) + n) % n;
        // Walks forward and wraps past n-1: from 6 to 1 with n = 8 it collects 6, 7, 0, then 1 is
        // appended below, so neighbouring sides share their corner point.
        for (int at = from, guard = 0; at != to && guard < n; at = (at + 1) % n, ++guard)
            points.append(loop->cartesianControlPointValue(at, 0));
        points.append(loop->cartesianControlPointValue(to, 0));
        // A failed interpolation drops that side, leaving made below 4.
        if (NurbsSurf *side = interpolateVectorList(points, sideDegree, false)) {
            sides.append(side);
            ++made;
        }
    }
    return made == 4;
}

// The four sides of the quadrilateral, each a clamped uniform cubic of `count` control points
// spaced evenly from one corner to the next and dropped onto the mesh along `direction` (the
// nearest boundary hit when the line misses; left in place without any hit).
void drapedSides(Mesh::CBaseMesh *mesh, NurbsSurf *quad, const CVector<float, 3> &direction, int count,
                 ZQ::Array<NurbsSurf *> &sides)
{
    // Knot vector for count control points, degree 3, clamped and uniform on [0, 1], used for all
    // four sides; count must be at least 2 for the spacing below.
    const knots k(count - 1, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    const int corners = quad->nuCtrlPts();
    ZQ::Set<Mesh::CBaseMesh::CBaseHitInfo> hits;
    for (int l = 0; l < 4; ++l) {
        // The modulo closes the quad: with four control points, side 3 runs from point 3 back to
        // point 0.
        const Vector A = quad->cartesianControlPointValue(l % corners, 0);
        const Vector B = quad->cartesianControlPointValue((l + 1) % corners, 0);
        NurbsSurf *side = new NurbsSurf(&k, nullptr);
        for (int m = 0; m < count; ++m) {
            // Even spacing: count 5 gives t = 0, 0.25, 0.5, 0.75, 1, so both corners start out as
            // control points.
            const double t = double(m) / (count - 1);
            Vector P = lerp(A, B, t);
            const CVertex<float, 3> from{float(P[0]), float(P[1]), float(P[2])};
            // The first hit replaces the straight-line point; without any hit P keeps its place
            // between the corners.
            if (mesh->getHits(from, direction, hits, true, true, false, nullptr, 0.0) && hits.count > 0)
                P = Vector(double((*hits[0])[0]), double((*hits[0])[1]), double((*hits[0])[2]));
            side->setCartesianControlPointAt(m, 0, P);
        }
        sides.append(side);
    }
    hits.clear(true, false);
}

}  // namespace

void findBoundarySides(ZQ::Array<NurbsSurf *> &sidesOut, Mesh::CBaseMesh *mesh, int fallbackControlPoints,
                       bool *niceOut, int offsetPercent, NurbsSurf **boundaryOut)
{
    if (!mesh)
        return;
    const CVector<float, 3> direction = computeClearDirection(mesh);
    ZQ::List<NurbsSurf *> curves;
    // Without boundary curves nothing is appended and niceOut keeps the caller's value.
    if (!getBoundaryCurves(mesh, curves)) {
        curves.deleteAll();
        return;
    }
    if (niceOut)
        *niceOut = false;
    const Vector normal{double(direction[0]), double(direction[1]), double(direction[2])};
    // Plane through the start of the first boundary curve, normal to the clear direction; it
    // carries both quadrilaterals and the offset.
    const CPlane plane(curves[0]->pointAt(curves[0]->uKnots->ustart, 0.0), normal);

    // With several boundary curves a loop is traced through the mesh instead, and that loop is
    // owned here unless handed out.
    NurbsSurf *boundary = curves.count == 1 ? curves[0] : traceBoundaryLoop(mesh);
    bool handedOut = false;
    if (boundary && boundaryOut) {
        *boundaryOut = boundary;
        handedOut = true;
    }

    bool done = false;
    ZQ::List<int> corners;
    if (boundary && findControlPolygonCorners(boundary, cornerAngle, corners, INT_MAX) == 4) {
        ZQ::Array<NurbsSurf *> sides;
        if (sidesFromCorners(boundary, corners, sides)) {
            for (int i = 0; i < sides.count; ++i)
                sidesOut.append(sides[i]);
            if (niceOut)
                *niceOut = true;
            done = true;
        } else {
            // Partial sides are deleted so sidesOut receives no incomplete set.
            for (int i = 0; i < sides.count; ++i)
                delete sides[i];
        }
    }

    if (!done) {
        NurbsSurf *rectangle = boundaryQuadrilateral(curves, plane, false);
        NurbsSurf *outline = boundaryQuadrilateral(curves, plane, true);
        // The smaller control-polygon area wins, and a tie goes to the outline: areas 12 and 10
        // keep the outline, and the other candidate is deleted.
        NurbsSurf *quad = controlPolygonArea(rectangle) >= controlPolygonArea(outline) ? outline : rectangle;
        delete (quad == outline ? rectangle : outline);
        if (quad) {
            // Offset distance is a quarter of the quad length times offsetPercent / 100: length 40
            // and 10 percent give 1.0 along the plane normal.
            if (offsetPercent != 0)
                offsetControlPolygon(quad, quad->length() / 4.0 * offsetPercent * 0.01, plane.normal);
            drapedSides(mesh, quad, direction, fallbackControlPoints, sidesOut);
            delete quad;
        }
    }

    // The mesh's boundary curves and the loop belong to this call unless handed out.
    for (int i = 0; i < curves.count; ++i)
        if (!(handedOut && curves[i] == boundary))
            delete curves[i];
    // With only one curve the boundary is curves[0], which the loop above has already settled.
    if (boundary && !handedOut && curves.count != 1)
        delete boundary;
}

NurbsSurf *fitSurfaceToWholeMesh(Mesh::CBaseMesh *mesh, int controlPointCount, CProgress *progress,
                                 bool autoControlPoints, double tolerance, bool keep_boundary, int degree,
                                 NurbsSurf **boundaryOut, double *deviationOut, int offsetPercent)
{
    if (!mesh || mesh->getFacetCount() <= 0)
        return nullptr;
    // The centroid hash is built only when it has no cells, so a repeated call reuses it.
    if (mesh->centroidHash.cellCount() == 0)
        mesh->buildCentroidHash(500, -1.0);

    bool nice = false;
    ZQ::Array<NurbsSurf *> sides;
    findBoundarySides(sides, mesh, 20, &nice, offsetPercent, boundaryOut);
    ZQ::Array<CParametricGeometry *> boundary;
    // The fit takes the sides as geometry pointers, while sides keeps ownership and frees them
    // below.
    for (int i = 0; i < sides.count; ++i)
        boundary.append(sides[i]);
    NurbsSurf *surface = nullptr;
    // Anything other than four sides leaves the result null without a fit.
    if (sides.count == 4) {
        const CVector<float, 3> d = computeClearDirection(mesh);
        const Vector direction{double(d[0]), double(d[1]), double(d[2])};
        if (keep_boundary && !nice) {
            std::cout << "Sorry, model does not contain a nice 4-corner boundary " << std::endl;
            std::cout << "keep_boundary is an incompatible option, resetting to false" << std::endl;
            keep_boundary = false;
        }
        // A count is chosen only when the caller asked for automatic points and gave fewer than 2.
        if (autoControlPoints && controlPointCount < 2)
            controlPointCount = chooseControlPointCount(boundary, mesh, tolerance, direction, progress);
        surface = fitSurfaceInSteps(mesh, boundary, controlPointCount, progress, autoControlPoints, tolerance, degree,
                                    keep_boundary, deviationOut);
    }
    for (int i = 0; i < sides.count; ++i)
        delete sides[i];
    return surface;
}
