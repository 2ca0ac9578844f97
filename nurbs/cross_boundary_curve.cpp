/*
 * Builds interpolating curves through thinned point lists and, in a surface's parameter plane,
 * through (u, v) samples that may cross the seam of a cyclic direction. The thinning picks point
 * positions with the polyline reduction, and interpolateReducedSubset maps those positions back to
 * indices of the base array before interpolating. For uv position lists, splitParPosAtPeriods cuts
 * the list at period boundaries and shifts each piece into the base period, and uvCurveFromParPos
 * keeps the longest piece. crossBoundaryCurve instead unrolls the earlier seam jumps and rotates
 * the sequence to start after the last jump. It can pin both ends to the period ends, then
 * interpolates the reordered subset.
 */
#include "nurbs/cross_boundary_curve.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "nurbs/curve_interpolation.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/polyline_reduction.h"

int reducePointSubset(const CMessPunktSubset &points, double tolerance, IntArray &out, bool closed) {
    out.clear(false);
    const int n = points.size();
    if (n < 2)
        return 0;
    if (!closed) {
        reducePolylineSubset(points, out, tolerance);
    } else {
        // The closed reduction takes raw coordinate pointers, one per subset point, and returns
        // how many positions it wrote into kept.
        std::vector<const double *> P(n);
        for (int i = 0; i < n; ++i)
            P[i] = points[i].Point.data;
        std::vector<int> kept(n);
        const int count = reducePolyline(P.data(), n, kept.data(), tolerance, true, true);
        for (int i = 0; i < count; ++i)
            out.append(kept[i]);
    }
    // Two positions are the fewest an interpolation can use, so a reduction that keeps only {0} of
    // 5 points becomes {0, 4}.
    if (out.count == 1)
        out.append(n - 1);
    return out.count;
}

NurbsSurf *interpolateReducedSubset(CMessPunktSubset &points, int degree, bool closed, double tolerance) {
    IntArray kept;
    // The thinning here is always open; closed only reaches the interpolation.
    reducePointSubset(points, tolerance, kept, false);
    CMessPunktSubset thinned(*points.base);
    // kept holds positions within the subset; indices.items turns them into indices of the base
    // array, so thinned refers to the same stored points.
    for (int k = 0; k < kept.count; ++k)
        thinned.append(points.indices.items[kept.items[k]]);
    return interpolateCurve(thinned, 2, degree, true, closed);
}

NurbsSurf *interpolateReducedPoints(CMessPunktArray &points, int degree, bool closed, double tolerance) {
    CMessPunktSubset all(points);
    all.selectAll();
    return interpolateReducedSubset(all, degree, closed, tolerance);
}

int periodIndex(double lo, double period, double x) {
    if (!(period > 0.0))
        return 0;
    // Example: lo 0, period 1, x 2.3 gives 2, and x -0.5 gives -1. The range check keeps the
    // conversion to int defined.
    const double q = std::floor((x - lo) / period);
    if (!std::isfinite(q) || std::fabs(q) > 2147483647.0)
        return 0;
    return int(q);
}

namespace {

float &coordinate(MatchG1::CParPos &p, int direction) { return direction == 0 ? p.u : p.v; }
float coordinate(const MatchG1::CParPos &p, int direction) { return direction == 0 ? p.u : p.v; }

// Subtracts k periods from the direction's coordinate of every entry.
void shiftPiece(ZQ::List<MatchG1::CParPos> &piece, int direction, int k, double period) {
    for (int i = 0; i < piece.size(); ++i) {
        float &x = coordinate(piece[i], direction);
        x = float(x - k * period);
    }
}

}  // namespace

int splitParPosAtPeriods(const knots &kv, const ZQ::List<MatchG1::CParPos> &positions,
                         ZQ::List<ZQ::List<MatchG1::CParPos>> &pieces, int direction, bool closed) {
    const double lo = kv.ustart, P = kv.uend - kv.ustart;
    const int n = positions.size();
    // A closed list has one more segment, from the last position back to position 0 through the
    // modulo below.
    const int segments = closed ? n : n - 1;
    ZQ::List<MatchG1::CParPos> piece;
    for (int d = 0; d < segments; ++d) {
        const MatchG1::CParPos &a = positions[d];
        const MatchG1::CParPos &b = positions[(d + 1) % n];
        const bool last = d == segments - 1;
        const double xa = coordinate(a, direction), xb = coordinate(b, direction);
        const int k0 = periodIndex(lo, P, xa), k1 = periodIndex(lo, P, xb);
        if (std::llabs(static_cast<long long>(k1) - k0) > 1)
            std::cout << "multiple spans !" << std::endl;
        // Within one period only the segment's start is collected; its end joins as the start of
        // the next segment, or here when this is the last one.
        if (k0 == k1) {
            piece.append(a);
            if (last)
                piece.append(b);
            continue;
        }
        // The cut lies on the boundary between the two periods. Example: lo 0, P 1, xa 0.9, xb 1.1
        // give k 1, boundary 1 and t 0.5, so X has u 1.0; a near-zero step puts X on a.
        const int k = std::max(k0, k1);
        const double boundary = lo + k * P;
        double t = std::fabs(xb - xa) >= 2.2e-15 ? (boundary - xa) / (xb - xa) : 0.0;
        if (!std::isfinite(t))
            t = 0.0;
        // X interpolates both coordinates with the same fraction, so the cut lies on the straight
        // uv segment.
        const MatchG1::CParPos X(float(t * b.u + (1.0 - t) * a.u), float(t * b.v + (1.0 - t) * a.v));
        piece.append(a);
        piece.append(X);
        // The finished piece is shifted by the period k0 of its points: on an upward crossing X
        // lands on lo + P, on a downward one on lo, so the piece ends on a period end.
        shiftPiece(piece, direction, k0, P);
        pieces.append(piece);
        piece.clear();
        // The next piece starts at X unshifted and gets its own shift when it ends.
        piece.append(X);
        if (last)
            piece.append(b);
    }
    if (piece.size() > 0) {
        // The trailing piece is shifted by the period of its middle entry, not of its first entry
        // X, which lies on a boundary and can fall into the period above its other points.
        const int k = periodIndex(lo, P, coordinate(piece[piece.size() / 2], direction));
        shiftPiece(piece, direction, k, P);
        pieces.append(piece);
    }
    return pieces.size();
}

namespace {

// Replaces the positions by the longest piece of their split along a cyclic direction
// (the earliest of equally long ones); false when there is no piece.
bool keepLongestPiece(ZQ::List<MatchG1::CParPos> &positions, const knots &kv, int direction) {
    ZQ::List<ZQ::List<MatchG1::CParPos>> pieces;
    if (splitParPosAtPeriods(kv, positions, pieces, direction, false) == 0)
        return false;
    int best = 0;
    for (int k = 1; k < pieces.size(); ++k)
        if (pieces[k].size() > pieces[best].size())
            best = k;
    positions = pieces[best];
    return true;
}

}  // namespace

NurbsSurf *uvCurveFromParPos(ZQ::List<MatchG1::CParPos> &positions, const knots *uKnots, const knots *vKnots,
                             bool closed, double tolerance, int degree) {
    // The u cut runs first; the v cut then splits what remains of it.
    if (uKnots && uKnots->endCondition == knots::CyclicEnd && !keepLongestPiece(positions, *uKnots, 0))
        return nullptr;
    if (vKnots && vKnots->endCondition == knots::CyclicEnd && !keepLongestPiece(positions, *vKnots, 1))
        return nullptr;
    // The capacity is at least 1 even for an empty list. Each uv position becomes the point (u, v,
    // 0) with zero parameters.
    CMessPunktArray points(positions.size() > 0 ? positions.size() : 1);
    for (int i = 0; i < positions.size(); ++i)
        points.append(MessPunkt(Vector(double(positions[i].u), double(positions[i].v), 0.0), Vector(0.0, 0.0)));
    return interpolateReducedPoints(points, degree, closed, tolerance);
}

namespace {

bool isCyclic(const knots *kv) { return kv && kv->endCondition == knots::CyclicEnd; }

// Moves the coordinate c of the first and the last listed working point onto the two
// ends lo and hi of its period, at the mean m of their other coordinate; a listed end
// farther than 1e-6 from its target stays and a new point is put before (after) it.
void extendToPeriodEnds(CMessPunktArray &work, IntArray &order, int c, double lo, double hi) {
    const int o = 1 - c;
    // F and L are copies, so m comes from the original ends and a new end point can be built
    // without touching the listed one.
    MessPunkt F = work[order.items[0]];
    MessPunkt L = work[order.items[order.count - 1]];
    // Both ends get the same other coordinate m, so the curve starts and ends at the same place
    // across the seam.
    const double m = 0.5 * L.Point[o] + 0.5 * F.Point[o];
    if (F.Point[c] <= lo + 1e-6) {
        MessPunkt &first = work[order.items[0]];
        first.Point[c] = lo;
        first.Point[o] = m;
    } else {
        F.Point[c] = lo;
        F.Point[o] = m;
        order.insert(work.append(F), -1);
    }
    if (L.Point[c] >= hi - 1e-6) {
        MessPunkt &last = work[order.items[order.count - 1]];
        last.Point[c] = hi;
        last.Point[o] = m;
    } else {
        L.Point[c] = hi;
        L.Point[o] = m;
        order.append(work.append(L));
    }
}

}  // namespace

NurbsSurf *crossBoundaryCurve(NurbsSurf *surface, bool closed, const CMessPunktArray &points, bool acrossSeam,
                              double tolerance, int degree) {
    if (!surface)
        return nullptr;
    const int n = points.count;
    // The two spare slots are for the end points that extendToPeriodEnds may add.
    CMessPunktArray work(n > 0 ? n + 2 : 2);
    for (int i = 0; i < n; ++i) {
        double u = points[i].uv[0], v = points[i].uv[1];
        if (acrossSeam) {
            if (surface->uKnots)
                surface->uKnots->wrapParameter(u);
            if (surface->vKnots)
                surface->vKnots->wrapParameter(v);
        }
        work.append(MessPunkt(Vector(u, v, 0.0), Vector(0.0, 0.0)));
    }
    const bool cu = isCyclic(surface->uKnots), cv = isCyclic(surface->vKnots);
    // Without seam following, or when neither direction is cyclic, the points are thinned and
    // interpolated in their given order.
    if (!acrossSeam || (!cu && !cv))
        return interpolateReducedPoints(work, degree, closed, tolerance);

    const double startU = surface->startU(), endU = surface->endU();
    const double startV = surface->startV(), endV = surface->endV();
    const double Pu = endU - startU, Pv = endV - startV;
    // x(i, c) is a writable reference to coordinate c (0: u, 1: v) of working point i.
    auto x = [&work](int i, int c) -> double & { return work[i].Point[c]; };

    // The last jump across the seam and the sense in which it is crossed.
    int Y = -1, sign = 0;
    // A jump is a step of more than 0.8 of the period; if u and v both jump at the same i, v sets
    // the sign. sign 1 means the coordinate drops (0.95 to 0.02 with period 1), and -1 means it
    // rises.
    for (int i = 1; i < n; ++i) {
        if (cu && std::fabs(x(i, 0) - x(i - 1, 0)) > 0.8 * Pu) {
            Y = i;
            sign = x(i - 1, 0) > x(i, 0) ? 1 : x(i - 1, 0) < x(i, 0) ? -1 : 0;
        }
        if (cv && std::fabs(x(i, 1) - x(i - 1, 1)) > 0.8 * Pv) {
            Y = i;
            sign = x(i - 1, 1) > x(i, 1) ? 1 : x(i - 1, 1) < x(i, 1) ? -1 : 0;
        }
    }
    // With no jump the points are thinned and interpolated with degree 2, not with the requested
    // degree.
    if (Y == -1)
        return interpolateReducedPoints(work, 2, closed, tolerance);

    // Earlier jumps are unrolled towards the last one.
    for (int i = 1; i < Y; ++i) {
        for (int c = 0; c < 2; ++c) {
            const bool cyclic = c == 0 ? cu : cv;
            const double P = c == 0 ? Pu : Pv;
            if (cyclic && std::fabs(x(i, c) - x(i - 1, c)) > 0.8 * P) {
                if (x(i - 1, c) > x(i, c))
                    x(i, c) += P;
                else if (x(i - 1, c) < x(i, c))
                    x(i, c) -= P;
            }
        }
    }

    IntArray order;
    // Both orders start at the point on the low side of the last jump and end at the point on its
    // high side. Example n 5, Y 3: sign 1 gives 3 4 0 1 2, and sign -1 gives 2 1 0 4 3.
    if (sign == 1) {
        for (int k = 0; k < n; ++k)
            order.append((Y + k) % n);
    } else if (sign == -1) {
        const int s = Y - 1;
        for (int k = 0; k < n; ++k)
            order.append((s + n - k) % n);
    } else {
        std::cout << "unknown cross-sign, return nothing." << std::endl;
        return nullptr;
    }

    // For a closed sequence the ends of each cyclic coordinate are pinned to the period ends, so
    // the open curve spans the whole period.
    if (closed) {
        if (cu)
            extendToPeriodEnds(work, order, 0, startU, endU);
        if (cv)
            extendToPeriodEnds(work, order, 1, startV, endV);
    }

    CMessPunktSubset listed(work);
    for (int k = 0; k < order.count; ++k)
        listed.append(order.items[k]);
    // This is interpolated open with degree 2, because in the closed case the ends already lie on
    // both period ends.
    return interpolateReducedSubset(listed, 2, false, tolerance);
}
