#pragma once
// Linear offsets of curves on surfaces: every sample point of the curve moves by one
// distance along the surface normal and by another sideways within the surface, and
// samples whose offset would fold back over the curve are dropped.  Also here: the
// start-parameter estimator of the projections onto the curve, and the completion of
// the kept offset records into one point per sample.
//
// The kept samples become data-point records (MessPunkt): point = the offset point,
// uv = (parameter of the curve point nearest to the look-ahead point, 0), SurfNormal =
// the offset's normal axis, side = the index of the sample; all else at the defaults.
//
// Debug output: "c:/tmp/lindebug.out" (a debug file, see platform/debug_file.h) is
// opened for appending once per offset and receives, for every kept sample, the line
// from its look-ahead point to the nearest curve point, in the geometry text form.

#include "containers/list.h"
#include "containers/messpunkt.h"

class CParametricGeometry;
class NurbsSurf;
class Vector;

// Start parameters for the projection of points onto one curve: the parameter of the
// nearest point of the polyline through the curve points at its facet parameters
// (chord tolerance 0.1, verified, at most 2000).  A curve that gives no facet parameter
// is faceted again as the iso-line v = start of its v domain of itself taken as a
// surface; the estimator owns that iso-line.
class CEstimateCurveParam {
public:
    ZQ::List<double> params;     // the facet parameters, increasing
    CParametricGeometry *curve;  // the curve evaluated at params
    bool ownsCurve;              // curve is the estimator's own iso-line

    explicit CEstimateCurveParam(CParametricGeometry *curve);
    virtual ~CEstimateCurveParam();
    CEstimateCurveParam(const CEstimateCurveParam &) = delete;
    CEstimateCurveParam &operator=(const CEstimateCurveParam &) = delete;

    // The parameter of the polyline point nearest to X (first three coordinates),
    // interpolated linearly within its segment; beyond an end the end's parameter; the
    // earlier segment wins equal distances; 0.0 with fewer than two parameters.
    double estimate(const Vector &X);
};

// The linear offset of a curve on a surface by x = normalDistance along the unit
// surface normal N and a = sideDistance along the unit side vector S (sideVector,
// perpendicular to the curve), at the samples (facet parameters at 0.005, verified, at
// most 2000, written into `samples` when it comes in empty; used unchanged otherwise).
// At each sample the side distance grows to b = a / f, f = 1 - |S . T| kept within
// [0.5, 1] (T the unit tangent); the offset point is P + dist D with dist = sqrt(x^2 +
// b^2) and D the unit direction of b S + x N.  The sample is kept when dist = 0 or when
// its look-ahead point P + 1.3 dist D lies farther than 0.9995 x 1.3 x sqrt(x^2 + a^2)
// from the curve.  Kept records are appended to `points`.  Answers the degree-1 curve
// through every record of `points` (null below two records, and for a null curve).
NurbsSurf *extendConsLinear(CParametricGeometry *curve, double normalDistance, double sideDistance,
                            ZQ::List<double> &samples, CMessPunktArray &points);
// The same with a sample list and a record array of its own.
NurbsSurf *extendConsLinear(CParametricGeometry *curve, double normalDistance, double sideDistance);

// The unit direction of the offset by b along the unit vector A and x along the unit vector B
// (both already turned to the sides of b and x): A + |x / b| B, or |b / x| A + B when b is 0,
// or A + B when both are; its length floored at 2.2e-16.
Vector offsetDirection(const Vector &A, double b, const Vector &B, double x);

// Appends the record of a kept sample: point P + distance D, uv (t, 0), SurfNormal = axis,
// side = index.
void appendOffsetRecord(CMessPunktArray &points, const Vector &P, double distance, const Vector &D, double t,
                        const Vector &axis, int index);

// Makes the kept offset records (side = sample index, in sample order, uv[0] the record's
// parameter on `first`, the curve interpolated through them) into one record per sample
// of n, appended to `out`: an open curve's first and last records take over the
// indices 0 and n - 1 at the ends of first's domain; every gap of indices between two
// records is filled with points of `first` spaced evenly in its parameter between them,
// with side the missing index.  A cyclic curve keeps its first index and closes the gap
// across the seam after its last record (indices above n), its parameters lifted by
// whole periods of first's domain where they run backwards.  Copies of the records get
// side = their index.  The records' first and last side may change.
void fillOffsetRecordGaps(CMessPunktArray &records, NurbsSurf *first, int n, bool cyclic, CMessPunktArray &out);
