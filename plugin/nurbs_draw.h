#pragma once
// Helpers of the immediate-mode NURBS drawing (the drawing operations themselves
// are members of NurbsSurf, defined in plugin/nurbs_draw*.cpp).

#include "containers/vector.h"

class NurbsSurf;

// One black line strip from p to p + s d.
void drawVectorLine(const Vector &p, const Vector &d, double s);

// The point S(u, v) and the unit normal Su x Sv / |Su x Sv| (the length floored at
// 2.2e-16, so a degenerate point gets the zero normal) from the first derivatives;
// both resized to three components.  True.
bool surfacePointAndNormal(NurbsSurf &surface, double u, double v, Vector &point, Vector &normal);

// rand() / RAND_MAX: a double in [0, 1].
double randomUnit();
