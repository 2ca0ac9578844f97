// The fit deviations of a NURBS surface, NurbsSurf::drawPointDeviations, and randomUnit.  The
// shaded drawing of a surface is nurbs/surface_shading.cpp.
#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

#include "containers/messpunkt.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_draw.h"

double randomUnit()
{
    // Both ends are reachable, since rand() can return 0 and RAND_MAX.
    return double(std::rand()) / double(RAND_MAX);
}

void NurbsSurf::drawPointDeviations(CMessPunktSubset &points, const Vector *parameters, double tolerance)
{
    glPointSize(1.5f);
    for (int i = 0; i < points.size(); ++i) {
        const MessPunkt &m = points[i];
        // The given parameters are used in subset order when present; a one-component uv is
        // evaluated at v = 0.
        const Vector &uv = parameters ? parameters[i] : m.uv;
        const Vector S = evalPoint(uv[0], uv.n > 1 ? uv[1] : 0.0);
        const Vector &P = m.Point;
        double d2 = 0.0;
        for (int k = 0; k < 3; ++k)
            d2 += (S[k] - P[k]) * (S[k] - P[k]);
        const double d = std::sqrt(d2);
        // Written as a negation so that a NaN distance is skipped along with the small ones.
        if (!(d > tolerance))
            continue;
        glColor4d(0.8, 0.0, 0.2, 0.5);
        glBegin(GL_LINE_STRIP);
        glVertex3d(P[0], P[1], P[2]);
        glVertex3d(S[0], S[1], S[2]);
        glColor3d(0.0, 0.0, 0.7);
        // The blue part runs twice the deviation past S, so the drawn line is three times the
        // error long.
        glVertex3d(S[0] + 2.0 * (S[0] - P[0]), S[1] + 2.0 * (S[1] - P[1]), S[2] + 2.0 * (S[2] - P[2]));
        glEnd();
        glColor3d(0.0, 0.8, 0.0);
        glBegin(GL_POINTS);
        glVertex3d(P[0], P[1], P[2]);
        glEnd();
        glColor3d(0.0, 0.0, 0.8);
        glBegin(GL_POINTS);
        glVertex3d(S[0], S[1], S[2]);
        glEnd();
    }
}
