#pragma once
// Four-sided patches whose interior comes from blends of opposite boundary curves.

#include "containers/list.h"

class NurbsSurf;

// The Coons boundary of the ordered loop of four curves, each interior row j then the blend
// s row nv + (1 - s) row 0 with s = j / (nv - 1) (the last interior row gets s = 1), moved onto
// the side columns by a translation and two end drags.  Null (after "orderCurveLoopsfailed" when
// the curves do not close) unless the loop has four curves.
NurbsSurf *coonsPatchByRowBlending(ZQ::List<NurbsSurf *> &curves);

// A cubic patch on uniform knots over the curves bottom c0, right c1, top c2, left c3 (all in
// +u or +v): border from their control points (corners from c3 and c1, weight 1), interior
// w (ruled blend bottom to top) + (1 - w) (ruled blend left to right).  Null unless there are
// four curves, c0 and c2 with the same count of at least four control points and c1 and c3 too.
NurbsSurf *blendedRuledPatch(ZQ::List<NurbsSurf *> &curves, double w);

// No four-sided patch of this kind is built: null whatever the list holds.
NurbsSurf *fourSidedPatch(ZQ::List<NurbsSurf *> &curves);
