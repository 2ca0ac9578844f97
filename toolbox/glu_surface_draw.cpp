/*
 * Converts a NURBS surface's knots and homogeneous control points into the float arrays the GLU
 * NURBS interface takes, then hands them over between gluBeginSurface and gluEndSurface with an
 * optional trim loop. The control net is laid out u-fastest. The trim loop's direction comes from
 * a three-point orientation test, and the curve's control polygon is passed as a closed
 * piecewise-linear trim.
 */
#include "toolbox/glu_surface_draw.h"

#include <GL/gl.h>

#include <iostream>
#include <vector>

#include "nurbs/nurbs_surf.h"

void drawTrimmedSurfaceGLU(NurbsSurf &surface, GLUnurbs *renderer, bool lit)
{
    if (lit) {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
    }
    knots &ku = *surface.uKnots;
    knots &kv = *surface.vKnots;
    // n + 1 control points of degree p need n + p + 2 knots; e.g. n = 5, p = 3 gives 10.
    const int uKnotCount = ku.n + ku.p + 2;
    const int vKnotCount = kv.n + kv.p + 2;
    std::vector<GLfloat> uValues(static_cast<size_t>(uKnotCount));
    std::vector<GLfloat> vValues(static_cast<size_t>(vKnotCount));
    for (int i = 0; i < uKnotCount; ++i)
        uValues[size_t(i)] = GLfloat(ku.value(i));
    for (int i = 0; i < vKnotCount; ++i)
        vValues[size_t(i)] = GLfloat(kv.value(i));

    // columns works out to n + 1, the row length of the net; times 4 it is the v stride passed to
    // GLU.
    const int columns = uKnotCount - (ku.p + 1);
    const int rows = vKnotCount - (kv.p + 1);
    const int cu = ku.numCtrlPts(), cv = kv.numCtrlPts();
    std::vector<GLfloat> control(size_t(4) * size_t(columns) * size_t(rows));
    for (int j = 0; j <= kv.n; ++j)
        for (int i = 0; i <= ku.n; ++i) {
            // Indices wrap modulo the stored control-point count, so in a cyclic direction the
            // indices past it reuse the first points.
            const Vector &h = surface.controlPointAt(i % cu, j % cv);
            GLfloat *out = &control[size_t(4) * (size_t(columns) * size_t(j) + size_t(i))];
            for (int k = 0; k < 4; ++k)
                out[k] = GLfloat(h[k]);
        }

    gluBeginSurface(renderer);
    gluNurbsSurface(renderer, uKnotCount, uValues.data(), vKnotCount, vValues.data(), 4, 4 * columns,
                    control.data(), ku.p + 1, kv.p + 1, GL_MAP2_VERTEX_4);

    NurbsSurf *trim = surface.trimCurve;
    if (trim) {
        const double t0 = trim->startU(), t1 = trim->endU();
        const Vector p0 = trim->evalPoint(t0, 0.0);
        const Vector p1 = trim->evalPoint(0.9 * t0 + 0.1 * t1, 0.0);
        const Vector pm = trim->evalPoint(0.5 * t0 + 0.5 * t1, 0.0);
        // z is the cross product of p0 - pm and p1 - pm, from the start, a tenth along and the
        // middle; a negative z reads as a clockwise turn and reverses the loop.
        const double z =
            (p0[0] - pm[0]) * (p1[1] - pm[1]) - (p0[1] - pm[1]) * (p1[0] - pm[0]);
        const bool backwards = z < 0.0;
        const int nt = trim->uKnots->n;
        std::vector<GLfloat> loop(size_t(2) * size_t(nt + 2));
        for (int r = 0; r <= nt; ++r) {
            double w = 1.0;
            const Vector c = trim->pointAndWeight(backwards ? nt - r : r, 0, w);
            loop[size_t(2 * r)] = GLfloat(c[0]);
            loop[size_t(2 * r + 1)] = GLfloat(c[1]);
        }
        // A closing copy of the first point makes nt + 2 points in all, the count given to
        // gluPwlCurve.
        loop[size_t(2 * (nt + 1))] = loop[0];
        loop[size_t(2 * (nt + 1) + 1)] = loop[1];
        gluBeginTrim(renderer);
        gluPwlCurve(renderer, nt + 2, loop.data(), 2, GLU_MAP1_TRIM_2);
        gluEndTrim(renderer);
    }

    gluEndSurface(renderer);
    if (lit) {
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
    }
}

void reportNurbsError()
{
    const GLenum error = glGetError();
    std::cout << "Nurbs:Error:" << reinterpret_cast<const char *>(gluErrorString(error)) << std::endl;
}
