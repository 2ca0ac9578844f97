#pragma once
// Feet of points on curves and surfaces as bound-constrained minimisations.
//
// CCurvePointProjection moves a point on a curve towards a target point; CSurfPointInversion
// finds the (u, v) of a target point on a surface (or the u on a curve).  Around them: the
// inversion of one point (from a start value or from random samples of the domain), of a batch
// of points and of the data points of a subset.  Distances are measured over three coordinates.
// Each problem lives for one call; geometry, curves and points stay with the caller.

#include "containers/vector.h"
#include "numerics/conjugate_gradient.h"

class CMessPunktSubset;
class CParCurve;
class CParametricGeometry;
class CPointOnCurve;

// 0.5 |c(t) - P|^2 over the parameter t of `point`'s curve.  Goldstein search; analytic gradient.
class CCurvePointProjection : public CConjugateGradient {
public:
    CPointOnCurve *point;   // moved; not owned
    const double *target;   // three coordinates; not owned
    Vector work;            // c(t) - P of the last evaluation
    double distance;        // |c(t) - P| after project

    CCurvePointProjection(CPointOnCurve *p, const double *targetPoint);
    ~CCurvePointProjection() override {}

    double evaluate(int mode, Vector &g, Vector &x, double alpha, Vector &d) override;
    // The foot of the target on the curve within [lo, hi] (swapped when lo > hi), started at
    // the point's parameter; point's parameter and position become the foot's.  At most 20
    // iterations.
    void project(double lo, double hi);
};

// 0.5 |S(u, v) - P|^2 over (u, v) of a surface, or over u (v = 0) of a curve; bounded by the
// geometry's domain.  Goldstein search; analytic gradient.
class CSurfPointInversion : public CConjugateGradient {
public:
    CParametricGeometry *geometry;  // not owned
    Vector target;                  // three components
    Vector work;                    // S - target of the last evaluation
    Vector parameters;              // the variables
    int fCount;                     // evaluations without gradient
    int gCount;                     // evaluations with gradient

    explicit CSurfPointInversion(CParametricGeometry *g);
    ~CSurfPointInversion() override {}

    double evaluate(int mode, Vector &g, Vector &x, double alpha, Vector &d) override;
};

// The best of `samples` random parameter pairs of the domain (rand(), unseeded) for P.  True.
bool randomStartParameters(CParametricGeometry *geometry, const Vector &P, double &u, double &v, int samples);
// (u, v) refined to the foot of P (at most 20 iterations); without a start value the best of 10
// random samples starts.  On a curve v is neither read nor written when a start is given.  True.
bool invertPoint(CParametricGeometry *geometry, const Vector &P, double &u, double &v, bool haveStart);
// Refines every (u[j], v[j]) (v only on a surface) to the foot of points[j] with one shared
// problem; dist2[j] = the squared foot distance, flags[j] = 0.  Prints "fCount=" and "gCount=".
void invertPoints(CParametricGeometry *geometry, const double *const *points, double *u, double *v, double *dist2,
                  int *flags, int count);
// Refines the uv of every data point of the subset to the foot of its position.  True.
bool invertMessPunktSubset(CParametricGeometry *geometry, CMessPunktSubset &subset);

// The sample segment of the curve's 3D samples nearest to p (feet clamped to the segments, the
// first of equals): k (segment from sample k to k + 1) and its squared distance d2.  False for a
// curve with fewer than two samples.
bool nearestSampleSegment(const CParCurve &curve, const double *p, int &k, double &d2);
