// The OpenGL side of a parametric geometry: its colour state and the drawing of a
// curve.  Kept in a file of its own: only programs that link the OpenGL library
// call it.
#include <GL/gl.h>

#include <iostream>

#include "nurbs/parametric_geometry.h"

void CParametricGeometry::applyGLColour() {
    if (colour.n != 3) return;
    glColor3dv(colour.data);
    if (!isSurface()) return;
    const GLfloat front[4] = {GLfloat(colour[0]), GLfloat(colour[1]), GLfloat(colour[2]), 1.0f};
    if (backColour.n == 3) {
        const GLfloat back[4] = {GLfloat(backColour[0]), GLfloat(backColour[1]), GLfloat(backColour[2]), 1.0f};
        glMaterialfv(GL_FRONT, GL_DIFFUSE, front);
        glMaterialfv(GL_BACK, GL_DIFFUSE, back);
    } else {
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, front);
    }
}

void CParametricGeometry::draw(double tolerance, bool applyColour, bool facetFlag) {
    if (!isCurve()) {
        std::cout << "render of base surfaces not supported" << std::endl;
        return;
    }
    ZQ::List<double> parameters;
    facetCurve(parameters, tolerance, facetFlag, 2000, false, false, -1);
    if (applyColour) applyGLColour();
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < parameters.count; ++i) {
        const Vector &p = derivatives(0, parameters[i], 0.0)[0][0];
        const double xyz[3] = {p.n > 0 ? p[0] : 0.0, p.n > 1 ? p[1] : 0.0, p.n > 2 ? p[2] : 0.0};
        glVertex3dv(xyz);
    }
    glEnd();
}
