#include "mesh/boundary_repair.h"

#include "containers/list.h"
#include "nurbs/control_polygon_turns.h"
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

Vector along(const Vector &p, double s, const CVertex<float, 3> &d)
{
    Vector q(p);
    for (int c = 0; c < 3; ++c)
        q[c] += s * double(d[c]);
    return q;
}

}  // namespace

bool makeBridgeCurve(const Mesh::CBaseMesh::Slice &slice, int vertex, Mesh::CBaseMesh *mesh, NurbsSurf *curve,
                     double &length)
{
    if (!mesh || !curve || !slice.edge)
        return false;
    CVertex<float, 3> P0, dv, nv, de, ne;
    if (!mesh->getVertex(vertex, P0) || !mesh->getBoundaryVertexDirection(vertex, dv, nv) ||
        !mesh->evalBoundaryEdge(*slice.edge, de, ne))
        return false;
    const float c = dot3(dv, de);
    const float u = (c + 1.0f) / 2.0f;
    const float w = 0.3f * (1.0f - u) + 0.7f * u;
    if (dot3(cross3(ne, de), cross3(nv, dv)) > 0.0f)
        return false;

    CVertex<float, 3> V0, V1;
    mesh->getVertex(slice.edge->from, V0);
    mesh->getVertex(slice.edge->to, V1);
    const double s = double(w) * double(slice.distance);
    const double t = slice.parameter;
    Vector G(3);
    for (int k = 0; k < 3; ++k)
        G[k] = (1.0 - t) * V0[k] + t * V1[k];
    const Vector start = toVector(P0);
    curve->setCartesianControlPoint(0, 0, start);
    curve->setCartesianControlPoint(1, 0, along(start, s, dv));
    curve->setCartesianControlPoint(2, 0, along(G, s, de));
    curve->setCartesianControlPoint(3, 0, G);
    if (controlPolygonAngle(curve, 1, 0, false) < 1.0 || controlPolygonAngle(curve, 2, 0, false) < 1.0)
        return false;
    length = curve->length();
    return true;
}

bool peelBoundaryFacets(Mesh::CBaseMesh *mesh, int rings)
{
    if (!mesh || rings < 0)
        return false;
    if (mesh->polygonEdges.count == 0)
        mesh->buildPolygonEdges();
    for (int pass = 0; pass < 2 * rings + 2; ++pass) {
        ZQ::List<int> facets;
        for (int i = 0; i < mesh->polygonEdges.count; ++i) {
            const Mesh::CBaseMesh::CPolygonEdge &e = mesh->polygonEdges.items[i];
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
