#pragma once
// Knot placement by quadratic programming: the clamped knot vector whose control points
// match a sequence of data points one to one, its Greville abscissae as close as possible (in
// the least-squares sense) to the points' parameters, its knots ordered with a minimum gap.

#include "containers/messpunkt.h"

class knots;

// The knot vector (N points: last control-point index N - 1, degree p, domain [0, 1],
// clamped) from the points' uv[0] in array order; parameters that leave [0, 1] are first
// mapped affinely onto it.  On success it is NonUniform and "x after qp=Optimization=" with
// the solution Vector is printed.  When no start satisfies the program's rows, "no feasible
// solution found, returning uniform-knot-vector." and the "infeasibilitys=" line of the rows
// the feasibility phase left violated are printed and the uniform vector is returned; for
// degree 0 the first of those lines and the uniform vector at once.  Fewer than p + 1
// points (or p < 0) give null and one line.  Owned by the caller.
knots *placeKnotsQP(CMessPunktArray &points, int p, double gap);
