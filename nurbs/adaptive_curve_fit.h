#pragma once
// Adaptive fitting of curves to ordered runs of data points: knots go into the spans
// with the largest accumulated error and the curve is refitted, pass by pass, until
// the largest deviation is within a tolerance or a pass limit is reached.  Also here:
// the greedy polyline refinement towards a point set, the per-span error sums, a
// one-shot uniform cubic approximation, and the orientation of a chain of curves.
//
// Span k of a curve of degree p is the knot interval [t(k+p), t(k+p+1)], k = 0 .. n - p;
// the span of a point is findSpan(u) - p (which clamps the point's u into the domain).
// Every control point written here has weight 1.  New curves belong to the caller.

#include "containers/array.h"
#include "containers/messpunkt.h"
#include "containers/vector.h"

class NurbsSurf;

// err gets n - p + 1 zeros, then every point's dist2 added to its span.
void spanSquaredErrors(CMessPunktSubset &points, NurbsSurf *curve, Vector &err);

// err gets n - p + 1 zeros and dmax 0; every point that carries a Normal adds
// |Normal . (C(u) - Point)| to its span (dmax the largest); the others count nowhere.
void spanNormalErrors(CMessPunktSubset &points, NurbsSurf *curve, Vector &err, double *dmax);

// Greedy refinement of the degree-1 curve L towards the points: while L has fewer
// than `limit` vertices and the subset more points than L's last index minus one,
// the worst point beyond an end moves that end vertex (unless it is fixed), otherwise
// the worst inner point becomes a new vertex and leaves the subset.  Ends when every
// point is within tol, or when no inner point is left to insert.  half receives half
// the sum of the squared distances after a last projection.
void refinePolylineToPoints(NurbsSurf *&L, CMessPunktSubset &points, int limit, double *half, double tol);

// Orients the curves of a chain so that every chord (end - start) runs the way of the
// previous one: a curve whose chord has a negative (or no-number) product with its
// predecessor's is reversed.  Zero chords (at most 1e-9 long) reverse nothing.
void orientCurveChain(ZQ::Array<NurbsSurf *> &curves);

// The refinement loop on a curve: fit and measure, then, while the largest deviation
// exceeds tol and fewer than `limit` passes ran, one knot into the middle of each of the
// (up to) three spans of largest error and fit and measure again.  Plain mode: the
// constrained Newton fit (2 iterations at first, 4 in the passes), deviations by
// dist2.  Orthogonal mode: the orthogonal-distance approximation (8 iterations, each
// deviation weighted r2 along the point's Normal and r3 across it), deviations along the
// normals (spanNormalErrors), "ortho: maxDist=" dmax after every fit.  Prints "inserting" u per
// knot, "maxiter reached in adaptcurve" when the pass count reached the limit, and
// "insertCount in adaptCurve=" with the number of knots.
void adaptCurve(NurbsSurf *&curve, double tol, CMessPunktSubset &points, int limit, bool orthogonal, double r1,
                double r2, double r3);

// A curve of degree p with last control-point index n fitted to the run of points
// first .. last of the array (wrapping past its end when last < first): uniform clamped
// knots on [0, n - p + 1], the run's parameters spread evenly over it, the inner control
// points taken from a polyline refined through the worst points, the end control points
// on the run's ends and held there with every weight, then adaptCurve with a limit of
// a tenth of the run's points.  Needs a run of at least two points and 1 <= p <= n.
NurbsSurf *fitCurveToPointRun(CMessPunktArray &points, int first, int last, int p, int n, double tol,
                              bool orthogonal, double r1, double r2, double r3);

// A uniform clamped cubic on [0, 1] with max(N / perSpan, 3) + 1 control points fitted to
// all N points (parameters by index, weights held).
NurbsSurf *approximateCubicUniform(CMessPunktArray &points, int perSpan);
