/*
 * Draws a NURBS surface's knot cells as GL quads, each under its own selection name, for picking.
 * It can record each name with its (u, v) cell and surface in a table, so a hit name maps back to
 * parameter bounds. Names run on from firstName, and the next free name is returned.
 */
#include "toolbox/pick_draw.h"

#include <GL/gl.h>

#include "nurbs/nurbs_surf.h"

namespace {

void cellVertex(NurbsSurf &s, double u, double v)
{
    const Vector p = s.evalPoint(u, v);
    glVertex3d(p[0], p[1], p.n > 2 ? p[2] : 0.0);
}

// The breakpoints of a direction, refined when it has few control points for its degree.
void cellLines(const knots &k, Vector &out)
{
    Vector breaks;
    k.breakpoints(breaks, 0);
    if (k.numCtrlPts() < 3 * k.p && breaks.n > 1)
        out = Vector(breaks, 2);
    else
        out = breaks;
}

}  // namespace

int drawPatchCellsForPicking(NurbsSurf &surface, int firstName, ZQ::Set<CPickPatch> *table)
{
    // Without both knot vectors, nothing is drawn and firstName comes back unchanged.
    if (!surface.uKnots || !surface.vKnots)
        return firstName;
    Vector us, vs;
    cellLines(*surface.uKnots, us);
    cellLines(*surface.vKnots, vs);
    int name = firstName;
    for (int i = 0; i + 1 < us.n; ++i)
        for (int j = 0; j + 1 < vs.n; ++j) {
            const CPickPatch record = {name, us[i], us[i + 1], vs[j], vs[j + 1], &surface};
            if (table) {
                // A name drawn again stands for the cell drawn now.
                CPickPatch *stored = table->insert(record);
                *stored = record;
            }
            // The name is loaded before glBegin because glLoadName cannot be called between
            // glBegin and glEnd.
            glLoadName(GLuint(name));
            ++name;
            glBegin(GL_QUADS);
            cellVertex(surface, us[i], vs[j]);
            cellVertex(surface, us[i + 1], vs[j]);
            cellVertex(surface, us[i + 1], vs[j + 1]);
            cellVertex(surface, us[i], vs[j + 1]);
            glEnd();
        }
    return name;
}
