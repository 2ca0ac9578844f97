#pragma once
// Surfaces through a row of compatible curves at given parameters (collocation
// across the curves with a given knot vector), the relocation of parameters onto
// nearby breakpoints, and the fairing of a surface through its iso-curves.
//
// The curves must share degree, u knot vector and control-point count; curve v
// becomes the iso-curve at v = parameters[v] of the new surface, whose u knot vector
// is the first curve's and whose v knot vector is kv (both copied).  The system is
// solved in homogeneous coordinates.  The sparse variant goes through the
// process-wide sparse solver: no two of these calls (nor any other user of that
// solver) may overlap.  New surfaces belong to the caller.

#include "containers/array.h"
#include "containers/vector.h"

class knots;
class NurbsSurf;

// The surface through the curves at the parameters on kv (m basis functions for m
// curves), solved per coordinate x, y, z (and w when some curve is rational) by
// sparse least squares.  A half squared residual above 1.0 writes "resx too large:"
// (resy, resz, resw) with the value and answers null.  The rational flag is set
// exactly when the curve set is rational.  `unused` has no effect.
NurbsSurf *interpolateWithParameters(ZQ::Array<NurbsSurf *> &curves, int unused, const Vector &parameters,
                                     knots *kv);

// The same system as one dense matrix, factorised by Householder QR; when the
// factorisation reports anything but full rank, every coordinate is solved by
// conjugate gradients instead (at most ceil(0.33 g) iterations, g the unknowns).
// Always answers a surface; prints nothing.
NurbsSurf *interpolateWithParametersDense(ZQ::Array<NurbsSurf *> &curves, int unused, const Vector &parameters,
                                          knots *kv);

// Moves every inner parameter that lies within 5 % of the distance to a neighbour
// from an inner breakpoint of kv onto that breakpoint (in ascending order, in place;
// a breakpoint within 1e-7 of the parameter leaves it alone).  Prints
// "relocateInterpolationParameters=" count " out of " (k - 2) when something moved.
// False, with nothing changed, when the parameter count differs from kv's basis count.
bool relocateInterpolationParameters(Vector &parameters, knots *kv);

// Fairs every iso-curve at the Greville abscissae of the u (direction 0) or v
// (direction 1) knot vector and interpolates them again at those abscissae.
// Direction 0 exchanges the directions of the result.  Null for another direction,
// for direction 0 on a curve, or when the interpolation fails.
NurbsSurf *fairSurfaceByIsoCurves(NurbsSurf *surface, int direction);
