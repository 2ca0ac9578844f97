/*
 * Finds curves in an unordered list by their nearness to a point or to each other's ends, and
 * links them into chains held as composite curves. The search helpers compare the distance from a
 * point or chain end to each candidate end against tol, and report an index and orientation.
 * chainCurves, growCompositeCurve and longestCurveChain call these searches repeatedly, and each
 * used curve is removed from the working list before the next search. curveFromLongestChain builds
 * on longestCurveChain and refits the chosen chain as one NURBS curve.
 */
#include "toolbox/curve_chaining.h"

#include <algorithm>
#include <cmath>

#include "containers/box.h"
#include "containers/vertex.h"
#include "nurbs/arc_length.h"
#include "nurbs/composite_curve.h"
#include "nurbs/cons_to_nurbs.h"
#include "nurbs/knots.h"
#include "nurbs/nearest_parameters.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/parametric_geometry.h"
#include "nurbs/point_on_curve.h"
#include "nurbs/projection_problems.h"
#include "toolbox/curve_matching.h"

namespace {

double distance(const Vector &a, const Vector &b) { return norm(vectorDifference(a, b)); }

// The composite of the curves in order, its members sorted into one chain.
CCompositeCurve *compositeOf(const ZQ::List<CParametricGeometry *> &members)
{
    CCompositeCurve *composite = new CCompositeCurve();
    for (int i = 0; i < members.size(); ++i)
        composite->addMember(members[i], false);
    composite->sortMembers(false);
    return composite;
}

}  // namespace

CParametricGeometry *findCurveThroughPoint(ZQ::List<CParametricGeometry *> &curves, Vector point, double &t,
                                           double tol)
{
    const CVertex<float, 3> p(point);
    ZQ::List<CParametricGeometry *> near;
    for (int i = 0; i < curves.size(); ++i) {
        CParametricGeometry *curve = curves[i];
        // A minimum corner above the maximum marks a box that was never computed; boundingBox
        // fills it before the containment test, and lower and upper are not used.
        if (curve->box.minCorner[0] > curve->box.maxCorner[0]) {
            Vector lower, upper;
            curve->boundingBox(lower, upper);
        }
        if (curve->box.containsWithin(p, 5.0 * tol))
            near.append(curve);
    }
    // The boxes only prefilter. nearestCurveParameter gives a starting parameter,
    // projectPointOnCurve refines it, and the returned distance decides. t is overwritten by every
    // curve tried, so after a null return it holds the last candidate's foot.
    for (int i = 0; i < near.size(); ++i) {
        nearestCurveParameter(near[i], point, t);
        if (projectPointOnCurve(near[i], point, t) < tol)
            return near[i];
    }
    return nullptr;
}

CPointOnCurve *nearestCurveEndPoint(ZQ::List<CParametricGeometry *> &curves, Vector point, double tol)
{
    // found is always allocated and is deleted again when no end is within tol. With an empty
    // list, best stays 1e10, so found is deleted for any tol up to 1e10.
    CPointOnCurve *found = new CPointOnCurve();
    double best = 1e10;
    for (int i = 0; i < curves.size(); ++i) {
        CParametricGeometry *curve = curves[i];
        double d = distance(point, curve->startPoint());
        if (d < best) {
            best = d;
            found->curve = curve;
            found->parameter = curve->domain(0)->lo;
        }
        d = distance(point, curve->endPoint());
        if (d < best) {
            best = d;
            found->curve = curve;
            found->parameter = curve->domain(0)->hi;
        }
    }
    if (found->curve)
        found->updatePoint();
    if (best >= tol) {
        delete found;
        return nullptr;
    }
    return found;
}

int findNearestCurveEnd(const Vector *point, ZQ::List<CParametricGeometry *> &curves, int &orientation, double tol)
{
    int result = -1;
    orientation = 1;
    double best = 1e10;
    for (int i = 0; i < curves.size(); ++i) {
        double d = distance(*point, curves[i]->startPoint());
        if (d < tol && d < best) {
            result = i;
            best = d;
            orientation = 1;
        }
        d = distance(*point, curves[i]->endPoint());
        if (d < tol && d < best) {
            result = i;
            best = d;
            orientation = -1;
        }
    }
    return result;
}

int findContinuingCurveWithCusp(CParametricGeometry *chain, ZQ::List<CParametricGeometry *> &curves,
                                int &orientation, double tol, bool &reversesDirection)
{
    int result = -1;
    orientation = 1;
    reversesDirection = false;
    double best = 1e10;
    const Vector E = chain->endPoint(), B = chain->startPoint();
    // The tangents are normalised so the dot products below are cosines; a threshold of 0.9 is
    // about 25.8 degrees.
    const Vector TE = normalizedVector(chain->endTangent()), TB = normalizedVector(chain->startTangent());
    // One test: the candidate end `end` against the chain point; `turn` tells whether its unit
    // tangent turns back there.
    auto test = [&](int i, const Vector &chainPoint, const Vector &end, int sense, bool turn) {
        const double d = distance(chainPoint, end);
        if (d < tol && d < best) {
            result = i;
            best = d;
            orientation = sense;
            reversesDirection = turn;
        }
    };
    // At the chain end E, a candidate that starts there runs with the chain (+1) and turns back
    // when its start tangent opposes TE. A candidate that ends there is walked backwards (-1), so
    // its reversed end tangent opposes TE exactly when endTangent·TE > 0.9.
    for (int i = 0; i < curves.size(); ++i) {
        CParametricGeometry *c = curves[i];
        test(i, E, c->startPoint(), 1, dotProduct(normalizedVector(c->startTangent()), TE) < -0.9);
        test(i, E, c->endPoint(), -1, dotProduct(normalizedVector(c->endTangent()), TE) > 0.9);
    }
    // At the chain start B the roles swap: a start at B is walked backwards into the chain (-1),
    // and an end at B runs into it (+1). best is shared with the first loop, so a match at B
    // replaces a match at E only when it is strictly nearer.
    for (int i = 0; i < curves.size(); ++i) {
        CParametricGeometry *c = curves[i];
        test(i, B, c->startPoint(), -1, dotProduct(normalizedVector(c->startTangent()), TB) > 0.9);
        test(i, B, c->endPoint(), 1, dotProduct(normalizedVector(c->endTangent()), TB) < -0.9);
    }
    return result;
}

int findContinuingCurve(CParametricGeometry *chain, ZQ::List<CParametricGeometry *> &curves, int &orientation,
                        double tol)
{
    bool turnsBack = false;
    return findContinuingCurveWithCusp(chain, curves, orientation, tol, turnsBack);
}

bool withinLineAngle(const Vector *a, const Vector *b, double maxAngle)
{
    // The cosine is clamped so that rounding just outside [-1, 1] cannot make acos return NaN. An
    // angle past 90 degrees folds to its supplement, so 170 degrees counts as 10.
    const double c = std::min(1.0, std::max(-1.0, cosAngle(*a, *b)));
    double angle = std::acos(c);
    if (angle >= 0.5 * M_PI)
        angle = M_PI - angle;
    return angle * 180.0 / M_PI < maxAngle;
}

int findContinuingCurveByAngle(const Vector *point, const Vector *direction, ZQ::List<CParametricGeometry *> &curves,
                               int &orientation, double tol, double maxAngle, CParametricGeometry *exclude)
{
    int result = -1;
    orientation = 1;
    // There is no distance ranking: every qualifying end overwrites the result.
    for (int i = 0; i < curves.size(); ++i) {
        CParametricGeometry *c = curves[i];
        if (c == exclude)
            continue;
        Vector tangent = c->startTangent();
        if (distance(*point, c->startPoint()) < tol && withinLineAngle(direction, &tangent, maxAngle)) {
            result = i;
            orientation = 1;
        }
        tangent = c->endTangent();
        if (distance(*point, c->endPoint()) < tol && withinLineAngle(direction, &tangent, maxAngle)) {
            result = i;
            orientation = -1;
        }
    }
    return result;
}

ZQ::List<CParametricGeometry *> chainCurves(ZQ::List<CParametricGeometry *> &curves, double tol, double maxAngle)
{
    ZQ::List<CParametricGeometry *> result;
    // Closed curves leave the list first, each wrapped alone, so they never join an open chain.
    for (int i = 0; i < curves.size();) {
        if (curves[i]->isClosedU()) {
            ZQ::List<CParametricGeometry *> alone;
            alone.append(curves[i]);
            result.append(compositeOf(alone));
            curves.removeAt(i);
        } else {
            ++i;
        }
    }
    while (curves.size() > 0) {
        ZQ::List<CParametricGeometry *> chain;
        chain.append(curves[0]);
        curves.removeAt(0);
        int orientation = 1;
        bool flipped = false;
        // flipped records that the last curve was joined by its end (orientation -1). Its free end
        // is then its start, and travel continues along its negated start tangent.
        for (;;) {
            CParametricGeometry *last = chain.last();
            const Vector point = flipped ? last->startPoint() : last->endPoint();
            const Vector direction = flipped ? negatedVector(last->startTangent()) : last->endTangent();
            const int e = findContinuingCurveByAngle(&point, &direction, curves, orientation, tol, maxAngle, last);
            if (e < 0)
                break;
            flipped = orientation == -1;
            chain.append(curves[e]);
            curves.removeAt(e);
        }
        // When growing backwards from chain[0], a candidate joined by its start meets the chain
        // head on, so it runs reversed and its free end is its end; hence flipped = orientation ==
        // 1.
        flipped = false;
        for (;;) {
            CParametricGeometry *first = chain[0];
            const Vector point = flipped ? first->endPoint() : first->startPoint();
            const Vector direction = flipped ? negatedVector(first->endTangent()) : first->startTangent();
            const int e = findContinuingCurveByAngle(&point, &direction, curves, orientation, tol, maxAngle, first);
            if (e < 0)
                break;
            flipped = orientation == 1;
            chain.append(curves[e], true);
            curves.removeAt(e);
        }
        result.append(compositeOf(chain));
    }
    return result;
}

CCompositeCurve *growCompositeCurve(ZQ::List<CParametricGeometry *> &curves, double minLength, double tol,
                                    bool bridgeGaps, bool keepReversals)
{
    CCompositeCurve *composite = new CCompositeCurve();
    int seed = 0;
    double best = 0.0;
    for (int i = 0; i < curves.size();) {
        // Curves below minLength leave the list without being deleted. The seed is the first of
        // the longest curves, or index 0 when every length is 0.
        const double L = estimatedCurveLength(curves[i], 20, false);
        if (L < minLength) {
            curves.removeAt(i);
            continue;
        }
        if (L > best) {
            best = L;
            seed = i;
        }
        ++i;
    }
    if (curves.size() == 0)
        return composite;
    int index = seed;
    // Members are re-sorted before each search reads the composite's ends. Without keepReversals,
    // a turning candidate is removed and the search repeats, so the loop stops only when no end
    // lies within tol.
    while (index >= 0) {
        composite->addMember(curves[index], false);
        curves.removeAt(index);
        composite->sortMembers(false);
        int orientation = 1;
        bool turnsBack = false;
        index = findContinuingCurveWithCusp(composite, curves, orientation, tol, turnsBack);
        while (index >= 0 && turnsBack && !keepReversals) {
            curves.removeAt(index);
            index = findContinuingCurveWithCusp(composite, curves, orientation, tol, turnsBack);
        }
    }
    composite->sortCurves(false, bridgeGaps);
    return composite;
}

CCompositeCurve *longestCurveChain(ZQ::List<CParametricGeometry *> &curves, double tol)
{
    if (curves.size() == 0)
        return nullptr;
    ZQ::List<CParametricGeometry *> kept;
    kept.append(curves[0]);
    // Of any coinciding curves, the earliest survives. kept is a separate list, so chainCurves
    // empties it and leaves the caller's list untouched.
    for (int i = 1; i < curves.size(); ++i) {
        bool duplicate = false;
        for (int k = 0; k < kept.size() && !duplicate; ++k)
            duplicate = curvesCoincide(curves[i], kept[k], 0.5 * tol, 10);
        if (!duplicate)
            kept.append(curves[i]);
    }
    // withinLineAngle never measures more than 90 degrees, so 160 accepts every tangent and the
    // chains are joined by end proximity alone.
    ZQ::List<CParametricGeometry *> chains = chainCurves(kept, tol, 160.0);
    int longest = -1;
    double best = 0.0;
    // Comparing strictly from 0 keeps the first of equal lengths. When every length is 0, longest
    // stays at -1 and every chain is deleted below.
    for (int i = 0; i < chains.size(); ++i) {
        const double L = chains[i]->length();
        if (L > best) {
            best = L;
            longest = i;
        }
    }
    for (int i = 0; i < chains.size(); ++i)
        if (i != longest)
            delete chains[i];
    return longest < 0 ? nullptr : static_cast<CCompositeCurve *>(chains[longest]);
}

NurbsSurf *curveFromLongestChain(ZQ::List<CParametricGeometry *> &curves, double tol)
{
    CCompositeCurve *chain = longestCurveChain(curves, tol);
    if (!chain)
        return nullptr;
    NurbsSurf *fit = facetAndFitCurve(chain, tol, 5, true);
    delete chain;
    if (!fit)
        return nullptr;
    // The fit is marked layer 1 before the sub-curve attempt, so it keeps that mark when
    // subSurface fails.
    if (fit->uKnots && fit->uKnots->endCondition == knots::CyclicEnd) {
        fit->layer = 1;
        NurbsSurf *open = subSurface(fit, fit->startU(), fit->endU());
        if (open) {
            open->layer = 3;
            delete fit;
            return open;
        }
    }
    return fit;
}
