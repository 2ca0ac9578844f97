/*
 * Joins several NURBS curves into one by laying their knot vectors end to end and merging the
 * shared end control points. concatCurves first brings the curves to one degree, reverses those
 * flagged, places each curve on the parameter axis after the previous one, and can remove knots.
 * With smoothJoints, it moves the control points around each joint onto one line
 * (alignJoinTangents) and then tries to rescale the next curve's domain so the end derivatives
 * match (matchJoinParametrisation). The input curves are changed in place, and the caller owns the
 * new result.
 */
#include "nurbs/join_curves.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "numerics/interval.h"
#include "containers/vector.h"
#include "nurbs/knot_merge.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"

namespace {

// b's knots mapped onto [E, E + max(length, 1e-6)], E the end of a's domain.
void followWithOwnLength(NurbsSurf *a, NurbsSurf *b)
{
    const double E = a->endU();
    // The lower bound of 1e-6 keeps a curve of zero length from getting an empty domain.
    b->uKnots->setRange(E, E + std::max(b->length(), 1e-6));
}

Vector unitOf(Vector v)
{
    v.normalize();
    return v;
}

}  // namespace

bool alignJoinTangents(NurbsSurf *a, NurbsSurf *b)
{
    const int last = a->nuCtrlPts() - 1;
    Vector A1, A0, B0, B1;
    a->cartesianControlPoint(last, 0, A1);
    a->cartesianControlPoint(last - 1, 0, A0);
    b->cartesianControlPoint(0, 0, B0);
    b->cartesianControlPoint(1, 0, B1);
    // M is the midpoint of the two end points and D the sum of the two end legs, so the line
    // through M along D is an averaged tangent at the joint.
    Vector M = vectorSum(A1, B0);
    M.scaleBy(0.5);
    const Vector D = vectorSum(vectorDifference(A1, A0), vectorDifference(B1, B0));
    const CLine line(M, D);
    auto project = [&line](const Vector &X) { return line.pointAt(line.parameterOf(X)); };
    // The projected end points are averaged into one shared joint, so A0, the joint and B1 all lie
    // on the same line.
    Vector joint = vectorSum(project(A1), project(B0));
    joint.scaleBy(0.5);
    a->setCartesianControlPoint(last - 1, 0, project(A0));
    a->setCartesianControlPoint(last, 0, joint);
    b->setCartesianControlPoint(0, 0, joint);
    b->setCartesianControlPoint(1, 0, project(B1));
    return true;
}

bool matchJoinParametrisation(NurbsSurf *a, NurbsSurf *b)
{
    // Only curves of equal degree with clamped ends can be matched; otherwise b's domain is left
    // for the caller to place.
    if (a->uKnots->p != b->uKnots->p || a->uKnots->endCondition != knots::ClampedEnd ||
        b->uKnots->endCondition != knots::ClampedEnd)
        return false;
    const int last = a->nuCtrlPts() - 1;
    double wA = 1.0, wB = 1.0, w = 1.0;
    const Vector A0 = a->pointAndWeight(last - 1, 0, wA);
    const Vector A1 = a->pointAndWeight(last, 0, w);
    const Vector B0 = b->pointAndWeight(0, 0, w);
    const Vector B1 = b->pointAndWeight(1, 0, wB);
    const Vector gA = vectorDifference(A1, A0), gB = vectorDifference(B1, B0);
    // c is the absolute cosine of the angle between the end legs, and the legs must be parallel to
    // within 1e-6.
    const double c = std::fabs(dotProduct(unitOf(gA), unitOf(gB)));
    if (std::fabs(c - 1.0) >= 1e-6) {
        followWithOwnLength(a, b);
        return false;
    }
    // k is the coordinate in which a's end leg is largest, which keeps the divisor of gB[k] /
    // gA[k] away from zero.
    int k = 0;
    for (int i = 1; i < 3; ++i) {
        if (std::fabs(gA[i]) > std::fabs(gA[k]))
            k = i;
    }
    Vector breaksA, breaksB;
    a->uKnots->breakpoints(breaksA, 0);
    b->uKnots->breakpoints(breaksB, 0);
    const double spanA = breaksA[breaksA.n - 1] - breaksA[breaksA.n - 2];
    const double spanB = breaksB[1] - breaksB[0];
    const double lambda = breaksB[breaksB.n - 1] - breaksB[0];
    // b's first span is rescaled to h, so that leg over span agrees on both sides. For example, a
    // leg ratio of 2, equal weights, spanA = 1, spanB = 2 and lambda = 10 give h = 2 and e = R +
    // 10, so the first span stays 2 = h.
    const double h = (gB[k] / gA[k]) * (wB / wA) * spanA;
    const double R = a->uKnots->range.hi;
    const double e = R + lambda * h / spanB;
    // Legs pointing in opposite directions make h negative, so e <= R, and b then follows a with
    // its own length.
    if (e <= R) {
        followWithOwnLength(a, b);
        return false;
    }
    b->uKnots->setRange(R, e);
    return true;
}

NurbsSurf *concatCurves(CCurveSubset &curves, ZQ::Array<int> orientation, double tolerance, bool removeKnots,
                        bool smoothJoints)
{
    const int count = curves.size();
    if (count == 0)
        return nullptr;
    std::vector<NurbsSurf *> c(count);
    for (int i = 0; i < count; ++i) {
        c[i] = dynamic_cast<NurbsSurf *>(curves[i]);
        if (!c[i] || !c[i]->uKnots)
            return nullptr;
    }
    unifyDegrees(curves, 0);
    const int p = c[0]->uKnots->p;

    double start = 0.0;
    int total = 0;
    bool smoothed = false;
    std::vector<double> values;
    values.reserve(10 * count);
    for (int i = 0; i < count; ++i) {
        NurbsSurf *curve = c[i];
        // A missing orientation entry counts as 1 and keeps the curve as it is; any other value
        // reverses it.
        if ((i < orientation.count ? orientation.items[i] : 1) != 1)
            curve->reverse(0);
        if (!smoothJoints) {
            const double L = std::max(curve->endU() - curve->startU(), 1e-6);
            // Without smoothing, each curve keeps its parameter length but starts where the
            // previous one ended.
            curve->uKnots->setRange(start, start + L);
        }
        if (removeKnots)
            removeRemovableKnots(curve, 1e-6, nullptr);
        if (smoothJoints && i > 0) {
            alignJoinTangents(c[i - 1], curve);
            if (matchJoinParametrisation(c[i - 1], curve))
                smoothed = true;
            else
                curve->uKnots->setRange(start, start + std::max(curve->length(), 1e-6));
        }
        total += curve->nuCtrlPts();
        const int n = curve->uKnots->n;
        // The first curve gives knots 1 to n + p, and each later curve drops its first p + 1, so a
        // joint value appears p times, all from the previous curve's end.
        for (int k = i == 0 ? 1 : p + 1; k <= n + p; ++k)
            values.push_back(curve->uKnots->value(k));
        start = curve->endU();
    }

    // Each joint merges two control points into one, and N is the highest index: two curves of 4
    // points give 7 points and N = 6.
    const int N = total - (count - 1) - 1;
    const knots joined(Vector(values.data(), static_cast<int>(values.size())), N, p);
    if (!joined.isHealthy)
        return nullptr;
    NurbsSurf *vSource = c[0];
    // When the first curve has v knots, they are taken from the curve with the smallest n among
    // those that have any.
    for (NurbsSurf *curve : c) {
        if (curve->vKnots && vSource->vKnots && curve->vKnots->n < vSource->vKnots->n)
            vSource = curve;
    }
    NurbsSurf *result = new NurbsSurf(&joined, vSource->vKnots);
    int index = 0;
    for (int i = 0; i < count; ++i) {
        // For every curve after the first, control point 0 is skipped, because it is the joint
        // already copied from the previous curve's end.
        for (int k = i == 0 ? 0 : 1; k < c[i]->nuCtrlPts(); ++k)
            result->setControlPointRaw(index++, 0, c[i]->controlPointAt(k, 0));
    }
    result->rational = NurbsSurf::isRational(result);
    // Knots are removed a second time, now with the caller's tolerance, only when at least one
    // joint was smoothed.
    if (smoothed && removeKnots)
        removeRemovableKnots(result, tolerance, nullptr);
    return result;
}
