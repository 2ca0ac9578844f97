#pragma once
// Closest-parameter queries of one point against one curve or surface, as small
// conjugate-gradient problems (Goldstein search, analytic gradients):
//
//   CSimpleCurvePointProjection    point to curve: t minimising |c(t) - P|^2 / 2
//   CSimpleSurfacePointProjection  point to surface: (u, v) minimising |S(u, v) - P|^2 / 2
//   CSimpleCurveLineProjection     curve to straight line: t minimising the squared
//                                  distance of c(t) from the line, / 2
//
// A query puts its start value into the in/out parameter(s) and gets back the
// minimiser's final value there; the answer is the distance reached, in single
// precision.  Nothing is reported: callers judge the result by that distance.
//
// The free functions run on problem instances that are built once per thread
// and reused for every query of that thread, so the GUI thread and a worker may
// project at the same time (on different geometry: the objectives write the
// evaluated object's derivative table).

#include "containers/vertex.h"
#include "numerics/conjugate_gradient.h"
#include "numerics/interval.h"
#include "containers/vector.h"

class CParametricGeometry;

class CSimpleCurvePointProjection : public CConjugateGradient {
public:
    CParametricGeometry *curve;           // not owned
    const CVertex<float, 3> *target;      // not owned
    Vector residual;                      // c(t) - P
    double lastDistance2;                 // |c(t) - P|^2 of the last objective call
    Vector x;                             // the unknown t
    bool closed;                          // the curve of the current query is closed

    CSimpleCurvePointProjection();
    ~CSimpleCurvePointProjection() override;

    // |c(t) - P|^2 / 2 at t = x[0] + alpha d[0]; mode 1 also g[0] = c'(t).(c(t) - P).
    double evaluate(int mode, Vector &g, Vector &x, double alpha, Vector &d) override;
    // Closed curve: x[0] + alpha d[0] wrapped into the curve's u domain, no bounds;
    // otherwise the base step (clamped to the bounds).
    void step(Vector &x, double alpha, Vector &d) override;

    // Searches t within [t0, t1] (swapped when t0 > t1) with at most 20 iterations;
    // a closed curve is searched over its whole wrapped domain with at most 60.
    // Answers |c(t) - P|.
    float project(CParametricGeometry *curve, const CVertex<float, 3> &P, double &t, double t0, double t1);
};

class CSimpleCurveLineProjection : public CConjugateGradient {
public:
    CParametricGeometry *curve;           // not owned
    const CVertex<float, 3> *target;      // the line point A, not owned
    const CVertex<float, 3> *direction;   // the unit line direction D, not owned
    Vector residual;                      // offset of c(t) from the line
    double lastDistance2;
    Vector x;

    CSimpleCurveLineProjection();
    ~CSimpleCurveLineProjection() override;

    // With r = (c(t) - A) - D (D.(c(t) - A)): |r|^2 / 2; mode 1 also replaces the
    // curve table's c'(t) by its part across the line and sets g[0] = c'(t).r.
    double evaluate(int mode, Vector &g, Vector &x, double alpha, Vector &d) override;

    // t within [t0, t1] (swapped when t0 > t1), at most 20 iterations (60 on a
    // closed curve, the bounds staying).  Answers the distance of c(t) from the line.
    float project(CParametricGeometry *curve, const CVertex<float, 3> &A, const CVertex<float, 3> &D, double &t,
                  double t0, double t1);
};

class CSimpleSurfacePointProjection : public CConjugateGradient {
public:
    CParametricGeometry *surface;         // not owned
    const CVertex<float, 3> *target;      // not owned
    Vector residual;
    double lastDistance2;
    Vector x;                             // (u, v)

    CSimpleSurfacePointProjection();
    ~CSimpleSurfacePointProjection() override;

    // |S(u, v) - P|^2 / 2 at x + alpha d; mode 1 also g = (S_u.r, S_v.r).
    double evaluate(int mode, Vector &g, Vector &x, double alpha, Vector &d) override;

    // (u, v) within the ranges; a range that equals the whole domain of a cyclic
    // NurbsSurf direction leaves that parameter unbounded (the evaluator wraps it,
    // and the answer may lie outside the domain).  Runs of 50, 50 and 100
    // iterations, each only when the one before used its whole budget.
    // Answers |S(u, v) - P|.
    float project(CParametricGeometry *surface, const CVertex<float, 3> &P, double &u, double &v,
                  const Interval &uRange, const Interval &vRange);
};

// x wrapped into [lo, hi]: fmod(x - lo, hi - lo) + (x >= lo ? lo : hi) when that
// remainder is at least 1e-8 in magnitude, else lo.
double wrapIntoInterval(double x, const Interval &range);

// On the calling thread's problem instances.
float projectVertexOnCurveInRange(CParametricGeometry *curve, const CVertex<float, 3> &vertex, double &t, double t0,
                                  double t1);
// Over [startU, endU]; a closed curve over (-DBL_MAX, +DBL_MAX).
float projectVertexOnCurve(CParametricGeometry *curve, const CVertex<float, 3> &vertex, double &t);
// The point is rounded to single precision first.
float projectPointOnCurveInRange(CParametricGeometry *curve, const Vector &point, double &t, double t0, double t1);
// Over [startU, endU], closed curves too (the closed-curve rule widens it).
float projectPointOnCurve(CParametricGeometry *curve, const Vector &point, double &t);
// Over the surface's u and v domains.
float projectVertexOnSurface(CParametricGeometry *surface, const CVertex<float, 3> &vertex, double &u, double &v);
float projectPointOnSurface(CParametricGeometry *surface, const Vector &point, double &u, double &v);
// The curve parameter nearest to the line through `point` along the unit `direction`,
// over the curve's u domain; answers the distance of c(t) from the line.
float projectLineOnCurve(CParametricGeometry *curve, const CVertex<float, 3> &point,
                         const CVertex<float, 3> &direction, double &t);
