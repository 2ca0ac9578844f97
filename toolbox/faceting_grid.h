#pragma once
// The grid the faceter lays over the parameter domain of a trimmed face: grid lines u = U[i] and
// v = V[j] (ascending), spaced by the chord error of the surface or by a length in space, and the
// outline of the grid nodes that lie inside a face.
//
// Both refinements start from the surface's distinct knot values (domain ends included).  The
// node grid of the outline is one byte per node (i, j) at i + j * nu, non-zero for inside.

#include "containers/tuple.h"
#include "containers/vector.h"

class CVertexList;
class NurbsSurf;

// Grid lines whose steps keep the chord sag near tol: from the middle of the domain steps of the
// mean, over the iso-curves at the other direction's knot values, of sqrt(2 tol / c + tol^2) /
// |dS| (c the iso-curve's curvature, at least 2.2e-16), at least a hundredth of the domain, out to
// and beyond both ends.  A direction with degree + 1 >= its line count is refined by
// max(degree / 2, 1) values per interval.  A step that is not finite (a vanishing derivative)
// jumps past the domain end.
void refineGridByCurvature(NurbsSurf &surface, double tol, Vector &U, Vector &V);

// Grid lines about `length` apart in space: from the domain start steps of the mean, over the
// other direction's knot values, of length / |dS|; the step that would pass the end is replaced
// by the end, the line before it moved halfway between its neighbours.  A direction with
// degree >= its line count gets a midpoint per interval.  U (V) stays as passed when the surface
// has no u (v) knot values.  A length that is not finite or not above 0 is taken as 10; a
// direction gets at most kMaxGridLines lines (the last one the domain end).
void refineGridByLength(NurbsSurf &surface, double length, Vector &U, Vector &V);
constexpr int kMaxGridLines = 4000;

// Whether node (i, j) is inside and on the outline: on the grid's border, or with one of its
// eight neighbours outside.  False outside the grid.
bool isContourNode(const tuple<int, 2> &node, const unsigned char *flags, int nu, int nv);

// The next node of the outline walk from `node`, whose last move had the direction `direction`
// (1 to j - 1, 2 to j + 1, 3 to i - 1, 4 to i + 1): the first contour node among the four axis
// neighbours, tried from the left turn on (upFirst) or the right turn on, then straight, then the
// other turn, then back.  direction becomes that of the move; with no such neighbour node and
// direction stay.
tuple<int, 2> nextContourNode(const tuple<int, 2> &node, int &direction, bool upFirst, const unsigned char *flags,
                              int nu, int nv);

// Appends the outline of the inside nodes as points (U[i], V[j], 0): from the first inside node
// (columns first) around the outline back to it.  Nothing without inside nodes; one point for a
// lone node.  The walk ends after nu * nv moves at the latest.
void traceInsideContour(const unsigned char *flags, int nu, int nv, CVertexList &out, const Vector &U,
                        const Vector &V);
