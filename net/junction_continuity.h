#pragma once
// Continuity repairs that edit control points directly, without an optimiser: smoothing
// of the junctions inside one control net, closing the gap between two curve ends, the
// leg lengths of a control row, and mirror symmetry at the side nearest to a plane.

#include "numerics/interval.h"

class NurbsSurf;
class Vector;

// A copy of the surface in which an interior control point lying below both neighbours
// of a row (heights along the unit normal at its Greville point) is raised by 0.6 times
// the sum of the two heights, first along u, then along v.  Prints
// "altered <count> junctions.".  The input is not changed; the caller owns the copy.
NurbsSurf *smoothJunctions(NurbsSurf *surface);

// Raises each interior control point, in place, by the height of every neighbour that lies
// more than 1 degree above its tangent plane (tested in the order (i-1, j), (i+1, j),
// (i, j-1), (i, j+1)); returns the number of lifts (a coinciding neighbour counts and
// moves nothing).
int liftControlPoints(NurbsSurf *surface);

// Moves the last control point of both curves (weight 1) to the middle of the shortest
// connection between their end-leg lines.
void joinCurveEnds(NurbsSurf *a, NurbsSurf *b);

// The lengths of the control legs: direction 3 along u at v index row, direction 2
// along v at u index row; any other direction leaves out alone.
void controlLegLengths(NurbsSurf *surface, Vector &out, int direction, int row);

// Makes the surface mirror-symmetric (tangent to its mirror image) at the side whose
// control points lie nearest to the plane (smallest sum of distances).
void applySymmetryPlaneAtNearestSide(NurbsSurf *surface, CPlane plane);
