#pragma once
// Curves rebuilt as NURBS curves with a prescribed knot vector.  The refinement
// onto the target curve shares process-wide fitting state: run these one at a
// time.

class CParametricGeometry;
class NurbsSurf;
class knots;

// A new NurbsSurf curve on a copy of the knot vector `k` that follows `curve`:
// its control points start on the curve at evenly spaced parameters of its
// domain (weight 1); the end control points of a non-cyclic vector are fixed;
// then the curve is refined onto `curve` within `tolerance` by the least-squares
// tolerance fit (uniform knots over the domain, at most 2500 control points;
// `option` lets it iterate).  `ok` tells whether the refinement met the tolerance; the curve is
// returned either way.  Null when either argument is null.
NurbsSurf *convertWithKnotVector(CParametricGeometry *curve, const knots *k, double tolerance, bool &ok,
                                 bool option = false);
