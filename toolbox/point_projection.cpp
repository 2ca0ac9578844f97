// Feet of points on curves and surfaces: the two minimisation problems, the point inversion
// drivers and the search for the loop curve of a face nearest to a point.

#include "toolbox/point_projection.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "containers/messpunkt.h"
#include "nurbs/parametric_geometry.h"
#include "nurbs/point_on_curve.h"
#include "numerics/geometry_solvers.h"
#include "toolbox/topology.h"
#include "toolbox/vector3.h"

namespace {

// work = a - b over three components; answers |work|^2.
double residual3(const Vector &a, const double *b, Vector &work)
{
    // work keeps the difference vector, because the callers need it for the gradient.
    double s = 0.0;
    for (int k = 0; k < 3; ++k) {
        work[k] = a[k] - b[k];
        s += work[k] * work[k];
    }
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CCurvePointProjection

CCurvePointProjection::CCurvePointProjection(CPointOnCurve *p, const double *targetPoint)
    : CConjugateGradient(1, true), point(p), target(targetPoint), work(), distance(0.0)
{
}

double CCurvePointProjection::evaluate(int mode, Vector &g, Vector &x, double alpha, Vector &d)
{
    // The trial parameter is the point alpha along direction d.
    const double t = x[0] + alpha * d[0];
    // table[0][0] is the curve point and table[1][0] its first derivative; mode 1 asks for the
    // gradient too.
    Vector **table = point->curve->derivatives(mode, t, 0.0);
    const double s = residual3(table[0][0], target, work);
    // The gradient of 0.5 |c - P|^2 is c'(t) . (c - P).
    if (mode == 1)
        g[0] = dot3(table[1][0], work);
    // Halving the squared distance makes the gradient above exact without a factor of 2.
    return 0.5 * std::max(s, 0.0);
}

void CCurvePointProjection::project(double lo, double hi)
{
    // The bounds are ordered first, so project(4, 1) searches [1, 4].
    if (lo > hi)
        std::swap(lo, hi);
    setLowerBounds(Vector(&lo, 1));
    setUpperBounds(Vector(&hi, 1));
    Vector x(&point->parameter, 1);
    // work is sized before evaluate writes its three components.
    work.resize(3);
    // Without a curve nothing is minimised: the parameter is written back unchanged and the
    // position is kept.
    if (point->curve)
        minimize(x, 20, 0);
    point->parameter = x[0];
    if (point->curve) {
        const Vector p = point->curve->pointAt(x[0], 0.0);
        for (int k = 0; k < 3; ++k)
            point->position[k] = p[k];
    }
    // The distance is measured from the final position; position (3, 4, 0) and target at the
    // origin give 5.
    double s = 0.0;
    for (int k = 0; k < 3; ++k)
        s += (point->position[k] - target[k]) * (point->position[k] - target[k]);
    distance = std::sqrt(s);
}

// ---------------------------------------------------------------------------------------------
// CSurfPointInversion

CSurfPointInversion::CSurfPointInversion(CParametricGeometry *g)
    : CConjugateGradient(g->isSurface() ? 2 : 1, true),
      geometry(g),
      target(3),
      work(3),
      parameters(g->isSurface() ? 2 : 1),
      fCount(0),
      gCount(0)
{
    // The box is one interval per variable, taken from the geometry's domain.
    Vector lower(m_n), upper(m_n);
    for (int k = 0; k < m_n; ++k) {
        lower[k] = g->domain(k)->lo;
        upper[k] = g->domain(k)->hi;
    }
    setLowerBounds(lower);
    setUpperBounds(upper);
}

double CSurfPointInversion::evaluate(int mode, Vector &g, Vector &x, double alpha, Vector &d)
{
    const double u = x[0] + alpha * d[0];
    // On a curve v stays 0.
    const double v = m_n == 2 ? x[1] + alpha * d[1] : 0.0;
    Vector **table = geometry->derivatives(mode, u, v);
    const double s = residual3(table[0][0], target.data, work);
    if (mode == 1) {
        // For u the gradient uses table[1][0] and for v table[0][1], each dotted with S - P.
        g[0] = dot3(table[1][0], work);
        if (m_n == 2)
            g[1] = dot3(table[0][1], work);
        // The counters add up over every minimisation run on this object.
        ++gCount;
    } else {
        ++fCount;
    }
    return 0.5 * std::max(s, 0.0);
}

// ---------------------------------------------------------------------------------------------
// Drivers

bool randomStartParameters(CParametricGeometry *geometry, const Vector &P, double &u, double &v, int samples)
{
    // best holds a squared distance.
    double best = DBL_MAX;
    const Interval du = *geometry->domain(0), dv = *geometry->domain(1);
    for (int i = 0; i < samples; ++i) {
        // The generator's lowest 15 bits: values 0 to 32767 whatever its range.
        const double r1 = (std::rand() & 0x7fff) / 32767.0;
        const double uu = r1 * du.hi + (1.0 - r1) * du.lo;
        const double r2 = (std::rand() & 0x7fff) / 32767.0;
        const double vv = r2 * dv.hi + (1.0 - r2) * dv.lo;
        const Vector p = geometry->pointAt(uu, vv);
        double d = 0.0;
        for (int k = 0; k < 3; ++k)
            d += (p[k] - P[k]) * (p[k] - P[k]);
        d = std::max(d, 0.0);
        // The strict test keeps the first of equal samples. With samples <= 0, u and v are left as
        // they were.
        if (d < best) {
            best = d;
            u = uu;
            v = vv;
        }
    }
    return true;
}

bool invertPoint(CParametricGeometry *geometry, const Vector &P, double &u, double &v, bool haveStart)
{
    // The random samples only replace u and v when no start value is given.
    if (!haveStart)
        randomStartParameters(geometry, P, u, v, 10);
    CSurfPointInversion problem(geometry);
    for (int k = 0; k < 3; ++k)
        problem.target[k] = P[k];
    problem.parameters[0] = u;
    if (problem.m_n == 2)
        problem.parameters[1] = v;
    // The result is written back and true returned whether or not the 20 iterations converged.
    problem.minimize(problem.parameters, 20, 0);
    u = problem.parameters[0];
    if (problem.m_n == 2)
        v = problem.parameters[1];
    return true;
}

void invertPoints(CParametricGeometry *geometry, const double *const *points, double *u, double *v, double *dist2,
                  int *flags, int count)
{
    // All points share one problem, so its counters total the whole batch.
    CSurfPointInversion problem(geometry);
    const bool surface = problem.m_n == 2;
    for (int j = 0; j < count; ++j) {
        // Each flag is always set to 0.
        flags[j] = 0;
        for (int k = 0; k < 3; ++k)
            problem.target[k] = points[j][k];
        problem.parameters[0] = u[j];
        if (surface)
            problem.parameters[1] = v[j];
        problem.minimize(problem.parameters, 20, 0);
        u[j] = problem.parameters[0];
        if (surface)
            v[j] = problem.parameters[1];
        // The first entry of the order-0 table is the geometry point at the refined parameters.
        const Vector p = *geometry->derivatives(0, u[j], surface ? v[j] : 0.0)[0];
        Vector scratch(3);
        // dist2 stays squared; a residual of (1, 2, 2) stores 9.
        dist2[j] = residual3(p, problem.target.data, scratch);
    }
    std::cout << "fCount=" << problem.fCount << " gCount=" << problem.gCount << std::endl;
}

bool invertMessPunktSubset(CParametricGeometry *geometry, CMessPunktSubset &subset)
{
    CSurfPointInversion problem(geometry);
    const bool surface = problem.m_n == 2;
    for (int j = 0; j < subset.size(); ++j) {
        MessPunkt &m = subset[j];
        // uv is only grown, never shrunk, so a curve reads just its first entry.
        if (m.uv.n < problem.m_n)
            m.uv.resize(problem.m_n);
        for (int k = 0; k < 3; ++k)
            problem.target[k] = m.Point[k];
        // Each point starts from its stored uv.
        problem.parameters[0] = m.uv[0];
        if (surface)
            problem.parameters[1] = m.uv[1];
        problem.minimize(problem.parameters, 20, 0);
        m.uv[0] = problem.parameters[0];
        if (surface)
            m.uv[1] = problem.parameters[1];
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The loop curve of a face nearest to a point

namespace {

void placeFoot(CPointOnCurve *foot, CParCurve *curve, double t)
{
    // A null foot means the caller wants no foot point.
    if (foot)
        *foot = CPointOnCurve(curve, t);
}

}  // namespace

bool nearestSampleSegment(const CParCurve &curve, const double *p, int &k, double &d2)
{
    if (curve.points.count < 2)
        return false;
    // Starting at 1e100 lets the first segment win.
    d2 = 1e100;
    k = 0;
    for (int j = 0; j + 1 < curve.points.count; ++j) {
        const double e = blendFactor<double>(curve.points[j].coords, curve.points[j + 1].coords, p, 3, nullptr);
        // The strict test keeps the first of equally near segments.
        if (e < d2) {
            d2 = e;
            k = j;
        }
    }
    return true;
}

bool CFace::nearestLoopCurve(const CVertex<double, 3> &P, int &loop, int &curve, double &dist, CPointOnCurve *foot,
                             const CVertex<double, 2> *uvHint)
{
    // dist starts at sqrt(DBL_MAX), so any finite distance wins at first. bestUV starts far from
    // any hint, so the first tie is won.
    loop = curve = -1;
    const double big = std::sqrt(DBL_MAX);
    dist = big;
    double bestUV[2] = {big, big};
    for (int i = 0; i < loops.count; ++i) {
        CLoop *l = loops[i];
        for (int j = 0; j < l->numCurves(); ++j) {
            CParCurve *c = l->curveAt(j);
            int k = 0;
            double d = 0.0;
            if (!nearestSampleSegment(*c, P.coords, k, d))
                continue;
            // The search starts at the parameter of the segment's first sample.
            double t = c->parameters[k];
            bool wonTie = false;
            // With a hint, each curve's distance comes from a projection over the curve's whole
            // domain, so dist ends as a true distance. Without one, dist ends as a squared segment
            // distance.
            if (uvHint) {
                CPointOnCurve p(c, t);
                CCurvePointProjection projection(&p, P.coords);
                projection.project(c->domain(0)->lo, c->domain(0)->hi);
                d = projection.distance;
                t = p.parameter;
                const Vector uv = c->uvCurve()->pointAt(t, 0.0);
                // Distances within 1e-6 of the current best count as a tie. The foot whose uv lies
                // nearer the hint wins; otherwise d becomes twice dist, so the <= test below
                // fails.
                if (std::fabs(d - dist) < 1e-6) {
                    const double h0 = (*uvHint)[0], h1 = (*uvHint)[1];
                    const double mine = std::hypot(uv[0] - h0, uv[1] - h1);
                    const double held = std::hypot(bestUV[0] - h0, bestUV[1] - h1);
                    if (mine < held)
                        wonTie = true;
                    else
                        d = 2.0 * dist;
                }
            }
            // Without a hint, a later curve at exactly equal distance replaces the earlier one.
            if (d <= dist || wonTie) {
                dist = d;
                loop = i;
                curve = j;
                placeFoot(foot, c, t);
                // The stored uv is that of sample k, not of the projected foot.
                bestUV[0] = c->uvSamples[k][0];
                bestUV[1] = c->uvSamples[k][1];
            }
        }
    }
    // False only when no loop curve has two samples; loop and curve then stay -1.
    return loop != -1;
}

CParCurve *CFace::nearestCurve(const CVertex<double, 3> &P, CPointOnCurve *foot)
{
    int loop = -1, index = -1;
    double best = std::sqrt(DBL_MAX);
    CParCurve *result = nullptr;
    // No hint is passed, so best holds a squared distance, the same measure the free curves are
    // compared in below.
    if (nearestLoopCurve(P, loop, index, best, foot, nullptr))
        result = loops[loop]->curveAt(index);
    else
        best = std::sqrt(DBL_MAX);
    for (int i = 0; i < ListOfCONS.count; ++i) {
        CParCurve *c = ListOfCONS[i];
        int k = 0;
        double d = 0.0;
        // The strict test keeps the loop curve when a free curve ties it. The free curve's foot is
        // the sample parameter, not a refined one.
        if (nearestSampleSegment(*c, P.coords, k, d) && d < best) {
            best = d;
            result = c;
            placeFoot(foot, c, c->parameters[k]);
        }
    }
    // Null when no curve has two samples.
    return result;
}
