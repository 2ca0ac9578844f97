#pragma once
// The bounded Newton point inversion on arrays (NurbsSurf::boundedPointInversion,
// a member of NurbsSurf, see nurbs/nurbs_surf.h) and its small helper.

#include "containers/vector.h"

// (a[0] - b[0], a[1] - b[1], a[2] - b[2]) of two three-component values.
Vector vectorDifference3(const double *a, const double *b);
