#pragma once
// Parameters for ordered data points (index, chord length, centripetal, angle-corrected
// chord length, projection), the angle a segment subtends at a point, and small queries
// over the parameters of a point sequence.
//
// A position is an entry of a subset (the i-th selected point), an index an entry of the
// array behind it.  Parameters are the uv Vectors of the records: u is uv[0], v uv[1].

#include "containers/array.h"
#include "containers/messpunkt.h"
#include "containers/vector.h"

// Writes (u, 0) into every selected point's uv (grown to two components when shorter),
// u running from 0 at the first position to `end` at the last:
//   0 index: u_i = i;   1 chord length: u_i = u_(i-1) + |P_i - P_(i-1)|;
//   2 centripetal: u_i = u_(i-1) + sqrt|P_i - P_(i-1)|;
//   3 chord length with every chord stretched by the turns at its ends (subtendedAngle);
//   4 projection onto the curve of the given degree whose control points are the points
//     (start values from its sample grid, 10 Newton steps);
//   any other method keeps the parameters the records carry (only rescaled).
// Finally every u is divided by max(u_last, 2.2e-16) / end.  Nothing for an empty subset.
void parametrizePoints(CMessPunktSubset &points, double end, int method, int degree);

// The angle in degrees (0 .. 180) at c between the directions to a and b: 180 when c is
// the same point object as a or b, 0 when a and b (nearly) coincide (|b - a|^2 < 1e-16).
// For c on the line through a and b: 180 between a and b (|c - (a + b)/2| <= |b - a| / 2),
// 0 outside the segment.
double subtendedAngle(const double *a, const double *b, const double *c);
double subtendedAngle(const Vector &a, const Vector &b, const Vector &c);
// The same without the test for coincident a and b: 180 when they coincide exactly.
double rawSubtendedAngle(const double *a, const double *b, const double *c);

// Distance of c from the infinite line through a and b (from a when a = b).
double distanceToLine(const double *a, const double *b, const double *c);

// The position whose uv is nearest to the probe's uv (first on ties); 0 when empty.
int nearestParameterIndex(const CMessPunktSubset &points, const MessPunkt &probe);
// The position whose u is nearest to u (first on ties); -1 when empty.
int nearestFirstParameterIndex(const CMessPunktSubset &points, double u);
// out is emptied, then for i = 0 .. count the array index of the point whose u is nearest
// to i / count (count - a + 1) is appended unless out holds it already.
void sampleByParameter(const CMessPunktSubset &points, IntArray &out, int count, int a);
