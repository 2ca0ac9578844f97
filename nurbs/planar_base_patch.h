#pragma once
// Flat start surfaces for fits: a patch in the least-squares plane of a point set, covering
// the points' extent in that plane scaled about the plane's centre, with a regular control
// grid of the requested size and degrees on knots over [0, 1].

#include "containers/messpunkt.h"

class NurbsSurf;

// nu x nv control points (at least 2 each), degrees min(pu, nu - 1) and min(pv, nv - 1),
// clamped uniform knots on [0, 1]; u runs along the plane frame's first axis, v along the
// second, the control points evenly spaced over [fu min1, fu max1] x [fv min2, fv max2]
// about the frame's centre, weights 1.  Owned by the caller.
NurbsSurf *planarBasePatch(CMessPunktSubset &points, int nu, int nv, int pu, int pv, double fu, double fv);

// The same with one degree p for both directions.
NurbsSurf *planarBasePatchOfDegree(CMessPunktSubset &points, int nu, int nv, double fu, double fv, int p);
