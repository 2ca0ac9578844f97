#pragma once
// Sampling geometry into data points: the records the fitting code, the curve
// toolbox and the intersection searches work on.

#include "containers/messpunkt.h"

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

// --- parameter grids of a surface ------------------------------------------------------
// Control point (i, j) has the linear index i + j nu (nu the number of control points
// in u); a curve has the single v index 0.  Fixing a control point adds its fixed
// single-point constraint and lists its index in fixedControlPoints.

// Fixes every control point except those near the knot-span pairs that hold data:
// around a span pair (s, r) with data, the control points i = s + k - pu/2 and
// j = r + l - pv/2 for k, l in -(g/2) .. g/2, g = max(pu + 1 - 2 shrink, 1), stay
// free.  The data's u and v are left clamped into the domain.
void fixControlPointsOutsideDataSpans(NurbsSurf *surface, CMessPunktSubset &data, int shrink);

// Fixes every control point that has no data point within `radius` Greville nodes:
// each data point belongs to its nearest Greville node (the first on equal
// distances); the nodes within radius of a node with data stay free.
void fixControlPointsWithoutNearbyData(NurbsSurf *surface, CMessPunktSubset &data, int radius);

// Thins the subset cell by cell: the breakpoint grid cut into thirds in each
// direction gives the cells; of the points in a closed cell (in subset order) every
// step-th is kept, step = ceil(count / target) with target (pu + 1)(pv + 1) perControl
// points per cell (step 1 for a target 0).  A point on a shared edge may be kept twice.
void thinDataPointsPerCell(CMessPunktSubset &data, NurbsSurf *surface, int perControl);

// True when the point's (u, v) lies in the closed cell spanned by the parameters of
// corners[0] and of the diagonally opposite corners[2].
bool isInParameterCell(const MessPunkt *const corners[4], const MessPunkt &point);

// Replaces the subset by one point per node of the Greville grid refined by
// `refinement`: every point of the subset's array goes to its nearest node (the lower
// on ties; its u and v are left clamped into the nodes' range), and each node that
// received points keeps the one nearest to it in parameters (the first in array
// order on ties), nodes in u-outer order.  A curve uses the u values alone.  A
// negative refinement leaves the subset as it is.
void selectDataPointPerGrevilleNode(CMessPunktSubset &data, NurbsSurf *surface, int refinement);

// Appends the surface points, parameters and unit normals of the Greville grid,
// refined evenly so that it holds about 5000 nodes (u outer, v inner); a grid of more
// than 5000 nodes is not refined.
void sampleSurfaceAtGreville(CMessPunktArray &points, NurbsSurf *surface);

// One curve through two: degree c of A, last index a + b + c - 1 on uniform clamped knots
// [0, n]; A's control points, c - 2 copies of A's last one and B's control points start
// it (as cartesian points, weights 1); 200 samples of each curve are fitted by the
// constrained Newton fit with the two ends, A's end, the copies and B's start held.
// The new curve goes to result (owned by the caller).
void joinCurvesByFit(NurbsSurf *A, NurbsSurf *B, NurbsSurf *&result);
