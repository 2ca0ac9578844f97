/*
 * Builds the curves a mesh is displayed with. principalFrame fits a plane to the boundary vertices
 * or to all vertices, and meshExtents measures how far the vertices reach along three axes.
 * getMeshSections chains these steps: it takes the boundary frame and falls back to all vertices,
 * builds a unit second axis from main × normal, measures the extents, cuts sections across the
 * main and second axes, then optionally adds the boundary loops from getBoundaryCurves. Every
 * curve is appended to the caller's list.
 */
#include "mesh/display_sections.h"

#include <cmath>

#include "numerics/numeric_helpers.h"
#include "mesh/boundary_loops.h"
#include "mesh/plane_sections.h"
#include "containers/vector.h"
#include "nurbs/nurbs_surf.h"

namespace {

// Ascending order for sortUnique.
bool intLess(const int &a, const int &b) { return a < b; }

}  // namespace

bool principalFrame(Mesh::CBaseMesh *mesh, CVertex<float, 3> &centre, CVector<float, 3> &normal,
                    CVector<float, 3> &mainDirection, bool boundaryOnly)
{
    if (!mesh)
        return false;
    ZQ::List<int> indices;
    if (boundaryOnly) {
        // The polygon-edge list is built lazily, only when it is still empty.
        if (mesh->polygonEdges.count == 0)
            mesh->buildPolygonEdges();
        for (int e = 0; e < mesh->polygonEdges.count; ++e) {
            const Mesh::CBaseMesh::CPolygonEdge &edge = mesh->polygonEdges.items[e];
            if (edge.isBoundary()) {
                indices.append(edge.from);
                indices.append(edge.to);
            }
        }
        // Each boundary vertex ends two boundary edges and so is appended twice; after sortUnique
        // it counts once in the fit.
        indices.sortUnique(&intLess);
    } else {
        const int n = mesh->getVertexCount();
        indices.reserve(n, true);
        for (int i = 0; i < n; ++i)
            indices.append(i);
    }
    ZQ::List<CVertex<float, 3>> points;
    points.reserve(indices.count, true);
    CLocalVertex3f v;
    for (int i = 0; i < indices.count; ++i) {
        mesh->getVertex(indices.items[i], v);
        points.append(v);
    }
    Vector c(3), n(3), d(3);
    fitPlaneToFloatPoints(points, c, n, d);
    for (int k = 0; k < 3; ++k) {
        centre[k] = float(c[k]);
        normal[k] = float(n[k]);
        mainDirection[k] = float(d[k]);
    }
    // The fit runs and the outputs are written even for fewer than three points; false tells
    // getMeshSections to fall back to all vertices.
    return points.count > 2;
}

bool meshExtents(Mesh::CBaseMesh *mesh, const CVertex<float, 3> &origin, const CVector<float, 3> &axis1,
                 const CVector<float, 3> &axis2, const CVector<float, 3> &axis3, Interval &extent1,
                 Interval &extent2, Interval &extent3)
{
    Interval *extents[3] = {&extent1, &extent2, &extent3};
    const CVector<float, 3> *axes[3] = {&axis1, &axis2, &axis3};
    // The intervals are invalidated before the null check, so a null mesh leaves all three
    // invalid.
    for (Interval *e : extents)
        e->valid = false;
    if (!mesh)
        return false;
    const int n = mesh->getVertexCount();
    CLocalVertex3f v;
    for (int i = 0; i < n; ++i) {
        mesh->getVertex(i, v);
        const float q[3] = {v[0] - origin[0], v[1] - origin[1], v[2] - origin[2]};
        for (int k = 0; k < 3; ++k) {
            const float *a = axes[k]->coords;
            const double d = double(q[0] * a[0] + q[1] * a[1] + q[2] * a[2]);
            Interval &e = *extents[k];
            // The first vertex seeds lo and hi. The else-if chain is enough after that, because a
            // value can pass only one bound. Example: projections 2, 5, -1 give [2,2], [2,5],
            // [-1,5].
            if (i == 0) {
                e.lo = e.hi = d;
                e.valid = true;
            } else if (d > e.hi) {
                e.hi = d;
            } else if (d < e.lo) {
                e.lo = d;
            }
        }
    }
    return n > 0;
}

bool getBoundaryCurves(Mesh::CBaseMesh *mesh, ZQ::List<NurbsSurf *> &curves)
{
    // A null mesh leaves the list untouched; the answer only says whether the caller's list
    // already held curves.
    if (!mesh)
        return curves.count > 0;
    ZQ::List<Mesh::CBaseMesh::CPolygonEdge> edges;
    ZQ::List<ZQ::List<Mesh::CBaseMesh::CPolygonEdge *>> loops;
    getBoundaryLoops(*mesh, edges, loops);
    CLocalVertex3f v;
    Vector p(3);
    for (int l = 0; l < loops.count; ++l) {
        const ZQ::List<Mesh::CBaseMesh::CPolygonEdge *> &loop = loops.items[l];
        const int n = loop.count;
        if (n < 3)
            continue;
        NurbsSurf *curve = nullptr;
        {
            // The loop below writes n + 1 control points: the n edge starts plus the end of the
            // last edge. A closed loop of 4 edges therefore gets 5 points, with the first and last
            // equal.
            const knots k(n, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
            curve = new NurbsSurf(&k, nullptr);
        }
        for (int i = 0; i <= n; ++i) {
            mesh->getVertex(i < n ? loop.items[i]->from : loop.items[n - 1]->to, v);
            p[0] = v[0];
            p[1] = v[1];
            p[2] = v[2];
            curve->setCartesianControlPointAt(i, 0, p);
        }
        curves.append(curve);
    }
    return curves.count > 0;
}

bool getMeshSections(Mesh::CBaseMesh *mesh, ZQ::List<NurbsSurf *> &curves, int sectionsPerDirection,
                     bool withBoundary)
{
    if (!mesh)
        return false;
    CLocalVertex3f centre;
    CLocalVector3f normal, main;
    // The second call runs only when the boundary gives fewer than three points.
    if (!principalFrame(mesh, centre, normal, main, true) && !principalFrame(mesh, centre, normal, main, false))
        return false;
    CLocalVector3f second;
    // The second axis is perpendicular to both main and normal. Its length is floored at 2.2e-16,
    // and the negated test also catches NaN, so the division below never divides by zero.
    crossInto(main, normal, second);
    float length = std::sqrt(second[0] * second[0] + second[1] * second[1] + second[2] * second[2]);
    if (!(length > 2.2e-16f))
        length = 2.2e-16f;
    for (int k = 0; k < 3; ++k)
        second[k] = second[k] / length;
    Interval alongMain, alongSecond, alongNormal;
    if (!meshExtents(mesh, centre, main, second, normal, alongMain, alongSecond, alongNormal))
        return false;
    // For example, sectionsPerDirection 10 gives 12 planes per direction.
    const int planes = sectionsPerDirection + 2;
    ZQ::List<NurbsSurf *> local;
    sectionMesh(mesh, centre, main, main, planes, alongMain, local, nullptr, nullptr, nullptr, -1.0, false);
    for (int i = 0; i < local.count; ++i)
        curves.append(local.items[i]);
    // Cleared so that the first batch is not appended a second time after the next sectionMesh
    // call.
    local.clear();
    sectionMesh(mesh, centre, second, second, planes, alongSecond, local, nullptr, nullptr, nullptr, -1.0, false);
    for (int i = 0; i < local.count; ++i)
        curves.append(local.items[i]);
    local.clear();
    // The return value is ignored because the final count check covers it.
    if (withBoundary)
        getBoundaryCurves(mesh, curves);
    return curves.count > 0;
}
