#pragma once
// Tracing of implicit curves f(u, v) = 0 inside a rectangle of the parameter plane,
// and the two curves on a surface traced with it: the section with a plane and the
// parabolic line.
//
// The tracer is a predictor-corrector continuation: the corrector pulls a point
// onto the curve by minimising f^2 / 2 inside the rectangle (minimizeCG, Goldstein
// search), the predictor steps along the curve's tangent with a step multiplier
// that grows by 1 % after a good step and shrinks to 60 % after a poor one.  It
// traces forward from the start point, then backward, ends a pass at the
// rectangle's edge, at a failure of the corrector, at a point where the tangent
// vanishes or at the step budget, and detects a closed curve.
//
// None of these entries is re-entrant or thread-safe: the traced function lives in
// one process-wide slot, the surface tracers keep their record in another one (the
// functions take no context argument), and the minimiser keeps its iteration state
// process-wide.  A traced function must not itself trace or minimise.  One trace at
// a time, on one thread.

#include "containers/array.h"
#include "numerics/interval.h"
#include "containers/messpunkt.h"
#include "containers/vector.h"

class CParametricGeometry;

// The traced function: f at uv = (u, v); with mode 1 it also writes (df/du, df/dv)
// into gradient (two components), with mode 0 it leaves gradient alone.  A function
// that needs context reads it from a process-wide slot its caller sets.
typedef double (*IsoLineFunction)(int mode, const Vector &uv, Vector &gradient);

// Traces the zero set of f in [uMin, uMax] x [vMin, vMax] into points (empty on
// entry), as (u, v) Vectors ordered from the end the backward pass reached, through
// the start, to the end the forward pass reached; travelling in that order, f grows
// to the left.  start (copied; null: the centre of the box) is first pulled onto the
// curve; when that fails, up to 39 points drawn uniformly in the box (from a
// generator seeded at every call) are tried; when none succeeds, points stays empty
// and nothing is printed.  The corrector succeeds when f^2 / 2 < tol.  The first step
// has length (box width + box height) / 5500.  A point on the box edge that ends a
// pass is stored.  *closed is set when a stored point (with at least 7 stored) comes
// within 1.5 first-step lengths of the other end: the trace ends there after
// printing "traceIsoLine::cyclicity in uv-space has been detected.", and holds the
// forward pass alone.  A pass the corrector cannot continue prints "failed to
// follow,f=" with the corrector's residual (unless the failed point lay on the box
// edge) and keeps what it found.  A pass also ends where the tangent vanishes (a
// critical point of f) and after 5000 accepted steps of both passes together
// (5001 points at most).
void traceIsoLine(IsoLineFunction function, double uMin, double uMax, double vMin, double vMax, CVectorArray *points,
                  bool *closed, double tol, const Vector *start);

// The context of the surface tracers: the surface, the cutting plane (section) and
// the curvature values of the last evaluation (parabolic line).
class tracePlaneSurfData {
public:
    CParametricGeometry *surface;  // not owned
    CPlane plane;                  // origin O and unit normal n
    double k1, k2;                 // principal curvatures of the last evaluation
    Vector normal;                 // unit normal of the last curvature evaluation
    Vector **derivatives;          // the surface's own table of the last evaluation, or null

    tracePlaneSurfData(CParametricGeometry *surface, const CPlane *plane);
    virtual ~tracePlaneSurfData();
    tracePlaneSurfData(const tracePlaneSurfData &) = delete;
    tracePlaneSurfData &operator=(const tracePlaneSurfData &) = delete;
};

// The record of the running surface trace; null outside a trace.
extern tracePlaneSurfData *currentPlaneSurfData;

// f = (S(u, v) - O).n on the current record's surface; mode 1 also (n.Su, n.Sv).
double planeDistanceFunction(int mode, const Vector &uv, Vector &gradient);
// f = 1e10 k1 k2 (0 where the principal curvatures degenerate); mode 1 also its
// forward differences with step 1e-6 in u and in v.
double gaussCurvatureFunction(int mode, const Vector &uv, Vector &gradient);

// Traces the section of the surface with the plane over the whole parameter domain
// and appends one record per traced point to results: the surface point with its
// parameters (u, v).  *closed as traceIsoLine sets it; tol its tolerance on f^2 / 2.
// A start Vector (u, v) with another count is resized to two components in place.
// True when results holds a record afterwards.
bool tracePlaneSurfaceIntersection(CParametricGeometry *surface, const CPlane *plane, CMessPunktArray *results,
                                   bool *closed, double tol, Vector *start);

// Traces the parabolic line of the surface (where the Gaussian curvature changes
// sign) over its whole domain and appends it to curves as a new degree-1 curve in
// the parameter plane, through the points (u, v, 0), closed when the trace closed;
// nothing for fewer than 3 traced points.  True when curves holds a curve afterwards.
bool traceParabolicLines(CParametricGeometry *surface, ZQ::Array<CParametricGeometry *> &curves, double tol,
                         Vector *start);

// The least-squares coefficients (alpha, beta) of alpha a + beta b ~ d (three
// components each) into result (two components), from the 2 x 2 normal equations
// factorised by Cholesky; (0, 0) and false when they are singular.
bool isoLineTangent(const Vector &a, const Vector &b, const Vector &d, Vector &result);
