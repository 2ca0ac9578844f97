#pragma once
// The crossing of a curve with a surface: a Newton iteration on S(u, v) - c(t) = 0
// from a guess of (u, v, t), kept inside the parameter domains (a cyclic direction
// wraps instead).  The working state lives in a CCurveSurfaceIntersection record,
// which a caller may keep and reuse over many intersections (it then reads the
// refined parameters from it, also after a failure), or which
// findCurveSurfaceIntersection makes for one call.
//
// Not re-entrant and not thread-safe: the iteration and its callbacks reach the
// record through one process-wide pointer, currentCurveSurfaceIntersection.  A
// caller that interleaves two records calls refineCurveSurfacePoint, which sets the
// pointer.  One intersection at a time, on one thread.

#include "numerics/matrix.h"
#include "containers/messpunkt.h"
#include "containers/vector.h"

class CParametricGeometry;

class CCurveSurfaceIntersection {
public:
    CParametricGeometry *surface;  // S, not owned
    CParametricGeometry *curve;    // c, not owned
    Vector residual;               // S - c of the last minimiser evaluation
    Vector params;                 // (u, v, t): the iterate, and the result after a refinement
    Vector lower;                  // (startU, startV of S, start of c)
    Vector upper;                  // (endU, endV of S, end of c)
    Vector **surfaceDerivatives;   // S's own table of the last evaluation, or null
    Vector **curveDerivatives;     // c's own table of the last evaluation, or null
    CMatrix jacobian;              // 3 x 3 dense, rows (Su[i], Sv[i], -c'[i])
    Vector newtonResidual;         // S - c of the last Newton evaluation
    Vector newtonStep;             // the last Newton step

    CCurveSurfaceIntersection();
    ~CCurveSurfaceIntersection();
    CCurveSurfaceIntersection(const CCurveSurfaceIntersection &) = delete;
    CCurveSurfaceIntersection &operator=(const CCurveSurfaceIntersection &) = delete;
};

// The record the callbacks and the Newton iteration work on; not cleared after use.
extern CCurveSurfaceIntersection *currentCurveSurfaceIntersection;

// The residual callback of the Newton iteration: residual and, for mode > 0, the
// Jacobian at y = x + s d.
typedef void (*CurveSurfaceResidualFunction)(int mode, Vector &residual, CMatrix &jacobian, const Vector &x,
                                             double s, const Vector &d);

// Makes record current and refines its params: the Newton iteration with at most 22
// iterations, and once more when |S - c| is still above tol.  True when |S - c| <
// tol (a distance in model space); false at once when the residual is no finite
// number.  surface, curve, params, lower and upper must be set.
bool refineCurveSurfacePoint(CCurveSurfaceIntersection *record, double tol);
// The same on the current record, with params as the unknowns.
bool refineCurrentCurveSurfacePoint(Vector &params, double tol);

// Empties results (keeping its storage), sets up record (a temporary one when null)
// with the curve, the surface, (u, v, t) and the domains, and refines it; on success
// appends one record: the curve point c(t) with the surface parameters (u, v).
void findCurveSurfaceIntersection(CParametricGeometry *surface, CParametricGeometry *curve, double u, double v,
                                  double t, CMessPunktArray *results, double tol, CCurveSurfaceIntersection *record);

// S(y0, y1) - c(y2) at y = x + s d into residual; for mode > 0 also the Jacobian
// rows (Su[i], Sv[i], -c'[i]).  Tables of order mode, kept in the current record.
void curveSurfaceResidual(int mode, Vector &residual, CMatrix &jacobian, const Vector &x, double s, const Vector &d);
// |S - c|^2 / 2 at y = x + s d (minimiser form), with the gradient (r.Su, r.Sv, -r.c')
// for mode > 0; the difference is kept in the current record's residual.
double curveSurfaceObjective(int mode, Vector &gradient, const Vector &x, double s, const Vector &d);
// The minimiser form of the refinement on the current record: minimizeCG with at
// most 22 iterations inside [lower, upper], twice when needed; true when the final
// |S - c|^2 / 2 < tol and S - c at the result is a finite vector.
bool curveSurfaceCorrector(Vector &params, double tol);

// The Newton iteration on the current record from x: at most maxIterations + 1
// evaluations, stopping once |S - c| <= eps.  After every update u, v and t are
// wrapped into a cyclic NurbsSurf direction, clamped into [lower, upper] otherwise.
// A singular Jacobian (the curve's tangent in the surface's tangent plane) ends the
// iteration where it stands, a residual that is no finite number ends it with an
// infinite answer.  Answers |S - c| of the last evaluation.
double curveSurfaceNewton(CurveSurfaceResidualFunction callback, Vector &x, int maxIterations, double eps);
