#pragma once
// A surface spanning the gap between two curves.

class CParametricGeometry;
class NurbsSurf;

// Both curves sampled at 50 points of equal arc-length spacing; the samples paired from the
// closest pair on (closed curves cyclically, in the direction their tangents there agree on; open
// curves from their starts, or from A's start and B's end when their chords run against each
// other) and joined by straight rulings.  The answer is the cubic skin through the rulings (closed
// across them for two closed curves), u along the curves and v from A to B, extended by 30 %
// beyond both curves; when the skinning fails, the 50 x 2 degree-1 ruled surface through the
// sample pairs (row 0 on A).  Null when a curve is missing.
NurbsSurf *loftBetweenCurves(CParametricGeometry *A, CParametricGeometry *B);
