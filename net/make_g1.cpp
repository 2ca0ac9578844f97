/*
 * Tangent matching over many seams through a conjugate-gradient minimiser. optimize binds the
 * control rows next to each seam's boundary sides to variables in map, copies their coordinates
 * into x and calls minimize, which calls evaluate and so getfg. getfg writes x + alpha d into the
 * surfaces, then sums squared cosines over the sample pairs. It uses the uv pairs when both sides
 * are boundaries and the parameter pairs when one side runs through a surface's inside.
 */
#include "net/make_g1.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "nurbs/curve_on_surface.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"

using MatchG1::CSeam;

namespace {

const double kZeroLength = 1e-12;

bool alongU(BoundaryPosition p) { return p == uvSouth || p == uvNorth; }
// Relies on the boundary positions being the consecutive values uvSouth..uvEast.
bool onBoundary(BoundaryPosition p) { return p >= uvSouth && p <= uvEast; }

}  // namespace

// Finite differences are switched off because getfg supplies the gradient itself in mode 1.
MakeG1::MakeG1(CSeam *const *seamArray, int count) : CConjugateGradient(0, true), seams(seamArray), seamCount(count) {
    m_bFiniteDifferences = false;
    m_fTarget = 1e-12;  // minimize reads the limit when it starts; getfg sets it again
}

int MakeG1::derivativeMode(int isoCode) { return isoCode == 2 ? 0 : isoCode == 3 ? 1 : 4; }

void MakeG1::printStatistics(const char *label) const {
    for (int s = 0; s < seamCount; ++s) {
        const CStatistics st = seams[s]->normalAngleStatistics();
        std::cout << label << st.count << " [" << st.max << ", " << st.mean() << "]" << std::endl;
    }
}

bool MakeG1::optimize(int maxIter) {
    m_fdStep = 1e-5;
    int visits = 0;
    for (int s = 0; s < seamCount; ++s) {
        CSeam *seam = seams[s];
        for (int side = 0; side < 2; ++side) {
            const BoundaryPosition position = side == 0 ? seam->positionA : seam->positionB;
            NurbsSurf *surface = seam->surface(side);
            if (!surface || !onBoundary(position))
                continue;
            const knots *running = alongU(position) ? surface->uKnots : surface->vKnots;
            const int count = alongU(position) ? surface->nuCtrlPts() : surface->nvCtrlPts();
            const bool closed = running && running->endCondition == knots::CyclicEnd;
            const int r = seam->adjacentRowIndex(side);
            if (r < 0)
                continue;
            const bool ends = seam->includeEnds || closed;
            // A row without closed or included ends visits k = 1..count-2, so six control points
            // give 4 visits. visits counts every visit, so a control point reached twice still
            // takes a variable slot, and that slot stays unbound.
            for (int k = ends ? 0 : 1; k <= (ends ? count - 1 : count - 2); ++k) {
                if (alongU(position))
                    map.add(surface, k, r, visits);
                else
                    map.add(surface, r, k, visits);
                ++visits;
            }
        }
    }

    // Unbound slots stay 0 in x. writeMappedControlPoints and the gradient terms touch only mapped
    // indices, so these slots do not affect F.
    const int n = 3 * visits;
    setSize(n);
    Vector x(n);
    x.fill(0.0);
    for (int m = 0; m < map.byPosition.count; ++m) {
        const int index = map.byPosition.items[m]->index;
        const Vector P = map.controlPointOf(index);
        for (int c = 0; c < 3; ++c)
            x[3 * index + c] = P[c];
    }
    if (maxIter < 0) {
        std::cout << "iter = " << visits << std::endl;
        maxIter = 2 * visits;
    }
    printStatistics("Seam-angle-Stat before Optimize = ");
    minimize(x, maxIter, 0);
    Vector gradient(n), d(n);
    d.fill(0.0);
    // Evaluating at alpha 0 with d zero writes the current x into the surfaces before the closing
    // statistics are printed.
    getfg(0, gradient, x, 0.0, d);
    printStatistics("Seam-angle-Stat after  Optimize = ");
    return true;
}

double MakeG1::getfg(int mode, Vector &gradient, Vector &x, double alpha, Vector &d) {
    m_fTarget = 1e-12;
    // Only mode 1 clears and fills the gradient; other modes compute F alone.
    if (mode == 1)
        gradient.fill(0.0);
    // The surfaces are updated before any derivative is taken, so F is measured at the trial
    // point.
    MatchG1::writeMappedControlPoints(map, x, alpha, d);

    double F = 0.0;
    for (int s = 0; s < seamCount; ++s) {
        CSeam *seam = seams[s];
        NurbsSurf *A = seam->surface(0), *B = seam->surface(1);
        const int modeA = derivativeMode(seam->isoA), modeB = derivativeMode(seam->isoB);
        const BoundaryPosition pA = seam->positionA, pB = seam->positionB;
        if (pA != undefinedPosition && pB != undefinedPosition) {
            // A seam with both positions set but either one off the boundary, or with a missing
            // surface, adds nothing.
            if (!A || !B || !onBoundary(pA) || !onBoundary(pB))
                continue;
            for (int k = 0; k < seam->uvPairs.size(); ++k) {
                const MatchG1::CParPos &a = seam->uvPairs[k].first, &b = seam->uvPairs[k].second;
                const MatchG1::BoundarySample sa{A, a.u, a.v, alongU(pA), modeA};
                const MatchG1::BoundarySample sb{B, b.u, b.v, alongU(pB), modeB};
                F += MatchG1::boundaryPairTerm(sa, &sb, Vector(), map, mode == 1, gradient);
            }
            continue;
        }
        // A boundary side against a side through the inside of its surface.
        for (int k = 0; k < seam->parameterPairs.size(); ++k) {
            // The interior side (undefinedPosition) gives the normal from its two tangents; the
            // boundary side gives its cross-boundary derivative and its uv point.
            Vector n, c, uv;
            int cSide = -1;
            for (int side = 0; side < 2; ++side) {
                CCONS *cons = side == 0 ? seam->sideA : seam->sideB;
                const BoundaryPosition p = side == 0 ? pA : pB;
                const double t = side == 0 ? seam->parameterPairs[k].first : seam->parameterPairs[k].second;
                Vector **T = cons->surfaceDerivatives(1, t);
                if (p == undefinedPosition) {
                    n = crossProduct(T[1][0], T[0][1]);
                } else if (onBoundary(p)) {
                    c = alongU(p) ? T[0][1] : T[1][0];
                    cSide = side;
                    uv = cons->uvPointAt(t);
                }
            }
            // When neither side is a boundary, e.g. both are undefined, getfg returns 0 and drops
            // the terms summed so far.
            if (cSide < 0) {
                std::cout << "invalid seam !" << std::endl;
                return 0.0;
            }
            const double ln = norm(n), lc = norm(c);
            if (ln <= kZeroLength || lc <= kZeroLength)
                continue;
            const Vector unitN = normalizedVector(n);
            // g is the cosine between c and the interior normal, so c lying in the tangent plane
            // gives 0.
            const double g = dotProduct(unitN, c) / lc;
            F += g * g;
            const int sideMode = cSide == 0 ? modeA : modeB;
            NurbsSurf *surface = seam->surface(cSide);
            // Only the boundary side's control points get gradient terms; the interior normal is
            // treated as fixed.
            if (mode == 1 && sideMode != 4 && surface)
                MatchG1::addCosineGradient(surface, uv[0], uv[1], sideMode == 1, map, c, unitN, g, nullptr, gradient);
        }
    }
    // The half makes the gradient g dg, which is what addCosineGradient adds.
    return 0.5 * F;
}
