// NurbsSurf: exchanging the parameter directions, reversing a direction in
// place, and the mirror image of a surface.
#include <iostream>
#include <vector>

#include "containers/sort.h"
#include "nurbs/nurbs_surf.h"

namespace {

// Relabelling positions can leave the set out of order, so it is sorted again; with zero or one
// entry there is nothing to sort.
void resortBoundaries(ZQ::Set<BoundaryPosition> &set) {
    if (set.count > 1) sortIndirect(set.items, set.count, static_cast<ZQ::LessFn<BoundaryPosition>>(nullptr));
}

// Moves the net's entries so that entry k ends at target[k], without copying
// coordinates: only the buffers change hands.
void permuteNet(Vector *net, int count, const std::vector<int> &target) {
    // Every pointer and size is read before any is written, because the second loop overwrites
    // entries that later iterations still need; target must name each index once, or a buffer is
    // lost.
    std::vector<double *> data(count);
    std::vector<int> sizes(count);
    for (int k = 0; k < count; ++k) {
        data[k] = net[k].data;
        sizes[k] = net[k].n;
    }
    for (int k = 0; k < count; ++k) {
        net[target[k]].data = data[k];
        net[target[k]].n = sizes[k];
    }
}

}  // namespace

// True when b's ends each lie within tol of a's ends, for example a = {0, 1}, b = {0, 1 + 1e-9},
// tol 5e-9.
bool intervalEndsMatch(const double *a, const double *b, double tol) {
    const Interval first(a[0] - tol, a[0] + tol);
    const Interval second(a[1] - tol, a[1] + tol);
    return first.contains(b[0]) && second.contains(b[1]);
}

void NurbsSurf::swapUV() {
    // Exchanging u and v mirrors the sides across the diagonal: west and south trade places, as do
    // east and north; any other value is left as it is.
    for (int k = 0; k < degenerateBoundaries.count; ++k) {
        BoundaryPosition &b = *degenerateBoundaries.items[k];
        switch (b) {
        case uvWest:
            b = uvSouth;
            break;
        case uvEast:
            b = uvNorth;
            break;
        case uvSouth:
            b = uvWest;
            break;
        case uvNorth:
            b = uvEast;
            break;
        default:
            break;
        }
    }
    resortBoundaries(degenerateBoundaries);

    const Interval oldU = *domain(0), oldV = *domain(1);
    const int nu = nuCtrlPts(), nv = nvCtrlPts();
    // Point (i, j) at i + j nu becomes point (j, i) at j + i nv.
    std::vector<int> target(static_cast<size_t>(nu) * nv);
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) target[i + j * nu] = j + i * nv;
    permuteNet(controlNet, nu * nv, target);
    knots *k = uKnots;
    uKnots = vKnots;
    vKnots = k;

    // The domains are read again after the knots trade places; a mismatch beyond 5e-9 only prints
    // a message and changes nothing.
    const Interval newU = *domain(0), newV = *domain(1);
    const double savedU[2] = {oldU.lo, oldU.hi}, savedV[2] = {oldV.lo, oldV.hi};
    const double nowU[2] = {newU.lo, newU.hi}, nowV[2] = {newV.lo, newV.hi};
    if (!intervalEndsMatch(savedU, nowV, 5e-9)) std::cout << " swapuv u-error" << std::endl;
    if (!intervalEndsMatch(savedV, nowU, 5e-9)) std::cout << " swapuv u-error" << std::endl;
}

void NurbsSurf::reverse(int direction) {
    // Direction 0, or a surface without v knots, reverses along u; any other value reverses along
    // v.
    const bool alongU = direction == 0 || !vKnots || vKnots->n == 0;
    // The collapsed sides follow the reversed direction.
    for (int k = 0; k < degenerateBoundaries.count; ++k) {
        BoundaryPosition &b = *degenerateBoundaries.items[k];
        if (alongU) {
            if (b == uvWest)
                b = uvEast;
            else if (b == uvEast)
                b = uvWest;
        } else {
            if (b == uvSouth)
                b = uvNorth;
            else if (b == uvNorth)
                b = uvSouth;
        }
    }
    resortBoundaries(degenerateBoundaries);

    const int nu = nuCtrlPts(), nv = nvCtrlPts();
    std::vector<int> target(static_cast<size_t>(nu) * nv);
    knots *k = alongU ? uKnots : vKnots;
    k->reverse();
    const bool cyclic = k->endCondition == knots::CyclicEnd;
    const int p = k->p;
    const int count = alongU ? nu : nv;
    for (int j = 0; j < nv; ++j) {
        for (int i = 0; i < nu; ++i) {
            const int along = alongU ? i : j;
            int to;
            if (cyclic) {
                // Cyclic example with p = 3 and count = 5: along 0 maps to 2, and along 4 gives
                // -2, which wraps to 3; open ends simply map along 0 to count - 1.
                to = (p - 1 - along) % count;
                if (to < 0) to += count;
            } else {
                to = count - 1 - along;
            }
            // Only the index along the reversed direction changes.
            target[i + j * nu] = alongU ? to + j * nu : i + to * nu;
        }
    }
    permuteNet(controlNet, nu * nv, target);
}

NurbsSurf *mirrorSurface(const NurbsSurf *surface, const Vector *plane) {
    // The caller owns the returned copy; plane[0] is a point on the plane and plane[1] its normal.
    NurbsSurf *result = new NurbsSurf(*surface);
    const Vector &p0 = plane[0], &normal = plane[1];
    const int nu = result->nuCtrlPts(), nv = result->nvCtrlPts();
    for (int j = 0; j < nv; ++j) {
        for (int i = 0; i < nu; ++i) {
            double w = 0.0;
            Vector P = result->pointAndWeight(i, j, w);
            double s = 0.0;
            // s is the signed distance only when normal has unit length; the weight w is carried
            // over unchanged.
            for (int k = 0; k < 3; ++k) s += (P[k] - p0[k]) * normal[k];
            for (int k = 0; k < 3; ++k) P[k] -= 2.0 * s * normal[k];
            result->setControlPointWeighted(i, j, P, w);
        }
    }
    // A reflection flips the surface's orientation, and reversing u flips it once more.
    result->reverse(0);
    return result;
}
