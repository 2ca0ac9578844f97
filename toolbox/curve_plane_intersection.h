#pragma once
// The parameters at which a curve crosses a plane.
//
// intersectCurvePlane looks for parameter spans of a caller's sample list in which
// the curve comes near the plane or changes sides, and refines one crossing inside
// each such span by a bounded one-variable minimisation of s^2 / 2, s the signed
// distance (Q - c(t)).n of the curve point from the plane (point Q, normal n, used as
// given).  findCurvePlaneIntersection refines one crossing from a start parameter.
// Any curve works (a NurbsSurf curve or a curve on a surface): only its virtual
// point and derivative operations are used.

#include "containers/list.h"
#include "numerics/conjugate_gradient.h"
#include "numerics/interval.h"
#include "containers/vector.h"

class CParametricGeometry;

// The refinement problem: one variable, the curve parameter t (Goldstein search,
// analytic gradient, the base's step with its bounds).
class CIntersectCurvePlane : public CConjugateGradient {
public:
    CParametricGeometry *curve;  // not owned
    Vector planePoint;           // Q, three components
    Vector planeNormal;          // n, three components
    Vector work;                 // Q - c(t) of the last evaluation

    CIntersectCurvePlane(CParametricGeometry *curve, const CPlane &plane);
    ~CIntersectCurvePlane() override;

    // s^2 / 2 at t = x[0] + alpha d[0], s = (Q - c(t)).n; mode 1 also g[0] = -s (c'(t).n).
    double evaluate(int mode, Vector &g, Vector &x, double alpha, Vector &d) override;
};

// Appends to result (never cleared) one refined parameter per candidate span of
// params (at least two values, normally ascending): a span [params[i-1], params[i]]
// is a candidate when an end lies closer than eps to the plane or the product of
// the two signed distances is below 0.001; its refinement (at most 30 iterations
// from the middle, bounded by the span) is kept when the distance there is below
// eps.  A crossing at a sample parameter therefore comes twice.  True when result
// holds a value afterwards (also one it held before); false, result untouched, for
// fewer than two parameters.
bool intersectCurvePlane(CParametricGeometry *curve, const CPlane &plane, const ZQ::List<double> &params,
                         ZQ::List<double> &result, double eps);

// intersectCurvePlane over the curve's facet parameters for the chord tolerance
// (no verification).
bool intersectCurvePlaneFaceted(CParametricGeometry *curve, const CPlane &plane, ZQ::List<double> &result,
                                double eps, double chordTol);

// Refines one crossing from *start without bounds (at most 20 iterations) into t;
// true when the final s^2 / 2 is below eps (|s| < sqrt(2 eps)).  Without a start the
// search starts at the facet parameter (chord tolerance 0.01) whose point is nearest
// to Q.
bool findCurvePlaneIntersection(CParametricGeometry *curve, const CPlane &plane, double &t, const double *start,
                                double eps);
