#pragma once
// Sampling geometry into data points: the records the fitting code, the curve
// toolbox and the intersection searches work on.

#include "numerics/messpunkt.h"

class NurbsSurf;

// Appends samples of a curve (a NurbsSurf with a degenerate v direction) to points,
// in increasing parameter; the array is never cleared.  Each record gets Point, uv =
// (u, 0), and boundaryCode 9 unless the walk projected it.
//
// Parameter mode (walk false): with m breakpoints and m < n, every knot span gets
// perSpan = n / m + 1 (at least 2; exactly 1 for a degree-1 curve with
// breakpointsOnly) evenly spaced samples, the breakpoint shared by two spans taken
// once, so 1 + (m - 1) perSpan records in all (a single-span cubic with n = 15 gives
// 9); otherwise n samples evenly spaced over the domain (n = 1: the start only, n <= 0:
// none).  Records carry the unit Tangent, and the unit Normal when the object has a
// real v direction (the normal at v = 0).
//
// Walking mode (walk true): from the start point, n - 1 steps of length
// curveLength / n along the unit tangent, each followed by a projection back onto
// the curve (PointInversion, 5 iterations); a projection that advances the parameter
// by less than a tenth of the mean step (domain length / n) is pushed on by a whole
// mean step, and the walk stops once a projection ended at the curve's end more than
// 1e-4 away (boundaryCode 2).  At most n records, the last about one step short of
// the end.
void sampleCurve(CMessPunktArray &points, int n, NurbsSurf *curve, bool walk, bool breakpointsOnly);
