/*
 * Repairs gaps in a mesh's open boundary, mainly by shaping four-point bridge curves from a
 * boundary vertex or edge midpoint across to another boundary edge. StitchEdges hashes the
 * midpoints of the boundary edges and visits every sharp boundary turn. For each turn it collects
 * nearby edges and asks the mesh for slices, shaping a bridge per slice through makeBridgeCurve
 * and shapeBridgeCurve. The shortest acceptable bridge then gets new vertices along it. The other
 * entry points close a gap with two triangles or peel boundary facets away. All of them read the
 * mesh's polygon-edge list, which is built when it is empty and rebuilt by the peeling after every
 * deletion, so edge positions are only valid until the next rebuild.
 */
#include "mesh/boundary_repair.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iostream>
#include <memory>

#include "containers/list.h"
#include "containers/set.h"
#include "mesh/flat_mesh.h"
#include "mesh/mesh_undo.h"
#include "mesh/search_polygon_edge.h"
#include "numerics/interval.h"
#include "numerics/progress.h"
#include "numerics/statistics.h"
#include "nurbs/control_polygon_repairs.h"
#include "nurbs/control_polygon_turns.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"

namespace {

Vector toVector(const CVertex<float, 3> &p) { return Vector(double(p[0]), double(p[1]), double(p[2])); }

float dot3(const CVertex<float, 3> &a, const CVertex<float, 3> &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

CVertex<float, 3> cross3(const CVertex<float, 3> &a, const CVertex<float, 3> &b)
{
    CVertex<float, 3> c;
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
    return c;
}

// Returns p moved by s times d, with d widened to double.
Vector along(const Vector &p, double s, const CVertex<float, 3> &d)
{
    Vector q(p);
    for (int c = 0; c < 3; ++c)
        q[c] += s * double(d[c]);
    return q;
}

}  // namespace

bool shapeBridgeCurve(NurbsSurf *curve, const Vector &start, const CVertex<float, 3> &dStart,
                      const CVertex<float, 3> &nStart, const Vector &end, const CVertex<float, 3> &dEnd,
                      const CVertex<float, 3> &nEnd, double gap, double &length)
{
    // c is the cosine between the two directions when they are unit vectors; u maps it from [-1,
    // 1] to [0, 1], and w blends 0.3 and 0.7 linearly. Example: perpendicular directions give c =
    // 0, u = 0.5 and w = 0.5, so with a gap of 2 each inner handle is 1 long.
    const float c = dot3(dStart, dEnd);
    const float u = (c + 1.0f) / 2.0f;
    const float w = 0.3f * (1.0f - u) + 0.7f * u;
    // The direction test runs before any control point is written, so a rejected curve keeps its
    // previous shape.
    if (dot3(cross3(nEnd, dEnd), cross3(nStart, dStart)) > 0.0f)
        return false;
    const double s = double(w) * gap;
    curve->setCartesianControlPoint(0, 0, start);
    curve->setCartesianControlPoint(1, 0, along(start, s, dStart));
    curve->setCartesianControlPoint(2, 0, along(end, s, dEnd));
    curve->setCartesianControlPoint(3, 0, end);
    if (controlPolygonAngle(curve, 1, 0, false) < 1.0 || controlPolygonAngle(curve, 2, 0, false) < 1.0)
        return false;
    // length is written only on success; on every false return it keeps the caller's value.
    length = curve->length();
    return true;
}

bool makeBridgeCurve(const Mesh::CBaseMesh::Slice &slice, int vertex, Mesh::CBaseMesh *mesh, NurbsSurf *curve,
                     double &length)
{
    if (!mesh || !curve || !slice.edge)
        return false;
    CVertex<float, 3> P0, dv, nv, de, ne;
    if (!mesh->getVertex(vertex, P0) || !mesh->getBoundaryVertexDirection(vertex, dv, nv) ||
        !mesh->evalBoundaryEdge(*slice.edge, de, ne))
        return false;
    CVertex<float, 3> V0, V1;
    mesh->getVertex(slice.edge->from, V0);
    mesh->getVertex(slice.edge->to, V1);
    // G is the point of the slice edge at parameter t, running from its start (t = 0) to its end
    // (t = 1); for example t = 0.25 gives 0.75 V0 + 0.25 V1. The slice's distance is the gap that
    // scales the handles.
    const double t = slice.parameter;
    Vector G(3);
    for (int k = 0; k < 3; ++k)
        G[k] = (1.0 - t) * V0[k] + t * V1[k];
    return shapeBridgeCurve(curve, toVector(P0), dv, nv, G, de, ne, double(slice.distance), length);
}

bool peelBoundaryFacets(Mesh::CBaseMesh *mesh, int rings)
{
    if (!mesh || rings < 0)
        return false;
    if (mesh->polygonEdges.count == 0)
        mesh->buildPolygonEdges();
    // rings = 0 still runs two passes, and rings = 1 runs four. The list is rebuilt after each
    // pass because deleting facets exposes a new boundary, and its facets are the next pass's
    // targets.
    for (int pass = 0; pass < 2 * rings + 2; ++pass) {
        ZQ::List<int> facets;
        for (int i = 0; i < mesh->polygonEdges.count; ++i) {
            const Mesh::CBaseMesh::CPolygonEdge &e = mesh->polygonEdges.items[i];
            // The facets taken are those of edges that have a polygon but a negative `other`
            // entry.
            if (e.polygon >= 0 && e.other < 0)
                facets.append(e.polygon);
        }
        // A facet with several boundary edges is deleted once.
        facets.sortUnique(nullptr);
        if (facets.count > 0)
            mesh->deleteFacets(facets.items, facets.count, true);
        mesh->polygonEdges.clear();
        mesh->buildPolygonEdges();
    }
    mesh->modified = true;
    return true;
}

double squaredDistanceToSegment(const CVertex<float, 3> &p, const CVertex<float, 3> &a, const CVertex<float, 3> &b)
{
    double ab = 0.0, ap = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double d = double(b[i]) - double(a[i]);
        ab += d * d;
        ap += d * (double(p[i]) - double(a[i]));
    }
    // t is the projection parameter of p on the line ab, clamped to the segment. When |ab|^2 is
    // below 2.2e-16, t is -1 and clamps to a. Example: a = (0,0,0), b = (2,0,0) and p = (3,1,0)
    // give ab = 4, ap = 6 and t = 1.5 clamped to 1, so d2 = 1 + 1 = 2.
    double t = std::fabs(ab) >= 2.2e-16 ? ap / ab : -1.0;
    if (t <= 0.0)
        t = 0.0;
    if (t >= 1.0)
        t = 1.0;
    double d2 = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double d = (1.0 - t) * a[i] + t * b[i] - p[i];
        d2 += d * d;
    }
    return d2;
}

namespace {

// The position in the polygon-edge list of the boundary edge nearest to p; -1 when none lies
// closer than 1e10 squared. The earlier of equally near edges wins.
int nearestBoundaryEdge(Mesh::CBaseMesh &mesh, const CVertex<float, 3> &p)
{
    double best = 1e10;
    int found = -1;
    CVertex<float, 3> a, b;
    for (int i = 0; i < mesh.polygonEdges.count; ++i) {
        const Mesh::CBaseMesh::CPolygonEdge &e = mesh.polygonEdges.items[i];
        if (!e.isBoundary())
            continue;
        mesh.getVertex(e.from, a);
        mesh.getVertex(e.to, b);
        const double d = squaredDistanceToSegment(p, a, b);
        if (d < best) {
            best = d;
            found = i;
        }
    }
    return found;
}

// Makes a fresh curve on a clamped, uniform knot vector over [0, 1]; the bridge functions set its
// control points, and the caller deletes it.
NurbsSurf *newCubicSegment()
{
    knots k(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    return new NurbsSurf(&k, nullptr);
}

}  // namespace

bool bridgeNearestBoundaryEdges(Mesh::CBaseMesh &mesh, const CVertex<float, 3> &first, const CVertex<float, 3> &second)
{
    if (mesh.polygonEdges.count == 0)
        mesh.buildPolygonEdges();
    ZQ::List<int> found;
    // Each point is matched to its nearest boundary edge on its own, so both points may find the
    // same edge.
    for (const CVertex<float, 3> *p : {&first, &second}) {
        const int e = nearestBoundaryEdge(mesh, *p);
        if (e >= 0)
            found.append(e);
    }
    std::cout << "eList=";
    for (int i = 0; i < found.count; ++i)
        std::cout << found.items[i] << std::endl;
    std::cout << std::endl;
    if (found.count < 2)
        return false;
    if (found.items[0] == found.items[1]) {
        std::cout << "both points are nearest to one edge; no bridge made." << std::endl;
        return false;
    }
    const Mesh::CBaseMesh::CPolygonEdge e0 = mesh.polygonEdges.items[found.items[0]];
    const Mesh::CBaseMesh::CPolygonEdge e1 = mesh.polygonEdges.items[found.items[1]];
    if (e0.from == e1.from || e0.from == e1.to || e0.to == e1.from || e0.to == e1.to) {
        // Edges that meet at a vertex give a triangle with a repeated corner (or two triangles
        // on the same three vertices).
        std::cout << "the nearest edges share a vertex; no bridge made." << std::endl;
        return false;
    }
    // With A0, A1 the ends of e0 and B0, B1 those of e1, the two triangles share the diagonal
    // A0-B0 and together cover the quadrilateral A0, A1, B0, B1.
    const int t0[3] = {e0.from, e1.from, e0.to};
    const int t1[3] = {e1.to, e1.from, e0.from};
    CMeshUndoAddPolygons *item = new CMeshUndoAddPolygons(&mesh);
    item->polygons.append(mesh.addPolygon(t0, 3));
    item->polygons.append(mesh.addPolygon(t1, 3));
    mesh.pushUndo(item);
    return true;
}

bool bridgeCurveBetweenEdges(Mesh::CBaseMesh &mesh, const Mesh::CBaseMesh::CPolygonEdge &e0,
                             const Mesh::CBaseMesh::CPolygonEdge &e1, NurbsSurf *&curve, double &length)
{
    CVertex<float, 3> d0, n0, d1, n1;
    if (!mesh.evalBoundaryEdge(e0, d0, n0) || !mesh.evalBoundaryEdge(e1, d1, n1))
        return false;
    CVertex<float, 3> a, b;
    Vector m0(3), m1(3);
    mesh.getVertex(e0.from, a);
    mesh.getVertex(e0.to, b);
    // The bridge joins the two edge midpoints, and their distance is the gap that scales the
    // handles.
    for (int k = 0; k < 3; ++k)
        m0[k] = 0.5 * (double(a[k]) + double(b[k]));
    mesh.getVertex(e1.from, a);
    mesh.getVertex(e1.to, b);
    for (int k = 0; k < 3; ++k)
        m1[k] = 0.5 * (double(a[k]) + double(b[k]));
    double gap = 0.0;
    for (int k = 0; k < 3; ++k)
        gap += (m1[k] - m0[k]) * (m1[k] - m0[k]);
    gap = std::sqrt(gap);
    if (!curve) {
        // The curve is made before the direction test so that the caller always gets one back.
        if (dot3(cross3(n1, d1), cross3(n0, d0)) > 0.0f)
            return false;
        curve = newCubicSegment();
    }
    return shapeBridgeCurve(curve, m0, d0, n0, m1, d1, n1, gap, length);
}

void StitchEdges(Mesh::CBaseMesh *mesh, double filterDist, CProgress *progress, ZQ::List<NurbsSurf *> *curves)
{
    if (!mesh)
        return;
    if (mesh->polygonEdges.count == 0)
        mesh->buildPolygonEdges();
    // Only a CFlatMesh has its derived data recomputed here; other meshes are used as they are.
    if (CFlatMesh *flat = dynamic_cast<CFlatMesh *>(mesh))
        flat->computeDerivedData();

    const double r = mesh->getEdgeLengthStatistics().rms();
    // filterDist never stays below the rms edge length; for example, 0.1 with an rms of 0.4
    // becomes 0.4.
    if (r > filterDist) {
        std::cout << "adjusting filterDist in StitchEdges from " << filterDist << " to " << r << std::endl;
        filterDist = r;
    }

    MeshFunctions::CSearchPolygonEdgeHash hash;
    // The hash cell is 2.2 filterDist but at least 1; for example, filterDist 0.3 gives 1 and
    // filterDist 1 gives 2.2.
    hash.setCellSize(std::max(2.2 * filterDist, 1.0));
    const int total = mesh->polygonEdges.count;
    int outer = 0;
    CVertex<float, 3> a, b;
    // Each hash record holds a boundary edge's midpoint and the edge's position in the
    // polygon-edge list, which is the value the candidate list later holds.
    for (int i = 0; i < total; ++i) {
        const Mesh::CBaseMesh::CPolygonEdge &e = mesh->polygonEdges.items[i];
        if (!e.isBoundary())
            continue;
        ++outer;
        mesh->getVertex(e.from, a);
        mesh->getVertex(e.to, b);
        const CVertex<float, 3> mid((a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2);
        MeshFunctions::CSearchPolygonEdge record(e, mid, i);
        hash.insert(&record, false, false);
    }
    std::cout << "outer edges = " << outer << std::endl;
    if (progress)
        progress->start(0, total);
    hash.updateCellBoxes();

    std::unique_ptr<NurbsSurf> curve(newCubicSegment());
    const int samples = 10;
    const double pi = 3.14159265358979323846;
    ZQ::List<int> candidates;
    ZQ::Set<Mesh::CBaseMesh::Slice> slices;
    for (int i = 0; i < mesh->polygonEdges.count; ++i) {
        if (progress)
            progress->step(1);
        const Mesh::CBaseMesh::CPolygonEdge &e = mesh->polygonEdges.items[i];
        if (!e.isBoundary())
            continue;
        if (progress && progress->isAborted())
            break;
        const int v = e.from;
        const double angle = mesh->getBoundaryAngle(v);
        // Vertices whose boundary angle lies strictly between 0.35 pi (63 degrees) and 1.65 pi
        // (297 degrees) are skipped, so only sharp turns either way get a bridge.
        if (angle > 0.35 * pi && angle < 1.65 * pi)
            continue;
        mesh->getVertex(e.from, a);
        mesh->getVertex(e.to, b);
        const CVertex<float, 3> mid((a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2);
        // The candidate list is refilled only when some edge midpoint lies within 4 filterDist;
        // otherwise it keeps the list from the previous boundary vertex.
        if (hash.findWithin(mid, float(4.0 * filterDist), true)) {
            ZQ::List<MeshFunctions::CSearchPolygonEdge *> &near = hash.findWithinRadius(mid, float(4.0 * filterDist), true);
            candidates.truncate(0);
            for (int k = 0; k < near.count; ++k)
                candidates.append(near.items[k]->edgeIndex);
        }
        slices.clear(true, false);
        if (!mesh->getSlices(v, slices, &candidates, 1.0f, i))
            continue;

        const Mesh::CBaseMesh::Slice *chosen = nullptr;
        double best = DBL_MAX;
        for (int k = 0; k < slices.count; ++k) {
            const Mesh::CBaseMesh::Slice &slice = *slices.items[k];
            // Slices whose `along` value is not above -filterDist, NaN included, are skipped.
            if (!(slice.along > -filterDist))
                continue;
            double length = 0.0;
            if (!makeBridgeCurve(slice, v, mesh, curve.get(), length))
                continue;
            // A bridge is accepted only when a third of the square root of its length is below the
            // control polygon's roughness value; for example, length 9 needs a value above 1.
            // Among accepted bridges the shortest wins, and the earlier one wins a tie.
            const double radius = controlPolygonRoughness(curve.get());
            if (length < best && std::sqrt(length) / 3.0 < radius) {
                best = length;
                chosen = &slice;
            }
        }
        double length = 0.0;
        // The winner is shaped again because the shared curve still holds the last slice tried,
        // which need not be the chosen one.
        if (!chosen || !makeBridgeCurve(*chosen, v, mesh, curve.get(), length))
            continue;
        const Interval *domain = curve->domain(0);
        // m runs 1 .. 9, so the new vertices sit at 0.1 .. 0.9 of the domain and the bridge's two
        // ends add no vertex.
        for (int m = 1; m < samples; ++m) {
            const Vector p = curve->pointAt(domain->lo + (double(m) / samples) * (domain->hi - domain->lo), 0.0);
            mesh->addVertex(CVertex<float, 3>(float(p[0]), float(p[1]), float(p[2])));
            if (curves)
                curves->append(new NurbsSurf(*curve));
        }
    }
}
