/*
 * Places parameters along a curve so that the unit tangent turns by a fixed angle between
 * neighbours. facetCurveByTangentTurn walks from the domain start. At each parameter it loads the
 * unit tangent into CFindNextTangent and bounds the search to the rest of the domain. It then lets
 * the conjugate-gradient minimiser look for where the cosine to that tangent reaches the wanted
 * value. The step taken depends on whether any evaluation met the residual, the minimiser ended at
 * the domain end, or neither.
 */
#include "nurbs/tangent_turn_faceting.h"

#include <cfloat>
#include <cmath>

#include "nurbs/parametric_geometry.h"

CFindNextTangent::CFindNextTangent(CParametricGeometry *curve, double cosAngle)
    : CConjugateGradient(1, true), result(0.0), best(DBL_MAX), curve(curve), cosAngle(cosAngle), tangentLength(0.0),
      residual(0.0), referenceTangent(3), work1(3), work2(3)
{
    m_bFiniteDifferences = false;
    m_fdStep = 1e-6;
}

double CFindNextTangent::evaluate(int mode, Vector &g, Vector &x, double alpha, Vector &d)
{
    const double u = x[0] + alpha * d[0];
    Vector **table = curve->derivatives(2, u, 0.0);
    for (int k = 0; k < 3; ++k) {
        work1[k] = table[1][0][k];  // c'(u)
        work2[k] = table[2][0][k];  // c''(u)
    }
    tangentLength = std::sqrt(squaredNorm(work1));
    const double length = tangentLength > 2.2e-16 ? tangentLength : 2.2e-16;
    // r = <T0, c'/|c'|> - cos(angle), zero where the tangent has turned from T0 by exactly the
    // angle.
    residual = dotProduct(referenceTangent, work1) / length - cosAngle;
    if (mode == 1) {
        const double c1c2 = dotProduct(work1, work2);
        double dr = 0.0;
        for (int k = 0; k < 3; ++k)
            dr += referenceTangent[k] * (work2[k] / length - (c1c2 / (length * length * length)) * work1[k]);
        g[0] = residual * dr;
    }
    const double f = 0.5 * residual * residual;
    // best is kept apart from the final point; the walk uses it to judge whether the target cosine
    // was met at all.
    if (f < best)
        best = f;
    return f;
}

int facetCurveByTangentTurn(CParametricGeometry *curve, ZQ::List<double> &params, double angleDeg, int maxPoints)
{
    const double cosAngle = std::cos(angleDeg / 180 * 3.141592653589793);
    if (!curve || !curve->isCurve())
        return 0;
    const double lo = curve->startU(), hi = curve->endU();
    if (curve->length() < 1e-12) {
        params.append(lo);
        params.append(hi);
        return params.count;
    }
    params.clear();
    CFindNextTangent problem(curve, cosAngle);
    // With maxPoints 100 on [0, 1], no step is shorter than 0.01.
    const double minimumStep = maxPoints > 0 ? (hi - lo) / maxPoints : 5e-7;
    double t = lo;
    for (;;) {
        params.append(t);
        problem.best = DBL_MAX;
        problem.referenceTangent = curve->tangentAt(t);
        problem.referenceTangent.resize(3);
        const double length = std::sqrt(squaredNorm(problem.referenceTangent));
        problem.referenceTangent.divideBy(length > 2.2e-16 ? length : 2.2e-16);
        Vector x(1), lower(1), upper(1);
        // Starts 1% of the remaining domain ahead of t, inside the bounds [t, hi].
        x[0] = 0.01 * hi + 0.99 * t;
        lower[0] = t;
        upper[0] = hi;
        problem.setLowerBounds(lower);
        problem.setUpperBounds(upper);
        problem.minimize(x, 50, 0);
        problem.result = x[0];
        double dt;
        // Residual met: step to the solution. Minimiser at the domain end: finish. Otherwise creep
        // ahead by 5e-7, raised to minimumStep below.
        if (problem.best < 1e-12)
            dt = problem.result - t;
        else if (std::fabs(problem.result - hi) < 5e-8)
            dt = hi - t;
        else
            dt = 5e-7;
        if (!std::isfinite(dt))
            dt = 5e-7;
        if (t + 1.2 * dt > hi)
            dt = std::fmin(dt, hi - t);
        dt = std::fmax(dt, 5e-7);
        dt = std::fmax(dt, minimumStep);
        dt = std::fmin(dt, hi - t);
        t += dt;
        // Within 2e-8 of the end counts as the end, which is appended once and stops the walk.
        if (t >= hi - 2e-8) {
            params.append(hi);
            break;
        }
    }
    return params.count;
}
