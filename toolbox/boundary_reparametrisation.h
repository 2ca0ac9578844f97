#pragma once
// Reparametrising a surface by the arc length of its four boundaries.

class NurbsSurf;

// A new surface of the same shape with uniform knots of degrees pU, pV and nU + 1 by
// nV + 1 control points (each span of length 1), fitted through a grid of points spaced
// by the arc length of the boundaries.  Counts below 1 are raised to 1, degrees kept in
// [1, 20] and not above the counts; a cyclic direction of the input stays cyclic.  Null
// for a null surface or a failed fit (the grid then goes to the debug file
// "c:/tmp/mp.mp").
NurbsSurf *reparametriseByBoundaryArcLength(NurbsSurf *surface, int pU, int pV, int nU, int nV);
