/*
 * Builds surfaces between two curves by joining matched points with ruling curves and skinning
 * those rulings. surfaceThroughCurveSet reduces a curve set to two chains (takeChain), holds them
 * in composite curves and hands them to surfaceBetweenCurves. That function facets both curves and
 * picks one pairing, pairByPlaneCuts or pairByArcLength; either one appends new rulings to a
 * shared array, which is skinned and then deleted. hermiteBezier builds Bezier curves from end
 * derivatives and also serves as a debug ruling in the G2 path. alignCurveDirections reverses
 * curves in place so that consecutive chords agree.
 */
#include "toolbox/curve_set_surface.h"

#include <cfloat>
#include <cmath>
#include <fstream>
#include <iostream>

#include "containers/array.h"
#include "containers/sort.h"
#include "numerics/interval.h"
#include "numerics/statistics.h"
#include "nurbs/arc_length.h"
#include "nurbs/composite_curve.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/skinning.h"
#include "platform/debug_file.h"
#include "toolbox/curve_chaining.h"
#include "toolbox/curve_plane_intersection.h"
#include "toolbox/curve_problems.h"
#include "toolbox/vector3.h"

namespace {

// Keeps only the first three components.
Vector p3(const Vector &v) { return Vector(v[0], v[1], v[2]); }
// Computes p + s d on the first three components: p = (1,0,0), d = (0,2,0) and s = 0.5 give
// (1,1,0).
Vector offset(const Vector &p, const Vector &d, double s)
{
    return Vector(p[0] + s * d[0], p[1] + s * d[1], p[2] + s * d[2]);
}
Vector scaled(const Vector &v, double s)
{
    Vector r = p3(v);
    r.scaleBy(s);
    return r;
}

// Builds a cubic ruling on the clamped cubic knot vector k, with the four control points at u
// indices 0 to 3; the curve is new and belongs to the caller.
NurbsSurf *cubicRuling(const knots &k, const Vector &Pa, const Vector &CP1, const Vector &CP2, const Vector &Pb)
{
    NurbsSurf *c = new NurbsSurf(&k, nullptr);
    c->setControlPoint(0, 0, p3(Pa));
    c->setControlPoint(1, 0, p3(CP1));
    c->setControlPoint(2, 0, p3(CP2));
    c->setControlPoint(3, 0, p3(Pb));
    return c;
}

// Pairs each of A's facet parameters with the nearest point where A's normal plane there crosses
// B, and appends one cubic ruling per accepted pair; PA is extended and trimmed in place.
void pairByPlaneCuts(CParametricGeometry *A, CParametricGeometry *B, ZQ::List<double> &PA,
                     const ZQ::List<double> &PB, bool closedBoth, double fA, double fB, const knots &cubic,
                     ZQ::Array<NurbsSurf *> &rulings, std::ofstream &dump)
{
    // Adds A's parameters whose normal planes pass through B's ends, so the rulings reach B's end
    // points; a parameter is kept only when inversePlaneCut places it inside A's domain.
    for (int e = 0; e < 2; ++e) {
        double t = 0.0;
        if (inversePlaneCut(A, e == 0 ? B->startPoint() : B->endPoint(), t)) {
            PA.append(t);
            std::cout << "appending=" << t << std::endl;
        }
    }
    // Sorting and removing duplicates merges the added end parameters in order with the facet
    // parameters.
    PA.count = sortUnique(PA.items, PA.count, ZQ::LessFn<double>(nullptr));
    // Start parameters for the plane cuts are B's facet parameters plus 101 even parameters over
    // B's domain, so thinly faceted stretches of B are still searched.
    ZQ::List<double> samples(PB);
    const Interval dB = *B->domain(0);
    for (int i = 0; i <= 100; ++i) {
        const double s = i / 100.0;
        samples.append(s * dB.hi + (1.0 - s) * dB.lo);
    }
    // For two closed curves the largest parameter is dropped, giving the closed skin one ruling
    // fewer at the end of the domain.
    if (closedBoth && PA.count > 0) PA.count -= 1;
    CStatistics distances;
    for (int i = 0; i < PA.count; ++i) {
        const double t = PA[i];
        const Vector Pa = p3(A->pointAt(t, 0.0));
        const CPlane plane(Pa, normalizedVector(p3(A->tangentAt(t))));
        ZQ::List<double> hits;
        if (!intersectCurvePlane(B, plane, samples, hits, 0.01) || hits.count == 0) continue;
        // Among several crossings, the one nearest to Pa is taken.
        int best = 0;
        double d = DBL_MAX;
        for (int h = 0; h < hits.count; ++h) {
            const double dh = distance3(B->pointAt(hits[h], 0.0), Pa);
            if (dh < d) {
                d = dh;
                best = h;
            }
        }
        // From index 3 on, a crossing farther than three times the mean accepted distance is
        // skipped and does not enter the mean. With accepted distances 1.0, 1.2 and 0.8 the mean
        // is 1.0, so a crossing 3.5 away is skipped. While no distance has been recorded, nothing
        // is skipped.
        if (i > 2) {
            const double mean = distances.count > 0 ? distances.sum / distances.count : DBL_MAX;
            if (3.0 * mean < d) continue;
        }
        distances.add(d);
        const double h = hits[best];
        const Vector Pb = p3(B->pointAt(h, 0.0));
        const double D = distance3(Pb, Pa);
        // The inner control points lie along each curve's side vector at fA and fB times the point
        // distance D, so the tangent lengths scale with the gap.
        NurbsSurf *r = cubicRuling(cubic, Pa, offset(Pa, A->sideVector(t, false), fA * D),
                                   offset(Pb, B->sideVector(h, false), fB * D), Pb);
        rulings.append(r);
        if (dump.is_open()) {
            r->write(dump);
            dump << std::endl;
        }
    }
}

// Pairs A's parameters with B's at the same arc-length fraction and appends one ruling per pair: a
// quintic G2 curve when g2 is set, otherwise a cubic.
void pairByArcLength(CParametricGeometry *A, CParametricGeometry *B, const ZQ::List<double> &PA, bool reverse,
                     bool g2, double fA, double fB, const knots &cubic, ZQ::Array<NurbsSurf *> &rulings,
                     std::ofstream &dump)
{
    CArcLengthParametrisation tableA(A), tableB(B);
    const Vector As = p3(A->startPoint()), Ae = p3(A->endPoint()), Bs = p3(B->startPoint()), Be = p3(B->endPoint());
    // B is taken to run against A when joining crosswise ends is shorter. A from (0,0,0) to
    // (10,0,0) and B from (10,5,0) to (0,5,0) give 5 + 5 = 10 crosswise against about 22.4
    // straight, so the fractions are flipped.
    const bool reversed = distance3(As, Be) + distance3(Ae, Bs) < distance3(As, Bs) + distance3(Ae, Be);
    for (int i = 0; i < PA.count; ++i) {
        const double t = PA[i];
        const Vector Pa = p3(A->pointAt(t, 0.0));
        double s = tableA.fractionAtParameter(t);
        if (reversed) s = 1.0 - s;
        // The caller's reverse flips the fraction once more; when the ends lie crosswise it
        // cancels the automatic flip.
        if (reverse) s = 1.0 - s;
        const double u = tableB.parameterAtFraction(s);
        const Vector Pb = p3(B->pointAt(u, 0.0));
        const double D = distance3(Pb, Pa);
        if (g2) {
            ZQ::List<Vector> startData, endData;
            startData.append(Pa);
            startData.append(scaled(A->sideVector(t, false), 0.7 * D));
            endData.append(Pb);
            endData.append(scaled(B->sideVector(u, false), -0.7 * D));
            // This Hermite cubic with 0.7 D tangents goes only to the debug stream and is then
            // deleted; the ruling itself comes from curveMatchG2.
            NurbsSurf *debug = hermiteBezier(&startData, &endData);
            if (debug && dump.is_open()) {
                debug->write(dump);
                dump << std::endl;
            }
            delete debug;
            const Vector T0 = scaled(A->sideVector(t, false), fA * D);
            // B's side vector enters negated as the ruling's end tangent. Both target curvatures
            // are zero, and A's and B's tangents serve as plane normals, so the moved control
            // points stay in the curves' normal planes through the ends; a null result appends
            // nothing.
            const Vector T1 = scaled(B->sideVector(u, false), -fB * D);
            const Vector N0 = p3(A->tangentAt(t)), N1 = p3(B->tangentAt(u));
            NurbsSurf *r = curveMatchG2(&Pa, &T0, 0.0, &Pb, &T1, 0.0, &N0, &N1);
            if (r) rulings.append(r);
            continue;
        }
        // The start direction is the chord to Pb with its component along A's normal removed. The
        // end direction is built the same way from the reversed chord and B's normal.
        const Vector c = normalizedVector(vectorDifference(Pb, Pa));
        const Vector nA = normalizedVector(p3(A->normalAt(t, 0.0)));
        Vector dirA = offset(c, nA, -dotProduct(c, nA));
        dirA.normalize();
        const Vector nB = normalizedVector(p3(B->normalAt(u, 0.0)));
        const Vector mc = scaled(c, -1.0);
        Vector dirB = offset(mc, nB, -dotProduct(mc, nB));
        dirB.normalize();
        NurbsSurf *r = cubicRuling(cubic, Pa, offset(Pa, dirA, fA * D), offset(Pb, dirB, fB * D), Pb);
        r->setColour(0.9, 0.9, 0.0);
        if (dump.is_open())
            for (int k = 0; k < 2; ++k) {
                r->write(dump);
                dump << std::endl;
            }
        rulings.append(r);
    }
}

// The chain grown from the first entry of the work list by end proximity (0.5); its curves
// leave the work list.
void takeChain(ZQ::List<CParametricGeometry *> &work, ZQ::List<CParametricGeometry *> &chain)
{
    // The first remaining curve seeds the chain, and curves are appended only after the last one
    // found. Each found curve leaves the work list, so it cannot be taken twice; a negative index
    // ends the chain.
    if (work.count == 0) return;
    CParametricGeometry *cur = work[0];
    work.removeAll(cur);
    chain.append(cur);
    for (;;) {
        int orientation = 1;
        const int k = findContinuingCurve(cur, work, orientation, 0.5);
        if (k < 0) break;
        cur = work[k];
        chain.append(cur);
        work.removeAll(cur);
    }
}

}  // namespace

NurbsSurf *surfaceBetweenCurves(CParametricGeometry *A, CParametricGeometry *B, double tolerance,
                                double tangentFactorA, double tangentFactorB, bool planeCut, bool reverse,
                                int continuityA, int continuityB, int)
{
    std::ofstream dump;
    Platform::openDebugStream(dump, "c:/tmp/ipolset.out");
    ZQ::List<double> PA, PB;
    A->facetCurve(PA, 10.0 * tolerance, true, 2000, false, false, -1.0);
    B->facetCurve(PB, 10.0 * tolerance, true, 2000, false, false, -1.0);
    // The curve with more facet parameters becomes A, and the A factor and continuity arguments
    // then apply to the swapped-in curve.
    if (PA.count < PB.count) {
        std::swap(A, B);
        std::swap(PA, PB);
    }
    const bool closedBoth = A->isClosed() && B->isClosed();
    // Two closed curves are always paired by plane cuts, whatever the caller asked.
    if (closedBoth) planeCut = true;
    // A single cubic Bezier span over [0, 1] is shared by every cubic ruling.
    const knots cubic(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    ZQ::Array<NurbsSurf *> rulings;
    if (planeCut)
        pairByPlaneCuts(A, B, PA, PB, closedBoth, tangentFactorA, tangentFactorB, cubic, rulings, dump);
    else
        pairByArcLength(A, B, PA, reverse, continuityA == 2 && continuityB == 2, tangentFactorA, tangentFactorB,
                        cubic, rulings, dump);
    // Skinning is tried with 3, then 2, then 1; only the last fallback, with linear curves, prints
    // a notice.
    NurbsSurf *surface = skinCurvesByMidCurve(rulings, 3, closedBoth, nullptr, 0.5, false);
    if (!surface) surface = skinCurvesByMidCurve(rulings, 2, closedBoth, nullptr, 0.5, false);
    if (!surface) {
        surface = skinCurvesByMidCurve(rulings, 1, closedBoth, nullptr, 0.5, false);
        std::cout << "resorting to linear curves.. " << std::endl;
    }
    // The rulings are deleted whether or not skinning succeeded; the result is null when all three
    // attempts fail.
    rulings.deleteAll();
    return surface;
}

NurbsSurf *surfaceThroughCurveSet(const ZQ::List<CParametricGeometry *> *curves, bool matchByArcLength, int,
                                  bool reverse, int continuityA, int continuityB, double tolerance,
                                  double tangentFactorA, double tangentFactorB, int passOn)
{
    // Exactly two curves are spanned directly; zero or one curve gives null.
    if (curves->count < 3) {
        if (curves->count != 2) return nullptr;
        return surfaceBetweenCurves((*curves)[0], (*curves)[1], tolerance, tangentFactorA, tangentFactorB,
                                    !matchByArcLength, reverse, continuityA, continuityB, passOn);
    }
    // Two chains are grown from the copy, and any curves left in work after that are not used.
    ZQ::List<CParametricGeometry *> work(*curves), first, second;
    takeChain(work, first);
    takeChain(work, second);
    CCompositeCurve a, b;
    for (int i = 0; i < first.count; ++i)
        if (first[i]) a.addMember(first[i], false);
    for (int i = 0; i < second.count; ++i)
        if (second[i]) b.addMember(second[i], false);
    a.sortMembers(false);
    b.sortMembers(false);
    // Returns null when either composite has no member, for example when every curve joined the
    // first chain.
    if (a.members.count == 0 || b.members.count == 0) return nullptr;
    return surfaceBetweenCurves(&a, &b, tolerance, tangentFactorA, tangentFactorB, !matchByArcLength, reverse,
                                continuityA, continuityB, passOn);
}

// The control points follow from the Bezier end derivatives: for degree n the first derivative at
// 0 is n (P1 - P0) and the second is n (n - 1) (P2 - 2 P1 + P0).
NurbsSurf *hermiteBezier(const ZQ::List<Vector> *startData, const ZQ::List<Vector> *endData)
{
    const int w = startData->count;
    if (w != endData->count || w < 1 || w > 3) return nullptr;
    const ZQ::List<Vector> &S = *startData, &E = *endData;
    const int degree = w == 1 ? 1 : (w == 2 ? 3 : 5);
    const knots k(degree, degree, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *c = new NurbsSurf(&k, nullptr);
    c->setControlPoint(0, 0, p3(S[0]));
    c->setControlPoint(degree, 0, p3(E[0]));
    if (w == 2) {
        // Cubic case: P1 = S0 + S1 / 3 and P2 = E0 - E1 / 3, so S0 = (0,0,0) and S1 = (3,0,0) give
        // P1 = (1,0,0).
        c->setControlPoint(1, 0, offset(S[0], S[1], 1.0 / 3.0));
        c->setControlPoint(2, 0, offset(E[0], E[1], -1.0 / 3.0));
    } else if (w == 3) {
        // Quintic case: 5 (P1 - P0) = S1 gives P1 = S0 + S1 / 5, and 20 (P2 - 2 P1 + P0) = S2
        // gives P2 = S0 + 0.4 S1 + S2 / 20; the end side mirrors this with the first derivative
        // negated.
        c->setControlPoint(1, 0, offset(S[0], S[1], 0.2));
        c->setControlPoint(2, 0, offset(offset(S[0], S[1], 0.4), S[2], 0.05));
        c->setControlPoint(3, 0, offset(offset(E[0], E[1], -0.4), E[2], 0.05));
        c->setControlPoint(4, 0, offset(E[0], E[1], -0.2));
    }
    return c;
}

void alignCurveDirections(ZQ::List<CParametricGeometry *> &curves)
{
    // Each curve is compared with its predecessor after that one may itself have been reversed, so
    // orientation carries down the whole list.
    for (int i = 1; i < curves.count; ++i) {
        const Vector dPrev = normalizedVector(vectorDifference(p3(curves[i - 1]->endPoint()), p3(curves[i - 1]->startPoint())));
        const Vector dCur = normalizedVector(vectorDifference(p3(curves[i]->endPoint()), p3(curves[i]->startPoint())));
        if (dotProduct(dPrev, dCur) < 0.0) curves[i]->reverseU();
    }
}

// Handles the two-curve case: second is reversed when its chord points against first's, and first
// is never changed.
void alignCurvePair(CParametricGeometry *first, CParametricGeometry *second)
{
    ZQ::List<CParametricGeometry *> pair;
    pair.append(first);
    pair.append(second);
    alignCurveDirections(pair);
}
