#pragma once
// Rebuilding of the control points beyond the data of a fit: the uncovered stretches at
// both ends of each inner control row become a cubic Hermite segment that leaves the last
// covered control point tangent to the fitted shape and runs into the row's end.

#include "containers/array.h"
#include "containers/messpunkt.h"
#include "containers/vector.h"

class NurbsSurf;

// One stretch of a control row to rebuild: the control points s + 1 .. e - 1 of the row
// (points (k, row) for direction 3, (row, k) for direction 2; a curve's row is 0).  Of the
// six vectors only the third (start tangent) and the sixth (end tangent) are used; an
// empty one stands for the chord direction.
struct SeamTableRecord {
    int s = 0;
    int e = 0;
    int row = 0;
    int direction = 3;
    Vector vectors[6];

    const Vector &startTangent() const { return vectors[2]; }
    const Vector &endTangent() const { return vectors[5]; }
};

typedef ZQ::Array<SeamTableRecord> CSeamTableArray;

// Appends a record for every uncovered stretch at the ends of the inner control rows (the
// rows along u first, then those along v); a curve is one row covered by the range of the
// points' first parameter.
void collectHermiteGaps(NurbsSurf *shape, const CMessPunktSubset &points, CSeamTableArray &out);

// Rebuilds every stretch collectHermiteGaps finds, in place (rebuilt points get weight 1);
// returns the shape.
NurbsSurf *fillHermiteGaps(NurbsSurf *shape, const CMessPunktSubset &points);

// The same for both ends of a curve, with a strict range test and segments ending at the
// curve's end points; a surface is returned unchanged.
NurbsSurf *extendCurveEndsHermite(NurbsSurf *curve, const CMessPunktSubset &points);
