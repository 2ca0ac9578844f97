#pragma once
// Feasibility phase of the quadratic-programming solver and its relatives.
//
// lctSolve finds a point that satisfies all equality rows of a CQPSolver and as
// many inequality rows as it can, by following vertices (an exchange of one basis
// row per iteration lowers the sum of the violations), and prepares the solver's
// active set for CQPSolver::solve.  With equality rows it works in the null space
// of the equalities; without them in full coordinates from artificial rows
// x_l >= 0, which stay in the solver's row list.

#include "containers/array.h"
#include "containers/vector.h"

class CMatrix;
class CQPSolver;
struct CXfigPlot;

// Returns 1 when the phase ended with no violated inequality row, 0 when it
// stopped with rows still violated (or the solver has no rows).  x (n entries)
// receives the point; `violated` the rows still violated (indices among the
// inequality rows on the path with equality rows, row indices otherwise); plot
// (may be null) receives a circle per visited vertex.
int lctSolve(CQPSolver &solver, Vector &x, IntArray &violated, CXfigPlot *plot);

// Whether the convex hulls of two point sets meet.  P (D x r) and Q (D x s) hold
// one point per column: row i lists coordinate i of every point.
bool convexHullsIntersect(const CMatrix &P, const CMatrix &Q);

// Intersections of the line a.p = b with the edges of the axis-parallel rectangle
// spanned by corner0 and corner1, walked (x0,y0) -> (x1,y0) -> (x1,y1) -> (x0,y1)
// -> (x0,y0); a line through a corner gives that corner twice.  `points` has room
// for 4; returns the number written.
int clipLineToBox(const Vector &a, double b, const Vector &corner0, const Vector &corner1, Vector *points);

// Draws the line and the normal of every inequality row of a two-unknown problem
// into the plot's data rectangle.
void drawConstraintLines(CQPSolver &solver, CXfigPlot &plot);
