#pragma once
// minimizeCG: the nonlinear conjugate-gradient minimiser for problems given by
// plain callbacks (see numerics/line_search.h for the callback types and the free
// line searches it uses).
//
// The problem keeps its data where its callbacks can reach it (a process-wide
// pointer of its own).  The iteration is the one of CConjugateGradient::minimize
// with these differences: 20 iterations per variable when no limit is given; no
// floor on the bound step limit; a variable is frozen on a bound only when its
// gradient points strictly outwards; curvature constant 0.25 of the bracketing
// search; a lower bound fLowerBound on f instead of a target field; an optional
// history and step callback.
//
// Its iteration scalars are process-wide, so it is not re-entrant: a callback must
// not start another minimizeCG and two threads must not run it at the same time.
//
// With 0 < traceInterval < the limit a trace is appended to "c:/tmp/cg.out" (a
// debug file: see platform/debug_file.h).

#include "numerics/line_search.h"
#include "containers/vector.h"

// Minimises objective over the n components of x (changed in place) and returns
// the final value f.
//  newDirection: optional; told of every direction before it is used (d = 0 first).
//  maxIterations: 0 means 20 n.
//  lo, hi: optional box bounds (the bound handling runs when lo is given).
//  useGoldstein: non-zero Goldstein search, zero bracketing search.
//  history: optional; entries 2k and 2k + 1 receive |x| and f after iteration k
//  (k = 0: the start); it is grown as needed (entries kept) and finally holds
//  exactly 2 (K + 1) entries, K the number of iterations.
//  applyStep: optional replacement of x = x + alpha d for accepted Goldstein steps.
//  fLowerBound: the iteration stops once f is not above it.
double minimizeCG(CGObjective objective, CGNewDirection newDirection, Vector &x, int n, int traceInterval,
                  int maxIterations, const Vector *lo, const Vector *hi, int useGoldstein, Vector *history,
                  CGApplyStep applyStep, double fLowerBound);
