#pragma once
// Tools for the four sides of a surface (BoundaryPosition 1 v start, 2 v end, 3 u start, 4 u end):
// the side nearest to a surface point, moving a side's control row outward, and a side's control
// points as data points with their frames.

#include "containers/messpunkt.h"

class NurbsSurf;
class Vector;

// The side (1 .. 4) whose foot, of the two sides of (u, v)'s quadrant of the domain, lies nearer
// in space to S(u, v) (ties to the u side).  foot, when given, becomes the foot's (u, v).
int nearestSurfaceSide(NurbsSurf *surface, double u, double v, Vector *foot);

// Moves the control row of the side outward by d across the side: along the unit u tangent at
// the side (after turning it to the u end) per control point or, with average, along their
// normalised sum, weights kept; a curve's end control point moves along the end tangent with
// weight 1.  With insertKnot a knot then goes into the middle of the last span across the side.
// False, changing nothing, for a null surface, d <= 0, a side across a cyclic direction or side 0.
// (Beside offsetBoundaryRow(surface, distance, side) of toolbox/boundary_side.h.)
bool offsetBoundaryRow(NurbsSurf *surface, int side, double d, bool average, bool insertKnot);

// Appends one data point per control point of the side (any other side: every control point), i
// outer and j inner: the cartesian point, (u, v) the basis maxima with the parameter across the
// side moved onto it, the weight, the indices in spanU and spanV, the unit normal and, for sides
// 1 .. 4, the unit tangent along the side in Tangent and the outward one in ot.  Records already
// in the array are left alone.
void boundaryControlPointData(NurbsSurf *surface, CMessPunktArray &points, int side);
