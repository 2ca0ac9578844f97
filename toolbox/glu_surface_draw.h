#pragma once
// Drawing a NURBS surface through the GLU NURBS tessellator, optionally trimmed by
// one outer loop from the surface's trim curve.  The renderer object (sampling,
// display mode, callbacks) belongs to the caller; nothing here sets a property.

#include <GL/glu.h>

class NurbsSurf;

// Hands the surface (knots and homogeneous control points as floats, a cyclic
// direction with its first p control points repeated at the end) to the renderer.
// With a trim curve, the curve's control polygon is passed as one closed loop,
// reversed when the curve turns clockwise, so the region inside it is kept.  With
// lit, lighting and light 0 are switched on before and off after.
void drawTrimmedSurfaceGLU(NurbsSurf &surface, GLUnurbs *renderer, bool lit);

// Writes "Nurbs:Error:" and the GLU text of the pending OpenGL error, and a line end.
void reportNurbsError();
