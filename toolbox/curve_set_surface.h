#pragma once
// Surfaces spanned between two curves and through a set of curves: ruling curves join
// corresponding points of the two curves (paired by normal-plane cuts or by arc length)
// and are skinned into one surface.  The ruling curves are dumped to the debug file
// "c:/tmp/ipolset.out".

#include "containers/list.h"
#include "containers/vector.h"

class CParametricGeometry;
class NurbsSurf;

// The surface between A and B (new, the caller's; null on failure).  Both curves are
// faceted with 10 tolerance; the curve with more facet parameters becomes A (the factor
// and continuity arguments of A then apply to it).  planeCut pairs each facet point of A
// with B's nearest crossing of A's normal plane there (two closed curves are always paired
// so); otherwise points at equal arc-length fractions are paired, B run backwards when its
// ends lie crosswise and once more when `reverse` is set.  Continuity 2 at both curves
// makes quintic G2 rulings, anything else cubic ones whose tangent factors scale the
// distance of the two points.
NurbsSurf *surfaceBetweenCurves(CParametricGeometry *A, CParametricGeometry *B, double tolerance,
                                double tangentFactorA, double tangentFactorB, bool planeCut, bool reverse,
                                int continuityA, int continuityB, int unused);

// Chains the curves into two chains and spans surfaceBetweenCurves between them (two curves
// are taken as they are).  Null for fewer than two curves or when all fall into one chain.
NurbsSurf *surfaceThroughCurveSet(const ZQ::List<CParametricGeometry *> *curves, bool matchByArcLength, int unused,
                                  bool reverse, int continuityA, int continuityB, double tolerance,
                                  double tangentFactorA, double tangentFactorB, int passOn);

// The Bezier curve of degree 1, 3 or 5 from (point, first, second derivative) at both ends of
// [0, 1]: one, two or three Vectors in each list.  Null for other or unequal counts.
NurbsSurf *hermiteBezier(const ZQ::List<Vector> *startData, const ZQ::List<Vector> *endData);

// Reverses every curve whose chord points against its predecessor's.
void alignCurveDirections(ZQ::List<CParametricGeometry *> &curves);
void alignCurvePair(CParametricGeometry *first, CParametricGeometry *second);
