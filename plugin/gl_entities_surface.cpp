// The surface entity of a face.
#include <GL/gl.h>

#include "display/color_coding.h"
#include "nurbs/nurbs_surf.h"
#include "plugin/gl_entities.h"

COpenGLSasSurf::COpenGLSasSurf(const CHollerithString &name, NurbsSurf *surface, float r, float g, float b,
                               float a, bool shaded, bool showControlNet, bool depthTest)
    : colorCoding(nullptr),
      distances(),
      surface(surface),
      shaded(shaded),
      showControlNet(showControlNet),
      showDistances(true)
{
    setName(name);
    // The colour and depth flag are assigned directly rather than through setColor; the base
    // constructor has already left the entity dirty.
    color = CColorRGBA(r, g, b, a);
    this->depthTest = depthTest;
}

COpenGLSasSurf::~COpenGLSasSurf() {}

void COpenGLSasSurf::setSurface(NurbsSurf *s)
{
    surface = s;
    invalidate();
}

void COpenGLSasSurf::setShowDistances(bool value)
{
    showDistances = value;
    // Without distances nothing drawn would change, so the list is kept.
    if (distances.count > 0)
        invalidate();
}

// These three setters do not invalidate; their new values show only after something else marks the
// entity dirty.
bool COpenGLSasSurf::setDepthTest(bool value)
{
    const bool previous = depthTest;
    depthTest = value;
    return previous;
}

bool COpenGLSasSurf::setShaded(bool value)
{
    const bool previous = shaded;
    shaded = value;
    return previous;
}

bool COpenGLSasSurf::setShowControlNet(bool value)
{
    const bool previous = showControlNet;
    showControlNet = value;
    return previous;
}

int COpenGLSasSurf::draw()
{
    beginCompile();
    if (dirty) {
        // A surface with a non-empty v knot vector is drawn as a patch; otherwise a surface that
        // reports itself a curve is drawn as a line in the entity's colour.
        if (surface && surface->vKnots && surface->vKnots->n != 0) {
            glEnable(GL_LIGHTING);
            glEnable(GL_LIGHT0);
            glShadeModel(GL_SMOOTH);
            glDisable(GL_CULL_FACE);
            glLineWidth(1.0f);
            const GLfloat diffuse[4] = {0.9f, 0.9f, 0.2f, 1.0f};
            const GLfloat specular[4] = {0.7f, 0.7f, 0.7f, 1.0f};
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 50.0f);
            glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);

            // The control-point counts set the density of the overlay below: with nu 4 and nv 6 it
            // is drawGL(8, 12, 6, ...).
            const int nu = surface->nuCtrlPts(), nv = surface->nvCtrlPts();
            if (shaded) {
                depthSwitch(depthTest);
                glEnable(GL_LIGHT0);
                glEnable(GL_LIGHTING);
                surface->drawShadedGL(15000);
                // With the depth test off, an unlit green grid is laid over the shaded patch.
                if (!depthTest) {
                    glDisable(GL_LIGHTING);
                    glDisable(GL_LIGHT0);
                    glDisable(GL_DEPTH_TEST);
                    glColor3d(0.498, 1.0, 0.0);
                    surface->drawGL(2 * nu, 2 * nv, nu > nv ? nu : nv, 0x200, 0.498f, 1.0f, 0.0f, 0.5f);
                }
            } else if (!showControlNet) {
                glDisable(GL_LIGHT0);
                glDisable(GL_LIGHTING);
                glColor3d(1.0, 1.0, 0.0);
                surface->drawGL(5, 5, 30, 3, 0.9f, 0.9f, 0.0f, 0.5f);
            }
            // The control net is drawn in addition to either the shaded or the plain view.
            if (showControlNet) {
                glDisable(GL_LIGHTING);
                depthSwitch(depthTest);
                surface->drawGL(1, 1, 1, 8, 0.9f, 0.9f, 0.0f, 0.5f);
            }
        } else if (surface && surface->isCurve()) {
            glColor3f(color.red, color.green, color.blue);
            depthSwitch(depthTest);
            glDisable(GL_LIGHTING);
            glLineWidth(2.0f);
            // The curve is drawn 2 pixels wide, and the width is set back to 1 after it.
            surface->draw(0.01, true, false);
            glLineWidth(1.0f);
        }

        // Distances are coloured through the grid's coding; without one none are drawn.
        if (showDistances && distances.count > 0 && colorCoding) {
            glDisable(GL_LIGHTING);
            glPointSize(3.0f);
            glBegin(GL_POINTS);
            // Only whole six-float records are read: with 14 floats, the records at 0 and 6 are
            // drawn and the last two floats are ignored.
            for (int k = 0; k + 6 <= distances.count; k += 6) {
                const float *record = distances.items + k;
                CColorRGBA c;
                colorCoding->colorOfValue(c, double(record[2]));
                glColor3f(c.red, c.green, c.blue);
                glVertex3f(record[3], record[4], record[5]);
            }
            glEnd();
        }
    }
    return endCompileAndCall();
}
