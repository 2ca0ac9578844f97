#pragma once
// The point and unit normal of a surface by which NurbsSurf::drawShadedGL (defined in
// nurbs/surface_shading.cpp) lights it.

#include "containers/vector.h"

class NurbsSurf;

// The point S(u, v) and the unit normal Su x Sv / |Su x Sv| (the length floored at
// 2.2e-16, so a degenerate point gets the zero normal) from the first derivatives;
// both resized to three components.  True.
bool surfacePointAndNormal(NurbsSurf &surface, double u, double v, Vector &point, Vector &normal);
