#pragma once
// Polyline reduction: the indices of the points of a 3D sequence that a polyline must
// keep so that every dropped point lies within a tolerance of the chord replacing it
// (distance from the chord's infinite line).  Open sequences keep their last point and
// never write index 0; closed sequences find their corners all round.

#include "containers/array.h"
#include "containers/messpunkt.h"

// The kept indices of the n points P[0 .. n-1] (three doubles each) in increasing order
// into out (room for n entries); returns how many.  Open: the last entry is n - 1, index 0
// is never written.  Closed: a backward pass across index 0 finds the corners before the
// first cut.  With refine, every cut moves to where the larger of its two chord deviations
// is smallest.  A tolerance that is not positive (or no number) writes nothing: 0.
int reducePolyline(const double *const *P, int n, int *out, double tol, bool closed, bool refine);

// out = 0 followed by the indices of reducePolyline (open, refined) over the subset's
// positions; returns out's count.
int reducePolylineSubset(const CMessPunktSubset &points, IntArray &out, double tol);

// Chord deviation of the points strictly between s and e (across the end when s >= e):
// the first point farther than lim from the line through P[s] and P[e] (its index, its
// distance in distance), else the farthest one (later points win ties), else e and 0;
// s and 0 when |e - s| <= 1.
int chordDeviation(const double *const *P, int s, int e, double lim, double &distance, int n);

// A split index b between a and e moved, first improvement first, to lower the larger of
// the two chord deviations (a to split, split to e).
int refineSplit(const double *const *P, int a, int e, int b, int n);
