// Refinement of the seams that least squares left out of tolerance: the boundary of one patch
// is made to follow the boundary curve of the other.  Also the two deviation pictures of the
// matcher, decimal rounding and the short text of a seam's key.

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <iostream>

#include "containers/sort.h"
#include "net/coedge.h"
#include "net/seam_patches.h"
#include "numerics/progress.h"
#include "nurbs/boundary_curves.h"
#include "nurbs/boundary_fits.h"
#include "nurbs/nurbs_surf.h"

namespace {

// The pointer's address as an unsigned integer; it is only printed, as the key of a seam's end
// vertex.
std::uintptr_t keyOf(const void *p) { return reinterpret_cast<std::uintptr_t>(p); }

// The sample pairs of the seam in the order of (left parameter, right parameter), each once.
template <class F>
void forEachPairInOrder(CCoEdge *seam, F f)
{
    const int n = seam->samples.size();
    // The pairs are copied by value so that the permutation sort compares plain parameter pairs.
    std::vector<parameter_pair> pairs(n);
    for (int i = 0; i < n; ++i)
        pairs[i] = *seam->samples.at(i);
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i)
        order[i] = i;
    // A single pair needs no sorting; the identity order from the loop above is used as is.
    if (n >= 2) {
        int *perm = order.data();
        sortPermutation(pairs.data(), n, perm, parameterPairLess);
    }
    for (int k = 0; k < n; ++k) {
        const int i = order[k];
        if (k > 0) {
            const parameter_pair &prev = pairs[order[k - 1]];
            // A pair that the order cannot tell apart from its predecessor (neither is less) is a
            // duplicate and is skipped, so only the first of equal pairs reaches f.
            if (!parameterPairLess(prev, pairs[i]) && !parameterPairLess(pairs[i], prev))
                continue;
        }
        f(i);
    }
}

// A GL vertex at the left point of pair i.
void leftVertex(CCoEdge *seam, int i)
{
    Vector p;
    // A pair whose left point cannot be evaluated emits no vertex, so a line strip simply joins
    // its neighbours.
    if (seam->leftPointAt(seam->samples.at(i)->first, p, 0))
        glVertex3dv(p.data);
}

}  // namespace

void CSeamPatches::fitSideToOther(CCoEdge *seam, bool fromLeft, bool strict, double tolerance, bool &ok)
{
    // target is the surface whose boundary is followed, moved the one whose boundary changes; with
    // fromLeft the left surface is moved.
    NurbsSurf *target = fromLeft ? seam->getRightSurface() : seam->getLeftSurface();
    NurbsSurf *moved = fromLeft ? seam->getLeftSurface() : seam->getRightSurface();
    if (!target || !moved)
        return;
    // The curve is taken from the target at its own side of the seam, and its domain is set to
    // that side's range so the fit runs only over the seam's stretch.
    NurbsSurf *curve = getBoundaryCurveWithConstraints(target, fromLeft ? seam->rightPosition : seam->leftPosition);
    if (!curve)
        return;
    curve->setDomain(0, fromLeft ? seam->rightRange : seam->leftRange);
    // The fit writes the moved surface's control points, so it is done under the lock that guards
    // evaluation.
    if (lock)
        lock->enter();
    // ok is written only here; the early returns above leave the caller's value, which makeHires
    // relies on to try the other side.
    ok = fitBoundaryToCons(moved, fromLeft ? seam->leftPosition : seam->rightPosition, curve, false, false, false,
                           true, strict, tolerance, 2500);
    if (lock)
        lock->leave();
    // The boundary curve is created for this fit and deleted by it.
    delete curve;
}

void CSeamPatches::rePair(CCoEdge *seam)
{
    if (lock)
        lock->enter();
    seam->rePairSamples();
    if (lock)
        lock->leave();
}

int CSeamPatches::makeHires(double distanceTolerance, bool, bool draw, CProgress *reporter)
{
    // The fits aim below the given tolerance: for 0.05 they work at 0.04.
    const double t = distanceTolerance / 1.25;
    std::cout << "makeHires on " << coEdges.count << " coedges. dTol/1.25=" << t << std::endl;
    if (draw) {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
        glLineWidth(8.0f);
        glColor3d(1.0, 0.0, 0.0);
    }
    // corrections counts the seams found over t in each pass, so a seam still out after pass 1 is
    // counted twice.
    int corrections = 0, notOk = 0;
    if (reporter) {
        reporter->start(0, coEdges.count);
        reporter->setText("tighten boundary curves");
        reporter->resetCount(0);
    }

    // Pass 1: non-strict fits.
    for (int k = 0; k < coEdges.count; ++k) {
        CCoEdge *seam = coEdges.items[k];
        if (reporter) {
            if (reporter->isAborted())
                return -1;
            reporter->step(1);
        }
        const CStatistics stats = seam->getPositionalStatistics();
        if (!seam->getLeftSurface() || !seam->getRightSurface()) {
            std::cout << "invalid coedge." << std::endl;
            continue;
        }
        // Seams with fewer than two samples are skipped; the negated comparison also skips a NaN
        // maximum.
        if (stats.count < 2 || !(stats.max > t))
            continue;
        ++corrections;
        if (seam->isParquette()) {
            std::cout << "parquette, can not move." << std::endl;
            continue;
        }
        bool ok = false;
        // The left side is moved first when it has at least as many control points as the right
        // and the seam covers it.
        const bool tryLeft = seam->countLeftSideCtrlPts() >= seam->countRightSideCtrlPts() && seam->coversLeftSide();
        if (tryLeft)
            fitSideToOther(seam, true, false, t, ok);
        // Without a successful left fit the right side is tried, and the left is the fallback when
        // only it is covered.
        if (!tryLeft || !ok) {
            if (seam->coversRightSide())
                fitSideToOther(seam, false, false, t, ok);
            else if (seam->coversLeftSide())
                fitSideToOther(seam, true, false, t, ok);
        } else {
            // After a successful left fit the right side is fitted as well when covered, and the
            // left once more if that fit fails.
            if (seam->coversRightSide())
                fitSideToOther(seam, false, false, t, ok);
            if (!ok && seam->coversLeftSide())
                fitSideToOther(seam, true, false, t, ok);
        }
        // The samples are paired anew after the boundaries change, before the seam's statistics
        // are read again.
        rePair(seam);
    }

    // Pass 2: strict fits; what still fails is reported and counted.
    for (int k = 0; k < coEdges.count; ++k) {
        CCoEdge *seam = coEdges.items[k];
        // Unlike pass 1, this pass has no sample-count or surface check; fitSideToOther itself
        // returns when a surface is missing.
        CStatistics stats = seam->getPositionalStatistics();
        bool ok = false;
        if (!(stats.max > t))
            continue;
        ++corrections;
        // Here a parquette seam is only reported and is still fitted.
        if (seam->isParquette())
            std::cout << "parquette, can not move." << std::endl;
        if (seam->coversLeftSide())
            fitSideToOther(seam, true, true, t, ok);
        if (!ok && seam->coversRightSide())
            fitSideToOther(seam, false, true, t, ok);
        if (!ok) {
            // The statistics are read again so the report shows the state after the failed strict
            // fits.
            stats = seam->getPositionalStatistics();
            std::cout << "coedge=" << keyOf(seam->vertex1) << " to " << keyOf(seam->vertex2) << " Positional NOT OK. "
                      << std::endl;
            printStatistics(std::cout, stats);
            std::cout << std::endl;
            ++notOk;
            if (draw) {
                // The failing seam is drawn in red through its left points, in parameter order.
                glBegin(GL_LINE_STRIP);
                forEachPairInOrder(seam, [&](int i) { leftVertex(seam, i); });
                glEnd();
            }
        }
        rePair(seam);
    }
    // The line width goes back to 1 only here; the abort return leaves it at 8.
    if (draw)
        glLineWidth(1.0f);
    std::cout << "makeHires with " << corrections << " corrections done." << std::endl;
    std::cout.flush();
    return notOk;
}

bool CSeamPatches::drawTangentDeviations(double angleTolerance, bool draw)
{
    // The matching flags are set even when nothing is drawn.
    matchPositions = false;
    matchTangents = true;
    stopRequested = false;
    if (!draw)
        return true;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    std::cout << "aTol=" << angleTolerance << std::endl;
    glLineWidth(8.0f);
    glPointSize(5.0f);
    glColor3d(1.0, 0.0, 1.0);
    for (int k = 0; k < coEdges.count; ++k) {
        CCoEdge *seam = coEdges.items[k];
        // Seams with a ribbon are not checked for tangent deviation.
        if (seam->hasRibbon())
            continue;
        const CStatistics stats = seam->getTangentStatistics();
        if (!(stats.max > angleTolerance))
            continue;
        glBegin(GL_POINTS);
        forEachPairInOrder(seam, [&](int i) {
            // Only the pairs whose own angle exceeds the tolerance get a magenta point, at their
            // left point.
            if (seam->sampleAngle(i) > angleTolerance)
                leftVertex(seam, i);
        });
        glEnd();
    }
    glLineWidth(1.0f);
    glPointSize(1.0f);
    return true;
}

bool CSeamPatches::drawPositionDeviations(double distanceTolerance)
{
    for (int k = 0; k < coEdges.count; ++k) {
        CCoEdge *seam = coEdges.items[k];
        // Every seam opens and closes a strip, empty when within tolerance; its left points follow
        // sample storage order, unsorted.
        glBegin(GL_LINE_STRIP);
        if (seam->getPositionalStatistics().max > distanceTolerance)
            for (int i = 0; i < seam->samples.size(); ++i) {
                Vector left, right;
                if (seam->getSamplePoints(i, left, right, 0))
                    glVertex3dv(left.data);
            }
        glEnd();
    }
    return true;
}

double roundToDigits(double x, int a, int k, int limit)
{
    const double c = std::floor(std::pow(10.0, a + k) * x + 0.5);
    // For x = 3.14159, a = 2, k = 1: c = floor(1000 x + 0.5) = 3142, giving 3.142 when limit is 3
    // and 31.42 when limit is 1.
    return std::abs(k) < limit ? c / std::pow(10.0, a + k) : c / std::pow(10.0, a);
}

std::ostream &writeSeamKey(std::ostream &out, const CCoEdge &seam)
{
    return out << keyOf(seam.vertex1) << "-" << keyOf(seam.vertex2);
}
