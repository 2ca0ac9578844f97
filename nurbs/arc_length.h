#pragma once
// Arc-length tables of curves: the map between a curve's own parameter and the
// length along it, built once from chord sums over a fine faceting of the curve
// (a polygon approximation, not an exact integral), and two quick length
// estimates.  The samplers on top of the table are in nurbs/arc_length_samplers.h.

#include "containers/pair.h"
#include "containers/set.h"

class CParametricGeometry;

// One table entry: a curve parameter and the measure accumulated up to it (arc
// length here; the tangent-change table keeps its turning angle in `length`).
// Entries order by the measure alone.
class CLengthParameterPair {
public:
    double parameter;
    double length;

    CLengthParameterPair(double length, double parameter) : parameter(parameter), length(length) {}
    virtual ~CLengthParameterPair() {}
};

// The order of the tables: by the accumulated measure, ascending.
inline bool arcLengthLess(const CLengthParameterPair &a, const CLengthParameterPair &b) {
    return a.length < b.length;
}

namespace ZQ {
template <>
struct DefaultLess<CLengthParameterPair> {
    static bool less(const CLengthParameterPair &a, const CLengthParameterPair &b) { return arcLengthLess(a, b); }
};
}  // namespace ZQ

// The parameter at the measure s of a table sorted by measure: linear between the
// neighbouring entries, the first or last entry's parameter before or beyond the
// table, 0 for an empty table.
double parameterAtMeasure(const ZQ::Set<CLengthParameterPair> &pairs, double s);

// The arc-length table of a curve.  The pairs start at (first facet parameter, 0),
// their lengths rise strictly (a length met twice is kept once) and their
// parameters rise with them.  A table without a curve, or of a curve that could
// not be sampled, is empty: its lookups answer 0 and its total length is 0.
class CArcLengthParametrisation {
public:
    CParametricGeometry *curve;  // not owned
    ZQ::Set<CLengthParameterPair> pairs;
    double total;                // the length at the last pair

    // Builds the table of the curve (null: an empty table).
    explicit CArcLengthParametrisation(CParametricGeometry *curve);
    virtual ~CArcLengthParametrisation();
    CArcLengthParametrisation(const CArcLengthParametrisation &) = delete;
    CArcLengthParametrisation &operator=(const CArcLengthParametrisation &) = delete;

    // The parameter at the fraction f (clamped to [0, 1]) of the total length.
    double parameterAtFraction(double f);
    // The parameter at the length s: linear between the neighbouring pairs, the
    // first or last pair's parameter before or beyond the table.
    double parameterAtLength(double s);
    // The fraction of the total length before t, in [0, 1].
    double fractionAtParameter(double t);
    double totalLength() const { return total; }

private:
    void buildArcLengthTable();
};

// Length over n equal parameter intervals of the curve's domain: the chord sum,
// or with smooth the lengths of the cubic Hermite segments through the interval
// ends and their unit tangents.
double estimatedCurveLength(CParametricGeometry *curve, int n, bool smooth);
// The same estimate for the one interval [t0, t1].
double estimatedSpanLength(CParametricGeometry *curve, double t0, double t1, bool smooth);
