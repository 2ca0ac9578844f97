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
#include "numerics/messpunkt.h"
#include "numerics/vector.h"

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
