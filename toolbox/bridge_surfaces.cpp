/*
 * Builds a bridge surface between sides of two patches. Each side is extended by extendSurface by
 * a fraction found with CMatchExtensionsParameter, a one-unknown conjugate-gradient problem that
 * fits the lengths of the extension's iso curves to target lengths. The extended strips are then
 * joined row by row into a surface whose degree across the gap is a + b + 1. The targets come
 * either from distances between the two boundary curves scaled by a factor or from one length in
 * extendSurfaceToLength.
 */
#include "toolbox/bridge_surfaces.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>

#include "containers/array.h"
#include "containers/messpunkt.h"
#include "containers/vector.h"
#include "nurbs/adaptive_curve_fit.h"
#include "nurbs/boundary_curves.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/knot_merge.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"
#include "platform/debug_file.h"
#include "toolbox/extend_surface.h"

CMatchExtensionsParameter::CMatchExtensionsParameter()
    : CConjugateGradient(1, true), fraction(0.0), surface(nullptr), side(0), targetLengths(nullptr)
{
}

CMatchExtensionsParameter::~CMatchExtensionsParameter() {}

double CMatchExtensionsParameter::evaluate(int, Vector &, Vector &x, double alpha, Vector &d)
{
    // The fraction is stored in the field, so the last evaluated fraction stays readable.
    fraction = x[0] + alpha * d[0];
    NurbsSurf *S = extendSurface(surface, 1, fraction, side, true, true, true);
    if (!S)
        return 1e10;
    double f = 0.0;
    if (side >= 1 && side <= 4) {
        // For sides 1 and 2 the lengths are measured on iso curves at the Greville abscissae of
        // the u knots; for sides 3 and 4 the v knots are used.
        const bool alongU = side == 1 || side == 2;
        const int count = alongU ? S->nuCtrlPts() : S->nvCtrlPts();
        const knots *kv = alongU ? S->uKnots : S->vKnots;
        // The loop stops at the shorter of the control count and the target list; a missing list
        // gives 0.
        for (int s = 0; s < count && targetLengths && s < targetLengths->count; ++s) {
            CIsoParametricCurve iso(S, kv->grevilleAt(s), alongU ? 2 : 3);
            const double L = iso.length();
            f += (L - targetLengths->items[s]) * (L - targetLengths->items[s]);
        }
    }
    delete S;
    // The result is half the sum of squared differences: lengths 2 and 3 against targets of 2.5
    // give 0.5 · (0.25 + 0.25) = 0.25.
    return 0.5 * f;
}

double CMatchExtensionsParameter::findFraction()
{
    // evaluate computes no gradient, so derivatives are taken by finite differences with step
    // 1e-6.
    m_bFiniteDifferences = true;
    m_fdStep = 1e-6;
    Vector lower(1), upper(1), x(1);
    lower[0] = 1e-6;
    // The fraction is kept in [1e-6, 50], started at 0.5 and minimised for at most 50 iterations.
    upper[0] = 50.0;
    x[0] = 0.5;
    setLowerBounds(lower);
    setUpperBounds(upper);
    minimize(x, 50, 0);
    return x[0];
}

namespace {

double matchedFraction(NurbsSurf *surface, int side, ZQ::List<double> &targets)
{
    CMatchExtensionsParameter problem;
    problem.surface = surface;
    problem.side = side;
    problem.targetLengths = &targets;
    return problem.findFraction();
}

// factor times the distance of every control-point maximum of `from` to the curve `onto`.
void distanceTargets(NurbsSurf *from, NurbsSurf *onto, double factor, ZQ::List<double> &targets)
{
    Vector t;
    // The sample points are the maxima of the u basis functions of `from`, evaluated at v = 0.
    from->uKnots->basisMaxima(t);
    CMessPunktArray points;
    for (int i = 0; i < t.n; ++i)
        points.append(MessPunkt(from->evalPoint(t[i], 0.0), Vector(2)));
    CMessPunktSubset subset(points);
    subset.selectAll();
    onto->gridStartParameters(subset, 4, 1, false);
    // Each point is projected onto `onto` from grid start values with 20 inversion steps; dist2 is
    // clamped at zero before the square root.
    PointInversion(onto, &subset, 20);
    for (int i = 0; i < subset.size(); ++i)
        targets.append(factor * std::sqrt(std::max(subset[i].dist2, 0.0)));
}

// The derivative of the surface along the side at the side's first corner.
Vector alongSide(NurbsSurf *S, int side)
{
    const double u0 = S->startU(), u1 = S->endU(), v0 = S->startV(), v1 = S->endV();
    switch (side) {
    // Sides 1 and 2 are the v-start and v-end rows, and sides 3 and 4 are the u-start and u-end
    // columns.
    case 1: return S->derivativeU(u0, v0);
    case 2: return S->derivativeU(u0, v1);
    case 3: return S->derivativeV(u0, v0);
    default: return S->derivativeV(u1, v0);
    }
}

// The strip turned so that the side runs along u (side 1 or 2 afterwards), cut to a clamped
// piece when its u direction is cyclic.
NurbsSurf *stripAlongU(NurbsSurf *strip, int &side)
{
    if (side == 3 || side == 4) {
        // After the swap a u side becomes a v side, so 3 becomes 1 and 4 becomes 2.
        strip->swapUV();
        side = side == 3 ? 1 : 2;
    }
    if (strip->uKnots->endCondition == knots::CyclicEnd) {
        // The input strip is deleted and replaced by its piece over the whole u domain.
        NurbsSurf *piece = subSurface(strip, strip->startU(), strip->endU());
        delete strip;
        strip = piece;
    }
    return strip;
}

}  // namespace

NurbsSurf *extendSurfaceToLength(NurbsSurf *surface, int side, double length, double &fraction, int continuity)
{
    if (!surface)
        return nullptr;
    // There is one target per control point along the side, each equal to the wanted length.
    const int n = side == 1 || side == 2 ? surface->nuCtrlPts() : surface->nvCtrlPts();
    ZQ::List<double> targets;
    for (int i = 0; i < n; ++i)
        targets.append(length);
    fraction = matchedFraction(surface, side, targets);
    // Continuity is limited to 0 or 1.
    return extendSurface(surface, std::clamp(continuity, 0, 1), fraction, side, true, true, true);
}

NurbsSurf *bridgeSurfaces(NurbsSurf *A, NurbsSurf *B, int sideA, int sideB, double factor, int a, int b)
{
    const bool badA = sideA < 1 || sideA > 4, badB = sideB < 1 || sideB > 4;
    // Invalid sides are reported on standard output before the null return below.
    if (badA)
        std::cout << "assertion on pos0 failed." << std::endl;
    if (badB)
        std::cout << "assertion on pos1 failed." << std::endl;
    if (badA || badB || !A || !B || a < 0 || b < 0)
        return nullptr;

    double tA = 0.5, tB = 0.5;
    // Each boundary is fetched twice: cA and cB are oriented and knot-merged in place, while mA
    // and mB stay as extracted and supply the distance targets.
    NurbsSurf *cA = getBoundaryCurveWithConstraints(A, sideA), *cB = getBoundaryCurveWithConstraints(B, sideB);
    NurbsSurf *mA = getBoundaryCurveWithConstraints(A, sideA), *mB = getBoundaryCurveWithConstraints(B, sideB);
    if (cA && cB && mA && mB) {
        ZQ::Array<NurbsSurf *> chain;
        chain.append(cA);
        chain.append(cB);
        orientCurveChain(chain);
        ZQ::Array<CParametricGeometry *> pair;
        pair.append(cA);
        pair.append(cB);
        // The fractions stay at 0.5 when any boundary is missing or the merge fails.
        if (mergeKnotVectors(pair, 1)) {
            ZQ::List<double> targetsA, targetsB;
            // Each side's targets are its own boundary's distances to the other boundary,
            // multiplied by factor.
            distanceTargets(mA, mB, factor, targetsA);
            tA = matchedFraction(A, sideA, targetsA);
            distanceTargets(mB, mA, factor, targetsB);
            tB = matchedFraction(B, sideB, targetsB);
        }
    }
    delete cA;
    delete cB;
    delete mA;
    delete mB;

    NurbsSurf *SA = extendSurface(A, a, tA, sideA, true, true, true);
    NurbsSurf *SB = extendSurface(B, b, tB, sideB, true, true, true);
    if (!SA || !SB) {
        delete SA;
        delete SB;
        return nullptr;
    }
    int posA = sideA, posB = sideB;
    // Afterwards posA and posB are 1 or 2, telling whether the side is the v start or the v end of
    // the strip.
    SA = stripAlongU(SA, posA);
    SB = stripAlongU(SB, posB);
    NurbsSurf *H = nullptr;
    const int mAcount = SA ? SA->nvCtrlPts() : 0, mBcount = SB ? SB->nvCtrlPts() : 0;
    // Each strip needs more than a (or b) rows in v for the copy below.
    if (SA && SB && a < mAcount && b < mBcount) {
        std::ofstream dump;
        if (Platform::openDebugStream(dump, "c:/tmp/ioe.out", std::ios_base::out | std::ios_base::trunc)) {
            SA->write(dump);
            SB->write(dump);
            dump << std::endl;
        }
        ZQ::Array<CParametricGeometry *> strips;
        strips.append(SA);
        strips.append(SB);
        // Degrees and then knots in u are unified so that row i of both strips lines up with index
        // i of H in u.
        unifyCurveDegrees(strips, 0);
        const double val0 = dotProduct(alongSide(A, sideA), alongSide(B, sideB));
        std::cout << "val0=" << val0 << std::endl;
        // A negative dot product means the two sides run opposite ways at their first corners, so
        // SB is reversed in u to match SA.
        if (val0 < 0)
            SB->reverse(0);
        if (!mergeKnotVectors(strips, 1) || SA->nuCtrlPts() != SB->nuCtrlPts()) {
            std::cout << "mergeAllknots failed." << std::endl;
            SA->uKnots->write(std::cout);
            std::cout << std::endl;
            SB->uKnots->write(std::cout);
            std::cout << std::endl;
        } else {
            // Knot index a + b + 1 with degree a + b + 1 gives a + b + 2 rows in v in one span;
            // for example, a = b = 1 gives four rows and a cubic in v.
            const knots v(a + b + 1, a + b + 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
            H = new NurbsSurf(SA->uKnots, &v);
            for (int i = 0; i < SA->nuCtrlPts(); ++i) {
                // Rows 0..a come from SA, counted from its v start when posA is 2 and from its v
                // end otherwise; rows a + b + 1 down to a + 1 come from SB, counted from its v end
                // when posB is 1 and from its start otherwise.
                for (int k = 0; k <= a; ++k)
                    H->setControlPointRaw(i, k, SA->controlPointAt(i, posA == 2 ? k : mAcount - 1 - k));
                for (int k = 0; k <= b; ++k)
                    H->setControlPointRaw(i, a + b + 1 - k, SB->controlPointAt(i, posB == 1 ? mBcount - 1 - k : k));
            }
            H->rational = NurbsSurf::isRational(H);
            const Vector K = H->normalAt(H->startU(), H->startV());
            CCONS *L = boundaryCons(A, sideA);
            if (L) {
                const Vector corner = H->evalPoint(H->startU(), H->startV());
                // The end of A's boundary constraint nearer to H's first corner supplies the
                // reference normal.
                const bool atEnd = norm(vectorDifference(corner, L->startPoint())) >
                                   norm(vectorDifference(corner, L->endPoint()));
                const Vector J = L->normalAt(atEnd ? L->endU() : L->startU(), 0.0);
                // When H's normal points against A's, reversing u flips it.
                if (dotProduct(J, K) < 0)
                    H->reverse(0);
                delete L;
            }
        }
    }
    // Both strips are freed on every path that reaches here; H stays null when a check or the knot
    // merge failed.
    delete SA;
    delete SB;
    return H;
}
