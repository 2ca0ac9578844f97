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

// A new NurbsSurf curve on the model's u knot vector following `curve`, its control
// points spaced along `curve` (by arc length) like the model's control polygon, then
// refined onto `curve` within 0.001; returned whatever the refinement answers.  A model
// polygon of length 0 spaces the control points at i / (m - 1) of the length.  Null
// when either argument is null.
NurbsSurf *curveWithPolygonSpacing(NurbsSurf *model, CParametricGeometry *curve);
