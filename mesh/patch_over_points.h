#pragma once
// A patch over data points: a plane patch perpendicular to a given direction, aligned with
// the smallest rectangle round the points' projections, optionally imprinted through them.

#include "containers/vector.h"

class CMessPunktSubset;
class NurbsSurf;

// The bilinear plane patch through the points' centroid, perpendicular to N, over their
// smallest enclosing rectangle enlarged by 5 % on every side (the parameter ranges are the
// rectangle's own).  Every point's parameter becomes its inverted (u, v) on the patch.  With
// n > 2 the patch is imprinted through the points with n control spans along the longer
// side.  Null for a zero N.  New patch, the caller's.
NurbsSurf *fitPatchOverPoints(CMessPunktSubset *points, Vector N, int n);
