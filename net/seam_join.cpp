// Joining the two patches of a seam: averaging their boundary rows where both sides carry
// the same knot structure, or fusing them by the knot-removal join.

#include "net/seam_join.h"

#include <cmath>
#include <iostream>

#include "net/coedge.h"
#include "net/point_list.h"
#include "nurbs/nurbs_surf.h"
#include "net/surface_join.h"

bool isProportionalKnotSpacing(const ZQ::List<double> &A, const ZQ::List<double> &B)
{
    if (A.count <= 1)
        return true;
    if (B.count < A.count)
        return false;
    double w = B.last() - B[0];
    // A zero, negative or NaN extent of B is floored at 1e-16, keeping s finite.
    if (!(w > 1e-16))
        w = 1e-16;
    // s scales B's steps to A's: with A = {0, 0.5, 1} and B = {0, 1, 2}, s = 0.5 and A[1] is
    // checked against 1 + (1 - 2) * 0.5 = 0.5.
    const double s = (A.last() - A[0]) / w;
    // Only B's first A.count values are compared, each measured back from B's last value, so extra
    // values of B enter only through its extent and last value.
    for (int i = 0; i < A.count; ++i)
        if (!(std::fabs(A[i] - (A.last() + (B[i] - B.last()) * s)) < 1.2e-7))
            return false;
    return true;
}

bool knotSegmentsMatch(const knots *kL, const knots *kR, bool reversed)
{
    ZQ::List<ZQ::List<double>> SL, SR;
    kL->splitAtC0Breaks(SL);
    kR->splitAtC0Breaks(SR);
    // An empty split, or a first right segment with fewer than two knots, also counts as no match.
    if (SL.count != SR.count || SL.count == 0 || SR[0].count < 2)
        return false;
    if (reversed) {
        std::cout << "rk unreversed=";
        for (int i = 0; i < SR.count; ++i) {
            for (int k = 0; k < SR[i].count; ++k)
                std::cout << SR[i][k] << "\n";
            std::cout << "\n";
        }
        std::cout << std::endl;
        // kR mirrored onto kL's direction: segments and their values in reverse order,
        // every value v becoming x - v.
        const double x = SR.last().last();
        ZQ::List<ZQ::List<double>> mirrored;
        // For example SR = {{0, 1}, {1, 3}} with x = 3 becomes {{0, 2}, {2, 3}}.
        for (int i = SR.count - 1; i >= 0; --i) {
            ZQ::List<double> segment;
            for (int k = SR[i].count - 1; k >= 0; --k)
                segment.append(x - SR[i][k]);
            mirrored.append(segment);
        }
        SR = mirrored;
    }
    // Segments are compared in order, each needing the same knot count and proportional spacing.
    for (int i = 0; i < SL.count; ++i)
        if (SL[i].count != SR[i].count || !isProportionalKnotSpacing(SL[i], SR[i]))
            return false;
    return true;
}

namespace {

double distance3(const Vector &a, const Vector &b)
{
    double s = 0.0;
    for (int k = 0; k < 3; ++k)
        s += (a[k] - b[k]) * (a[k] - b[k]);
    return std::sqrt(s);
}

}  // namespace

bool CCoEdge::canJoinByRows()
{
    // Rows are averaged only when the seam covers both sides fully, its point list is not a
    // ribbon, the side knot vectors agree in p, n and C0 segments, and the first and last side
    // control points of the two patches lie within 0.1 of each other.
    if (!coversLeftSide() || !coversRightSide())
        return false;
    if (pointList && pointList->isRibbon)
        return false;
    const knots *kL = leftSideKnots();
    const knots *kR = rightSideKnots();
    if (!kL || !kR || kL->p != kR->p || kL->n != kR->n)
        return false;
    if (!knotSegmentsMatch(kL, kR, rightReversed))
        return false;
    const int cL = countLeftSideCtrlPts(), cR = countRightSideCtrlPts();
    Vector l0(3), r0(3), l1(3), r1(3);
    if (!leftCtrlPt(0, l0, 0) || !rightCtrlPt(0, r0, 0) || !leftCtrlPt(cL - 1, l1, 0) || !rightCtrlPt(cR - 1, r1, 0))
        return false;
    return distance3(l0, r0) < 0.1 && distance3(l1, r1) < 0.1;
}

bool CCoEdge::joinSurfaces(bool byRows)
{
    // Every path returns true; when the row check fails both patches are left unchanged.
    if (byRows) {
        if (!canJoinByRows())
            return true;
        NurbsSurf *left = getLeftFaceSurface();
        NurbsSurf *right = getRightFaceSurface();
        const int cL = countLeftSideCtrlPts(), cR = countRightSideCtrlPts();
        Vector PL(3), PR(3), mean(3);
        for (int k = 0; k < cL; ++k) {
            int iL, jL, iR, jR;
            // With a reversed right side, left index k meets right index cR - 1 - k, so for cR = 5
            // index 0 meets 4; pairs whose index lookup fails are skipped.
            if (!leftCtrlPtIndex(k, iL, jL, 0) || !rightCtrlPtIndex(rightReversed ? cR - 1 - k : k, iR, jR, 0))
                continue;
            left->cartesianControlPoint(iL, jL, PL);
            right->cartesianControlPoint(iR, jR, PR);
            for (int c = 0; c < 3; ++c)
                mean[c] = 0.5 * (PL[c] + PR[c]);
            // Both patches receive the same mean, so the paired control points coincide
            // afterwards.
            left->setCartesianControlPointAt(iL, jL, mean);
            right->setCartesianControlPointAt(iR, jR, mean);
        }
        return true;
    }
    // Without row averaging, only a seam covering both sides goes to the knot-removal join; any
    // other seam only prints its two ranges.
    if (coversLeftSide() && coversRightSide()) {
        forceRemove(getLeftSurface(), getRightSurface(), leftPosition, rightPosition, 1);
        return true;
    }
    std::cout << "can not join," << "[" << leftRange.lo << "," << leftRange.hi << "]" << " " << "["
              << rightRange.lo << "," << rightRange.hi << "]" << std::endl;
    return true;
}
