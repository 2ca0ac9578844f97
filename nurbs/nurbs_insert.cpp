// NurbsSurf: knot insertion on the homogeneous net, appending a
// control point, constraint indices after an insertion, moving the seam of a
// cyclic direction, collapsed boundary rows, the Greville-midpoint insertion,
// knot refinement and the two rebuilt knot vectors.
#include <cmath>
#include <fstream>
#include <iostream>
#include <utility>
#include <vector>

#include "containers/messpunkt.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/single_constraint.h"
#include "platform/debug_file.h"

namespace {

// A non-positive count is treated as 1, so every index then maps to 0.
inline int wrapIndex(int i, int count) {
    const int m = count > 0 ? count : 1;
    const int r = i % m;
    return r < 0 ? r + m : r;
}

// A net of `count` homogeneous points (at least 2), origin with weight 1.
Vector *newNet(int count, int components) {
    // The net holds at least two points, the same minimum that installNet records.
    const int size = count > 2 ? count : 2;
    Vector *net = new Vector[size];
    for (int k = 0; k < size; ++k) {
        net[k].resize(components);
        net[k].fill(0.0);
        net[k][components - 1] = 1.0;
    }
    return net;
}

// Frees the old net and takes ownership of net; netWork is resized to the same count.
void installNet(NurbsSurf &s, Vector *net, int count) {
    delete[] s.controlNet;
    s.controlNet = net;
    s.controlNetSize = count > 2 ? count : 2;
    s.netWork.resize(s.controlNetSize);
}

// R[i] = a R[i + 1] + (1 - a) R[i] over all homogeneous components.
inline void blend(Vector &target, const Vector &next, double a) {
    // Example: a = 0.25, target (0, 0, 0, 1) and next (4, 0, 0, 1) give (1, 0, 0, 1).
    for (int c = 0; c < target.n; ++c) target.data[c] = a * next.data[c] + (1.0 - a) * target.data[c];
}

// The alpha table of an insertion of r copies of u into span k of K (degree p),
// u having multiplicity s before: alpha[i][j] for j = 1..r, i = 0..p-j-s.
void alphaTable(knots &K, double u, int k, int s, int r, std::vector<double> &alpha) {
    const int p = K.p;
    // Entry (i, j) sits at i * (r + 1) + j, and entries outside the filled range stay 1.
    alpha.assign(static_cast<size_t>(p + 1) * (r + 1), 1.0);
    for (int j = 1; j <= r; ++j) {
        const int L = k - p + j;
        for (int i = 0; i <= p - j - s; ++i) {
            // Example: knot values 0 at L + i and 1 at k + 1 + i with u = 0.5 give a = 0.5. A
            // zero-length interval gives a non-finite value, which is replaced by 1 so that R[i +
            // 1] is kept.
            const double a = (u - K.value(L + i)) / (K.value(k + 1 + i) - K.value(L + i));
            alpha[i * (r + 1) + j] = std::isfinite(a) ? a : 1.0;
        }
    }
}

// One line of the net (old points P(e), new points Q(e), both taking indices
// modulo their counts) refined by the insertion; R is p + 1 work points.
template <class OldPoint, class NewPoint>
void refineLine(OldPoint P, NewPoint Q, int k, int p, int n, int s, int r, const std::vector<double> &alpha,
                std::vector<Vector> &R) {
    // Points up to k - p keep their indices and points k..n move up by r; R starts as the p + 1
    // points of span k.
    for (int e = 0; e <= k - p; ++e) Q(e) = P(e);
    for (int e = k; e <= n; ++e) Q(e + r) = P(e);
    for (int e = 0; e <= p; ++e) R[e] = P(k - p + e);
    int L = k - p;
    // Each round j blends R down by one and fixes the first and the last new point of that round.
    for (int j = 1; j <= r; ++j) {
        L = k - p + j;
        for (int i = 0; i <= p - j - s; ++i) blend(R[i], R[i + 1], alpha[i * (r + 1) + j]);
        Q(L) = R[0];
        Q(k + r - j) = R[p - j];
    }
    // The middle points left between the two fixed ends come from R after the last round.
    for (int e = L + 1; e <= k - 1; ++e) Q(e) = R[e - L];
}

// Insertion in u without the constraint update; spanOut receives the span k.
int insertInU(NurbsSurf &surf, double u, int r, int &spanOut) {
    knots *K = surf.uKnots;
    if (r <= 0 || !K || !K->isHealthy) return 0;
    const int p = K->p, n = K->n;
    const bool cyclic = K->endCondition == knots::CyclicEnd;
    if (cyclic) K->wrapParameter(u);  // other vectors keep u (the wrap would clamp it)

    // The domain is [U[p], U[n+1]]. A clamped vector accepts only inner values, an open one
    // accepts its ends too, and a cyclic one accepts [U[0], U[n+p]).
    double a = K->value(p), b = K->value(n + 1);
    if (a > b) std::swap(a, b);
    switch (K->endCondition) {
        case knots::ClampedEnd:
            if (!(a < u && u < b)) return 0;
            break;
        case knots::OpenEnd:
            // Values beyond the domain would be clamped by the span search while their
            // multiplicity was taken unclamped; the ends themselves stay allowed.
            if (!(a <= u && u <= b)) return 0;
            break;
        case knots::CyclicEnd:
            if (!(K->value(0) <= u && u < K->value(n + p))) return 0;
            break;
    }

    const int s = K->multiplicityOf(u);
    // Multiplicity may not exceed the degree: with p = 3 and s = 1, a request of r = 5 inserts 2.
    if (r > p - s) r = p - s;
    if (!cyclic && r < 1) return 0;
    if (cyclic && r == 0) {
        if ((u == surf.startU() && u == K->spanLengthSum(0)) || (u == surf.endU() && u == K->spanLengthSum(n + 1)))
            r = 1;
    }
    if (r < 1) return 0;
    // An existing knot is replaced by its stored value, so the copies equal that value exactly.
    if (s > 0) u = K->value(K->nearestKnotIndex(u));

    int k = K->findSpan(u);
    while (k < n + p && K->value(k) == K->value(k + 1)) ++k;
    const int N = surf.nuCtrlPts();
    // Keeps k - p within 0..N - 1 on a cyclic vector.
    if (cyclic) k = wrapIndex(k - p, N) + p;

    // A seam already at full multiplicity cannot take a further copy.
    if (cyclic && s + r > p) return 0;
    knots *fresh = new knots(*K);
    fresh->insertKnot(u, r);
    if (!fresh->isHealthy || fresh->n != n + r) {
        // Net and knots would disagree: nothing changes.
        delete fresh;
        return 0;
    }

    std::vector<double> alpha;
    alphaTable(*K, u, k, s, r, alpha);
    // Rows of N points lie one after another (index i + t * N), and each row grows to N + r
    // points.
    const int nv = surf.nvCtrlPts(), count = N + r;
    const int comps = surf.dim + 1;
    Vector *net = newNet(count * nv, comps);
    std::vector<Vector> R(p + 1);
    for (int t = 0; t < nv; ++t) {
        const Vector *oldRow = surf.controlNet + N * t;
        Vector *newRow = net + count * t;
        refineLine([&](int e) -> const Vector & { return oldRow[wrapIndex(e, N)]; },
                   [&](int e) -> Vector & { return newRow[wrapIndex(e, count)]; }, k, p, n, s, r, alpha, R);
    }
    // spanOut receives k for the constraint shift in insertKnot.
    delete surf.uKnots;
    surf.uKnots = fresh;
    installNet(surf, net, count * nv);
    spanOut = k;
    return r;
}

// Insertion in a non-cyclic v direction of a surface.
int insertInV(NurbsSurf &surf, double u, int r, int &spanOut) {
    knots *K = surf.vKnots;
    if (r <= 0 || !K || !K->isHealthy || K->n <= 0) return 0;
    const int q = K->p, m = K->n;
    double a = K->value(q), b = K->value(m + 1);
    if (a > b) std::swap(a, b);
    if (!(a <= u && u <= b)) return 0;  // outside the domain the span search would clamp

    const int s = K->multiplicityOf(u);
    if (r > q - s) r = q - s;
    if (r < 1) return 0;
    if (s > 0) u = K->value(K->nearestKnotIndex(u));
    const int k = K->findSpan(u);

    knots *fresh = new knots(*K);
    fresh->insertKnot(u, r);
    if (!fresh->isHealthy || fresh->n != m + r) {
        delete fresh;
        return 0;
    }

    std::vector<double> alpha;
    alphaTable(*K, u, k, s, r, alpha);
    const int nu = surf.nuCtrlPts(), M = m + 1, count = M + r;
    Vector *net = newNet(nu * count, surf.dim + 1);
    std::vector<Vector> R(q + 1);
    for (int i = 0; i < nu; ++i) {
        const Vector *old = surf.controlNet;
        refineLine([&](int e) -> const Vector & { return old[i + nu * wrapIndex(e, M)]; },
                   [&](int e) -> Vector & { return net[i + nu * wrapIndex(e, count)]; }, k, q, m, s, r, alpha, R);
    }
    delete surf.vKnots;
    surf.vKnots = fresh;
    installNet(surf, net, nu * count);
    spanOut = k;
    return r;
}

}  // namespace

// --- insertion ---------------------------------------------------------------------

int NurbsSurf::insertKnot(double u, int r, int direction) {
    int k = 0;
    if (direction == 0) {
        const int c = insertInU(*this, u, r, k);
        if (c > 0) shiftSingleConstraintIndices(k, c, 0);
        return c;
    }
    if (direction != 1 || !vKnots || vKnots->n <= 0) return 0;
    if (vKnots->endCondition == knots::CyclicEnd) {
        // The cyclic case runs in u on the swapped surface; the inserted copies are
        // v rows, so the constraints' v indices follow (against the v degree).
        swapUV();
        const int c = insertInU(*this, u, r, k);
        swapUV();
        if (c > 0) shiftSingleConstraintIndices(k, c, 1);
        return c;
    }
    const int c = insertInV(*this, u, r, k);
    if (c > 0) shiftSingleConstraintIndices(k, c, 1);
    return c;
}

// Copies the first n + 1 points of a curve's net into a net of n + 2, extends the u knots by one
// and stores point last. lastRationalBasis is emptied because its size follows the point count.
void NurbsSurf::appendControlPoint(const Vector &point) {
    if (!uKnots) return;
    const int n = uKnots->n;
    const int comps = dim + 1;
    Vector *net = newNet(n + 2, comps);
    for (int k = 0; k <= n && k < controlNetSize; ++k) net[k] = controlNet[k];
    uKnots->extendEnd(1, 1.0, 1);
    installNet(*this, net, n + 2);
    setControlPoint(n + 1, 0, point);
    lastRationalBasis.resize(0);
}

// Example: p = 3, k = 5, r = 1 leaves indices up to 2 unchanged and moves i = 3 to 4. Always
// returns true.
bool NurbsSurf::shiftSingleConstraintIndices(int k, int r, int direction) {
    // Control points up to k - p keep their indices; every later one, the
    // recomputed ones included, moves up by r.  Only the single control-point
    // constraints name control points by index.
    for (int c = 0; c < constraints.count; ++c) {
        CConstraint *constraint = constraints.items[c];
        if (!constraint || constraint->getType() != singleCpConstraint) continue;
        CIJSingleConstraint *single = static_cast<CIJSingleConstraint *>(constraint);
        if (direction == 0 && uKnots && single->i > k - uKnots->p) single->i += r;
        if (direction == 1 && vKnots && single->j > k - vKnots->p) single->j += r;
    }
    return true;
}

// --- seam, boundaries, Greville insertion --------------------------------------------

bool NurbsSurf::moveSeam(double t, bool removeKnots) {
    if (!uKnots || uKnots->endCondition != knots::CyclicEnd) {
        std::cout << "sorry, not a cyclic knot vector! " << std::endl;
        return false;
    }
    if (uKnots->indexOfValue(t) < 0) insertKnot(t, 1, 0);

    knots *K = uKnots;
    double tt = t;
    const int k = K->findSpan(tt);
    const int p = K->p, n = K->n;
    std::vector<double> values(n + p + 3);
    for (int s = 0; s <= n + p + 2; ++s) values[s] = K->spanLengthSum(k - p + s);
    knots *fresh = new knots(values.data(), n + p + 2, p, true);

    if (fresh->isHealthy) {
        const int nu = nuCtrlPts(), nv = nvCtrlPts();
        std::vector<Vector> copy(controlNet, controlNet + nu * nv);
        for (int j = 0; j < nv; ++j)
            for (int s = 0; s < nu; ++s) controlNet[wrapIndex(s + p - k, nu) + j * nu] = copy[s + j * nu];
        delete uKnots;
        uKnots = fresh;
        // Optionally removes the knots that can be taken out within 1e-6.
        if (removeKnots) removeRemovableKnots(this, 1e-6, nullptr);
        return true;
    }

    std::ofstream trace;
    const bool open = Platform::openDebugStream(trace, "c:/tmp/c-debug.out", std::ios_base::out | std::ios_base::trunc);
    if (open) {
        writeText(trace);
        trace << std::endl;
    }
    std::cout << "new knotlist=" << std::endl;
    if (open) {
        trace << " knotList =" << std::endl;
        for (double v : values) trace << v << std::endl;
        trace << std::endl;
    }
    delete fresh;
    return false;
}

// Sums the x, y and z extents of the Cartesian control points on the first and the last row
// (direction 0) or column (direction 1); a sum under 0.0005 counts as collapsed. Returns bit 1 for
// the first, 2 for the last, 3 for both. Example: points (0, 0, 0) and (0.0001, 0.0002, 0) sum to
// 0.0003.
int degenerateBoundaryRows(NurbsSurf *surface, int direction) {
    if (!surface || (direction != 0 && direction != 1)) return 0;
    const int nu = surface->nuCtrlPts(), nv = surface->nvCtrlPts();
    auto extent = [&](bool last) {
        double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
        const int count = direction == 0 ? nu : nv;
        Vector c;
        for (int e = 0; e < count; ++e) {
            const int i = direction == 0 ? e : (last ? nu - 1 : 0);
            const int j = direction == 0 ? (last ? nv - 1 : 0) : e;
            surface->cartesianControlPoint(i, j, c);
            for (int a = 0; a < 3; ++a) {
                if (e == 0 || c[a] < lo[a]) lo[a] = c[a];
                if (e == 0 || c[a] > hi[a]) hi[a] = c[a];
            }
        }
        return (hi[0] - lo[0]) + (hi[1] - lo[1]) + (hi[2] - lo[2]);
    };
    const bool first = extent(false) < 0.0005;
    const bool last = extent(true) < 0.0005;
    if (first && last) return 3;
    if (last) return 2;
    if (first) return 1;
    return 0;
}

// Row j = 0 is south, j = nv - 1 north, column i = 0 west and i = nu - 1 east. Marks are only ever
// added, never cleared, and the result is always true.
bool NurbsSurf::markDegenerateBoundaries() {
    const int a = degenerateBoundaryRows(this, 0);
    const int b = degenerateBoundaryRows(this, 1);
    if (a & 1) degenerateBoundaries.insert(uvSouth);
    if (a & 2) degenerateBoundaries.insert(uvNorth);
    if (b & 1) degenerateBoundaries.insert(uvWest);
    if (b & 2) degenerateBoundaries.insert(uvEast);
    return true;
}

// Inserts one knot x chosen so that x and the p - 1 values spanLengthSum(index + 1 .. index + p -
// 1) average to the midpoint of Greville abscissae index and index + 1. Example: p = 2 gives x = 2
// target - spanLengthSum(index + 1). Returns true only when exactly one copy went in.
bool insertKnotAtGrevilleMidpoint(NurbsSurf *surface, int index, int direction) {
    if (!surface || (direction != 0 && direction != 1)) return false;
    knots *K = direction == 0 ? surface->uKnots : surface->vKnots;
    if (!K || index < 0 || index >= K->n) return false;
    Vector g;
    K->greville(g);
    if (index + 1 >= g.n) return false;  // a cyclic vector has fewer abscissae than knot indices
    const double target = 0.5 * (g[index] + g[index + 1]);
    const int p = K->p;
    double S = 0.0;
    for (int m = index + 1; m <= index + p - 1; ++m) S += K->spanLengthSum(m);
    const double x = p * target - S;

    const Interval &range = *surface->domain(direction);
    const double a = range.lo, b = range.hi;
    // A domain shorter than 2.2e-15 accepts only an x within 1.1e-15 of its start.
    const bool accepted = b - a < 2.2e-15 ? std::fabs(x - a) < 1.1e-15 : (a <= x && x <= b);
    if (!accepted) return false;
    std::cout << "inserting knot=" << x << " for target=" << target << " into range="
              << "[" << a << "," << b << "]" << std::endl;
    return surface->insertKnot(x, 1, direction) == 1;
}

// --- refinement -----------------------------------------------------------------------

namespace {

// Requires status 1, both knot vectors present and healthy, and a net.
bool validForRefinement(const NurbsSurf *s) {
    return s && s->status == 1 && s->uKnots && s->vKnots && s->uKnots->isHealthy && s->vKnots->isHealthy &&
           s->controlNet;
}

}  // namespace

// With endsOnly, two knots go in near the ends: at 20 % and 80 % of a single-span domain, or else
// at the midpoints of the first and last breakpoint intervals. Otherwise perSpan evenly spaced
// knots go into each interval, e.g. perSpan = 2 places them at 1/3 and 2/3. Returns true even if
// insertions were refused.
bool refineKnots(NurbsSurf *surface, int direction, int perSpan, bool endsOnly) {
    if (!validForRefinement(surface)) return false;
    if (direction != 0 && direction != 1) return false;
    knots *K = direction == 0 ? surface->uKnots : surface->vKnots;
    if (direction == 1 && K->n == 0) return false;

    Vector b;
    K->breakpoints(b, 1);
    const int m = b.n - 1;
    std::vector<double> values;
    if (endsOnly) {
        if (K->n == K->p) {
            const double start = direction == 0 ? surface->startU() : surface->startV();
            const double end = direction == 0 ? surface->endU() : surface->endV();
            for (double t : {0.2, 0.8}) values.push_back(t * end + (1.0 - t) * start);
        } else if (m >= 1) {
            values.push_back(0.5 * (b[0] + b[1]));
            values.push_back(0.5 * (b[m - 1] + b[m]));
        }
    } else if (perSpan > 0) {
        const double parts = perSpan + 1 > 1 ? perSpan + 1 : 1;
        for (int i = 1; i <= perSpan; ++i) {
            const double x = i / parts;
            for (int s = 1; s <= m; ++s) values.push_back(x * b[s] + (1.0 - x) * b[s - 1]);
        }
    }
    for (double v : values) surface->insertKnot(v, 1, direction);
    return true;
}

// Each distinct knot S[i] is the sum of the u parameters of points i .. i + p - 1; the end knots
// get multiplicity p + 1 and the inner ones 1. Example: M = 5, p = 2 gives 3 + 1 + 1 + 3 = 8 knots
// for n = 4. An unhealthy vector is returned as it is.
knots *knotVectorFromParameters(CMessPunktSubset *points, int p) {
    if (!points || p < 0) return nullptr;
    const int M = points->size();
    if (M < p + 1) return nullptr;  // too few points for a knot vector of degree p
    std::vector<double> S(M - p + 1, 0.0);
    for (int i = 0; i <= M - p; ++i)
        for (int k = i; k <= i + p - 1; ++k) S[i] += (*points)[k].uv[0];
    knots *K = new knots(M - 1, p, 0.0, 1.0, knots::ClampedEnd, knots::NonUniform);
    if (!K->isHealthy) return K;
    for (int i = 0; i <= M - p; ++i) K->setDistinctKnot(i, (i == 0 || i == M - p) ? p + 1 : 1, S[i]);
    K->checkHealth(true);
    K->setRange(0.0, 1.0);
    return K;
}

// Copies a cyclic u direction, or a cyclic v direction by way of swapped surfaces, into a new
// surface with an open knot vector holding each of the n + p + 2 values once. Points are taken by
// wrapped index, so any points beyond the cyclic count repeat the first ones. Returns nullptr when
// neither direction is cyclic; the caller owns the result.
NurbsSurf *openCyclicSurface(NurbsSurf *surface) {
    if (!surface || !surface->uKnots || !surface->vKnots) return nullptr;
    if (surface->uKnots->endCondition != knots::CyclicEnd) {
        if (surface->vKnots->endCondition != knots::CyclicEnd) return nullptr;
        surface->swapUV();
        NurbsSurf *result = openCyclicSurface(surface);
        surface->swapUV();
        if (result) result->swapUV();
        return result;
    }
    knots *U = surface->uKnots;
    const int p = U->p, n = U->n;
    knots *open = new knots(n, p, 0.0, 1.0, knots::OpenEnd, knots::NonUniform);
    for (int i = 0; i < n + p + 2; ++i) open->setDistinctKnot(i, 1, U->value(i));
    open->checkHealth(true);

    NurbsSurf *result = new NurbsSurf(open, surface->vKnots);
    delete open;
    const int N = surface->nuCtrlPts(), nv = surface->nvCtrlPts(), nuNew = result->nuCtrlPts();
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i <= n && i < nuNew; ++i)
            result->setControlPointRaw(i, j, surface->controlNet[wrapIndex(i, N) + j * N]);
    // The rational flag is computed anew for the new surface.
    result->rational = NurbsSurf::isRational(result);
    return result;
}
