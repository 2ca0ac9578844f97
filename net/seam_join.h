#pragma once
// Joining the two patches of a seam: the knot comparisons that decide whether the two
// boundary rows may simply be averaged.  The seam's own operations (canJoinByRows,
// joinSurfaces) are declared with CCoEdge and live in net/seam_join.cpp.

#include "containers/list.h"

class knots;

// A is an affine image of B: every A[i] lies within 1.2e-7 of A's last value plus
// (B[i] - B's last value) times the ratio of the two lists' extents (B's extent floored at
// 1e-16).  True for a list A of at most one value; false when B holds fewer values than A.
bool isProportionalKnotSpacing(const ZQ::List<double> &A, const ZQ::List<double> &B);

// The two knot vectors fall into the same number of C0 segments, pairwise of equal length
// and proportional spacing.  With reversed, kR's segments are first mirrored onto kL's
// direction (and written to the standard output as they were).
bool knotSegmentsMatch(const knots *kL, const knots *kR, bool reversed);
