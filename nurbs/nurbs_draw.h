#pragma once
// Helpers of the immediate-mode NURBS drawing (the drawing operations themselves
// are members of NurbsSurf, defined in nurbs/nurbs_draw*.cpp; the shaded drawing and its
// surfacePointAndNormal in nurbs/surface_shading.cpp).

#include "containers/vector.h"
#include "nurbs/surface_shading.h"

class NurbsSurf;

// One black line strip from p to p + s d.
void drawVectorLine(const Vector &p, const Vector &d, double s);

// rand() / RAND_MAX: a double in [0, 1].
double randomUnit();
