#pragma once
// Joining curves that meet end to end into one NurbsSurf curve.

#include "containers/array.h"
#include "nurbs/curve_subset.h"

class NurbsSurf;

// Joins the selected curves (NurbsSurf curves, in selection order) into a new curve owned by
// the caller.  The curves are changed in place: raised to the highest degree among them,
// reversed where their orientation entry is not +1 (a missing entry counts as +1), given
// consecutive parameter ranges (each keeps its parameter length, at least 1e-6), and with
// removeKnots thinned within 1e-6.  Every joint becomes a knot of full multiplicity with one
// shared control point (the earlier curve's end point).  With smoothJoints the joints are
// first made tangent-continuous and the parameter ranges matched so that the first derivatives
// agree; then, with removeKnots, the result is thinned within the tolerance.  Null for an
// empty selection, an entry that is not a NurbsSurf, or a merged knot vector that fails its
// health check.
NurbsSurf *concatCurves(CCurveSubset &curves, ZQ::Array<int> orientation, double tolerance, bool removeKnots,
                        bool smoothJoints);

// Makes the joint of a's end and b's start tangent-continuous: the two end points and their
// neighbours are projected onto the line through the joint's midpoint along the mean of the
// two end legs; both end points become the middle of their projections (weights kept).  True.
bool alignJoinTangents(NurbsSurf *a, NurbsSurf *b);

// Maps b's parameter range to start where a's ends.  When the end legs are collinear and point
// the same way (same degree, both ClampedEnd), b's range is scaled so that the first
// derivatives agree at the joint, and the answer is true; otherwise b keeps its length (at
// least 1e-6) and the answer is false.  Different degrees or end conditions change nothing.
bool matchJoinParametrisation(NurbsSurf *a, NurbsSurf *b);
