/*
 * Builds rolling-ball blend surfaces between two NURBS patches from a traced path of ball centres
 * and the contact feet on each patch. rollingBlendSurface traces where the two offset patches
 * intersect with traceAndThin, then refines each kept position by minimising CMatchBlendRadius
 * over the four foot parameters. It rebuilds the feet and the centre from that result.
 * rollingBlendSurfaceByOffsetTrace lets the tracer do the offsetting and uses the traced points
 * unchanged. Both end in skinArcs, which turns each kept position into a circular arc and skins
 * the arcs, and in appendTrimmingCurves for the curves on A and B.
 */
#include "net/rolling_blend.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iostream>

#include "containers/messpunkt.h"
#include "nurbs/circular_arc.h"
#include "nurbs/cross_boundary_curve.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/offset_geometry.h"
#include "nurbs/parametric_geometry.h"
#include "nurbs/skinning.h"
#include "toolbox/surface_intersection.h"

namespace {

// The normal length is floored so that dividing by it stays finite at degenerate points of a
// patch.
const double kLengthFloor = 2.2e-16;

// dn(N', len, n) = (N' - (N' . n) n) / len: the derivative of a unit normal n for the
// derivative N' of the unnormalised normal of length len.
Vector unitNormalDerivative(const Vector &dN, double len, const Vector &n) {
    // The part of dN along n is removed. Example: n = (0,0,1), dN = (1,0,2), len = 2 gives (0.5,
    // 0, 0).
    const double s = dotProduct(dN, n);
    Vector out(3);
    for (int k = 0; k < 3; ++k)
        out[k] = (dN[k] - s * n[k]) / len;
    return out;
}

// Keeps only the first three components.
Vector point3(const Vector &v) { return Vector(v[0], v[1], v[2]); }

// The positions of the path points a simplified polyline keeps (none for fewer than two).
void keptPathPoints(CMessPunktArray &path, double tolerance, bool closed, IntArray &kept) {
    kept.clear(false);
    if (path.count > 1) {
        // Every path point is selected, so the reduction chooses among all of them.
        CMessPunktSubset all(path);
        all.selectAll();
        reducePointSubset(all, tolerance, kept, closed);
    }
}

// The arcs from the foot on A to the foot on B about the path point of every kept position
// (null arcs left out), skinned with the first degree that gives a surface.
NurbsSurf *skinArcs(CMessPunktArray &path, CMessPunktArray &onA, CMessPunktArray &onB, const IntArray &kept,
                    bool rational, bool closed, std::initializer_list<int> degrees) {
    ZQ::Array<NurbsSurf *> arcs;
    for (int k = 0; k < kept.count; ++k) {
        const int e = kept.items[k];
        // Null arcs are skipped, so the skin may rest on fewer arcs than there are kept positions.
        if (NurbsSurf *arc = arcFromCentre(onA[e].Point.data, onB[e].Point.data, path[e].Point.data, rational))
            arcs.append(arc);
    }
    NurbsSurf *skin = nullptr;
    // The degrees are tried in the order given, and the first non-null skin wins. The arcs are
    // deleted in every case.
    for (int degree : degrees) {
        skin = skinCurvesByMidCurve(arcs, degree, closed, nullptr, 0.5, true);
        if (skin)
            break;
    }
    for (int k = 0; k < arcs.count; ++k)
        delete arcs.items[k];
    return skin;
}

// Traces the intersection of S1 and S2 (offset by *offset when given) with the step
// min(|r| / stepDivisor, stepCap), at least 1e-4, and the corrector tolerance
// max(|r| / 100, tolFloor), then thins the path with reduceTolerance and reports the
// counts.  Answers whether the path closed.
bool traceAndThin(NurbsSurf *S1, NurbsSurf *S2, double r, double stepDivisor, double stepCap, double tolFloor,
                  const Vector *start, double *offset, int maxCount, double reduceTolerance, const char *ending,
                  CMessPunktArray &path, CMessPunktArray &onA, CMessPunktArray &onB, IntArray &kept) {
    // Example: r = 2, stepDivisor 10, stepCap 0.33 gives step = min(0.2, 0.33) = 0.2 and tol =
    // max(0.02, 1e-12) = 0.02.
    const double step = std::max(std::min(std::fabs(r) / stepDivisor, stepCap), 1e-4);
    const double tol = std::max(std::fabs(r) / 100.0, tolFloor);
    // The path counts as closed only when the tracer returns 1.
    const bool closed = traceSurfaceIntersection(S1, S2, &path, tol, step, start, &onA, &onB, offset, maxCount) == 1;
    keptPathPoints(path, reduceTolerance, closed, kept);
    std::cout << "blend surface: reduced from " << path.count << " to " << kept.count << ending << std::endl;
    return closed;
}

void appendTrimmingCurves(ZQ::Array<NurbsSurf *> *uvCurves, NurbsSurf *A, NurbsSurf *B, bool closed,
                          CMessPunktArray &onA, CMessPunktArray &onB) {
    if (!uvCurves)
        return;
    // Both entries are appended even when crossBoundaryCurve returns null.
    uvCurves->append(crossBoundaryCurve(A, closed, onA, true, 1e-5, 2));
    uvCurves->append(crossBoundaryCurve(B, closed, onB, true, 1e-5, 2));
}

}  // namespace

CMatchBlendRadius::CMatchBlendRadius(NurbsSurf *a, NurbsSurf *b, double radius)
    : CConjugateGradient(4, true), A(a), B(b), nA(3), nB(3), D(3), r(radius) {
    m_bFiniteDifferences = false;
    m_fdStep = 1e-9;
}

CMatchBlendRadius::~CMatchBlendRadius() {
    if (cacheA)
        freeDerivativeTable(cacheA, 3);
    if (cacheB)
        freeDerivativeTable(cacheB, 3);
}

double CMatchBlendRadius::evaluate(int mode, Vector &gradient, Vector &x, double alpha, Vector &d) {
    double y[4];
    for (int k = 0; k < 4; ++k)
        y[k] = x[k] + alpha * d[k];
    // The derivative tables are passed back in and reused across evaluations; the destructor frees
    // them.
    cacheA = A->evalDerivatives(2, y[0], y[1], cacheA);
    cacheB = B->evalDerivatives(2, y[2], y[3], cacheB);
    Vector **TA = cacheA, **TB = cacheB;
    // TA[1][0] and TA[0][1] are the first u and v derivatives. Their cross product is the
    // unnormalised normal.
    const Vector NA = crossProduct(TA[1][0], TA[0][1]), NB = crossProduct(TB[1][0], TB[0][1]);
    lenA = std::max(norm(NA), kLengthFloor);
    lenB = std::max(norm(NB), kLengthFloor);
    for (int k = 0; k < 3; ++k) {
        nA[k] = NA[k] / lenA;
        nB[k] = NB[k] / lenB;
        // D is zero exactly when the two offset points coincide, that is, one ball of radius |r|
        // touches both feet.
        D[k] = (TA[0][0][k] + r * nA[k]) - (TB[0][0][k] + r * nB[k]);
    }
    ++evaluations;
    if (mode == 1) {
        ++gradients;
        // Product rule: d/du (Su x Sv) = Suu x Sv + Su x Suv, and likewise in v. This is then
        // turned into the derivative of the unit normal.
        const Vector dAu = unitNormalDerivative(
            vectorSum(crossProduct(TA[2][0], TA[0][1]), crossProduct(TA[1][0], TA[1][1])), lenA, nA);
        const Vector dAv = unitNormalDerivative(
            vectorSum(crossProduct(TA[1][1], TA[0][1]), crossProduct(TA[1][0], TA[0][2])), lenA, nA);
        const Vector dBu = unitNormalDerivative(
            vectorSum(crossProduct(TB[2][0], TB[0][1]), crossProduct(TB[1][0], TB[1][1])), lenB, nB);
        const Vector dBv = unitNormalDerivative(
            vectorSum(crossProduct(TB[1][1], TB[0][1]), crossProduct(TB[1][0], TB[0][2])), lenB, nB);
        double gA[2] = {0.0, 0.0}, gB[2] = {0.0, 0.0};
        for (int k = 0; k < 3; ++k) {
            gA[0] += D[k] * (TA[1][0][k] + r * dAu[k]);
            gA[1] += D[k] * (TA[0][1][k] + r * dAv[k]);
            // B's terms carry a minus sign because D subtracts B's offset point.
            gB[0] -= D[k] * (TB[1][0][k] + r * dBu[k]);
            gB[1] -= D[k] * (TB[0][1][k] + r * dBv[k]);
        }
        gradient[0] = gA[0];
        gradient[1] = gA[1];
        gradient[2] = gB[0];
        gradient[3] = gB[1];
    }
    return 0.5 * dotProduct(D, D);
}

Vector CMatchBlendRadius::ballCentre(const Vector &x) {
    // Uses first derivatives only. When D is zero, the two offset points and their average
    // coincide.
    Vector **TA = A->derivatives(1, x[0], x[1]);
    const Vector PA = point3(TA[0][0]);
    const Vector NA = crossProduct(TA[1][0], TA[0][1]);
    Vector **TB = B->derivatives(1, x[2], x[3]);
    const Vector PB = point3(TB[0][0]);
    const Vector NB = crossProduct(TB[1][0], TB[0][1]);
    const double la = std::max(norm(NA), kLengthFloor), lb = std::max(norm(NB), kLengthFloor);
    Vector centre(3);
    for (int k = 0; k < 3; ++k)
        centre[k] = 0.5 * (PA[k] + r * NA[k] / la) + 0.5 * (PB[k] + r * NB[k] / lb);
    return centre;
}

NurbsSurf *rollingBlendSurface(NurbsSurf *A, NurbsSurf *B, double r, bool rational, double tolerance,
                               ZQ::Array<NurbsSurf *> *uvCurves) {
    // The ball centres lie where the two offset surfaces intersect.
    NurbsSurf *OA = offsetGeometry(A, r);
    NurbsSurf *OB = offsetGeometry(B, r);
    CMessPunktArray path, onA, onB;
    IntArray kept;
    const bool closed = traceAndThin(OA, OB, r, 10.0, 0.33, 1e-12, nullptr, nullptr, 2500, tolerance, " points",
                                     path, onA, onB, kept);

    // Refine each kept ball position on A and B themselves; a failed position leaves the
    // list and the next one moves into its place.
    for (int k = 0; k < kept.count;) {
        const int e = kept.items[k];
        Vector x(4);
        x[0] = onA[e].uv[0], x[1] = onA[e].uv[1], x[2] = onB[e].uv[0], x[3] = onB[e].uv[1];
        CMatchBlendRadius problem(A, B, r);
        const double f = problem.minimize(x, 100, 0);
        // Written as a negation so that a NaN result is dropped as well. The next position then
        // moves into slot k.
        if (!(f < 1e-8)) {
            kept.removeAt(k);
            continue;
        }
        onA[e].uv = Vector(x[0], x[1]);
        onA[e].Point = A->evalPoint(x[0], x[1]);
        onB[e].uv = Vector(x[2], x[3]);
        onB[e].Point = B->evalPoint(x[2], x[3]);
        path[e].Point = problem.ballCentre(x);
        ++k;
    }

    NurbsSurf *skin = skinArcs(path, onA, onB, kept, rational, closed, {3});
    // The offsets are deleted only after skinning, because the refined feet and trimming curves
    // refer to A and B themselves.
    delete OA;
    delete OB;
    appendTrimmingCurves(uvCurves, A, B, closed, onA, onB);
    return skin;
}

NurbsSurf *rollingBlendSurfaceByOffsetTrace(NurbsSurf *A, NurbsSurf *B, double r, const Vector *start, bool rational,
                                            ZQ::Array<NurbsSurf *> *uvCurves) {
    double radius = r;
    // A radius above 2.2e-16 is passed to the tracer as the offset; otherwise the plain
    // intersection is traced.
    double *offset = std::fabs(r) > 2.2e-16 ? &radius : nullptr;
    for (NurbsSurf *s : {A, B}) {
        // Both patches' domains are set to their knot ranges, so traced parameters match the
        // knots.
        if (s->uKnots)
            s->setDomain(0, Interval(s->uKnots->ustart, s->uKnots->uend));
        if (s->vKnots)
            s->setDomain(1, Interval(s->vKnots->ustart, s->vKnots->uend));
    }
    CMessPunktArray path, onA, onB;
    IntArray kept;
    // Example: r = 2 gives step = min(0.4, 3.3e9) = 0.4 and tol = max(0.02, 1e-8) = 0.02; the
    // thinning tolerance is fixed at 0.025.
    const bool closed = traceAndThin(A, B, r, 5.0, 3.3e9, 1e-8, start, offset, 10101, 0.025, " points.", path, onA,
                                     onB, kept);

    NurbsSurf *skin = skinArcs(path, onA, onB, kept, rational, closed, {3, 2, 1});
    appendTrimmingCurves(uvCurves, A, B, closed, onA, onB);
    return skin;
}
