// The OpenGL colour state of a parametric geometry.  Kept in a file of its own:
// only programs that link the OpenGL library call it.
#include <GL/gl.h>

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
