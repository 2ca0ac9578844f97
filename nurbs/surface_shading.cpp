// The shaded drawing of a NURBS surface, NurbsSurf::drawShadedGL, and the point and unit normal
// it lights every vertex with.
#include "nurbs/surface_shading.h"

#include <GL/gl.h>

#include <cmath>

#include "nurbs/nurbs_surf.h"

namespace {

void shadedVertex(NurbsSurf &s, double u, double v, Vector &point, Vector &normal)
{
    surfacePointAndNormal(s, u, v, point, normal);
    glNormal3dv(normal.data);
    glVertex3dv(point.data);
}

int clampSteps(double x)
{
    // Written as a negation so that NaN also falls to 2; values between 2 and 1000 are truncated.
    if (!(x >= 2.0))
        return 2;
    if (x > 1000.0)
        return 1000;
    return int(x);
}

}  // namespace

bool surfacePointAndNormal(NurbsSurf &surface, double u, double v, Vector &point, Vector &normal)
{
    Vector **table = surface.derivatives(1, u, v);
    point.resize(3);
    normal.resize(3);
    const Vector &p = table[0][0];
    for (int k = 0; k < 3; ++k)
        point[k] = k < p.n ? p[k] : 0.0;
    const Vector n = crossProduct(table[1][0], table[0][1]);
    double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // The floor makes a degenerate point (Su x Sv of zero) divide by a tiny number instead of
    // zero, which yields the zero normal.
    if (!(length > 2.2e-16))
        length = 2.2e-16;
    for (int k = 0; k < 3; ++k)
        normal[k] = n[k] / length;
    return true;
}

void NurbsSurf::drawShadedGL(int maxQuads)
{
    const int nu = nuCtrlPts(), nv = nvCtrlPts();
    const int pu = uKnots->p, pv = vKnots ? vKnots->p : 0;
    const int su = nu - pu > 1 ? nu - pu : 1;
    const int sv = nv - pv > 1 ? nv - pv : 1;
    // Four quads per span pair. For example, 7 by 5 control points of degree 3 give su = 4, sv = 2
    // and 32 quads, unless maxQuads is smaller.
    int budget = 4 * su * sv;
    if (budget < 1)
        budget = 1;
    if (maxQuads < budget)
        budget = maxQuads;

    // Splits the budget in the ratio of the control-point counts. Thirty-two quads with nu = 7 and
    // nv = 5 give l = ceil(sqrt(32 * 5 / 7)) = 5 and t = ceil(5 * 7 / 5) = 7, doubled below 10 to
    // 10 and 14.
    int l = clampSteps(std::ceil(std::sqrt(double(budget) * nv / nu)));
    int t = clampSteps(std::ceil(double(l) * nu / nv));
    if (t < 10)
        t *= 2;
    if (l < 10)
        l *= 2;

    const Interval du = *domain(0);
    const Interval dv = *domain(1);
    const double ua = du.lo, ub = du.hi, va = dv.lo, vb = dv.hi;
    Vector point(3), normal(3);
    for (int i = 1; i <= t; ++i) {
        const double u0 = i == 1 ? ua : ua + (ub - ua) * (i - 1) / t;
        const double u1 = ua + (ub - ua) * i / t;
        glBegin(GL_QUAD_STRIP);
        shadedVertex(*this, u0, va, point, normal);
        shadedVertex(*this, u1, va, point, normal);
        for (int j = 1; j <= l; ++j) {
            const double v = va + (vb - va) * j / l;
            shadedVertex(*this, u0, v, point, normal);
            shadedVertex(*this, u1, v, point, normal);
        }
        glEnd();
    }

    // With no v knots the geometry is a curve; besides the strips, t + 1 points along u are drawn
    // as a grey line.
    if (!vKnots || vKnots->n == 0) {
        glColor3d(0.6, 0.6, 0.6);
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i <= t; ++i) {
            const Vector p = pointAt(i == 0 ? ua : ua + (ub - ua) * i / t, 0.0);
            glVertex3d(p[0], p[1], p.n > 2 ? p[2] : 0.0);
        }
        glEnd();
    }
}

