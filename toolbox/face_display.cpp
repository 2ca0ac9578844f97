/*
 * Draws a trimmed face with OpenGL and answers its points and normals. CFace::render compiles a
 * display list once: the surface comes either from the face's faceter (quads and triangles in uv)
 * or from a triangulation of the face's domain, followed by the faceter's polylines and, on
 * request, the loop and free curves. CUvLineOnSurface lends a movable uv segment for drawing those
 * polylines. Normals everywhere follow SenseData, which reverses the surface normal.
 */
#include "toolbox/face_display.h"

#include <GL/gl.h>

#include <cmath>
#include <iostream>

#include "numerics/statistics.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "toolbox/faceter.h"
#include "toolbox/polygon_triangulation.h"
#include "toolbox/topology.h"

CUvLineOnSurface::CUvLineOnSurface(CParametricGeometry *surface)
    : surface_(surface), line_(makeLineCurve(Vector(0.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0)))
{
}

CUvLineOnSurface::~CUvLineOnSurface() = default;

// Moves the shared degree-1 line and wraps it in a new curve on the surface; the returned
// reference stays valid only until the next set() call or the helper's destruction.
CCONS &CUvLineOnSurface::set(double u0, double v0, double u1, double v1)
{
    line_->setControlPoint(0, 0, Vector(u0, v0, 0.0));
    line_->setControlPoint(1, 0, Vector(u1, v1, 0.0));
    // A fresh curve: its derivative cache must not outlive the line's old position.
    curve_.reset(new CCONS(line_.get(), surface_));
    return *curve_;
}

bool CLoop::endsMeet()
{
    // An empty loop never counts as closed; otherwise the first curve's start and the last curve's
    // end must lie within 1e-6 in 3D.
    if (curves.count == 0) return false;
    double a[3], b[3];
    curves[0]->startPointInto(a);
    curves[curves.count - 1]->endPointInto(b);
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz) < 1e-6;
}

Vector CFace::pointAt(double u, double v) { return baseSurface->pointAt(u, v); }

Vector CFace::normalAt(double u, double v)
{
    Vector n = baseSurface->unitNormalAt(u, v);
    if (SenseData)
        for (int k = 0; k < n.n; ++k) n[k] = -n[k];
    return n;
}

bool CFace::pointAndNormal(double u, double v, Vector &point, Vector &normal)
{
    if (!baseSurface) return false;
    // The normal is the cross product of the two first derivatives; flooring its length at 2.2e-16
    // turns a degenerate point (zero cross product) into a zero normal instead of a division by
    // zero. Fails only without a base surface.
    Vector **d = baseSurface->derivatives(1, u, v);
    const Vector &su = d[1][0], &sv = d[0][1];
    double n[3] = {su[1] * sv[2] - su[2] * sv[1], su[2] * sv[0] - su[0] * sv[2], su[0] * sv[1] - su[1] * sv[0]};
    const double length = std::max(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 2.2e-16);
    const double sign = SenseData ? -1.0 : 1.0;
    point = Vector(d[0][0][0], d[0][0][1], d[0][0][2]);
    normal = Vector(sign * n[0] / length, sign * n[1] / length, sign * n[2] / length);
    return true;
}

namespace {

// The quality triangulation of the face's domain, every triangle measured against the surface.
void compileDomainTriangles(CFace &face)
{
    TriangulatorOut out;
    // The output holds uv pairs in points (u at 2p, v at 2p+1) and three point indices per
    // triangle.
    if (!triangulateFaceDomain(&face, out)) return;
    std::cout << "render face with " << out.numberOfTriangles() << " triangles " << std::endl;
    CStatistics deviations;
    bool flip = false;
    glBegin(GL_TRIANGLES);
    for (int t = 0; t < out.numberOfTriangles(); ++t) {
        Vector s[3], n[3];
        double su = 0.0, sv = 0.0;
        for (int k = 0; k < 3; ++k) {
            const int p = out.triangles[3 * t + k];
            face.pointAndNormal(out.points[2 * p], out.points[2 * p + 1], s[k], n[k]);
        }
        // m is (s1 - s0) x (s2 - s0); when it points against the surface normal at the third
        // vertex, every normal from here on is negated, the first triangle's included.
        if (t == 0) {
            // The first triangle decides whether the face's normals are wound against it.
            float m[3] = {static_cast<float>((s[1][1] - s[0][1]) * (s[2][2] - s[0][2]) - (s[1][2] - s[0][2]) * (s[2][1] - s[0][1])),
                          static_cast<float>((s[1][2] - s[0][2]) * (s[2][0] - s[0][0]) - (s[1][0] - s[0][0]) * (s[2][2] - s[0][2])),
                          static_cast<float>((s[1][0] - s[0][0]) * (s[2][1] - s[0][1]) - (s[1][1] - s[0][1]) * (s[2][0] - s[0][0]))};
            const float length = std::max(std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]), 2.2e-16f);
            if ((m[0] * n[2][0] + m[1] * n[2][1] + m[2] * n[2][2]) / length < 0) flip = true;
        }
        for (int k = 0; k < 3; ++k) {
            const int p = out.triangles[3 * t + k];
            if (flip)
                for (int c = 0; c < 3; ++c) n[k][c] = -n[k][c];
            glNormal3dv(n[k].data);
            glVertex3dv(s[k].data);
            // su and sv sum the three uv corners, so their thirds give the triangle's uv centroid.
            su += out.points[2 * p];
            sv += out.points[2 * p + 1];
        }
        Vector sc, nc;
        face.pointAndNormal(su / 3.0, sv / 3.0, sc, nc);
        // The deviation is the distance of the first corner from the tangent plane at the surface
        // point over the uv centroid, a measure of how far the flat triangle departs from the
        // surface.
        deviations.add(std::fabs(nc[0] * (s[0][0] - sc[0]) + nc[1] * (s[0][1] - sc[1]) + nc[2] * (s[0][2] - sc[2])));
    }
    glEnd();
    std::cout << "dStat =";
    printStatistics(std::cout, deviations);
    std::cout << std::endl;
}

void faceterVertex(CFace &face, double u, double v)
{
    // Each faceter vertex costs two separate surface evaluations, one for the normal and one for
    // the point.
    const Vector n = face.normalAt(u, v), p = face.pointAt(u, v);
    glNormal3dv(n.data);
    glVertex3dv(p.data);
}

void compileFaceter(CFace &face)
{
    const CFaceter &f = *face.faceter;
    glBegin(GL_QUADS);
    for (int q = 0; q < f.quads.count; ++q)
        for (int k = 0; k < 4; ++k) faceterVertex(face, f.quads[q].u[k], f.quads[q].v[k]);
    glEnd();
    glBegin(GL_TRIANGLES);
    for (int t = 0; t < f.triangles.count; ++t)
        for (int k = 0; k < 3; ++k) faceterVertex(face, f.triangles[t].u[k], f.triangles[t].v[k]);
    glEnd();
}

void compileCurves(CFace &face)
{
    // With more than one boundary entry the loops are drawn green from their curves' sample
    // points, closed only when endsMeet holds; otherwise each loop curve draws itself.
    if (face.boundary.count() > 1) {
        glColor3d(0.0, 1.0, 0.0);
        for (int l = 0; l < face.loops.count; ++l) {
            CLoop &loop = *face.loops[l];
            glBegin(loop.endsMeet() ? GL_LINE_LOOP : GL_LINE_STRIP);
            for (int c = 0; c < loop.numCurves(); ++c) {
                const ZQ::List<CVertex<double, 3>> &points = loop.curves[c]->points;
                for (int k = 0; k < points.count; ++k) glVertex3dv(points[k].coords);
            }
            glEnd();
        }
    } else {
        ZQ::List<CCONS *> curves = face.allLoopCurves(false);
        for (int c = 0; c < curves.count; ++c) curves[c]->draw(0.1, false, true);
    }
    if (face.ListOfCONS.count > 0) {
        // Free curves are drawn orange; the lighting attributes are saved around them so the
        // colour change does not leak.
        glPushAttrib(GL_LIGHTING_BIT);
        glColor3d(1.0, 0.57406, 0.0);
        for (int c = 0; c < face.ListOfCONS.count; ++c) face.ListOfCONS[c]->draw(0.01, false, false);
        glPopAttrib();
    }
}

}  // namespace

void CFace::render(bool withCurves)
{
    // The list is compiled only while displayList is -1, so withCurves matters only on that call;
    // later calls replay the list as first compiled until it is deleted.
    if (displayList == -1) {
        displayList = static_cast<int>(glGenLists(1));
        glNewList(static_cast<GLuint>(displayList), GL_COMPILE);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        if (faceter)
            compileFaceter(*this);
        else
            compileDomainTriangles(*this);
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
        drawFacetLines();
        // Depth testing is off while the curves are drawn so they show on top of the shaded
        // surface.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        if (withCurves) compileCurves(*this);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEndList();
    }
    glPushAttrib(GL_LIGHTING_BIT);
    // The colour is applied outside the list on every call, so a colour change shows without
    // recompiling.
    baseSurface->applyGLColour();
    glCallList(static_cast<GLuint>(displayList));
    glPopAttrib();
}

void CFace::drawFacetLines()
{
    if (!faceter) return;
    baseSurface->applyGLColour();
    CUvLineOnSurface line(baseSurface);
    for (int p = 0; p < faceter->polylines.count; ++p) {
        const ZQ::List<tuple<float, 2>> &pieces = faceter->polylines[p];
        // Points are taken in pairs (k, k + 1) as separate segments, not as a connected strip; a
        // trailing odd point is ignored.
        for (int k = 0; k + 1 < pieces.count; k += 2) {
            const double du = pieces[k + 1][0] - pieces[k][0], dv = pieces[k + 1][1] - pieces[k][1];
            // Skips segments whose uv length is at most 1e-4 (squared 1e-8).
            if (du * du + dv * dv > 1e-8)
                line.set(pieces[k][0], pieces[k][1], pieces[k + 1][0], pieces[k + 1][1]).draw(0.1, false, false);
        }
    }
}
