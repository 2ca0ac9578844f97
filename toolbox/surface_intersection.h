#pragma once
// The intersection curve of two NURBS surfaces, or of their offsets by one common
// signed distance along the unit normals (then the path of the centre of a ball of
// that radius touching both surfaces), traced as a list of points.
//
// The unknowns are x = (u1, v1, u2, v2).  A corrector pulls x onto the intersection
// by minimising |P1 - P2|^2 / 2 (minimizeCG, Goldstein search, inside both domains);
// a predictor steps along the common tangent with a fixed step length in model space,
// a minimum step in each parameter plane and restrictions at the domain boundaries.
// The trace runs forward from the start point, then backward; it ends at a domain
// boundary, at a failure of the corrector, where the surfaces touch tangentially, at
// the step budget, or when the path closes.
//
// Not re-entrant and not thread-safe: the objective reaches the work record through
// one process-wide pointer, currentSurfSurfData, and the minimiser keeps its
// iteration state process-wide.  One trace at a time, on one thread.

#include "numerics/interval.h"
#include "containers/messpunkt.h"
#include "containers/vector.h"

class CParametricGeometry;
class NurbsSurf;

// The work record of the running trace.
class traceSurfSurfData {
public:
    NurbsSurf *surface1;  // not owned
    NurbsSurf *surface2;  // not owned
    Vector residual;      // P1 - P2 of the last evaluation
    Vector lower;         // (startU1, startV1, startU2, startV2)
    Vector upper;         // (endU1, endV1, endU2, endV2)
    Vector N1, N2;        // Su x Sv of each surface at the last evaluation with an offset
    double lengthN1, lengthN2;
    Vector scratch;       // the derivative of a unit normal
    Vector **table1;      // each surface's derivative table, owned, reused by every evaluation
    Vector **table2;
    double *offset;       // the signed offset distance, or null; not owned
    bool frozen[4];       // a frozen parameter keeps its value (its gradient component is 0)

    traceSurfSurfData(NurbsSurf *surface1, NurbsSurf *surface2, double *offset);
    ~traceSurfSurfData();
    traceSurfSurfData(const traceSurfSurfData &) = delete;
    traceSurfSurfData &operator=(const traceSurfSurfData &) = delete;
};

// The record of the running trace; valid only while traceSurfaceIntersection runs.
extern traceSurfSurfData *currentSurfSurfData;

// Traces the intersection into points (the point P1 on the, possibly offset, surface
// 1 at every step) and, when given, uvPoints1 and uvPoints2 (S1(u1, v1) with (u1, v1),
// S2(u2, v2) with (u2, v2)); all arrays empty on entry.  The arrays run from the end
// of the forward pass, through the start point (stored twice, by each pass), to the
// end of the backward pass.  eps: the corrector succeeds when |P1 - P2|^2 / 2 < eps.
// stepHint is not used.  start: (u1, v1, u2, v2), or null for the domains' centres;
// when the corrector fails there, up to 39 points drawn uniformly in the domains
// (from a generator seeded at every call) are tried.  offset: the common signed
// distance, or null.  maxCount N bounds the stored points and the iterations, and
// sets the minimum parameter step 3 min(domain widths) / N on each surface.
// Answers 0 when fewer than two points were stored (nothing at all when no start
// point was found), 1 when the path closed, 2 otherwise.  Messages on the standard
// output: "intersection path lost. f=", the "predo=" line, "breaking do, because of
// breaknextTime.", "projection failed.", "projection1 failed.", "step size
// restriction ".
int traceSurfaceIntersection(NurbsSurf *surface1, NurbsSurf *surface2, CMessPunktArray *points, double eps,
                             double stepHint, const Vector *start, CMessPunktArray *uvPoints1,
                             CMessPunktArray *uvPoints2, double *offset, int maxCount);

// |P1 - P2|^2 / 2 at x + s d (minimiser form) on the current record; mode 1 also the
// gradient over (u1, v1, u2, v2), 0 for frozen parameters.
double surfSurfObjective(int mode, Vector &gradient, const Vector &x, double s, const Vector &d);
// minimizeCG with at most 42 iterations inside the record's bounds, then
// moreIterations more when the value is still above eps; true when it is below eps
// (the value goes to residual).
bool surfSurfCorrector(Vector &x, double eps, double &residual, int moreIterations);
// Surface 1's point at (u, v), moved by the offset along its unit normal.
Vector offsetSurfacePoint(double u, double v);
// The characteristic length of a surface, from the legs or spans of its middle
// iso-parametric curves and its control-point counts and degrees.
double surfaceStepLength(NurbsSurf *surface);
// The fraction of the step a that reaches the end of the interval it heads for
// from x (|a| floored at 2.2e-16).
double stepFractionToBound(const Interval &interval, double x, double a);
// v' / |v| - ((v.v') / |v|^3) v: the derivative of v / |v|.
Vector unitVectorDerivative(const Vector &v, const Vector &dv, double length);
// (1 / |Su|, 1 / |Sv|) at (u, v), each length floored at 2.2e-16.
Vector inverseDerivativeLengths(CParametricGeometry *surface, double u, double v);
