#pragma once
// Compatible curves: one degree and one knot vector in the direction they share.
//
// makeCompatible first raises every curve to the largest degree (unifyCurveDegrees), then
// merges the knot vectors (mergeKnotVectors) by one of three strategies: mode 1, the classic
// merge, maps every curve onto one parameter range and inserts into each the knots it lacks
// (exact); mode 2 merges pairs against the curve with the most control points; mode 3 spreads
// knots over each curve and then gives it the reference knot vector (an approximation).
// The classic merge also works on the v direction of surfaces.  Curves and surfaces are
// NurbsSurf objects in a ZQ::Array<CParametricGeometry *> (or a CCurveSubset over one) and
// are changed in place; an entry that is not a NurbsSurf makes the operation fail.
// Direction 0 is u, 1 is v.

#include "containers/array.h"
#include "containers/set.h"
#include "nurbs/curve_subset.h"

class CParametricGeometry;
class NurbsSurf;
class knots;

// One merged knot: its multiplicity and value.
struct tempKnot {
    int multiplicity;
    double value;
};

// The order of the merge set: by knot value.
bool compareTempKnots(const tempKnot &a, const tempKnot &b);

namespace ZQ {
template <>
struct DefaultLess<tempKnot> {
    static bool less(const tempKnot &a, const tempKnot &b) { return compareTempKnots(a, b); }
};
}  // namespace ZQ

// The merge set: knots ascending by value; two values closer than 1e-8 are the same knot.
class CallKnots : public ZQ::Set<tempKnot> {
public:
    CallKnots() {}
    ~CallKnots() override {}

    // True with the entry's position when the set holds the value (within 1e-8); otherwise
    // false and index = the set's count.
    bool find(double value, int &index) const;
    // Raises the entry of the value to multiplicity m when m is larger, or adds (m, value).
    void merge(int m, double value);
    // The entries that kv lacks, with the missing multiplicities, ascending.
    CallKnots missingKnots(const knots &kv) const;
};

// Common degree, then common u knots by mergeKnotVectors.  False only when the classic merge
// fails.
bool makeCompatible(ZQ::Array<CParametricGeometry *> &curves, int mode);
// Mode 1: the result of classicKnotMerge in u; modes 2, 3 and others: 1.
int mergeKnotVectors(ZQ::Array<CParametricGeometry *> &curves, int mode);
// The exact merge in a direction.  True for an empty list.  Mixed degrees print
// "classicmerge failed, u-degrees are not homogen. " (v- for direction 1) and answer false
// with nothing changed; unequal control-point counts afterwards answer false (direction 1
// first prints "ClassicKnotMergeFailed:" and the two knot-vector texts).
bool classicKnotMerge(ZQ::Array<CParametricGeometry *> &list, int direction);
// The classic merge of two curves, after reversing the second (and negating orientation2)
// when the two orientation values are equal.
bool mergeKnotsOfPair(NurbsSurf *first, NurbsSurf *second, int &orientation1, int &orientation2);
// Spreads target.n - n new knots over the curve's first spans, then gives the curve a copy of
// the target knot vector (its shape changes unless the knot values agree).
void insertAndAdoptKnots(NurbsSurf *curve, const knots *target);
// target.n - n times one knot at the middle of the longest piece, then a copy of the target
// knot vector.
void insertAtLongestSpans(NurbsSurf *curve, const knots *target);
// The values each of two knot vectors lacks (repeated by their missing multiplicity) after
// both were mapped onto [0, 1]; false for different degrees or when the counts would differ.
bool missingKnotsOfPair(knots *first, knots *second, ZQ::Array<double> &firstList, ZQ::Array<double> &secondList);
// A new single-span curve of the same degree whose control points sample the chord-length
// parametrised control polygon of the curve at i / p.
NurbsSurf *bezierFromControlPolygon(NurbsSurf *curve);

// Degree elevation of every selected curve or surface in the direction to the largest degree
// among them.  False when a selected entry is not a NurbsSurf (nothing changed).
bool unifyDegrees(CCurveSubset &subset, int direction);
// unifyDegrees over every curve of the list, or over the pair.
bool unifyCurveDegrees(ZQ::Array<CParametricGeometry *> &curves, int direction);
bool unifyDegreesOfPair(NurbsSurf *first, NurbsSurf *second, int direction);
