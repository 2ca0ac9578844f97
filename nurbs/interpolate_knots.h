#pragma once
// Interpolation of data points that already carry curve parameters by a
// non-rational curve on a given knot vector: one collocation row per point (the
// p + 1 basis values at its parameter, columns taken modulo the point count, so
// that on a cyclic knot vector the last basis functions fold onto the first
// control points), solved for x, y and z.
//
// The point count must equal the knot vector's control-point count; otherwise
// the answer is null after one line naming both counts.  The new curve is owned
// by the caller.

#include "containers/messpunkt.h"
#include "containers/vector.h"

class knots;
class NurbsSurf;
struct CSparseMatrix;

// The collocation rows of the points on kv: row k holds the p + 1 basis values at point
// k's parameter (wrapped into a cyclic domain) in the columns (span - p + i) mod
// `columns`; b[0], b[1], b[2] receive the points' x, y and z.  A has a row per point and
// `columns` columns.
void buildCollocationRows(knots *kv, const CMessPunktSubset &points, int columns, CSparseMatrix &A, Vector b[3]);

// solveSparseLeastSquares of A x = b from x, at most maxIterations; the objective (half
// the squared residual), or NaN when the solution has a component that is no number.
double solveSparseChecked(const CSparseMatrix &A, const Vector &b, Vector &x, int maxIterations);

// Sparse least squares of each coordinate c from the start values u[c], at most
// maxIterations each; a half squared residual above 1.0 (or one that is no number)
// writes "resx too large:" (resy, resz) with the value and answers false.
bool solveCoordinates(const CSparseMatrix &A, const Vector b[3], Vector u[3], int maxIterations);

// Sparse least squares per coordinate (started from the data coordinates, at most
// 3 m iterations), solved relative to the coordinate's mean and spread, with up to two
// more solves of what is left over, so the points are met alike at every size and place
// of the data.  A coordinate whose half squared residual exceeds 1.0 writes
// "resx too large:" (resy, resz) with the value and answers null.  The sparse
// solver keeps process-wide state: interpolations must not overlap.
NurbsSurf *interpolateWithKnotVector(knots *kv, CMessPunktSubset &points);

// The same system as a dense matrix, factorised once (pivot tolerance 2.2e-16);
// null without a message when it is singular.
NurbsSurf *interpolateWithKnotVectorDense(knots *kv, CMessPunktSubset &points);
