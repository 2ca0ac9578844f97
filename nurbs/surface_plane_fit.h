#pragma once
// The least-squares plane through the Greville points of curves and surfaces.

#include "containers/array.h"

class NurbsSurf;
class Vector;

// The plane through the points of every geometry of the list at every pair of its u and v
// Greville abscissae (a curve's degenerate v direction gives the single value 0): the centroid
// goes into point, the unit normal (eigenvector of the smallest eigenvalue, orientation as the
// eigen-solver gives it) into normal, which is returned.
Vector &fitPlaneToSurface(ZQ::Array<NurbsSurf *> &geometries, Vector &normal, Vector &point);
