#pragma once
// Two loose surfaces matched in position and tangent plane along one side of each, by the
// seam matcher of the surface net run on a temporary seam between them.

class NurbsSurf;

// Moves the control points of A next to sideA and of B next to sideB (BoundaryPosition
// values) until the two sides meet within the distance and angle tolerances (at most 16
// iterations); A and B stay the caller's.  Nothing else outlives the call.  Always true.
bool matchSurfacesAlongSides(NurbsSurf *A, NurbsSurf *B, int sideA, int sideB, double distanceTolerance,
                             double angleToleranceDegrees);
