/*
 * Follows the zero set of a two-parameter function inside a parameter rectangle, and uses that
 * tracer for plane sections and parabolic lines of surfaces. traceIsoLine stores the function in a
 * file-level slot that isoLineObjective reads. It finds a start with isoLineCorrector, then
 * alternates isoLinePredictor steps along the tangent from isoLineDirection with corrector pulls,
 * first forward and then backward. The surface entries go through traceOnSurface. It installs a
 * heap record in currentPlaneSurfData for planeDistanceFunction or gaussCurvatureFunction to read,
 * traces over the surface's domain, and clears the slot afterwards.
 */
#include "toolbox/implicit_trace.h"

#include <cfloat>
#include <cmath>
#include <iostream>

#include "numerics/matrix.h"
#include "numerics/minimize_cg.h"
#include "numerics/uniform_random.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/parametric_geometry.h"
#include "nurbs/line_curve.h"

namespace {

// The function of the running trace; the corrector's objective calls it.
IsoLineFunction currentIsoLineFunction = nullptr;

const int startAttempts = 40;
const int maxAcceptedSteps = 5000;
const int trialsPerStep = 11;
const unsigned startSeed = 20011;

// Evaluates the function at x + alpha d, the point a line search asks for, and returns f^2 / 2.
// For mode > 0, its gradient by the chain rule is f times the function's gradient: f = 2 with
// gradient (1, -3) gives (2, -6).
double isoLineObjective(int mode, Vector &gradient, const Vector &x, double alpha, const Vector &d) {
    const Vector y(x[0] + alpha * d[0], x[1] + alpha * d[1]);
    Vector g(2);
    const double f = currentIsoLineFunction(mode, y, g);
    if (mode > 0) {
        gradient[0] = f * g[0];
        gradient[1] = f * g[1];
    }
    return 0.5 * f * f;
}

struct TraceBox {
    double uMin, uMax, vMin, vMax;
    // lower and upper repeat the bounds as Vectors for the minimiser's box arguments.
    Vector lower, upper;

    TraceBox(double u0, double u1, double v0, double v1)
        : uMin(u0), uMax(u1), vMin(v0), vMax(v1), lower(u0, v0), upper(u1, v1) {}

    // Unless strictly inside.
    bool isOnOrOutsideBox(const Vector &x) const {
        // Points exactly on an edge count as on or outside, which is why the predictor snaps to
        // the exact edge value.
        return !(uMin < x[0] && x[0] < uMax && vMin < x[1] && x[1] < vMax);
    }
};

// Pulls x onto the curve in place: at most 8, then 16 more minimiser iterations.
bool isoLineCorrector(Vector &x, const TraceBox &box, double tol, double &residual) {
    const double noBound = -std::sqrt(DBL_MAX);
    double f = minimizeCG(isoLineObjective, nullptr, x, 2, 0, 8, &box.lower, &box.upper, 1, nullptr, nullptr, noBound);
    // The second run continues from the point the first one left in x.
    if (f > tol)
        f = minimizeCG(isoLineObjective, nullptr, x, 2, 0, 16, &box.lower, &box.upper, 1, nullptr, nullptr, noBound);
    residual = f;
    // Success needs f strictly below tol; residual reports f either way.
    return f < tol;
}

// p = c + h t, or the point where that ray meets the box edge first when it meets
// it before h (the coordinate of the edge then taken exactly).
void isoLinePredictor(const Vector &c, const Vector &t, double h, const TraceBox &box, Vector &p) {
    const double bounds[4] = {box.uMin, box.uMax, box.vMin, box.vMax};
    double move = h;
    int edge = -1;
    for (int k = 0; k < 4; ++k) {
        // k / 2 selects the coordinate: bounds 0 and 1 are u limits, 2 and 3 are v limits.
        const int i = k / 2;
        if (t[i] == 0.0)
            continue;
        const double tau = (bounds[k] - c[i]) / t[i];
        // Edges behind the point (tau < 0) are skipped. Example: c = (0.9, 0.5), t = (1, 0), h =
        // 0.3 in [0, 1]^2 gives tau = 0.1 for uMax, so p = (1, 0.5).
        if (tau >= 0.0 && tau < move) {
            move = tau;
            edge = k;
        }
    }
    p[0] = c[0] + move * t[0];
    p[1] = c[1] + move * t[1];
    if (edge >= 0)
        p[edge / 2] = bounds[edge];
}

double distance2d(const Vector &a, const Vector &b) {
    const double du = a[0] - b[0], dv = a[1] - b[1];
    return std::sqrt(du * du + dv * dv);
}

// The direction of the zero set at the point with gradient (fu, fv): the horizontal
// direction of the tangent plane of the graph z = f, in the plane's basis
// (1, 0, fu), (0, 1, fv): (fv, -fu) / sqrt(1 + fu^2 + fv^2).
void isoLineDirection(double fu, double fv, Vector &t) {
    const Vector a(1.0, 0.0, fu), b(0.0, 1.0, fv);
    const Vector normal = normalizedVector(Vector(-fu, -fv, 1.0));
    // Example: gradient (0, 0) gives normal (0, 0, 1), d = 0 and t = 0, the vanishing tangent that
    // ends a pass. Gradient (3, 4) gives t = (4, -3) / sqrt(26).
    const Vector d = crossProduct(Vector(0.0, 0.0, 1.0), normal);
    isoLineTangent(a, b, d, t);
}

}  // namespace

bool isoLineTangent(const Vector &a, const Vector &b, const Vector &d, Vector &result) {
    CMatrix normal(2, SymmetricPositiveDefinite);
    normal.at(0, 0) = dotProduct(a, a);
    normal.at(1, 0) = dotProduct(a, b);
    normal.at(1, 1) = dotProduct(b, b);
    result.resize(2);
    if (normal.factorize(SingularStop, 2.2e-16) == 1) {
        result[0] = 0.0;
        result[1] = 0.0;
        return false;
    }
    const Vector rhs(dotProduct(d, a), dotProduct(d, b));
    normal.solve(result, rhs);
    return true;
}

void traceIsoLine(IsoLineFunction function, double uMin, double uMax, double vMin, double vMax, CVectorArray *points,
                  bool *closed, double tol, const Vector *start) {
    // Set before any correction, since isoLineObjective calls through this slot.
    currentIsoLineFunction = function;
    *closed = false;
    const TraceBox box(uMin, uMax, vMin, vMax);
    Vector c(2);
    if (start != nullptr) {
        c[0] = (*start)[0];
        c[1] = (*start)[1];
    } else {
        c[0] = (uMin + uMax) / 2.0;
        c[1] = (vMin + vMax) / 2.0;
    }

    // The start point.
    double residual = 0.0;
    // Seeded on each call, so the fallback start points repeat identically from one call to the
    // next.
    CUniformDraw draw(startSeed);
    bool found = false;
    for (int attempt = 0; attempt < startAttempts && !found; ++attempt) {
        if (attempt > 0) {
            const double r1 = draw.next(), r2 = draw.next();
            c[0] = r1 * uMax + (1.0 - r1) * uMin;
            c[1] = r2 * vMax + (1.0 - r2) * vMin;
        }
        found = isoLineCorrector(c, box, tol, residual);
    }
    if (!found)
        return;

    // Example: box [0, 1] x [0, 10] gives h0 = 11 / 5500 = 0.002.
    const double h0 = ((uMax - uMin) + (vMax - vMin)) / 5500.0;
    // Shared by both passes, so steps of the forward pass count against the backward pass's
    // budget.
    int accepted = 0;
    double hFirst = 0.0;
    Vector gradient(2), t(2), p(2), x(2);
    for (int pass = 0; pass < 2; ++pass) {
        const bool backward = pass == 1;
        bool firstIteration = true;
        bool lastOnOrOutside = false;
        double h = 0.0;
        for (;;) {
            // Store the current point.
            if (backward && firstIteration) {
                // The start is already items[0]. The backward pass resumes from it with the
                // forward pass's first step length instead of storing it again.
                c = points->items[0];
                h = hFirst;
            } else if (backward) {
                // Backward points go ahead of the existing ones, so they precede the start.
                points->insert(c, -1);
            } else {
                points->append(c);
            }
            firstIteration = false;

            // Closure: back at the other end.
            if (points->count >= 7) {
                // Seven stored points keep the start's own neighbours from triggering closure. The
                // forward pass compares c with the start, the backward pass with the forward end.
                const Vector &otherEnd = backward ? points->items[points->count - 1] : points->items[0];
                const double firstStep = distance2d(points->items[0], points->items[1]);
                // Example: items[0] and items[1] 0.002 apart make c close the curve once it comes
                // within 0.003.
                if (distance2d(c, otherEnd) < 1.5 * firstStep) {
                    *closed = true;
                    std::cout << "traceIsoLine::cyclicity in uv-space has been detected." << std::endl;
                    return;
                }
            }
            // The edge point has already been stored above when the pass ends here.
            if (lastOnOrOutside)
                break;

            // Tangent; a pass ends where it vanishes, since no direction is defined there.
            function(1, c, gradient);
            isoLineDirection(gradient[0], gradient[1], t);
            if (backward) {
                t[0] = -t[0];
                t[1] = -t[1];
            }
            const double tangentLength = std::sqrt(t[0] * t[0] + t[1] * t[1]);
            // The negated comparison also rejects a NaN length.
            if (!(tangentLength > 0.0) || !std::isfinite(tangentLength))
                break;
            if (points->count == 1) {
                // Only while the start is the sole stored point. Dividing by the tangent length
                // makes the first predicted move exactly h0 long, since |t| = |grad| / sqrt(1 +
                // |grad|^2) is below 1.
                h = h0 / tangentLength;
                if (!std::isfinite(h))
                    break;
                hFirst = h;
            }

            // Step trials.
            bool success = false, onOrOutside = false;
            for (int trial = 0; trial < trialsPerStep; ++trial) {
                isoLinePredictor(c, t, h, box, p);
                x = p;
                success = isoLineCorrector(x, box, tol, residual);
                onOrOutside = box.isOnOrOutsideBox(x);
                if (!success) {
                    h *= 0.6;
                    continue;
                }
                // A correction longer than 3 % of the predicted move marks the step as too long.
                // With a move of 0.002, a correction of 0.0001 (5 %) retries with h at 60 %.
                if (distance2d(p, x) > 0.03 * distance2d(c, p)) {
                    h *= 0.6;
                } else {
                    h *= 1.01;
                    break;
                }
            }
            if (!success) {
                // A failure on the box edge ends the pass silently.
                if (!onOrOutside)
                    std::cout << std::endl << "failed to follow,f=" << residual << std::endl;
                break;
            }
            c = x;
            lastOnOrOutside = onOrOutside;
            // The budget check precedes storing, so once 5000 steps are accepted the point just
            // corrected is not stored.
            if (accepted == maxAcceptedSteps)
                break;
            ++accepted;
        }
    }
}

// ---------------------------------------------------------------------------------
// Plane sections and parabolic lines

tracePlaneSurfData *currentPlaneSurfData = nullptr;

tracePlaneSurfData::tracePlaneSurfData(CParametricGeometry *s, const CPlane *p)
    : surface(s), plane(), k1(0.0), k2(0.0), normal(3), derivatives(nullptr) {
    // With a null plane the record's plane stays default-constructed; gaussCurvatureFunction never
    // reads it.
    if (p != nullptr) {
        plane.origin = p->origin;
        plane.normal = p->normal;
    }
}

tracePlaneSurfData::~tracePlaneSurfData() {}

double planeDistanceFunction(int mode, const Vector &uv, Vector &gradient) {
    tracePlaneSurfData *record = currentPlaneSurfData;
    // mode doubles as the derivative order requested, so Su and Sv are read only in mode 1.
    record->derivatives = record->surface->derivatives(mode, uv[0], uv[1]);
    const Vector &S = record->derivatives[0][0];
    const Vector &O = record->plane.origin, &n = record->plane.normal;
    double f = 0.0;
    // f is the signed distance to the plane when n is unit, and its gradient follows by the chain
    // rule as (n.Su, n.Sv).
    for (int i = 0; i < 3; ++i)
        f += (S[i] - O[i]) * n[i];
    if (mode == 1) {
        const Vector &Su = record->derivatives[1][0], &Sv = record->derivatives[0][1];
        gradient[0] = n[0] * Su[0] + n[1] * Su[1] + n[2] * Su[2];
        gradient[1] = n[0] * Sv[0] + n[1] * Sv[1] + n[2] * Sv[2];
    }
    return f;
}

double gaussCurvatureFunction(int mode, const Vector &uv, Vector &gradient) {
    tracePlaneSurfData *record = currentPlaneSurfData;
    // Stores k1, k2 and the normal at uv in the record.
    record->surface->principalCurvatures(uv[0], uv[1], record->k1, record->k2, record->normal);
    const double f = record->k1 * 1e10 * record->k2;
    if (mode == 1) {
        const double h = 100.0 * 1e-8;
        double a = 0.0, b = 0.0;
        Vector normal(3);
        // The shifted evaluations write into locals, so the record keeps the values at uv itself.
        // Each gradient component costs one more curvature evaluation.
        record->surface->principalCurvatures(uv[0] + h, uv[1], a, b, normal);
        gradient[0] = (a * 1e10 * b - f) / h;
        record->surface->principalCurvatures(uv[0], uv[1] + h, a, b, normal);
        gradient[1] = (a * 1e10 * b - f) / h;
    }
    return f;
}

namespace {

// Traces the function's zero set over the surface's whole domain with a fresh
// record as the current one.
void traceOnSurface(IsoLineFunction function, CParametricGeometry *surface, const CPlane *plane,
                    CVectorArray &points, bool *closed, double tol, Vector *start) {
    tracePlaneSurfData *record = new tracePlaneSurfData(surface, plane);
    // The callbacks take no context, so the record must be current before traceIsoLine starts.
    currentPlaneSurfData = record;
    if (start != nullptr && start->n != 2)
        start->resize(2);
    const Interval u = *surface->domain(0), v = *surface->domain(1);
    traceIsoLine(function, u.lo, u.hi, v.lo, v.hi, &points, closed, tol, start);
    delete record;
    // Cleared so that no callback run after the trace reaches the deleted record.
    currentPlaneSurfData = nullptr;
}

}  // namespace

bool tracePlaneSurfaceIntersection(CParametricGeometry *surface, const CPlane *plane, CMessPunktArray *results,
                                   bool *closed, double tol, Vector *start) {
    CVectorArray points;
    traceOnSurface(planeDistanceFunction, surface, plane, points, closed, tol, start);
    // results is appended to, never cleared, so the return value is also true when it held records
    // on entry.
    for (int i = 0; i < points.count; ++i) {
        const double u = points.items[i][0], v = points.items[i][1];
        results->append(MessPunkt(surface->pointAt(u, v), Vector(u, v)));
    }
    return results->count > 0;
}

bool traceParabolicLines(CParametricGeometry *surface, ZQ::Array<CParametricGeometry *> &curves, double tol,
                         Vector *start) {
    CVectorArray points;
    bool closed = false;
    traceOnSurface(gaussCurvatureFunction, surface, nullptr, points, &closed, tol, start);
    if (points.count > 2) {
        CMessPunktArray polyline;
        polyline.reserve(points.count);
        for (int i = 0; i < points.count; ++i)
            polyline.append(MessPunkt(Vector(points.items[i][0], points.items[i][1], 0.0), Vector(2)));
        // The trace's closed flag passes as 1 or 0; a null curve adds nothing.
        NurbsSurf *curve = polylineThroughArray(polyline, closed ? 1 : 0);
        if (curve != nullptr)
            curves.append(curve);
    }
    // Also true when curves already held curves on entry.
    return curves.count > 0;
}
