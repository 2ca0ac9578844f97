/*
 * Four small optimisation problems on curves, each a CConjugateGradient subclass run through
 * minimize. They fit the inner control points of a quintic Bezier so its end curvatures hit
 * targets, find a curve's largest curvature, choose the two handles of a cubic Bezier to keep its
 * largest curvature small, and find the parameter whose normal plane passes through a point. Two
 * of them evaluate by writing trial values straight into the curve's control points and then
 * measuring curvature. The curve therefore holds the last trial after every evaluation, and the
 * final unknowns must be written back.
 */
#include "toolbox/curve_problems.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "nurbs/curvature_integral.h"
#include "nurbs/knots.h"
#include "nurbs/nearest_parameters.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/parametric_geometry.h"

namespace {

// Only the first three components are read.
Vector p3(const Vector &v) { return Vector(v[0], v[1], v[2]); }

double curvatureAt(CParametricGeometry *curve, double t)
{
    Vector **table = curve->derivatives(2, t, 0.0);
    return curvatureFromDerivatives(p3(table[1][0]), p3(table[2][0]));
}

Vector unitNormal(const Vector &n)
{
    Vector u = p3(n);
    // The floor at 2.2e-16 avoids a division by zero; a zero normal stays the zero vector.
    u.scaleBy(1.0 / std::max(norm(u), 2.2e-16));
    return u;
}

Vector offset(const Vector &p, const Vector &d, double s)
{
    return Vector(p[0] + s * d[0], p[1] + s * d[1], p[2] + s * d[2]);
}

// A Bezier curve of the degree on [0, 1] (no control points set).
NurbsSurf *bezierCurve(int degree)
{
    // Callers set control points 0 through degree on the result and hand it back to their own
    // callers, who then own it.
    knots k(degree, degree, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    return new NurbsSurf(&k, nullptr);
}

}  // namespace

// --- G2 end matching -----------------------------------------------------------------

CCurveMatchG2::CCurveMatchG2(NurbsSurf *c, const ZQ::List<c_pair<double, double>> *t, const Vector *N0,
                             const Vector *N1)
    : CConjugateGradient(3 * t->count, true),
      targets(t),
      curve(c),
      trialPoint(3),
      startNormal(nullptr),
      endNormal(nullptr),
      pointWeight(1.0),
      penalty(1e10)
{
    // evaluate never fills g, so the search uses finite differences.
    m_bFiniteDifferences = true;
    const int m = curve->nuCtrlPts();
    for (int i = 0; i < targets->count; ++i) {
        const double at = (*targets)[i].first;
        // The comparison is exact: a target anchors an unknown only when its parameter equals a
        // domain end. The start drives control point 2 and the end drives control point m - 3, the
        // third point from each end.
        if (at == curve->startU()) {
            controlIndices.append(2);
            startNormal = N0;
            // Unknown 2 is later projected into this plane through the end point with normal N0,
            // so it stays in that plane.
            if (N0) startPlane = CPlane(p3(curve->pointAndWeight(0, 0, pointWeight)), unitNormal(*N0));
        } else if (at == curve->endU()) {
            controlIndices.append(m - 3);
            endNormal = N1;
            if (N1) endPlane = CPlane(p3(curve->pointAndWeight(m - 1, 0, pointWeight)), unitNormal(*N1));
        }
    }
    // The unknowns start at the current control points, three coordinates per anchored index, in
    // controlIndices order.
    Vector x(3 * targets->count);
    for (int i = 0; i < controlIndices.count; ++i) {
        const Vector P = curve->pointAndWeight(controlIndices[i], 0, pointWeight);
        for (int c = 0; c < 3; ++c) x[3 * i + c] = P[c];
    }
    // Two rounds, each written into the curve. The second starts from the first round's result
    // with penalty 1e20, which weighs the curvature error a further 1e10 times.
    minimize(x, 20, 0);
    writeBack(x);
    penalty = 1e20;
    minimize(x, 20, 0);
    writeBack(x);
}

void CCurveMatchG2::placeUnknown(int j, Vector p)
{
    const int m = curve->nuCtrlPts();
    // Both tests hold for the same j only when m = 5, where j = 2 is also m - 3. Both projections
    // are then applied in turn.
    if (j == 2 && startNormal) p = startPlane.project(p);
    if (m == j + 3 && endNormal) p = endPlane.project(p);
    curve->setControlPointWeighted(j, 0, p, pointWeight);
}

// The unknowns go back through the same plane projection that the objective measured.
void CCurveMatchG2::writeBack(const Vector &x)
{
    for (int i = 0; i < controlIndices.count; ++i) {
        // pointWeight is set to 1 before each point, so every written control point gets weight 1.
        pointWeight = 1.0;
        placeUnknown(controlIndices[i], Vector(x[3 * i], x[3 * i + 1], x[3 * i + 2]));
    }
}

double CCurveMatchG2::evaluate(int mode, Vector &, Vector &x, double alpha, Vector &d)
{
    if (mode > 0) std::cout << "i do not expect d to be > 0." << std::endl;
    for (int i = 0; i < controlIndices.count; ++i) {
        const int j = controlIndices[i];
        trialPoint = p3(curve->pointAndWeight(j, 0, pointWeight));
        for (int c = 0; c < 3; ++c) trialPoint[c] = x[3 * i + c] + alpha * d[3 * i + c];
        // Each trial is written into the curve, through the plane projection, before any curvature
        // is measured. The curve therefore holds the last trial when minimize ends, until
        // writeBack replaces it.
        placeUnknown(j, trialPoint);
    }
    const double root = std::sqrt(penalty);
    double f = 0.0;
    for (int i = 0; i < targets->count; ++i) {
        // Scaling both terms by sqrt(penalty) makes f = penalty * sum (k - target)^2. Example:
        // penalty 1e10 and a curvature 1e-3 off give 1e10 * 1e-6 = 1e4.
        const double e = root * curvatureAt(curve, (*targets)[i].first) - root * (*targets)[i].second;
        f += e * e;
    }
    return f;
}

NurbsSurf *curveMatchG2(const Vector *P0, const Vector *T0, double k0, const Vector *P1, const Vector *T1,
                        double k1, const Vector *N0, const Vector *N1)
{
    NurbsSurf *curve = bezierCurve(5);
    curve->setControlPoint(0, 0, p3(*P0));
    // The inner points sit 1 and 1.7 along T0 from P0, and the same distances back along T1 from
    // P1, so they scale with the tangents' lengths. With m = 6 the match moves only points 2 and
    // 3.
    curve->setControlPoint(1, 0, offset(*P0, *T0, 1.0));
    curve->setControlPoint(2, 0, offset(*P0, *T0, 1.7));
    curve->setControlPoint(3, 0, offset(*P1, *T1, -1.7));
    curve->setControlPoint(4, 0, offset(*P1, *T1, -1.0));
    curve->setControlPoint(5, 0, p3(*P1));
    ZQ::List<c_pair<double, double>> targets;
    targets.append(c_pair<double, double>(0.0, k0));
    targets.append(c_pair<double, double>(1.0, k1));
    // The whole match runs in the constructor and edits curve in place; the object is discarded
    // straight after.
    CCurveMatchG2 match(curve, &targets, N0, N1);
    return curve;
}

// --- largest curvature ---------------------------------------------------------------

CFindMaxCurveCurvature::CFindMaxCurveCurvature(CParametricGeometry *c)
    : CConjugateGradient(1, true), unknowns(1), trial(1), curve(c), lastCurvature(0.0), maxCurvature(0.0)
{
    m_bFiniteDifferences = true;
    m_fdStep = 1e-6;
    m_fTarget = -1e10;
}

double CFindMaxCurveCurvature::evaluate(int, Vector &, Vector &x, double alpha, Vector &d)
{
    trial = x;
    for (int i = 0; i < std::min(trial.n, d.n); ++i) trial[i] += alpha * d[i];
    const Interval dom = *curve->domain(0);
    // Trial parameters are clamped into the domain for evaluation only. x itself is not bounded,
    // so any parameter past an end scores that end's curvature.
    const double t = std::min(std::max(dom.lo, trial[0]), dom.hi);
    lastCurvature = curvatureAt(curve, t);
    if (lastCurvature > maxCurvature) maxCurvature = lastCurvature;
    // Minimising -curvature maximises curvature. maxCurvature keeps the largest value met at any
    // trial, line-search probes included, so it can exceed the curvature at the final x.
    return -lastCurvature;
}

double sampledMaxCurvature(CParametricGeometry *curve)
{
    const Interval dom = *curve->domain(0);
    double best = 0.0;
    // 21 samples at s = 0, 0.05, ..., 1, both ends included; the result is never below 0.
    for (int i = 0; i <= 20; ++i) {
        const double s = i / 20.0;
        best = std::max(best, curvatureAt(curve, s * dom.hi + (1.0 - s) * dom.lo));
    }
    return best;
}

double maxCurveCurvature(CParametricGeometry *curve)
{
    double best = 0.0;
    // Three starts (the middle, then 0.2 and 0.8 of the domain), each with a fresh problem, so
    // that one local peak does not decide. The largest maximum over all three is kept.
    for (double s : {0.5, 0.2, 0.8}) {
        CFindMaxCurveCurvature problem(curve);
        const Interval dom = *curve->domain(0);
        problem.unknowns[0] = s * dom.hi + (1.0 - s) * dom.lo;
        problem.minimize(problem.unknowns, 10, 0);
        best = std::max(best, problem.maxCurvature);
    }
    return best;
}

// --- minimal-curvature cubic -----------------------------------------------------------

CMinimalCurvature::CMinimalCurvature() : CConjugateGradient(2, true), unknowns(2), curve(nullptr) {}

NurbsSurf *CMinimalCurvature::applyUnknowns()
{
    // Handle lengths: unknowns[0] runs along directionA from pointA and unknowns[1] runs backward
    // along directionB from pointB. Both are in chord lengths L, because minimalCurvatureCubic
    // scales the directions by L.
    curve->setControlPoint(1, 0, offset(pointA, directionA, unknowns[0]));
    curve->setControlPoint(2, 0, offset(pointB, directionB, -unknowns[1]));
    return curve;
}

double CMinimalCurvature::evaluate(int, Vector &, Vector &x, double alpha, Vector &d)
{
    const double a = x[0] + alpha * d[0], b = x[1] + alpha * d[1];
    curve->setControlPoint(1, 0, offset(pointA, directionA, a));
    curve->setControlPoint(2, 0, offset(pointB, directionB, -b));
    // The fifth power keeps the order of candidates but widens their differences: curvature 2
    // against 1 scores 32 against 1. Each evaluation runs three full maxCurveCurvature searches.
    return std::pow(maxCurveCurvature(curve), 5.0);
}

NurbsSurf *minimalCurvatureCubic(const Vector *P0, const Vector *T0, const Vector *P1, const Vector *T1)
{
    CMinimalCurvature problem;
    problem.pointA = p3(*P0);
    problem.pointB = p3(*P1);
    const double L = norm(vectorDifference(problem.pointB, problem.pointA));
    problem.directionA = normalizedVector(p3(*T0));
    problem.directionA.scaleBy(L);
    problem.directionB = normalizedVector(p3(*T1));
    problem.directionB.scaleBy(L);
    problem.curve = bezierCurve(3);
    // Both handles start at 0.28 chord lengths, inside the bounds [0.05, 5] set below.
    problem.unknowns[0] = problem.unknowns[1] = 0.28;
    problem.m_bFiniteDifferences = true;
    problem.m_fdStep = 1e-5;
    problem.curve->setControlPoint(0, 0, problem.pointA);
    problem.curve->setControlPoint(3, 0, problem.pointB);
    problem.applyUnknowns();
    problem.setLowerBounds(Vector(0.05, 0.05));
    problem.setUpperBounds(Vector(5.0, 5.0));
    const double U = maxCurveCurvature(problem.curve);
    problem.minimize(problem.unknowns, 10, 0);
    const double V = maxCurveCurvature(problem.applyUnknowns());
    // When the search made the largest curvature worse than at the start, both handles fall back
    // to 0.28. applyUnknowns then rewrites the curve in either case, replacing the last trial the
    // search left in it.
    if (V > U) problem.unknowns[0] = problem.unknowns[1] = 0.28;
    return problem.applyUnknowns();
}

// --- normal-plane cut ----------------------------------------------------------------

CInversePlaneCut::CInversePlaneCut(CParametricGeometry *c, Vector t, double *p)
    : CConjugateGradient(1, true), curve(c), target(p3(t)), parameter(p), unitTangent(3), curvePoint(3)
{
    m_bFiniteDifferences = true;
    m_fdStep = 1e-7;
    // The search starts from the nearest curve parameter to target, written into *parameter, and
    // the result goes back there too.
    nearestCurveParameter(curve, target, *parameter);
    Vector x(1);
    x[0] = *parameter;
    // Minimises 0.5 r^2, where r is the component of target - c(t) along the unit tangent. r is
    // zero where the normal plane at t passes through target.
    minimize(x, 100, 0);
    *parameter = x[0];
    const double r = residualAt(*parameter);
    std::cout << "d=" << r << " at param =" << *parameter << std::endl;
}

double CInversePlaneCut::residualAt(double t)
{
    Vector **table = curve->derivatives(1, t, 0.0);
    curvePoint = p3(table[0][0]);
    unitTangent = normalizedVector(p3(table[1][0]));
    return dotProduct(vectorDifference(target, curvePoint), unitTangent);
}

double CInversePlaneCut::evaluate(int, Vector &, Vector &x, double alpha, Vector &d)
{
    const double r = residualAt(x[0] + alpha * d[0]);
    return 0.5 * r * r;
}

bool inversePlaneCut(CParametricGeometry *curve, Vector Q, double &t)
{
    { CInversePlaneCut search(curve, Q, &t); }
    // The residual is computed again at the final t, since the search's last evaluation need not
    // have been there.
    Vector **table = curve->derivatives(1, t, 0.0);
    const Vector P = p3(table[0][0]), T = normalizedVector(p3(table[1][0]));
    const double r = dotProduct(vectorDifference(p3(Q), P), T);
    // The point must lie in the normal plane on either side, not merely behind it.
    if (std::fabs(r) >= 0.001) return false;
    const Interval dom = *curve->domain(0);
    // A parameter outside the domain fails even with a zero residual.
    return dom.contains(t);
}
