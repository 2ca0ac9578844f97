// Four-sided patches of a face from its poly-line sides: ordering into a loop, thinning to
// the grid points with directions, compatible opposite sides, the fit to the edges' cubic
// curves and the patch construction.

#include "net/grid_loop_patch.h"

#include <cmath>
#include <iostream>

#include "net/edge_curves.h"
#include "net/grid_point.h"
#include "containers/messpunkt.h"
#include "nurbs/constraint.h"
#include "nurbs/curve_utilities.h"
#include "nurbs/knot_vector_curves.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/single_constraint.h"
#include "nurbs/control_polygon_lengths.h"
#include "nurbs/curve_loops.h"
#include "toolbox/surface_from_loop.h"

namespace {

// Null for any geometry that is no NurbsSurf.
NurbsSurf *curveOf(CParametricGeometry *g) { return dynamic_cast<NurbsSurf *>(g); }

// The sides chained head to tail within half the shortest control-polygon length: `ordered`
// holds the four curves, each turned to run along the loop, `inputIndex` the position each
// had in the input.  False ("order Curve Loops failed" when they do not close; silently for
// another number of sides or a side that is no NurbsSurf curve) with the curves unchanged.
bool orderGridLoop(ZQ::Array<CParametricGeometry *> &curves, ZQ::Array<NurbsSurf *> &ordered,
                   ZQ::Array<int> &inputIndex, ZQ::Array<int> &orientation)
{
    Vector lengths;
    controlPolygonLengths(curves, lengths);
    // The first length seeds the minimum. Example: lengths 10, 4, 8 and 6 give a closing tolerance
    // of 2.
    double shortest = 0.0;
    for (int i = 0; i < curves.count; ++i)
        if (i == 0 || lengths[i] < shortest)
            shortest = lengths[i];
    ZQ::Array<CParametricGeometry *> chain;
    if (orderCurveLoops(curves, chain, orientation, 0.5 * shortest, &inputIndex) != 0) {
        std::cout << "order Curve Loops failed" << std::endl;
        return false;
    }
    if (chain.count != 4)
        return false;
    // Every side is checked before any is reversed, so a refusal leaves all curves untouched.
    for (int i = 0; i < 4; ++i)
        if (!curveOf(chain.items[i]))
            return false;
    for (int i = 0; i < 4; ++i) {
        NurbsSurf *c = curveOf(chain.items[i]);
        // The caller's own curve objects are reversed in place.
        if (orientation.items[i] != 1)
            c->reverse(0);
        ordered.append(c);
    }
    return true;
}

Vector pointOf(const CVertex<float, 3> *p) { return Vector(p->coords[0], p->coords[1], p->coords[2]); }

Vector vectorOf(const CVector<float, 3> &v) { return Vector(v.coords[0], v.coords[1], v.coords[2]); }

// The u knot vector of degree p, uniform and clamped over [0, 1], for n + 1 control points.
knots *uniformKnots(int n, int p) { return new knots(n, p, 0.0, 1.0, knots::ClampedEnd, knots::Uniform); }

}  // namespace

bool directionPointsIntoLoop(const Tamsid::CGridPoint *point, const GridSideLists &pointLists)
{
    CVector<float, 3> d;
    if (!point->getDirection1(d) && !point->getDirection2(d))
        return false;
    const Vector c = vectorOf(d);
    const Vector P = pointOf(point);
    // a is the unit normal of the cutting plane; the plane contains both the direction and the
    // surface normal. The length floor keeps the division finite when the direction is parallel to
    // the normal.
    Vector a = crossProduct(vectorOf(point->getNormal()), c);
    const double length = std::sqrt(dotProduct(a, a));
    a.divideBy(length > 2.2e-16 ? length : 2.2e-16);

    // The boundary polygon: every side without its last point, closed at its first point.
    ZQ::List<const Tamsid::CGridPoint *> polygon;
    for (int s = 0; s < pointLists.count; ++s)
        for (int k = 0; k + 1 < pointLists[s].count; ++k)
            polygon.append(pointLists[s][k]);
    if (pointLists.count > 0 && pointLists[0].count > 0)
        polygon.append(pointLists[0][0]);

    bool crossed = false;
    double nearest = 0.0;
    for (int k = 0; k + 1 < polygon.count; ++k) {
        const Tamsid::CGridPoint *g = polygon[k], *l = polygon[k + 1];
        // Edges that touch the point itself are skipped so the point's own sides do not count as
        // crossings.
        if (g == point || l == point)
            continue;
        const Vector G = pointOf(g), L = pointOf(l);
        const double eg = dotProduct(vectorDifference(G, P), a);
        const double el = dotProduct(vectorDifference(L, P), a);
        // eg and el are the signed distances of the edge's ends from the plane. A product below
        // 0.0001 means the edge straddles the plane or ends on it.
        if (!(eg * el < 0.0001))
            continue;
        const Vector along = vectorDifference(L, G);
        const double slope = dotProduct(along, a);
        if (slope == 0.0)
            continue;  // a segment parallel to the plane has no single crossing
        const double s = -eg / slope;
        Vector X(3);
        for (int i = 0; i < 3; ++i)
            X[i] = G[i] + s * along[i];
        // w is how far ahead of the point the crossing lies along the direction. Keeping the
        // smallest w means a single crossing behind the point (negative w) gives false.
        const double w = dotProduct(vectorDifference(X, P), c);
        if (!crossed || w < nearest)
            nearest = w;
        crossed = true;
    }
    return crossed && nearest > 0.0001;
}

bool keepControlPoints(NurbsSurf *curve, const ZQ::Set<int> &drop)
{
    ZQ::List<Vector> kept;
    for (int i = 0; i < curve->nuCtrlPts(); ++i) {
        int index = i;
        if (!drop.findElement(index))
            kept.append(curve->cartesianControlPointValue(i, 0));
    }
    if (kept.count < 2)
        return false;
    knots *k = uniformKnots(kept.count - 1, 1);
    NurbsSurf polyline(k, nullptr);
    delete k;
    for (int i = 0; i < kept.count; ++i)
        polyline.setControlPoint(i, 0, kept[i]);
    // The curve takes the definition of the degree-1 poly-line built from the kept points.
    curve->assign(polyline);
    return true;
}

bool makeCompatibleCurves(NurbsSurf *A, NurbsSurf *B, NurbsSurf *&a, NurbsSurf *&b, int bound)
{
    a = nullptr;
    b = nullptr;
    if (!A || !B)
        return false;
    Vector legsA, legsB;
    // legsA and legsB receive the length of each leg.
    const double LA = A->curveLength(&legsA);
    const double LB = B->curveLength(&legsB);
    if (!(LA >= 1e-8 && LB >= 1e-8))
        return false;
    ZQ::Set<double> fractions;
    fractions.insert(0.0);
    fractions.insert(1.0);
    const Vector *legs[2] = {&legsA, &legsB};
    const double total[2] = {LA, LB};
    // Each curve contributes the length fraction at the end of every leg but its last; the set
    // drops repeats. Example: A with legs 3 and 1 gives 0.75, and B with legs 1 and 1 gives 0.5,
    // so the fractions are 0, 0.5, 0.75 and 1.
    for (int c = 0; c < 2; ++c) {
        double sum = 0.0;
        for (int i = 0; i + 1 < legs[c]->n; ++i) {
            sum += (*legs[c])[i];
            const double f = sum / total[c];
            fractions.insert(f < 1.0 ? f : 1.0);
        }
    }
    chordLengthKnots(A);
    chordLengthKnots(B);

    const int nA = A->nuCtrlPts(), nB = B->nuCtrlPts();
    const double gap = (nA > 5 * nB || nB > 5 * nA) ? 0.0005 : 0.025;
    ZQ::List<double> f;
    for (int i = 0; i < fractions.count; ++i)
        f.append(*fractions.items[i]);
    ZQ::List<double> thinned;
    for (int i = 0; i < f.count; ++i) {
        // Entries 0 and 1 and the last entry are always kept; any other is dropped when it lies
        // closer than gap to the last kept one. Example with gap 0.025: 0, 0.01, 0.02, 0.5, 1
        // thins to 0, 0.01, 0.5, 1, so s = 3.
        const bool examined = i >= 2 && i < f.count - 1;
        if (examined && f[i] - thinned.last() < gap)
            continue;
        thinned.append(f[i]);
    }
    const int s = thinned.count - 1;
    // At least two fractions are needed for two control points.
    if (s < 1)
        return false;

    NurbsSurf *source[2] = {A, B};
    NurbsSurf *made[2];
    knots *k = uniformKnots(s, bound < s ? bound : s);
    for (int c = 0; c < 2; ++c) {
        NurbsSurf *curve = new NurbsSurf(k, nullptr);
        NurbsSurf *from = source[c];
        const int last = from->nuCtrlPts() - 1;
        const double lo = from->startU(), hi = from->endU();
        // The end control points are copied exactly. Interior points are sampled on each source at
        // the fraction mapped into its own parameter range.
        curve->setControlPoint(0, 0, from->cartesianControlPointValue(0, 0));
        curve->setControlPoint(s, 0, from->cartesianControlPointValue(last, 0));
        for (int i = 1; i < s; ++i)
            curve->setControlPoint(i, 0, from->evalPoint(lo + thinned[i] * (hi - lo), 0.0));
        made[c] = curve;
    }
    delete k;
    a = made[0];
    b = made[1];
    return true;
}

NurbsSurf *fitCurveToTarget(NurbsSurf *curve, CParametricGeometry *target)
{
    Vector g;
    curve->uKnots->greville(g);
    const int n = curve->nuCtrlPts();
    for (int i = 0; i < n; ++i) {
        const Vector p = curve->cartesianControlPointValue(i, 0);
        const bool end = i == 0 || i == n - 1;
        // End points are fixed, so they get a zero tangent.
        const Vector t = end ? Vector(3) : curve->unitTangent(g[i]);
        curve->replaceConstraint(
            new CIJSingleConstraint(curve, i, 0, p, t, end ? SingleFixType::fixed : SingleFixType::inPlane));
    }
    // Five samples per control point, plus one. Example: 4 control points give 21 evenly spaced
    // parameter samples from the start to the end of the target.
    const int N = 5 * n;
    const double lo = target->startU(), hi = target->endU();
    CMessPunktArray samples;
    for (int i = 0; i <= N; ++i)
        samples.append(MessPunkt(target->pointAt(lo + (hi - lo) * i / N, 0.0), Vector(2)));
    CMessPunktSubset data(samples);
    data.selectAll();
    return fitCurveHeldInNormalPlanes(curve, data, curve->uKnots->p);
}

NurbsSurf *surfaceFromGridLoop(ZQ::Array<CParametricGeometry *> &sideCurves, const GridSideLists &pointLists,
                               int degreeBound, ZQ::Array<CParametricGeometry *> *targets)
{
    ZQ::Array<NurbsSurf *> side;
    ZQ::Array<int> inputIndex, orientation;
    if (!orderGridLoop(sideCurves, side, inputIndex, orientation))
        return nullptr;

    // The grid points of every side in loop order, turned with their curve.
    GridSideLists loopPoints;
    for (int i = 0; i < 4; ++i) {
        // inputIndex maps loop position to input position. An index outside pointLists gives an
        // empty point list for that side.
        const int from = inputIndex.items[i];
        ZQ::List<Tamsid::CGridPoint *> copy;
        if (from >= 0 && from < pointLists.count) {
            const ZQ::List<Tamsid::CGridPoint *> &source = pointLists[from];
            for (int k = 0; k < source.count; ++k)
                copy.append(source[orientation.items[i] != 1 ? source.count - 1 - k : k]);
        }
        loopPoints.append(copy);
    }

    // Thinning: an interior point stays when it carries both directions or its direction
    // points into the face.
    for (int i = 0; i < 4; ++i) {
        const ZQ::List<Tamsid::CGridPoint *> &points = loopPoints[i];
        ZQ::Set<int> drop;
        // End points of a side are never dropped. The indices are control-point indices of side i,
        // so its points must match the curve's control points one for one.
        for (int k = 1; k + 1 < points.count; ++k) {
            const Tamsid::CGridPoint *p = points[k];
            if ((p->direction1Set && p->direction2Set) || directionPointsIntoLoop(p, loopPoints))
                continue;
            int index = k;
            drop.insert(index);
        }
        if (drop.count > 0)
            keepControlPoints(side.items[i], drop);
    }

    // The loop runs 0, 1, 2, 3 head to tail. Reversing sides 2 and 3 makes each run the same way
    // as its opposite side before the pairs 0–2 and 1–3 are matched.
    side.items[2]->reverse(0);
    side.items[3]->reverse(0);
    NurbsSurf *A[4] = {nullptr, nullptr, nullptr, nullptr};
    if (!makeCompatibleCurves(side.items[0], side.items[2], A[0], A[2], 3) ||
        !makeCompatibleCurves(side.items[1], side.items[3], A[1], A[3], 3)) {
        // Either pair may already have been made when the other fails. Deleting the null entries
        // does nothing.
        for (NurbsSurf *c : A)
            delete c;
        return nullptr;
    }
    if (targets) {
        for (int i = 0; i < 4; ++i) {
            const int from = inputIndex.items[i];
            // Targets follow the input order of the side curves, not the loop order.
            CParametricGeometry *target = from >= 0 && from < targets->count ? targets->items[from] : nullptr;
            if (target)
                fitCurveToTarget(A[i], target);
        }
    }

    ZQ::Array<CParametricGeometry *> loop;
    for (NurbsSurf *c : A)
        loop.append(c);
    NurbsSurf *patch = surfaceFromCurveLoop(loop, 1, 1, nullptr);
    if (patch) {
        const int nU = patch->nuCtrlPts() - 1, nV = patch->nvCtrlPts() - 1;
        // Each degree is min(degreeBound, max(n, 1)). Example: 4 × 3 control points give nU = 3
        // and nV = 2; with degreeBound 3 that yields degrees 3 and 2. Only the knots are replaced;
        // the control points stay.
        const int pU = degreeBound < (nU > 1 ? nU : 1) ? degreeBound : (nU > 1 ? nU : 1);
        const int pV = degreeBound < (nV > 1 ? nV : 1) ? degreeBound : (nV > 1 ? nV : 1);
        patch->setUKnots(uniformKnots(nU, pU));
        patch->setVKnots(uniformKnots(nV, pV));
    }
    // The compatible curves are temporaries and are deleted on every path.
    for (NurbsSurf *c : A)
        delete c;
    return patch;
}

NurbsSurf *surfaceFromMatchedLoop(ZQ::Array<CParametricGeometry *> &sideCurves)
{
    ZQ::Array<NurbsSurf *> side;
    ZQ::Array<int> inputIndex, orientation;
    if (!orderGridLoop(sideCurves, side, inputIndex, orientation))
        return nullptr;
    side.items[2]->reverse(0);
    side.items[3]->reverse(0);
    for (int s = 0; s < 2; ++s) {
        NurbsSurf *first = side.items[s], *second = side.items[s + 2];
        if (first->nuCtrlPts() == second->nuCtrlPts())
            continue;
        // The side with fewer control points is rebuilt on the knots of its opposite side.
        const int replaced = first->nuCtrlPts() < second->nuCtrlPts() ? s : s + 2;
        NurbsSurf *old = side.items[replaced];
        NurbsSurf *model = side.items[replaced == s ? s + 2 : s];
        bool ok = false;
        NurbsSurf *rebuilt = convertWithKnotVector(old, model->uKnots, 0.01, ok);
        if (!rebuilt)
            return nullptr;
        side.items[replaced] = rebuilt;
        bool present = false;
        // Every entry of the old curve is taken out of the caller's array. The rebuilt curve is
        // added once unless it is already there. The old curve is deleted only after that, so the
        // array holds no deleted pointer.
        for (int i = 0; i < sideCurves.count; ++i) {
            if (sideCurves.items[i] == old) {
                sideCurves.removeAt(i);
                --i;
            } else if (sideCurves.items[i] == rebuilt) {
                present = true;
            }
        }
        if (!present)
            sideCurves.append(rebuilt);
        delete old;
    }
    ZQ::Array<CParametricGeometry *> loop;
    for (int i = 0; i < 4; ++i)
        loop.append(side.items[i]);
    return surfaceFromCurveLoop(loop, 1, 1, nullptr);
}
