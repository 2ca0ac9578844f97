// Drawing of the indexed mesh with immediate-mode OpenGL: shaded facets (or their offset copies),
// boundary and crease edges, or curvature lines.
//
// Curvature lines: along every edge of a vertex the angle between the end normals per unit
// length estimates the bending in that direction; the vertex gets a short segment along its edge
// of least bending, unless the bending is about the same in every direction.
#include <GL/gl.h>

#include <cfloat>
#include <cmath>
#include <iostream>

#include "mesh/indexed_mesh.h"

namespace Mesh {

namespace {

// From this many triangles on only every inc-th triangle is drawn, inc = T / this.
const int thinningDivisor = 100000;

}  // namespace

// Under GL_FLAT one facet normal is sent before its three corners and OpenGL keeps it for all of
// them; in any other mode each corner sends its own normal. Triangles are thinned by integer
// division. For example, 150000 triangles give inc 1 and all are drawn, while 250000 give inc 2
// and only triangles 0, 2, 4 and so on are drawn. Quads are never thinned and always use corner
// normals.
template <class V>
void CMesh<V>::renderFacets()
{
    // Any shade model other than GL_FLAT is treated as smooth.
    GLint shadeModel = GL_SMOOTH;
    glGetIntegerv(GL_SHADE_MODEL, &shadeModel);
    const bool smooth = shadeModel != GL_FLAT;
    const int t = triangles.count;
    int inc = t / thinningDivisor;
    if (inc < 1)
        inc = 1;
    if (inc > 1)
        std::cout << "Triangular restriction of" << t << " triangles " << " every inc=" << inc << std::endl;
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < t; i += inc) {
        const CTriData &triangle = triangles.items[i];
        if (!smooth)
            glNormal3fv(triangle.normal.coords);
        const V *corners[3] = {triangle.corner0, triangle.corner1, triangle.corner2};
        for (const V *corner : corners) {
            if (smooth)
                glNormal3fv(corner->normal.coords);
            glVertex3fv(corner->coords);
        }
    }
    glEnd();
    // Quads follow in their own batch because a glBegin(GL_TRIANGLES) block cannot also take
    // quads.
    glBegin(GL_QUADS);
    for (int i = 0; i < quads.count; ++i) {
        const CQuadData &quad = quads.items[i];
        const V *corners[4] = {quad.corner0, quad.corner1, quad.corner2, quad.corner3};
        for (const V *corner : corners) {
            glNormal3fv(corner->normal.coords);
            glVertex3fv(corner->coords);
        }
    }
    glEnd();
}

// Draws each facet up to twice, shifted along its corners' normals. The first copy is shifted by
// +drawOffset for facets whose corners all have drawAbove set, the second by -drawOffset for those
// whose corners all have drawBelow set. Unlike renderFacets, nothing is thinned here.
template <class V>
void CMesh<V>::renderOffsetCopies()
{
    // The shift is offset times the stored normal, so its length scales with that normal: coords
    // (1, 0, 0), normal (0, 0, 1) and offset 0.5 give (1, 0, 0.5). The normal itself is sent
    // unchanged on both sides.
    auto send = [](const V *corner, float offset) {
        float p[3];
        for (int i = 0; i < 3; ++i)
            p[i] = corner->coords[i] + offset * corner->normal[i];
        glNormal3fv(corner->normal.coords);
        glVertex3fv(p);
    };
    for (int side = 0; side < 2; ++side) {
        const bool above = side == 0;
        const float offset = above ? drawOffset : -drawOffset;
        auto flagged = [above](const V *v) { return above ? v->drawAbove : v->drawBelow; };
        glBegin(GL_TRIANGLES);
        for (int i = 0; i < triangles.count; ++i) {
            const CTriData &triangle = triangles.items[i];
            const V *corners[3] = {triangle.corner0, triangle.corner1, triangle.corner2};
            // A single unflagged corner drops the whole triangle from this side.
            if (!flagged(corners[0]) || !flagged(corners[1]) || !flagged(corners[2]))
                continue;
            for (const V *corner : corners)
                send(corner, offset);
        }
        glEnd();
        glBegin(GL_QUADS);
        for (int i = 0; i < quads.count; ++i) {
            const CQuadData &quad = quads.items[i];
            const V *corners[4] = {quad.corner0, quad.corner1, quad.corner2, quad.corner3};
            if (!flagged(corners[0]) || !flagged(corners[1]) || !flagged(corners[2]) || !flagged(corners[3]))
                continue;
            for (const V *corner : corners)
                send(corner, offset);
        }
        glEnd();
    }
}

// Draws one segment through each vertex along its direction of least bending, with depth test and
// lighting switched off and left off afterwards. For each vertex the edges to the other corners of
// its triangles are gathered in local and each edge's bending is measured. The segment is skipped
// when the least and greatest bending differ by under 5 percent.
template <class V>
void CMesh<V>::renderCurvatureLines()
{
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glBegin(GL_LINES);
    const int n = vertexHash.elementCount();
    std::cout << "computng curvatures for " << n << " points " << std::endl;
    // Half length of each segment: with a cell size of 1 the segment runs from 0.3 before the
    // vertex to 0.3 after it.
    const double h = 0.3 * vertexHash.m_cellSize;
    ZQ::Set<CTriangularEdge> local;
    for (typename CVertexHash::CIterator it(vertexHash); it.current(); it.next()) {
        const V *v = it.current();
        // With fewer than three vertices in the hash no segment is drawn, though glBegin and glEnd
        // still pair up.
        if (n < 3)
            continue;
        // The corner tests below compare pointers, so they use w, the hash's own entry equal to v.
        V *w = vertexHash.find(*v);
        if (!w)
            continue;
        // The edges of w from its triangles (its index list holds them in list order).
        for (int k = 0; k < w->indices.count; ++k) {
            const int index = w->indices.items[k];
            if (index < 0 || index >= triangles.count)
                continue;
            CTriData *triangle = &triangles.items[index];
            V *a = nullptr, *b = nullptr;
            // Both other corners form an edge with w, and both are inserted, so which one ends up
            // as a and which as b makes no difference.
            if (triangle->corner0 == w) {
                a = triangle->corner2;
                b = triangle->corner1;
            } else if (triangle->corner1 == w) {
                a = triangle->corner0;
                b = triangle->corner2;
            } else if (triangle->corner2 == w) {
                a = triangle->corner1;
                b = triangle->corner0;
            } else {
                continue;
            }
            local.insert(CTriangularEdge(w, a))->addTriangle(triangle);
            local.insert(CTriangularEdge(w, b))->addTriangle(triangle);
        }
        if (local.count == 0)
            continue;
        double kmin = DBL_MAX, kmax = -DBL_MAX;
        CVector<float, 3> dmin, dmax;
        for (int e = 0; e < local.count; ++e) {
            const CTriangularEdge &edge = *local.items[e];
            double length = std::sqrt(double(distance2<float, 3>(*edge.va, *edge.vb)));
            // The floor keeps the division below finite for coincident ends; the negated test also
            // catches NaN.
            if (!(length > 1e-16))
                length = 1e-16;
            double c = dot(edge.va->normal, edge.vb->normal);
            // Rounding may carry the product of two unit normals just beyond 1.
            if (c > 1.0)
                c = 1.0;
            else if (c < -1.0)
                c = -1.0;
            // Bending per unit length: end normals 0.1 radian apart on an edge of length 0.5 give
            // k = 0.2. k is never negative.
            const double k = std::acos(c) / length;
            if (k < kmin) {
                kmin = k;
                dmin = edge.direction();
            }
            if (k > kmax) {
                kmax = k;
                dmax = edge.direction();
            }
        }
        dmin.normalize();
        dmax.normalize();
        // The set is emptied before the skip test, so the next vertex starts from no edges.
        local.clear(true, false);
        // Every k is non-negative, so a positive product means kmin is above zero. For example,
        // kmin = 0.96 and kmax = 1.0 differ by 0.04, under 0.05, and the vertex is skipped. A
        // vertex with any edge of zero bending is never skipped.
        if (kmin * kmax > 0.0 && std::fabs(kmin - kmax) < 0.05 * std::fabs(kmax))
            continue;
        // Once an edge has been seen, kmax is never below kmin, so this picks dmin.
        const CVector<float, 3> &d = std::fabs(kmax) < std::fabs(kmin) ? dmax : dmin;
        float p[3], q[3];
        for (int i = 0; i < 3; ++i) {
            p[i] = float(double(v->coords[i]) - h * double(d[i]));
            q[i] = float(double(v->coords[i]) + h * double(d[i]));
        }
        glVertex3fv(p);
        glVertex3fv(q);
    }
    glEnd();
}

template <class V>
void CMesh<V>::render(int flags)
{
    // Bit 0x40 draws only the curvature lines, with no facets, boundary or creases.
    if (flags & 0x40) {
        renderCurvatureLines();
        return;
    }
    // The negated test sends NaN and non-positive offsets to the plain facets.
    if (!(drawOffset > 0.0f))
        renderFacets();
    else
        renderOffsetCopies();

    const bool boundary = (flags & 0x10) != 0;
    // Pass 0 draws boundary edges when bit 0x10 is set and pass 1 draws crease edges when bit 0x20
    // is set. Both passes may run; each rebuilds the edge set and leaves depth test and lighting
    // off.
    for (int pass = 0; pass < 2; ++pass) {
        const bool creases = pass == 1;
        if (creases ? !(flags & 0x20) : !boundary)
            continue;
        if (creases)
            glColor3f(0.5f, 0.0f, 0.8f);
        else
            glColor3f(0.4f, 0.0f, 0.6f);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        buildEdgeSet();
        const float threshold = float(creaseThreshold);
        glBegin(GL_LINES);
        for (int e = 0; e < edgeSet.count; ++e) {
            const CTriangularEdge &edge = *edgeSet.items[e];
            // A boundary edge has one triangle (t0 set, t1 null); a crease has two triangles and a
            // value below creaseThreshold.
            const bool wanted = creases ? (edge.t0 && edge.t1 && edge.value < threshold) : (edge.t0 && !edge.t1);
            if (!wanted)
                continue;
            glVertex3fv(edge.va->coords);
            glVertex3fv(edge.vb->coords);
        }
        glEnd();
    }
}

// From this file, only CSTLVertex gets these member definitions.
template void CMesh<CSTLVertex>::renderFacets();
template void CMesh<CSTLVertex>::renderOffsetCopies();
template void CMesh<CSTLVertex>::renderCurvatureLines();
template void CMesh<CSTLVertex>::render(int);

}  // namespace Mesh
