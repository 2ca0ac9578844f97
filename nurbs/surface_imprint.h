#pragma once
// The imprint: measured points pressed into a fitted NURBS surface.  The points'
// displacements from the surface (Point - S(uv) at their closest parameters) are
// spread over the whole surface by a radial-basis interpolant R, and the surface is
// rebuilt from its points moved by R: M(u, v) = B + R(B), B = S(u, v).
//
// reduceRbfPoints   caps the number of points, builds R, then applyRbfMovements
// Imprint           caps at 732 points, builds R, sets a new (nu+1) x (nv+1) net
//                   directly from moved surface points
// applyRbfMovements interpolation road (refit through moved Greville samples, knots
//                   refined where the test points lack support) or approximation
//                   road (InterpolateToMovements: Newton fit to a denser sample grid)
//
// Progress goes to standard output.  The drivers selectRandomSubset and
// imprintOneStep serve experiments.

#include "containers/array.h"
#include "containers/list.h"
#include "containers/messpunkt.h"
#include "numerics/rbf_interpolation.h"
#include "containers/vector.h"

class NurbsSurf;

// About `target` representatives of the points, one per cell of a sparse hash whose
// cell size is tuned to give that many occupied cells.  Only the first two
// coordinates count (the third is taken as 0).  Appends the positions of the
// representatives to `selected`, in the hash's cell order; false for no points.
bool reducePointsByHash(ZQ::List<Vector> points, int target, ZQ::List<int> &selected);

// Projects the points onto S (paramMode 1, start parameters from a sample grid,
// 20 inversion steps), stores foot point (Tangent) and displacement (SurfNormal),
// fixes their parameters (paramMode 2) and returns the solved interpolant of the
// displacements at the foot points; the caller deletes it.
iPolScatteredData *buildDisplacementRbf(NurbsSurf &S, CMessPunktSubset &pts, int kernel);

// More than maxPoints points are thinned ("reducing from n  to m", the subset's
// index list replaced), otherwise "using all of n points for rbf."; then the
// interpolant and applyRbfMovements.  True at once for no points.  reserved is not used.
bool reduceRbfPoints(NurbsSurf &S, double tolerance, CMessPunktSubset &pts, int maxPoints, int reserved, int kernel,
                     bool approximate);

// S becomes the surface of degree min(nu, 3) x min(nv, 3) over [0, 1]^2 whose
// (nu+1) x (nv+1) control points are the moved points of S at uniform parameters.
// False, with S untouched, when the interpolant is not ready (no points).
bool Imprint(NurbsSurf &S, CMessPunktSubset &pts, int kernel, int nu, int nv);

// Moves S by R and checks the test points; true when the tolerance was met.
bool applyRbfMovements(NurbsSurf &S, iPolScatteredData &R, double tolerance, CMessPunktSubset &testSet, int reserved,
                       bool approximate);

// The approximation road: the moved shape sampled on the Greville grid refined by 2
// (written to the debug file "mp.mp"), S fitted to the samples by 3 Newton
// iterations; true when the test points lie within the tolerance, or else when the
// rms distance of the samples does.
bool InterpolateToMovements(NurbsSurf &S, iPolScatteredData &R, double tolerance, CMessPunktSubset &testSet,
                            int reserved);

// Keeps total - keep.count random entries of a (with repetition) plus keep, sorted
// without duplicates, and reports "target=k reached=n".  a is unchanged when
// total - keep.count >= a.count.  True.
bool selectRandomSubset(ZQ::Array<int> &a, int total, const ZQ::Array<int> &keep);

// The imprint in one step: the interpolant, the moved surface sampled on a
// (nu+1) x (nv+1) parameter grid, and a surface interpolated through the samples.
// False when the interpolant is not ready.
bool imprintOneStep(NurbsSurf &S, CMessPunktSubset &pts, int kernel, int nu, int nv);
