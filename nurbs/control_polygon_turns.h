#pragma once
// Tests of the control polygon of curves and surfaces for folds (spikes, hairpins, Z-shaped
// folds), which a fit or a conversion can leave even when its error is small, and the one
// repair of the simplest fold on a curve.  They read the cartesian control points only.
//
// Two measures are used and never mixed:
//   turning angle at an interior control point P_k of a curve (radians): the angle between the
//     legs P_k - P_(k-1) and P_(k+1) - P_k, 0 on a straight polygon, pi for a reversal, pi/2
//     when a leg is not longer than 1e-8;
//   interior angle at a control point (degrees): the angle at the point between the directions
//     to its two neighbours (subtendedAngle), 180 on a straight polygon, 0 when the neighbours
//     coincide or the point lies on their line outside them.
// The tests answer true when the caller is to reject the object.

class NurbsSurf;
class Vector;

// True when the curve's control polygon turns by more than 0.9 pi at one control point or by
// more than 1.2 pi at two neighbouring ones, and for a null or unusable curve.  Two control
// points never turn.
bool hasSharpTurn(const NurbsSurf *curve);

// True when some control row or column of the surface has an interior angle below 35 degrees
// or two neighbouring interior angles summing to less than 140 degrees, and for a null or
// unusable surface.
bool hasSharpTurnSurface(const NurbsSurf *surface);

// Exchanges the positions (each slot keeps its weight) of neighbouring control points P_k,
// P_(k+1) whose two turning angles sum to more than 1.5 pi, walking k = 1 .. n - 3 and going on
// at k + 2 after an exchange; the angles are those before any exchange.  True when a pair was
// exchanged.  The curve must be valid.
bool unfoldControlPolygon(NurbsSurf *curve);

// Interior angle in degrees at P(i, j): alongV between P(i, j - 1) and P(i, j + 1), otherwise
// between P(i - 1, j) and P(i + 1, j).  Indices wrap as the control-point accessors wrap them,
// so callers pass interior indices.
double controlPolygonAngle(const NurbsSurf *surface, int i, int j, bool alongV);
// The same with caller-owned work points: w0, w1, w2 receive the previous, the middle and the
// next point.
double controlPolygonAngle(const NurbsSurf *surface, int i, int j, bool alongV, Vector &w0, Vector &w1, Vector &w2);

// Interior angle in degrees at P(i, j) between P(i, before) and P(i, after) (alongV), otherwise
// between P(before, j) and P(after, j).
double controlPolygonAngleBetween(const NurbsSurf *surface, int i, int j, int before, int after, bool alongV);
