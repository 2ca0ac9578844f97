/*
 * Merges two NURBS surfaces that meet along a whole side each into one surface, and removes or
 * reworks the knot at their joint. forceRemoveKnot turns both inputs into a common position (joint
 * at the first's u = end and the second's u = start) and records undo steps. It then unifies
 * degrees and v knots and copies both control nets into one surface. forceRemove runs that merge
 * on copies and judges from the speed ratio and tangent angle whether the joint knot may go. It
 * can pull the joint line back with CRelocateIsoParametricLine, then cuts at the joint and replays
 * the undo steps on each half. mergedKnotGreville instead re-interpolates iso-curves over a
 * thinned knot vector.
 */
#include "net/surface_join.h"

#include <cmath>
#include <iostream>

#include "containers/array.h"
#include "net/two_surface_match.h"
#include "nurbs/boundary_curves.h"
#include "nurbs/collocation.h"
#include "nurbs/curve_subset.h"
#include "nurbs/knot_merge.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/join_curves.h"
#include "nurbs/surface_frame.h"

namespace {

// Removes up to count copies of the u knot at the joint within the tolerance 1000;
// says so when fewer went out.
void removeJointKnot(NurbsSurf *s, double joint, int count) {
    double u = joint;
    const int span = s->uKnots->findSpan(u);
    int removed = 0;
    s->removeKnot(span, count, removed, 1000.0);
    if (removed != count)
        std::cout << "forceRemove: failed to remove the knot " << count << " time, r=" << removed << std::endl;
}

// Turns s so that its joint side becomes the side target (4: u = end, 3: u = start):
// sides 1 and 2 by exchanging u and v, then u reversed where needed.  The undo steps
// are appended in replay order.  Any other side changes nothing.
void turnJointSide(NurbsSurf *s, int side, int target, ZQ::List<Etrafo> &steps) {
    // Sides outside 1..4 leave s untouched and record no step.
    if (side < 1 || side > 4) return;
    const bool swap = side == 1 || side == 2;
    if (swap) {
        s->swapUV();
        // After the exchange, side 1 (v = start) is the u = start side 3 and side 2 is side 4.
        side += 2;
    }
    // Example: side 1 with target 4 becomes 3 after the swap, so u is reversed. The steps read
    // etReverseU then etSwapUV, undoing the last turn first.
    const bool reverse = side != target;
    if (reverse) {
        s->reverse(0);
        steps.append(etReverseU);
    }
    if (swap) steps.append(etSwapUV);
}

}  // namespace

NurbsSurf *forceRemoveKnot(NurbsSurf *first, int firstSide, NurbsSurf *second, int secondSide,
                           ZQ::List<Etrafo> &steps, bool remove, double *joint, double *ratio, int count) {
    if (!first || !second || !first->uKnots || !first->vKnots || !second->uKnots || !second->vKnots) return nullptr;

    turnJointSide(first, firstSide, 4, steps);
    steps.append(etSecondSurface);
    const int separator = steps.count - 1;
    turnJointSide(second, secondSide, 3, steps);

    // v of the second runs the way of the first's.  This is decided (and the second
    // reversed) before the v knots are merged, so that the merged knots fit both.
    const Vector e = first->evalPoint(first->endU(), first->startV());
    const Vector d = second->evalPoint(second->startU(), second->startV());
    const Vector c = second->evalPoint(second->startU(), second->endV());
    Vector su1(3), sv1(3), n1(3), su2(3), sv2(3), n2(3);
    surfaceFrame(first, first->endU(), first->startV(), su1, sv1, n1);
    // Chooses which v end of the second sits at the first's (end u, start v) corner, so both
    // frames are taken at the same point of the joint.
    const bool startsTogether = norm(vectorDifference(e, d)) < norm(vectorDifference(e, c));
    surfaceFrame(second, second->startU(), startsTogether ? second->startV() : second->endV(), su2, sv2, n2);
    // Opposite v tangents at the shared corner mean the second's v runs against the first's.
    if (dotProduct(sv1, sv2) < 0.0) {
        second->reverse(1);
        steps.insert(etReverseV, separator);
    }
    // Example: |Su| of 3 on the first and 2 on the second gives 1.5, which jointKnotRemovable
    // rejects because its bounds are strict.
    if (ratio) *ratio = norm(su1) / norm(su2);

    unifyDegreesOfPair(first, second, 0);
    unifyDegreesOfPair(first, second, 1);
    ZQ::Array<CParametricGeometry *> pair;
    pair.append(first);
    pair.append(second);
    classicKnotMerge(pair, 1);
    // Copying the control nets side by side needs equal v degree and count and equal u degree;
    // otherwise there is no result.
    if (first->vKnots->p != second->vKnots->p || first->vKnots->n != second->vKnots->n ||
        first->uKnots->p != second->uKnots->p)
        return nullptr;

    // The u knot vector comes from the two v = start boundary curves joined end to end.
    ZQ::Array<CParametricGeometry *> boundaries;
    boundaries.append(isoCurve(first, first->startV(), 3));
    boundaries.append(isoCurve(second, second->startV(), 3));
    NurbsSurf *joined = nullptr;
    if (boundaries.items[0] && boundaries.items[1]) {
        CCurveSubset both(boundaries);
        both.selectAll();
        ZQ::Array<int> orientation;
        orientation.append(1);
        orientation.append(1);
        joined = concatCurves(both, orientation, 1e-5, false, true);
    }
    const int nu1 = first->nuCtrlPts(), nu2 = second->nuCtrlPts(), nv = first->nvCtrlPts();
    NurbsSurf *result = nullptr;
    // The shared column counts once, so the joined curve must have nu1 + nu2 - 1 control points.
    // For example, 5 and 4 columns give 8, and any other count leaves the result null.
    if (joined && joined->nuCtrlPts() == nu1 + nu2 - 1) {
        result = new NurbsSurf(joined->uKnots, first->vKnots);
        double w = 1.0;
        for (int M = 0; M < nv; ++M)
            for (int L = 0; L < nu1 + nu2 - 1; ++L) {
                // Columns below nu1 come from the first; column L ≥ nu1 is the second's column L -
                // nu1 + 1, which skips its column 0, the one that coincides with the first's last.
                const Vector p = L < nu1 ? first->pointAndWeight(L, M, w) : second->pointAndWeight(L - nu1 + 1, M, w);
                result->setControlPointWeighted(L, M, p, w);
            }
        // The joint parameter is read from the merged u knots at nu1, the number of the first's
        // columns.
        const double at = result->uKnots->spanLengthSum(nu1);
        if (joint) *joint = at;
        if (remove) removeJointKnot(result, at, count);
        // The weights of both inputs were copied, so the rational flag is worked out again.
        result->rational = NurbsSurf::isRational(result);
    }
    // The joined curve and both boundary curves belong to this function and are deleted on every
    // path, also when they are null.
    delete joined;
    delete boundaries.items[0];
    delete boundaries.items[1];
    return result;
}

void applyEtrafo(Etrafo step, NurbsSurf *piece, NurbsSurf *source) {
    NurbsSurf *pair[2] = {piece, source};
    for (NurbsSurf *s : pair) {
        // etSecondSurface matches none of the three tests and so changes neither surface.
        if (!s) continue;
        if (step == etSwapUV) s->swapUV();
        if (step == etReverseU) s->reverse(0);
        if (step == etReverseV) s->reverse(1);
    }
}

bool jointKnotRemovable(double ratio, double angleDegrees, bool constrained) {
    // An angle of exactly 20 degrees still passes; a ratio of exactly 1.5 or 2/3 does not.
    return ratio > 2.0 / 3.0 && ratio < 1.5 && !constrained && !(angleDegrees > 20.0);
}

bool forceRemove(NurbsSurf *A, NurbsSurf *B, int sideA, int sideB, int removals) {
    if (!A || !B || !A->uKnots || !A->vKnots || !B->uKnots || !B->vKnots) return false;
    // Any boundary position on either surface forbids the knot removal.
    const bool constrained = A->boundaryPositions()->count > 0 || B->boundaryPositions()->count > 0;
    // The original domains are saved so that each half gets back its own parameter ranges at the
    // end.
    const Interval domainA[2] = {*A->domain(0), *A->domain(1)};
    const Interval domainB[2] = {*B->domain(0), *B->domain(1)};

    // The merge turns, raises and re-knots its inputs: it works on copies, so that A
    // and B change only when the whole operation succeeds.
    NurbsSurf a(*A), b(*B);
    ZQ::List<Etrafo> steps;
    double joint = 0.0, ratio = 0.0;
    // No removal yet, with remove false: the knot goes only once ratio and angle have been judged
    // below.
    NurbsSurf *merged = forceRemoveKnot(&a, sideA, &b, sideB, steps, false, &joint, &ratio, 1);
    if (!merged) return false;

    const Vector a1 = a.derivativeU(a.endU(), a.startV()), b1 = b.derivativeU(b.startU(), b.startV());
    const Vector a2 = a.derivativeU(a.endU(), a.endV()), b2 = b.derivativeU(b.startU(), b.endV());
    // Mean of the angles between the u derivatives across the joint at both v ends, in degrees.
    // For example, 0.1 and 0.3 radians give 0.2 rad ≈ 11.5°, which is allowed.
    const double angle = (angleBetween(a1, b1) + angleBetween(a2, b2)) * 0.5 / M_PI * 180.0;
    const bool ok = jointKnotRemovable(ratio, angle, constrained);

    if (removals > 0 && ok) {
        removeJointKnot(merged, joint, removals);
        // Side 4 of the turned copy a is the old joint line, the target of the relocation.
        NurbsSurf *oldJoint = getBoundaryCurveWithConstraints(&a, 4);
        if (oldJoint) {
            CRelocateIsoParametricLine relocation(merged, oldJoint, joint);
            relocation.run();
        }
        delete oldJoint;
    }

    NurbsSurf *pieceA = subSurface(merged, merged->startU(), joint);
    NurbsSurf *pieceB = subSurface(merged, joint, merged->endU());
    delete merged;
    if (!pieceA || !pieceB) {
        delete pieceA;
        delete pieceB;
        return false;
    }
    // The knot may not go: the halves are matched to tangent continuity along the joint instead.
    if (removals > 0 && !ok)
        matchSurfacesAlongSides(pieceA, pieceB, uvEast, uvWest, 0.001, 0.001);
    NurbsSurf *piece = pieceA;
    // Steps before etSecondSurface undo the first surface's turns on pieceA; later steps apply to
    // pieceB.
    for (int k = 0; k < steps.count; ++k) {
        if (steps.items[k] == etSecondSurface)
            piece = pieceB;
        else
            applyEtrafo(steps.items[k], piece, nullptr);
    }
    pieceA->uKnots->setRange(domainA[0].lo, domainA[0].hi);
    pieceA->vKnots->setRange(domainA[1].lo, domainA[1].hi);
    pieceB->uKnots->setRange(domainB[0].lo, domainB[0].hi);
    pieceB->vKnots->setRange(domainB[1].lo, domainB[1].hi);
    // A and B are written only here, after every step has succeeded.
    A->assign(*pieceA);
    B->assign(*pieceB);
    delete pieceA;
    delete pieceB;
    return true;
}

// ---------------------------------------------------------------------------
// Relocation of the joint line

CRelocateIsoParametricLine::CRelocateIsoParametricLine(NurbsSurf *surfaceIn, NurbsSurf *curveIn, double jointIn)
    : CConjugateGradient(0, true), point(3), curvePoint(3), surface(surfaceIn), curve(curveIn), joint(jointIn),
      value(-1.0), firstRow(0), endRow(0), rowCount(0), span(0), multiplicity(0) {
    // The compared parameters are the points where the curve's u basis functions peak.
    curve->uKnots->basisMaxima(samples);
    const int p = surface->uKnots->p;
    double u = joint;
    span = surface->uKnots->findSpan(u);
    multiplicity = surface->uKnots->multiplicityOf(joint);
    // Rows changed by a removal of the joint knot. For example, p = 3, multiplicity 1 and span 7
    // give rowCount 3 and rows 4 to 6.
    rowCount = p - multiplicity + 1;
    firstRow = span - p;
    endRow = firstRow + rowCount;
    const int nv = surface->nvCtrlPts();
    // Three unknowns per control point of those rows, in the layout of the unknowns field, filled
    // from the surface's current points.
    unknowns.resize(3 * nv * rowCount, true);
    for (int i = firstRow; i < endRow; ++i)
        for (int j = 0; j < nv; ++j) {
            surface->cartesianControlPoint(i, j, point);
            for (int k = 0; k < 3; ++k) unknowns[3 * j + 3 * nv * (i - firstRow) + k] = point[k];
        }
    setSize(unknowns.n);
    m_bFiniteDifferences = true;
    // The minimiser stops once the objective reaches the stop value, which means a mean distance
    // of about 0.001 per sample.
    m_fTarget = stopValue();
}

CRelocateIsoParametricLine::~CRelocateIsoParametricLine() {}

void CRelocateIsoParametricLine::onIteration(Vector &, Vector &) {}

double CRelocateIsoParametricLine::stopValue() const { return 0.5 * samples.n * (0.001 * 0.001); }

void CRelocateIsoParametricLine::writeRows(const Vector &t) {
    const int nv = surface->nvCtrlPts();
    for (int i = firstRow; i < endRow; ++i)
        for (int j = 0; j < nv; ++j) {
            for (int k = 0; k < 3; ++k) point[k] = t[3 * j + 3 * nv * (i - firstRow) + k];
            surface->setCartesianControlPointAt(i, j, point);
        }
}

// Evaluates at x + h d and writes that point into the surface before sampling, so every call,
// trial points included, changes the merged surface.
double CRelocateIsoParametricLine::evaluate(int, Vector &, Vector &x, double h, Vector &d) {
    Vector t(x);
    for (int k = 0; k < t.n; ++k) t[k] += h * d[k];
    writeRows(t);
    value = 0.0;
    for (int s = 0; s < samples.n; ++s) {
        point = surface->evalPoint(joint, samples[s]);
        curvePoint = curve->evalPoint(samples[s], 0.0);
        value += squaredNorm(vectorDifference(point, curvePoint));
    }
    return 0.5 * value;
}

double CRelocateIsoParametricLine::run() {
    Vector x(unknowns);
    minimize(x, x.n, 0);
    // The minimiser's last evaluation may have been a trial point: the surface gets
    // the final point.
    unknowns = x;
    Vector none(x.n);
    // With h = 0, this call writes x into the rows and answers the objective there.
    return evaluate(0, none, x, 0.0, none);
}

// ---------------------------------------------------------------------------

NurbsSurf *mergedKnotGreville(NurbsSurf *surface, double uValue, int count) {
    if (!surface || !surface->uKnots) return nullptr;
    knots thinned(*surface->uKnots);
    // A copy of the u knots without count copies of uValue; the surface's own knots stay
    // unchanged.
    thinned.removeKnotAt(uValue, count);
    Vector g;
    thinned.greville(g);
    std::cout << "greville=" << g << std::endl;
    ZQ::Array<NurbsSurf *> isoCurves;
    // One iso-curve per Greville parameter of the thinned knots, taken before the parameters are
    // relocated.
    for (int k = 0; k < g.n; ++k) isoCurves.append(isoCurve(surface, g[k], 2));
    relocateInterpolationParameters(g, &thinned);
    std::cout << "uVal=" << uValue << " parameters=" << g << std::endl;
    NurbsSurf *result = interpolateWithParameters(isoCurves, 0, g, &thinned);
    // The iso-curves are deleted whether or not the interpolation succeeded.
    isoCurves.deleteAll();
    if (result) result->swapUV();
    return result;
}
