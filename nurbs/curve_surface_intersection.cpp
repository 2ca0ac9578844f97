/*
 * Solves S(u, v) − C(t) = 0 for the three parameters where a curve meets a surface. Every
 * evaluator reads its surface, curve, bounds and work storage from the global record
 * currentCurveSurfaceIntersection, so that record must be set before any of them is called, and
 * only one intersection can be worked at a time. The callbacks take the line-search form x + s d
 * used by the minimiser. Newton's method drives the refinement, with each step clamped into the
 * parameter bounds or wrapped in cyclic knot vectors. A conjugate-gradient minimisation of 0.5|S −
 * C|² serves as a separate corrector.
 */
#include "nurbs/curve_surface_intersection.h"

#include <cmath>

#include "numerics/minimize_cg.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/parametric_geometry.h"

// Dereferenced without a check by every evaluator below.
CCurveSurfaceIntersection *currentCurveSurfaceIntersection = nullptr;

namespace {

// The same iteration limit serves both the Newton runs and the conjugate-gradient runs.
const int newtonIterations = 22;

// Brings a parameter into a cyclic knot vector's period, or clamps it into [lo, hi].
void keepInDomain(const knots *k, double &x, double lo, double hi) {
    // Cyclic knot vectors wrap the parameter; all others clamp it, including geometry without
    // knots (null k).
    if (k != nullptr && k->endCondition == knots::CyclicEnd) {
        k->wrapParameter(x);
        return;
    }
    if (x < lo)
        x = lo;
    if (x > hi)
        x = hi;
}

// Evaluates both tables at y = x + s d into the current record and forms S - c.
void evaluateCurveAndSurface(int order, Vector &residual, const Vector &x, double s, const Vector &d) {
    CCurveSurfaceIntersection *record = currentCurveSurfaceIntersection;
    // The point evaluated is y = x + s d; the Newton callers pass s = 0.
    const double u = x[0] + s * d[0], v = x[1] + s * d[1], t = x[2] + s * d[2];
    // The tables are kept in the record so that the Jacobian and gradient code read Su, Sv and C'
    // from the same evaluation.
    record->surfaceDerivatives = record->surface->derivatives(order, u, v);
    record->curveDerivatives = record->curve->derivatives(order, t, 0.0);
    const Vector &S = record->surfaceDerivatives[0][0], &c = record->curveDerivatives[0][0];
    for (int i = 0; i < 3; ++i)
        residual[i] = S[i] - c[i];
}

}  // namespace

CCurveSurfaceIntersection::CCurveSurfaceIntersection()
    : surface(nullptr),
      curve(nullptr),
      residual(3),
      params(3),
      lower(3),
      upper(3),
      surfaceDerivatives(nullptr),
      curveDerivatives(nullptr),
      jacobian(3, Dense),
      newtonResidual(3),
      newtonStep(3) {}

CCurveSurfaceIntersection::~CCurveSurfaceIntersection() {}

// Mode 0 forms only the residual; a positive mode also fills the Jacobian.
void curveSurfaceResidual(int mode, Vector &residual, CMatrix &jacobian, const Vector &x, double s, const Vector &d) {
    evaluateCurveAndSurface(mode, residual, x, s, d);
    if (mode <= 0)
        return;
    const CCurveSurfaceIntersection *record = currentCurveSurfaceIntersection;
    const Vector &Su = record->surfaceDerivatives[1][0], &Sv = record->surfaceDerivatives[0][1];
    const Vector &dc = record->curveDerivatives[1][0];
    for (int i = 0; i < 3; ++i) {
        jacobian.rowData[i].fill(0.0);
        // Row i of the Jacobian holds d(S − C)/d(u, v, t) = (Su, Sv, −C') in component i.
        jacobian.rowData[i][0] = Su[i];
        jacobian.rowData[i][1] = Sv[i];
        jacobian.rowData[i][2] = -dc[i];
    }
}

// The objective is 0.5|r|², and its gradient is the transposed Jacobian times r.
double curveSurfaceObjective(int mode, Vector &gradient, const Vector &x, double s, const Vector &d) {
    CCurveSurfaceIntersection *record = currentCurveSurfaceIntersection;
    Vector &r = record->residual;
    evaluateCurveAndSurface(mode, r, x, s, d);
    if (mode > 0) {
        const Vector &Su = record->surfaceDerivatives[1][0], &Sv = record->surfaceDerivatives[0][1];
        const Vector &dc = record->curveDerivatives[1][0];
        gradient[0] = gradient[1] = gradient[2] = 0.0;
        for (int i = 0; i < 3; ++i) {
            gradient[0] += r[i] * Su[i];
            gradient[1] += r[i] * Sv[i];
            gradient[2] -= r[i] * dc[i];
        }
    }
    const double q = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
    // q > 0.0 is false for a residual that is not a number, which then counts as 0; the corrector
    // checks for this below.
    return q > 0.0 ? 0.5 * q : 0.0;
}

bool curveSurfaceCorrector(Vector &params, double tol) {
    CCurveSurfaceIntersection *record = currentCurveSurfaceIntersection;
    double f = minimizeCG(curveSurfaceObjective, nullptr, params, 3, 0, newtonIterations, &record->lower,
                          &record->upper, 1, nullptr, nullptr, tol);
    if (f > tol)
        f = minimizeCG(curveSurfaceObjective, nullptr, params, 3, 0, newtonIterations, &record->lower,
                       &record->upper, 1, nullptr, nullptr, tol);
    if (!(f < tol))
        return false;
    // The objective counts a residual that is no finite number as 0: such a point
    // is no intersection.
    Vector unused(3), zero(3);
    // The objective is evaluated again at s = 0 to refresh record->residual at the final
    // parameters.
    curveSurfaceObjective(0, unused, params, 0.0, zero);
    const Vector &r = record->residual;
    return std::isfinite(r[0]) && std::isfinite(r[1]) && std::isfinite(r[2]);
}

double curveSurfaceNewton(CurveSurfaceResidualFunction callback, Vector &x, int maxIterations, double eps) {
    CCurveSurfaceIntersection *record = currentCurveSurfaceIntersection;
    CMatrix &J = record->jacobian;
    Vector &r = record->newtonResidual, &step = record->newtonStep;
    // Geometry that is not a NurbsSurf gives null knot vectors, so its parameters are clamped.
    const NurbsSurf *surface = dynamic_cast<const NurbsSurf *>(record->surface);
    const NurbsSurf *curve = dynamic_cast<const NurbsSurf *>(record->curve);
    const knots *uKnots = surface != nullptr ? surface->uKnots : nullptr;
    const knots *vKnots = surface != nullptr ? surface->vKnots : nullptr;
    const knots *tKnots = curve != nullptr ? curve->uKnots : nullptr;
    double q = 0.0;
    int iterations = 0;
    do {
        // With s = 0, the contents of step passed as the direction do not matter.
        callback(1, r, J, x, 0.0, step);
        q = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
        // A residual that is no finite number gives no step and no answer.
        if (!std::isfinite(q))
            return HUGE_VAL;
        if (!(q > 0.0))
            q = 0.0;
        bool singular = false;
        // q is a squared distance, hence the comparison with eps²: eps = 0.001 stops once q ≤
        // 1e-6.
        if (q > eps * eps) {
            if (J.factorize(SingularStop, 2.2e-16) != 0) {
                // The curve runs in the surface's tangent plane: no step is defined.
                singular = true;
            } else {
                // Solving J step = r and subtracting gives the Newton update x − J⁻¹r.
                J.solve(step, r);
                for (int i = 0; i < 3; ++i)
                    x[i] -= step[i];
                keepInDomain(uKnots, x[0], record->lower[0], record->upper[0]);
                keepInDomain(vKnots, x[1], record->lower[1], record->upper[1]);
                keepInDomain(tKnots, x[2], record->lower[2], record->upper[2]);
            }
        }
        // The next evaluation refills the matrix: factorise it afresh.
        J.matrixType = Dense;
        J.method = CMatrix::MethodNone;
        J.failed = false;
        if (singular)
            break;
    } while (iterations++ < maxIterations && q > eps * eps);
    return std::sqrt(q);
}

bool refineCurrentCurveSurfacePoint(Vector &params, double tol) {
    // HUGE_VAL is infinite under IEEE arithmetic, so a non-finite first result is not retried.
    double distance = curveSurfaceNewton(curveSurfaceResidual, params, newtonIterations, tol);
    if (distance > tol && std::isfinite(distance))
        distance = curveSurfaceNewton(curveSurfaceResidual, params, newtonIterations, tol);
    return distance < tol;
}

bool refineCurveSurfacePoint(CCurveSurfaceIntersection *record, double tol) {
    // The record must already hold its surface, curve, bounds and starting parameters.
    currentCurveSurfaceIntersection = record;
    return refineCurrentCurveSurfacePoint(record->params, tol);
}

void findCurveSurfaceIntersection(CParametricGeometry *surface, CParametricGeometry *curve, double u, double v,
                                  double t, CMessPunktArray *results, double tol, CCurveSurfaceIntersection *record) {
    // results is reset and receives at most one point.
    results->count = 0;
    // A record supplied by the caller keeps the final parameters after the call; a temporary one
    // is freed at the end.
    CCurveSurfaceIntersection *temporary = record == nullptr ? new CCurveSurfaceIntersection() : nullptr;
    CCurveSurfaceIntersection *work = record != nullptr ? record : temporary;
    currentCurveSurfaceIntersection = work;
    work->surface = surface;
    work->curve = curve;
    work->params[0] = u;
    work->params[1] = v;
    work->params[2] = t;
    work->lower[0] = surface->startU();
    work->lower[1] = surface->startV();
    work->lower[2] = curve->startU();
    work->upper[0] = surface->endU();
    work->upper[1] = surface->endV();
    work->upper[2] = curve->endU();
    if (refineCurrentCurveSurfacePoint(work->params, tol)) {
        const Vector &x = work->params;
        // The point stored is the curve's point, and its parameter pair is the surface (u, v).
        results->append(MessPunkt(curve->pointAt(x[2], 0.0), Vector(x[0], x[1])));
    }
    delete temporary;
}
