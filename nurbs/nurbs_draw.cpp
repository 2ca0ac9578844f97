// Wire-frame drawing of NURBS surfaces and curves: NurbsSurf::drawGL,
// NurbsSurf::drawCurveGL, NurbsSurf::controlPointBox and drawVectorLine.
#include "nurbs/nurbs_draw.h"

#include <GL/gl.h>

#include "numerics/numeric_helpers.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/single_constraint.h"

namespace {

bool hasVDirection(const NurbsSurf &s)
{
    // A surface has a v knot vector with n not 0; anything else is drawn as a curve.
    return s.vKnots && s.vKnots->n != 0;
}

// Control point (i, j) at its cartesian place (z = 0 unless the surface is 3-dimensional).
void controlVertex(NurbsSurf &s, int i, int j)
{
    const Vector c = s.cartesianOf(s.controlPointAt(i, j));
    const double z = s.dim == 3 ? c[2] : 0.0;
    glVertex3d(c[0], c[1], z);
}

void surfaceVertex(NurbsSurf &s, double u, double v)
{
    const Vector p = s.evalPoint(u, v);
    glVertex3d(p[0], p[1], p.n > 2 ? p[2] : 0.0);
}

// Constraint markers of kind 2 and size 1 at the curve points of the u knots of
// the domain (v at the first v knot).
void drawKnotMarkers(NurbsSurf &curve)
{
    knots &ku = *curve.uKnots;
    const double v = curve.vKnots ? curve.vKnots->value(0) : 0.0;
    // Indices p to n + 1 are the knots bounding the domain.
    for (int k = ku.p; k <= ku.n + 1; ++k) {
        const Vector p = curve.evalPoint(ku.value(k), v);
        drawConstraintMarker(p[0], p[1], p.n > 2 ? p[2] : 0.0, 2, 1.0);
    }
}

// Saves line width and point size; restores them when it goes out of scope.
class LineAndPointState {
public:
    // Reads the current width and size so that the destructor restores them on every way out of
    // the drawing call.
    LineAndPointState()
    {
        glGetFloatv(GL_LINE_WIDTH, &lineWidth);
        glGetFloatv(GL_POINT_SIZE, &pointSize);
    }
    ~LineAndPointState()
    {
        glPointSize(pointSize);
        glLineWidth(lineWidth);
    }

private:
    GLfloat lineWidth = 1.0f;
    GLfloat pointSize = 1.0f;
};

// The colour of a curve: red when highlighted, else its own colour, else yellow.
void curveColour(NurbsSurf &s, int flags)
{
    // Bit 0x40 marks a highlighted curve; the own colour is used only when it has exactly three
    // components.
    if (flags & 0x40)
        glColor3d(0.9, 0.0, 0.0);
    else if (s.colour.n == 3)
        glColor3d(s.colour[0], s.colour[1], s.colour[2]);
    else
        glColor3d(1.0, 1.0, 0.0);
}

// The control polygon of a curve in the current colour, its points white on black.
void drawControlPolygon(NurbsSurf &s, int nu)
{
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < nu; ++i)
        controlVertex(s, i, 0);
    glEnd();
    glBegin(GL_POINTS);
    for (int i = 0; i < nu; ++i) {
        glColor3d(1.0, 1.0, 1.0);
        controlVertex(s, i, 0);
        glColor3d(0.0, 0.0, 0.0);
        controlVertex(s, i, 0);
    }
    glEnd();
}

}  // namespace

void drawVectorLine(const Vector &p, const Vector &d, double s)
{
    // Reads three components of p and q, so both vectors need at least three.
    const Vector q = vectorSum(p, scaledVector(s, d));
    glColor3d(0.0, 0.0, 0.0);
    glBegin(GL_LINE_STRIP);
    glVertex3d(p[0], p[1], p[2]);
    glVertex3d(q[0], q[1], q[2]);
    glEnd();
}

// Coordinate-wise minimum and maximum over all control points, in the dimensions of the first
// point; the caller deletes the array with delete[].
Vector *NurbsSurf::controlPointBox()
{
    Vector *box = new Vector[2];
    const int nu = nuCtrlPts(), nv = nvCtrlPts();
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            const Vector c = cartesianOf(controlPointAt(i, j));
            if (i == 0 && j == 0) {
                box[0] = c;
                box[1] = c;
                continue;
            }
            for (int k = 0; k < c.n && k < box[0].n; ++k) {
                if (c[k] < box[0][k])
                    box[0][k] = c[k];
                if (c[k] > box[1][k])
                    box[1][k] = c[k];
            }
        }
    return box;
}

// Each flag bit adds one layer: 8 the control net, 2 lines along u, 1 lines along v, 0x20 lines at
// basis maxima, 0x200 boundary curves, 4 knot lines, 0x100 knot points, 0x80 normals and 0x10
// shaded Greville patches. a and b set line counts; c sets the samples per line.
void NurbsSurf::drawGL(int a, int b, int c, int flags, float red, float green, float blue, float alpha)
{
    const LineAndPointState saved;
    const bool surface = hasVDirection(*this);
    const int nu = nuCtrlPts(), nv = nvCtrlPts();
    const double umin = startU(), umax = endU();
    const double vmin = startV(), vmax = endV();

    if (flags & 8) {
        if (surface) {
            glColor3d(0.0, 0.0, 0.0);
            for (int j = 0; j < nv; ++j) {
                glBegin(GL_LINE_STRIP);
                for (int i = 0; i < nu; ++i)
                    controlVertex(*this, i, j);
                glEnd();
            }
            glColor3d(0.1, 0.1, 0.9);
            for (int i = 0; i < nu; ++i) {
                glBegin(GL_LINE_STRIP);
                for (int j = 0; j < nv; ++j)
                    controlVertex(*this, i, j);
                glEnd();
            }
            for (int j = 0; j < nv; ++j) {
                glPointSize(3.0f);
                glBegin(GL_POINTS);
                for (int i = 0; i < nu; ++i) {
                    glColor3d(1.0, 1.0, 1.0);
                    controlVertex(*this, i, j);
                    glColor3d(0.0, 0.0, 0.0);
                    controlVertex(*this, i, j);
                }
                glEnd();
            }
        } else {
            glColor3d(0.0, 0.0, 0.0);
            drawControlPolygon(*this, nu);
        }
    }

    // This colour holds until a layer sets its own; the boundary curves of 0x200 draw in whatever
    // is current then.
    glColor4d(red, green, blue, alpha);

    // Guards the division only; the loops still run to c, so c = 0 gives one vertex per line.
    const int segments = c > 1 ? c : 1;
    if (flags & 2) {
        if (flags & 0x40)
            glColor3d(0.9, 0.0, 0.0);
        else
            glColor3d(0.0, 0.0, 0.0);
        // Below degree 2 the control polygon is the curve; k % nu wraps indices past the last
        // control point back to the first.
        if (uKnots->p < 2) {
            glBegin(GL_LINE_STRIP);
            for (int k = 0; k <= uKnots->n; ++k)
                controlVertex(*this, k % nu, 0);
            glEnd();
        } else {
            // b + 1 lines at even v steps on a surface with b > 0, otherwise a single line at
            // vmin.
            const int lines = (surface && b > 0) ? b : 0;
            for (int k = 0; k <= lines; ++k) {
                const double v = lines > 0 ? vmin + (vmax - vmin) * k / lines : vmin;
                glBegin(GL_LINE_STRIP);
                for (int i = 0; i <= c; ++i)
                    surfaceVertex(*this, umin + (umax - umin) * i / segments, v);
                glEnd();
            }
        }
    }

    if ((flags & 1) && surface) {
        const int lines = a > 1 ? a : 1;
        // a + 1 lines, at u steps of the range divided by max(a, 1).
        for (int k = 0; k <= a; ++k) {
            if (flags & 0x40)
                glColor3d(0.9, 0.0, 0.0);
            else
                glColor3d(0.0, 0.0, 0.9);
            const double u = umin + (umax - umin) * k / lines;
            glBegin(GL_LINE_STRIP);
            for (int i = 0; i <= c; ++i)
                surfaceVertex(*this, u, vmin + (vmax - vmin) * i / segments);
            glEnd();
        }
    }

    if (flags & 0x20) {
        Vector uMax, vMax;
        uKnots->basisMaxima(uMax);
        const int lines = (surface && b > 0) ? b : 0;
        glColor3d(0.0, 0.0, 0.0);
        // One line along v for each value basisMaxima gives.
        for (int m = 0; m < uMax.n; ++m) {
            glBegin(GL_LINE_STRIP);
            for (int k = 0; k <= lines; ++k)
                surfaceVertex(*this, uMax[m], lines > 0 ? vmin + (vmax - vmin) * k / lines : vmin);
            glEnd();
        }
        if (surface) {
            vKnots->basisMaxima(vMax);
            const int steps = a > 1 ? a : 1;
            for (int m = 0; m < vMax.n; ++m) {
                glColor3d(0.0, 0.0, 0.9);
                glBegin(GL_LINE_STRIP);
                for (int i = 0; i <= a; ++i)
                    surfaceVertex(*this, umin + (umax - umin) * i / steps, vMax[m]);
                glEnd();
            }
        }
    }

    if (flags & 0x200) {
        // The four boundary curves, faceted within 0.01, in the current colour.
        CIsoParametricCurve sides[4] = {CIsoParametricCurve(this, umin, 2), CIsoParametricCurve(this, umax, 2),
                                        CIsoParametricCurve(this, vmin, 3), CIsoParametricCurve(this, vmax, 3)};
        for (CIsoParametricCurve &side : sides)
            side.draw(0.01, false, true);
    }

    if (flags & 4) {
        glColor4d(0.5, 0.5, 0.5, 0.7);
        knots &ku = *uKnots;
        if (surface) {
            knots &kv = *vKnots;
            // Lines along u at each v knot, then lines along v at each u knot, both over indices p
            // to n + 1.
            for (int l = kv.p; l <= kv.n + 1; ++l) {
                glBegin(GL_LINE_STRIP);
                for (int k = ku.p; k <= ku.n + 1; ++k)
                    surfaceVertex(*this, ku.value(k), kv.value(l));
                glEnd();
            }
            for (int k = ku.p; k <= ku.n + 1; ++k) {
                glBegin(GL_LINE_STRIP);
                for (int l = kv.p; l <= kv.n + 1; ++l)
                    surfaceVertex(*this, ku.value(k), kv.value(l));
                glEnd();
            }
        } else {
            glBegin(GL_POINTS);
            for (int k = ku.p; k <= ku.n + 1; ++k)
                surfaceVertex(*this, ku.value(k), vmin);
            glEnd();
        }
    }

    if (flags & 0x100) {
        glPushAttrib(GL_POINT_BIT);
        glPointSize(4.0f);
        if (surface) {
            const knots &ku = *uKnots;
            const knots &kv = *vKnots;
            glBegin(GL_POINTS);
            for (int k = ku.p; k <= ku.n + 1; ++k)
                for (int l = kv.p; l <= kv.n + 1; ++l)
                    surfaceVertex(*this, ku.spanLengthSum(k), kv.spanLengthSum(l));
            glEnd();
        }
        else
            drawKnotMarkers(*this);
        glPopAttrib();
    }

    if (flags & 0x80) {
        Vector *box = controlPointBox();
        // Normals are drawn at a tenth of the control-box diagonal; a diagonal of 50 gives lines
        // of length 5.
        const double length = norm(vectorDifference(box[1], box[0]));
        delete[] box;
        const int steps = c > 1 ? c : 1;
        Vector **table = nullptr;
        for (int i = 0; i <= steps; ++i)
            for (int j = 0; j <= steps; ++j) {
                const double u = umin + (umax - umin) * i / steps;
                const double v = vmin + (vmax - vmin) * j / steps;
                // The table is reused across the c + 1 squared samples and freed once, with the
                // two rows of order 1.
                table = evalDerivatives(1, u, v, table);
                const Vector normal = normalizedVector(crossProduct(table[1][0], table[0][1]));
                drawVectorLine(table[0][0], normal, 0.1 * length);
            }
        freeDerivativeTable(table, 2);
    }

    if ((flags & 0x10) && surface) {
        Vector gu, gv;
        uKnots->greville(gu);
        vKnots->greville(gv);
        // Degree-1 knot vectors on [0, 1] for one bilinear patch, reused for every cell and
        // deleted before ku and kv go out of scope.
        knots ku(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
        knots kv(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
        NurbsSurf *patch = new NurbsSurf(&ku, &kv);
        // Both counts bounded by the Greville lists (a cyclic direction has fewer
        // Greville values than knot indices).
        const int iEnd = uKnots->n < gu.n - 1 ? uKnots->n : gu.n - 1;
        const int jEnd = vKnots->n < gv.n - 1 ? vKnots->n : gv.n - 1;
        for (int i = 0; i < iEnd; ++i)
            for (int j = 0; j < jEnd; ++j) {
                // The four corners are surface points at neighbouring Greville abscissae.
                patch->setControlPoint(0, 0, evalPoint(gu[i], gv[j]));
                patch->setControlPoint(1, 0, evalPoint(gu[i + 1], gv[j]));
                patch->setControlPoint(0, 1, evalPoint(gu[i], gv[j + 1]));
                patch->setControlPoint(1, 1, evalPoint(gu[i + 1], gv[j + 1]));
                patch->drawShadedGL(15000);
            }
        delete patch;
    }
}

void NurbsSurf::drawCurveGL(int s, int flags)
{
    const LineAndPointState saved;
    // Depth test and lighting stay disabled after return; the saved state covers only line width
    // and point size.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glPointSize(3.0f);
    const int nu = nuCtrlPts();
    knots &ku = *uKnots;
    const double v = startV();

    if (flags & 8) {
        curveColour(*this, flags);
        drawControlPolygon(*this, nu);
    }

    if (flags & 4) {
        glColor4d(0.5, 0.5, 0.5, 0.7);
        glBegin(GL_POINTS);
        for (int k = ku.p; k <= ku.n + 1; ++k)
            surfaceVertex(*this, ku.value(k), v);
        glEnd();
    }

    if (flags & 0x100) {
        glPushAttrib(GL_POINT_BIT);
        glPointSize(4.0f);
        drawKnotMarkers(*this);
        glPopAttrib();
    }

    curveColour(*this, flags);
    // Degree 1 draws each breakpoint interval by its two ends. Otherwise s + 1 samples per
    // interval, so s = 4 over breakpoints 0, 1, 2 gives 10 vertices, with the shared breakpoint
    // twice.
    const int steps = ku.p == 1 ? 1 : (s > 1 ? s : 1);
    const int count = ku.p == 1 ? 1 : s;
    Vector breaks;
    ku.breakpoints(breaks, 0);
    glBegin(GL_LINE_STRIP);
    for (int k = 0; k + 1 < breaks.n; ++k)
        for (int i = 0; i <= count; ++i)
            surfaceVertex(*this, breaks[k] + (breaks[k + 1] - breaks[k]) * i / steps, v);
    glEnd();
}
