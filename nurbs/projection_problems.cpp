/*
 * Finds the parameter of a curve or surface nearest to a point, or of a curve nearest to a
 * straight line, by minimising half the squared distance over one or two unknowns with conjugate
 * gradients. Each problem class supplies evaluate (objective and analytic gradient at x + alpha d)
 * and project, which loads geometry, target, start value and bounds into the reused instance
 * before calling minimize; the point-to-curve class also overrides step to wrap a closed curve's
 * parameter. The free functions route each query to the calling thread's instance and turn domains
 * and double-precision points into project's arguments.
 */
#include "nurbs/projection_problems.h"

#include <cfloat>
#include <cmath>

#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/parametric_geometry.h"

namespace {

// r = c - P over three coordinates; answers |r|^2.
double residualTo(const Vector &c, const CVertex<float, 3> &P, Vector &r) {
    double s = 0.0;
    for (int i = 0; i < 3; ++i) {
        r.data[i] = c.data[i] - static_cast<double>(P.coords[i]);
        s += r.data[i] * r.data[i];
    }
    return s;
}

// r := r - D (D.r): the part of r across the line direction D.
void removeAlong(Vector &r, const CVertex<float, 3> &D) {
    // D must have unit length for this to leave r across the line: D = (1, 0, 0) and r = (3, 4, 0)
    // give along = 3 and r = (0, 4, 0).
    double along = 0.0;
    for (int i = 0; i < 3; ++i)
        along += static_cast<double>(D.coords[i]) * r.data[i];
    for (int i = 0; i < 3; ++i)
        r.data[i] -= static_cast<double>(D.coords[i]) * along;
}

double dot3(const Vector &a, const Vector &b) {
    return a.data[0] * b.data[0] + a.data[1] * b.data[1] + a.data[2] * b.data[2];
}

// Zero or negative sums give 0. The half makes the gradients, which evaluate sets as c'.r without
// a factor 2, exact derivatives of the value returned.
double halfOf(double s) { return s <= 0.0 ? 0.0 : s / 2.0; }

// The one instance of each problem per thread.
thread_local CSimpleCurvePointProjection curvePointProjection;
thread_local CSimpleCurveLineProjection curveLineProjection;
thread_local CSimpleSurfacePointProjection surfacePointProjection;

}  // namespace

double wrapIntoInterval(double x, const Interval &range) {
    const double lo = range.lo, hi = range.hi;
    // fmod keeps the sign of x - lo, so values below lo are shifted from hi. On [0, 1], x = 2.3
    // gives 0.3 and x = -0.25 gives 0.75; a remainder under 1e-8, as for x = 3 or x = 1, gives lo.
    const double r = std::fmod(x - lo, hi - lo);
    if (std::fabs(r) >= 1e-8)
        return r + (x >= lo ? lo : hi);
    return lo;
}

// ---------------------------------------------------------------------------
// Point to curve

CSimpleCurvePointProjection::CSimpleCurvePointProjection()
    : CConjugateGradient(1, true), curve(nullptr), target(nullptr), residual(3), lastDistance2(0.0), x(1),
      closed(false) {
    // project writes element 0 of m_lower and m_upper before every search, so bounds of size 1 are
    // set up here.
    setLowerBounds(Vector(1));
    setUpperBounds(Vector(1));
}

CSimpleCurvePointProjection::~CSimpleCurvePointProjection() {}

double CSimpleCurvePointProjection::evaluate(int mode, Vector &g, Vector &xv, double alpha, Vector &d) {
    const double t = xv.data[0] + alpha * d.data[0];
    Vector **table = curve->derivatives(mode, t, 0.0);
    const double s = residualTo(table[0][0], *target, residual);
    if (mode == 1)
        g.data[0] = dot3(table[1][0], residual);
    lastDistance2 = s;
    return halfOf(s);
}

void CSimpleCurvePointProjection::step(Vector &xv, double alpha, Vector &d) {
    // A closed curve's parameter is wrapped into its domain instead of stepped within bounds, so
    // the search can cross the seam, for example from just below endU to just above startU.
    if (!closed) {
        CConjugateGradient::step(xv, alpha, d);
        return;
    }
    xv.data[0] = wrapIntoInterval(xv.data[0] + alpha * d.data[0], *curve->domain(0));
}

float CSimpleCurvePointProjection::project(CParametricGeometry *c, const CVertex<float, 3> &P, double &t, double t0,
                                           double t1) {
    curve = c;
    target = &P;
    if (t0 > t1) {
        const double swap = t0;
        t0 = t1;
        t1 = swap;
    }
    closed = curve->isClosed();
    int limit = 20;
    // For a closed curve t0 and t1 are dropped and the budget is tripled, since step keeps the
    // parameter inside the domain by wrapping.
    if (closed) {
        limit = 60;
        t0 = -DBL_MAX;
        t1 = DBL_MAX;
    }
    m_lower->data[0] = t0;
    m_upper->data[0] = t1;
    x.data[0] = t;
    minimize(x, limit, 0);
    t = x.data[0];
    // The distance is recomputed at the final t because lastDistance2 comes from the last
    // objective call, which may be a trial point of the line search.
    const Vector point = curve->pointAt(t, 0.0);
    Vector r(3);
    return static_cast<float>(std::sqrt(residualTo(point, P, r)));
}

// ---------------------------------------------------------------------------
// Curve to line

CSimpleCurveLineProjection::CSimpleCurveLineProjection()
    : CConjugateGradient(1, true), curve(nullptr), target(nullptr), direction(nullptr), residual(3),
      lastDistance2(0.0), x(1) {
    setLowerBounds(Vector(1));
    setUpperBounds(Vector(1));
}

CSimpleCurveLineProjection::~CSimpleCurveLineProjection() {}

double CSimpleCurveLineProjection::evaluate(int mode, Vector &g, Vector &xv, double alpha, Vector &d) {
    const double t = xv.data[0] + alpha * d.data[0];
    Vector **table = curve->derivatives(mode, t, 0.0);
    residualTo(table[0][0], *target, residual);
    // Only the offset across the line counts, so A may be any point on it: A = (0, 0, 0), D = (0,
    // 0, 1) and c = (1, 2, 5) give r = (1, 2, 0), a distance of sqrt 5.
    removeAlong(residual, *direction);
    if (mode == 1) {
        Vector &tangent = table[1][0];
        // Since r has no part along D, projecting the tangent leaves c'.r unchanged, so g stays
        // the exact derivative of |r|^2 / 2.
        removeAlong(tangent, *direction);
        g.data[0] = dot3(tangent, residual);
    }
    const double s = dot3(residual, residual);
    lastDistance2 = s;
    return halfOf(s);
}

float CSimpleCurveLineProjection::project(CParametricGeometry *c, const CVertex<float, 3> &A,
                                          const CVertex<float, 3> &D, double &t, double t0, double t1) {
    curve = c;
    target = &A;
    direction = &D;
    if (t0 > t1) {
        const double swap = t0;
        t0 = t1;
        t1 = swap;
    }
    // Here a closed curve only gets the larger budget; t0 and t1 still bound the search, because
    // this class does not wrap the parameter in step.
    const int limit = curve->isClosed() ? 60 : 20;
    m_lower->data[0] = t0;
    m_upper->data[0] = t1;
    x.data[0] = t;
    minimize(x, limit, 0);
    t = x.data[0];
    const Vector point = curve->pointAt(t, 0.0);
    Vector r(3);
    residualTo(point, A, r);
    removeAlong(r, D);
    return static_cast<float>(std::sqrt(dot3(r, r)));
}

// ---------------------------------------------------------------------------
// Point to surface

CSimpleSurfacePointProjection::CSimpleSurfacePointProjection()
    : CConjugateGradient(2, true), surface(nullptr), target(nullptr), residual(3), lastDistance2(0.0), x(2) {
    setLowerBounds(Vector(2));
    setUpperBounds(Vector(2));
}

CSimpleSurfacePointProjection::~CSimpleSurfacePointProjection() {}

double CSimpleSurfacePointProjection::evaluate(int mode, Vector &g, Vector &xv, double alpha, Vector &d) {
    const double u = xv.data[0] + alpha * d.data[0];
    const double v = xv.data[1] + alpha * d.data[1];
    Vector **table = surface->derivatives(mode, u, v);
    const double s = residualTo(table[0][0], *target, residual);
    if (mode == 1) {
        g.data[0] = dot3(table[1][0], residual);
        g.data[1] = dot3(table[0][1], residual);
    }
    lastDistance2 = s;
    return halfOf(s);
}

float CSimpleSurfacePointProjection::project(CParametricGeometry *s, const CVertex<float, 3> &P, double &u,
                                             double &v, const Interval &uRange, const Interval &vRange) {
    surface = s;
    target = &P;
    double lower[2] = {uRange.lo, vRange.lo};
    double upper[2] = {uRange.hi, vRange.hi};

    // A range covering the whole domain of a periodic direction leaves it free.
    NurbsSurf *nurbs = dynamic_cast<NurbsSurf *>(surface);
    // Only a NurbsSurf has knot vectors to test, so any other geometry keeps the given ranges as
    // bounds.
    const Interval *ranges[2] = {&uRange, &vRange};
    for (int dir = 0; dir < 2; ++dir) {
        const Interval *domain = surface->domain(dir);
        const bool whole =
            Interval(ranges[dir]->lo).contains(domain->lo) && Interval(ranges[dir]->hi).contains(domain->hi);
        const knots *k = nurbs == nullptr ? nullptr : (dir == 0 ? nurbs->uKnots : nurbs->vKnots);
        if (whole && k != nullptr && k->endCondition == knots::CyclicEnd) {
            // The result may then come back outside the domain, since nothing here wraps it.
            lower[dir] = -static_cast<double>(FLT_MAX);
            upper[dir] = static_cast<double>(FLT_MAX);
        }
    }
    for (int dir = 0; dir < 2; ++dir) {
        m_lower->data[dir] = lower[dir];
        m_upper->data[dir] = upper[dir];
    }

    x.data[0] = u;
    x.data[1] = v;
    // Each run goes on from the x the previous run reached. An m_iter at the budget marks a run
    // that was cut off, so at most 50 + 50 + 100 = 200 iterations are spent, while a run that ends
    // after 30 finishes the search.
    minimize(x, 50, 0);
    if (m_iter >= 50) {
        minimize(x, 50, 0);
        if (m_iter >= 50)
            minimize(x, 100, 0);
    }
    u = x.data[0];
    v = x.data[1];
    const Vector point = surface->pointAt(u, v);
    Vector r(3);
    return static_cast<float>(std::sqrt(residualTo(point, P, r)));
}

// ---------------------------------------------------------------------------
// The wrappers

float projectVertexOnCurveInRange(CParametricGeometry *curve, const CVertex<float, 3> &vertex, double &t, double t0,
                                  double t1) {
    return curvePointProjection.project(curve, vertex, t, t0, t1);
}

float projectVertexOnCurve(CParametricGeometry *curve, const CVertex<float, 3> &vertex, double &t) {
    double t0 = curve->startU(), t1 = curve->endU();
    // project already widens a closed curve's range in the same way, so this gives the same search
    // as the startU..endU path of projectPointOnCurve.
    if (curve->isClosed()) {
        t0 = -DBL_MAX;
        t1 = DBL_MAX;
    }
    return projectVertexOnCurveInRange(curve, vertex, t, t0, t1);
}

float projectPointOnCurveInRange(CParametricGeometry *curve, const Vector &point, double &t, double t0, double t1) {
    const CVertex<float, 3> vertex(point);
    return projectVertexOnCurveInRange(curve, vertex, t, t0, t1);
}

float projectPointOnCurve(CParametricGeometry *curve, const Vector &point, double &t) {
    return projectPointOnCurveInRange(curve, point, t, curve->startU(), curve->endU());
}

float projectVertexOnSurface(CParametricGeometry *surface, const CVertex<float, 3> &vertex, double &u, double &v) {
    const Interval uRange = *surface->domain(0);
    const Interval vRange = *surface->domain(1);
    return surfacePointProjection.project(surface, vertex, u, v, uRange, vRange);
}

float projectPointOnSurface(CParametricGeometry *surface, const Vector &point, double &u, double &v) {
    const CVertex<float, 3> vertex(point);
    return projectVertexOnSurface(surface, vertex, u, v);
}

float projectLineOnCurve(CParametricGeometry *curve, const CVertex<float, 3> &point,
                         const CVertex<float, 3> &direction, double &t) {
    const Interval range = *curve->domain(0);
    return curveLineProjection.project(curve, point, direction, t, range.lo, range.hi);
}
