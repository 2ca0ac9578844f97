// Line search of the constrained Newton fit: how far to move the control net
// along a step in the reduced variables.  Every trial moves the net, projects the
// data points onto it again (from their saved parameters) and measures the data
// error E (weighted squared distances) and the normal penalty P; the trial
// lengths come from a quadratic and then a cubic model of the objective along the
// step, with bracketing and cuts.  The best trial is applied at the end.
#include <cfloat>
#include <cmath>
#include <vector>

#include "containers/messpunkt.h"
#include "nurbs/control_polygon_turns.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"

namespace {

// The normal penalty of the points that have a normal, and the data error, at
// the points' current parameters.  With `measure` every dist2 is first set to the
// squared distance from the surface point at the parameter.
void fitObjective(NurbsSurf *surface, CMessPunktSubset &points, double c, bool measure, double &E, double &P) {
    E = 0.0;
    P = 0.0;
    const bool hasV = surface->isSurface();
    Vector **table = nullptr;
    for (int k = 0; k < points.size(); ++k) {
        MessPunkt &p = points[k];
        const double u = p.uv[0], v = p.uv.n > 1 ? p.uv[1] : surface->startV();
        if (measure) {
            const Vector S = surface->evalPoint(u, v);
            double d2 = 0.0;
            for (int i = 0; i < 3; ++i) d2 += (S[i] - p.Point[i]) * (S[i] - p.Point[i]);
            p.dist2 = d2;
        }
        E += p.weight * p.dist2;
        if (p.Normal.n < 3) continue;
        table = surface->evalDerivatives(1, u, v, table);
        const double a = dotProduct(p.Normal, normalizedVector(table[1][0]));
        P += a * a;
        if (hasV) {
            const double b = dotProduct(p.Normal, normalizedVector(table[0][1]));
            P += b * b;
        }
    }
    freeDerivativeTable(table, 2);
    P *= c * c;
}

// Whether the control polygon of the trial net folds: the surface test for a surface, the
// curve test for a curve.
bool controlPolygonTurnsSharply(const NurbsSurf *surface) {
    return surface->isSurface() ? hasSharpTurnSurface(surface) : hasSharpTurn(surface);
}

}  // namespace

double quadraticStepEstimate(double f0, double g0, double ft, double t, double u) {
    const double a = (ft - g0 * t - f0) / std::max(t * t, 2.2250738585072014e-308);
    if (a > std::ldexp(1.0, -52)) {
        const double s = -g0 / (2.0 * a);
        if (s <= u) return s;
    }
    return t / 4.0;
}

double cubicStepEstimate(double f0, double g0, const double *errors, const double *steps, int k, double u) {
    const double t1 = steps[k - 2], t2 = steps[k - 1], e1 = errors[k - 2], e2 = errors[k - 1];
    CMatrix A(4, 4);
    const double rows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {1, t1, t1 * t1, t1 * t1 * t1}, {1, t2, t2 * t2, t2 * t2 * t2}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) A.at(r, c) = rows[r][c];
    if (A.factorize(SingularStop, 2.2e-16) != 0) return t2 / 2.0;
    Vector b(4), x(4);
    b[0] = f0;
    b[1] = g0;
    b[2] = e1;
    b[3] = e2;
    A.solve(x, b);
    const double c1 = x[1], c2 = x[2], c3 = x[3];
    const double s = std::sqrt(std::max(0.0, 4.0 * (c2 * c2 - 3.0 * c1 * c3)));
    double den = 6.0 * c3;
    const double eps = std::ldexp(1.0, -52);
    if (den <= eps) den = eps;
    const double p = (-2.0 * c2 + s) / den, q = (-2.0 * c2 - s) / den;
    auto cubic = [&](double z) { return x[0] + z * (c1 + z * (c2 + z * c3)); };
    if (p > 0 && q > 0) {
        if (cubic(p) < cubic(q) && p < u) return p;
        if (q < u) return q;
    } else {
        if (p > 0 && p < u) return p;
        if (q > 0 && q < u) return q;
    }
    return t2 / 2.0;
}

double NurbsSurf::fitLineSearch(const Vector &y, double t0, CMessPunktSubset &points, double &f0, double &d2max,
                                double g0, double &E, int, double &P, double c, double P0) {
    if (g0 > -2.2e-16) {
        E = f0;
        return 0.0;
    }
    const Vector step = expandReducedStep(y);
    const std::vector<Vector> base = fitStepBase();
    if (std::fabs(d2max) < 1e-8) d2max = 1e-8;
    const double scale = std::sqrt(d2max);

    double steps[10], errors[10];
    for (int k = 0; k < 10; ++k) {
        steps[k] = 0.0;
        errors[k] = DBL_MAX;
    }
    int n = 0, trials = 0;
    double u = DBL_MAX, bestError = f0, bestStep = 0.0, ratio = 0.0, t = t0;
    bool done = false;
    do {
        applyFitStep(base.data(), step, t, scale);
        for (int k = 0; k < points.size(); ++k) points[k].uv = points[k].auxVector;
        PointInversion(this, &points, 10);
        fitObjective(this, points, c, false, E, P);
        const bool rejected = checkControlPolygonInLineSearch && controlPolygonTurnsSharply(this);
        if (done) break;
        if (rejected) {
            u = t;
            t /= 4.0;
        } else {
            ratio = (E - f0 + P - P0) / (g0 * t);
            steps[n] = t;
            errors[n] = E;
            ++n;
            if (E >= 50.0 * f0 && P >= 50.0 * P0) {
                u = t;
                t *= 0.33;
            } else {
                if (E < bestError || P < P0) {
                    bestError = E;
                    bestStep = t;
                    for (int k = 0; k < points.size(); ++k) points[k].auxVector = points[k].uv;
                }
                if (n == 1) t = quadraticStepEstimate(f0, g0, E, t, u);
                if (n >= 2) {
                    const int K = errors[0] >= errors[1] ? 0 : 1;
                    if (n > 2) {
                        if (E < errors[0] || E < errors[1]) {
                            steps[K] = t;
                            errors[K] = E;
                            bestError = E;
                        } else {
                            t = steps[1 - K];
                            done = true;
                        }
                    }
                    if (!done) t = cubicStepEstimate(f0, g0, errors, steps, 2, u);
                    if (std::fabs(t - steps[1 - K]) < 1e-6) done = true;
                }
            }
        }
        ++trials;
    } while ((ratio < 0.3 || ratio > 0.7) && t > 1e-10 && trials < 10);

    applyFitStep(base.data(), step, bestStep, scale);
    for (int k = 0; k < points.size(); ++k) points[k].uv = points[k].auxVector;
    // The distances of the last trial belong to its own net: measure again on the
    // net applied.
    fitObjective(this, points, c, true, E, P);
    return bestStep;
}
