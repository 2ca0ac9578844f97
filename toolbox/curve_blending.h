#pragma once
// Two small curve tools: mixing the control points of two compatible curves, and turning a
// closed clamped curve into a periodic one of the same degree.

class NurbsSurf;

// A copy of A whose control point i is (1 - t) a_i + t b_i of the two curves' cartesian control
// points, with weight 1.  Null when a curve is missing or the two control-point counts differ.
NurbsSurf *blendCurveControlPoints(NurbsSurf *A, NurbsSurf *B, double t);

// The periodic (CyclicEnd) curve of the same degree that continues the closed curve past its
// start with the spacing of its last spans.  Null for a curve whose first and last control
// points differ by more than 1e-8, for degree 1 and when the curve cannot be extended; null
// with one line when the periodic form leaves the curve's shape (a curve that is not smooth
// to order p - 1 through its closing point, such as a rational circle of quarter arcs).
NurbsSurf *periodicFromClosedCurve(NurbsSurf *curve);
