// NurbsSurf: pieces along u (sub-curves and sub-surfaces, also over the seam of a
// cyclic direction), splits, control rows as curves, the exchanged copy, and the
// segmenting of a surface into its spans.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"

namespace {

// Maps any integer into 0 .. count - 1; a count of 0 or less acts as 1. For example, i = -1 with
// count = 5 gives the C++ remainder -1, which is moved up to 4.
inline int wrapIndex(int i, int count) {
    const int m = count > 0 ? count : 1;
    const int r = i % m;
    return r < 0 ? r + m : r;
}

// The span of t on K, moved past the p copies of the next knot when that knot is
// closer to t (a parameter a hair below a knot that was inserted at its stored value).
int spanNear(knots &K, double t) {
    double tt = t;
    int i = K.findSpan(tt);
    if (i < K.n + 1 && std::fabs(K.value(i + 1) - t) < std::fabs(K.value(i) - t)) i += K.p;
    return i;
}

// A knot vector of last index n and degree p from its distinct entries
// (values with multiplicities), health-checked.
knots *knotsFromEntries(int n, int p, int endCondition, const std::vector<double> &values,
                        const std::vector<int> &mult) {
    // With no entries the domain is [0, 1], and an end below the start is raised to the start. An
    // unhealthy vector is returned before any entries are set, so the caller must check isHealthy
    // and delete the vector.
    const double a = values.empty() ? 0.0 : values.front(), b = values.empty() ? 1.0 : values.back();
    knots *K = new knots(n, p, a, b < a ? a : b, endCondition, knots::NonUniform);
    if (!K->isHealthy) return K;
    for (size_t k = 0; k < values.size(); ++k) K->setDistinctKnot(static_cast<int>(k), mult[k], values[k]);
    K->checkHealth(true);
    return K;
}

}  // namespace

// Works on a copy of s. The copy gets t0 and t1 inserted up to p times each, and the control
// points first .. last between the two boundary spans are taken out under a new clamped vector. A
// clamped vector whose domain already lies inside [t0, t1] by Interval containment returns the
// whole copy.
NurbsSurf *getTrivialSubCurve(NurbsSurf *s, double t0, double t1) {
    if (!s || !s->uKnots) return nullptr;
    if (std::fabs(t0 - t1) < 1e-8) return nullptr;
    NurbsSurf *copy = new NurbsSurf(*s);
    knots *K = copy->uKnots;
    if (K->endCondition == knots::ClampedEnd && Interval(t0).contains(copy->startU()) &&
        Interval(t1).contains(copy->endU()))
        return copy;

    const int p = K->p;
    // c0 and c1 are the copies actually inserted; c0 and c1 pick the end index of a cyclic piece
    // that ends at the end of the domain.
    const int c0 = copy->insertKnot(t0, p, 0);
    const int c1 = copy->insertKnot(t1, p, 0);
    K = copy->uKnots;
    const int n = K->n;
    const bool cyclic = K->endCondition == knots::CyclicEnd;

    int i0 = spanNear(*K, t0);
    int i1;
    // At the end of the domain, a non-cyclic vector uses n + p, the span of its clamped end. A
    // cyclic vector goes n + 1 steps on, plus the copies inserted at t1 (or at t0 when t0 is the
    // domain start).
    if (std::fabs(t1 - K->value(n + 1)) >= 1e-8)
        i1 = spanNear(*K, t1);
    else if (cyclic)
        i1 = n + 1 + (std::fabs(t0 - K->value(p)) >= 1e-8 ? c1 : c0);
    else
        i1 = n + p;
    int first = i0 - p, last = i1 - p;

    if (i0 == i1) {
        std::cout << "getTrivialSubCurve: degenerate Span, returning NULL" << std::endl;
        delete copy;
        return nullptr;
    }
    // A piece needs at least p + 1 control points. If t1 got no new copies and lies above knot i1,
    // the end moves up by p spans before the count is checked again.
    if (last - first < p) {
        if (c1 == 0 && K->value(i1) < t1) {
            i1 += p;
            last += p;
        }
        if (last - first < p) {
            delete copy;
            return nullptr;
        }
    }
    // Indices beyond the unrolled knots (a cyclic end position) cannot be read.
    if (first < 0 || last + p > n + p + 1) {
        delete copy;
        return nullptr;
    }

    // The piece has nNew + p entries with both ends doubled, for a total of nNew + p + 2 knots.
    // Example: p = 3 and nNew = 3 give six entries with multiplicities 2,1,1,1,1,2, which is 8
    // knots for 4 control points.
    const int nNew = last - first;
    std::vector<double> values;
    std::vector<int> mult;
    for (int k = 0; k <= nNew + p - 1; ++k) {
        values.push_back(K->value(first + 1 + k));
        mult.push_back(k == 0 || k == nNew + p - 1 ? 2 : 1);
    }
    knots *piece = knotsFromEntries(nNew, p, knots::ClampedEnd, values, mult);
    if (!piece->isHealthy) {
        delete piece;
        delete copy;
        return nullptr;
    }
    // The constructor copies both knot vectors, so piece can be deleted right away and the v
    // direction is shared with no one.
    NurbsSurf *result = new NurbsSurf(piece, copy->vKnots);
    delete piece;
    const int nu = copy->nuCtrlPts(), nv = copy->nvCtrlPts();
    for (int j = 0; j < nv; ++j)
        for (int i = first; i <= last; ++i)
            result->setControlPointRaw(i - first, j, copy->controlNet[wrapIndex(i, nu) + wrapIndex(j, nv) * nu]);
    delete copy;
    return result;
}

// Works only on a cyclic u direction with t1 < t0. The piece runs from t0 across the seam to t1
// one period later, and only t1 is inserted here. The start is clamped afterwards by subSurface.
NurbsSurf *subCurveAcrossSeam(NurbsSurf *s, double t0, double t1) {
    if (!s || !s->uKnots || s->uKnots->endCondition != knots::CyclicEnd || t1 >= t0) return nullptr;
    NurbsSurf *copy = new NurbsSurf(*s);
    const int p = copy->uKnots->p;
    const int c1 = copy->insertKnot(t1, p, 0);
    knots *K = copy->uKnots;
    const int n = K->n;
    double tt = t0;
    const int i0 = K->findSpan(tt);
    int i1;
    if (std::fabs(t1 - K->value(n + 1)) < 1e-8) {
        i1 = n + 1 + c1;
    } else {
        tt = t1;
        i1 = K->findSpan(tt);
    }
    if (i0 == i1) {
        delete copy;
        return nullptr;
    }
    const int N = copy->nuCtrlPts();
    const int first = i0 - p, last = i1 - p;
    // The piece takes the points first .. N - 1 and then wraps to 0 .. last. Example: N = 10,
    // first = 7 and last = 2 give nNew = 5, that is, the six points 7, 8, 9, 0, 1, 2.
    const int nNew = N - first + last;
    if (nNew < p) {
        delete copy;
        return nullptr;
    }

    std::vector<double> all;
    // The knots from first + 1 to the end of the vector come first. The rest are continued past
    // the end by repeating the spacings that start at index 2p, so the piece's parameters keep
    // increasing through the seam.
    for (int k = first + 1; k <= n + p && static_cast<int>(all.size()) < nNew + p; ++k) all.push_back(K->value(k));
    for (int j = 2 * p - 1; static_cast<int>(all.size()) < nNew + p; ++j)
        all.push_back(all.back() + (K->value(j + 1) - K->value(j)));
    std::vector<int> mult(all.size(), 1);
    mult.front() = 2;
    mult.back() = 2;
    knots *piece = knotsFromEntries(nNew, p, knots::OpenEnd, all, mult);
    if (!piece->isHealthy) {
        delete piece;
        delete copy;
        return nullptr;
    }
    NurbsSurf *result = new NurbsSurf(piece, copy->vKnots);
    delete piece;
    const int nv = copy->nvCtrlPts();
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i <= nNew; ++i)
            result->setControlPointRaw(i, j, copy->controlNet[wrapIndex(first + i, N) + j * N]);
    delete copy;
    return result;
}

// On a non-cyclic direction, a reversed u direction reflects both parameters in the domain, clamps
// them to it and orders them. The piece is then cut and reversed back, so its direction matches
// the caller's view.
NurbsSurf *subSurface(NurbsSurf *s, double t0, double t1) {
    if (!s || !s->uKnots) return nullptr;
    NurbsSurf *result = nullptr;
    knots *K = s->uKnots;
    if (K->endCondition != knots::CyclicEnd) {
        const bool reversed = s->isReversedU();
        if (reversed) {
            const Interval &d = *s->domain(0);
            t0 = d.hi - (t0 - d.lo);
            t1 = d.hi - (t1 - d.lo);
        }
        const double a = s->startU(), b = s->endU();
        t0 = std::min(std::max(t0, a), b);
        t1 = std::min(std::max(t1, a), b);
        result = getTrivialSubCurve(s, std::min(t0, t1), std::max(t0, t1));
        if (reversed && result) result->reverse(0);
    } else {
        // Wrapping maps the domain end onto the start, so a t1 at the end is restored after the
        // wrap. Otherwise the range from t0 to the end would collapse.
        const bool atEnd = std::fabs(t1 - s->endU()) < 1e-8;
        K->wrapParameter(t0);
        K->wrapParameter(t1);
        if (atEnd) t1 = s->endU();
        if (t0 <= t1) {
            result = getTrivialSubCurve(s, t0, t1);
        } else {
            NurbsSurf *r = subCurveAcrossSeam(s, t0, t1);
            if (r && r->uKnots->endCondition == knots::OpenEnd) {
                // The piece over the seam starts at the knot before t0; its start is
                // clamped at t0 itself, its end at t1 one period on.
                result = subSurface(r, t0, r->endU());
                delete r;
            } else {
                result = r;
            }
        }
    }
    // Cutting can leave only equal weights, so the flag is recomputed from the piece's own net.
    if (result) result->rational = NurbsSurf::isRational(result);
    return result;
}

// Both pieces come from separate extractions. If only one succeeds, it stays allocated in its
// out-parameter while the answer is false.
bool splitSurfaceInU(NurbsSurf *s, double t, NurbsSurf **left, NurbsSurf **right) {
    *left = subSurface(s, s->startU(), t);
    *right = subSurface(s, t, s->endU());
    return *left && *right;
}

// s itself is exchanged for the duration of the call and exchanged back, so it must not be read
// elsewhere meanwhile. Each piece is exchanged back so that its directions match s.
bool splitSurfaceInV(NurbsSurf *s, double t, NurbsSurf **left, NurbsSurf **right) {
    s->swapUV();
    splitSurfaceInU(s, t, left, right);
    if (*left) (*left)->swapUV();
    if (*right) (*right)->swapUV();
    s->swapUV();
    return *left && *right;
}

// t is inserted into c itself, up to multiplicity p, so c keeps the extra knots after the split. A
// t at or outside the domain gives one full copy on the matching side and null on the other.
void splitCurveAt(NurbsSurf *c, double t, NurbsSurf **left, NurbsSurf **right) {
    *left = nullptr;
    *right = nullptr;
    if (!c || !c->uKnots) return;
    const double start = c->startU(), end = c->endU();
    if (t <= start) {
        *right = new NurbsSurf(*c);
        return;
    }
    if (t >= end) {
        *left = new NurbsSurf(*c);
        return;
    }
    knots *K = c->uKnots;
    const int p = K->p;
    const int m = std::min(K->multiplicityOf(t), p);
    double tt = t;
    // The index is taken before the insertion. It is the last control point of the left piece, and
    // it is also the first control point of the right piece.
    const int k = K->findSpan(tt) - m;
    c->insertKnot(t, p - m, 0);
    K = c->uKnots;
    const int nRef = K->n;

    // Each piece gets c's cartesian point and weight as a 4-vector (x, y, z, w). Its rational flag
    // is then recomputed.
    auto setPoints = [&](NurbsSurf *piece, int from, int to) {
        for (int i = from; i <= to; ++i) {
            double w = 1.0;
            const Vector P = c->pointAndWeight(i, 0, w);
            Vector h(4);
            h[0] = P[0];
            h[1] = P[1];
            h[2] = P[2];
            h[3] = w;
            piece->setControlPoint(i - from, 0, h);
        }
        piece->rational = NurbsSurf::isRational(piece);
    };

    // A left piece needs p + 1 points. With fewer, *left stays null.
    if (k >= p) {
        // The left knots are K[0 .. k + p] followed by t, which gives k + p + 2 entries for k + 1
        // points.
        Vector v(k + p + 2);
        for (int i = 0; i <= k + p; ++i) v[i] = K->value(i);
        v[k + p + 1] = t;
        knots leftKnots(v, k, p);
        *left = new NurbsSurf(&leftKnots, nullptr);
        setPoints(*left, 0, k);
    }
    // The right knots are t followed by K[k + 1 .. nRef + p + 1], which gives nRef - k + p + 2
    // entries for nRef - k + 1 points.
    Vector v(nRef - k + p + 2);
    v[0] = t;
    for (int i = k + 1; i <= nRef + p + 1; ++i) v[i - k] = K->value(i);
    knots rightKnots(v, nRef - k, p);
    *right = new NurbsSurf(&rightKnots, nullptr);
    setPoints(*right, k, nRef);
}

NurbsSurf *controlPolygonCurve(NurbsSurf *s, int index, int kind, int first, int last) {
    if (!s || !s->uKnots || !s->vKnots) return nullptr;
    // Kinds 0 and 3 walk along u at column v = index. Kinds 1 and 2 walk along v at u = index.
    // Kind 2 refuses a curve, whose v direction has n = 0.
    const bool alongU = kind == 0 || kind == 3;
    if (!alongU && kind != 1 && kind != 2) return nullptr;
    if (kind == 2 && s->vKnots->n == 0) return nullptr;
    knots *K = alongU ? s->uKnots : s->vKnots;
    const int count = alongU ? s->nuCtrlPts() : s->nvCtrlPts();
    const int other = alongU ? s->nvCtrlPts() : s->nuCtrlPts();
    if (index < 0 || index >= other) return nullptr;
    // A negative or too large last means the final control point. Crossed bounds are exchanged.
    if (first < 0) first = 0;
    if (last < 0 || last > count - 1) last = count - 1;
    if (last < first) std::swap(first, last);
    if (first > count - 1) first = count - 1;

    // The result is a degree 1 polygon, one knot span per leg, over [0, last - first], and it
    // keeps the end condition of the walked direction.
    const knots line(last - first, 1, 0.0, double(last - first), K->endCondition, knots::Uniform);
    if (!line.isHealthy) return nullptr;
    NurbsSurf *curve = new NurbsSurf(&line, nullptr);
    for (int i = first; i <= last; ++i)
        curve->setControlPointRaw(i - first, 0, alongU ? s->controlPointAt(i, index) : s->controlPointAt(index, i));
    curve->rational = NurbsSurf::isRational(curve);
    return curve;
}

NurbsSurf *swapUVCopy(NurbsSurf *s) {
    // The knot vectors are exchanged, so control point (i, j) of s becomes (j, i) of the copy.
    NurbsSurf *result = new NurbsSurf(s->vKnots, s->uKnots);
    const int nu = s->nuCtrlPts(), nv = s->nvCtrlPts();
    for (int j = 0; j < nv; ++j) {
        for (int i = 0; i < nu; ++i) {
            double w = 1.0;
            const Vector P = s->pointAndWeight(i, j, w);
            Vector h(4);
            h[0] = P[0];
            h[1] = P[1];
            h[2] = P[2];
            h[3] = w;
            result->setControlPoint(j, i, h);
        }
    }
    std::cout << "possible memory leak in swap uv jul 2000" << std::endl;
    return result;
}

int segmentSurface(NurbsSurf *surface, ZQ::List<NurbsSurf *> &list, int a, bool b, int c, bool d) {
    if (!surface || !surface->uKnots || !surface->vKnots) return 0;
    knots *KU = surface->uKnots, *KV = surface->vKnots;
    Vector U, V;
    KU->breakpoints(U, 1);
    KV->breakpoints(V, 1);
    if (a > 0) {
        U = Vector(Vector(U), a);
        V = Vector(Vector(V), a);
    }
    if (a < 0) {
        const int N = -a;
        // With a < 0, -a + 1 breakpoints are picked at evenly spaced indices. Example: five
        // breakpoints and a = -2 give indices 0, 2 and 4. A cyclic direction wraps the picks into
        // one period.
        auto sample = [N](Vector &L, knots *K) {
            Vector out(N + 1);
            for (int i = 0; i <= N; ++i) {
                const int idx = std::min(L.n - 1, std::max(0, (L.n - 1) * i / N));
                out[i] = L[idx];
            }
            if (K->endCondition == knots::CyclicEnd)
                for (int i = 0; i <= N; ++i) K->wrapParameter(out[i]);
            L = out;
            L.resize(N + 1);
        };
        sample(U, KU);
        sample(V, KV);
    }
    if (c > 1) {
        // The breakpoints are read again from the knots, replacing whatever a produced. Every (c -
        // p)-th breakpoint is kept (step at least 1), and the last is always kept. Example: c = 5
        // and p = 3 keep every second one.
        auto thin = [c](Vector &L, knots *K) {
            Vector fresh;
            K->breakpoints(fresh, 1);
            const int step = std::max(1, c - K->p);
            std::vector<double> taken;
            for (int i = 0; i < fresh.n; i += step) taken.push_back(fresh[i]);
            if (fresh.n > 0 && taken.back() != fresh[fresh.n - 1]) taken.push_back(fresh[fresh.n - 1]);
            L.resize(static_cast<int>(taken.size()));
            for (size_t i = 0; i < taken.size(); ++i) L[static_cast<int>(i)] = taken[i];
        };
        thin(U, KU);
        thin(V, KV);
    }

    std::vector<NurbsSurf *> pieces;
    // A failed u piece is reported and skipped, so the list can hold fewer pieces than there are
    // intervals.
    for (int k = 0; k + 1 < U.n; ++k) {
        NurbsSurf *piece = subSurface(surface, U[k], U[k + 1]);
        if (!piece) {
            std::cout << "segment creation form " << U[k] << " to " << U[k + 1] << " failed." << std::endl;
            continue;
        }
        pieces.push_back(piece);
    }

    if (surface->isSurface()) {
        const int before = list.count;
        for (size_t k = 0; k < pieces.size(); ++k) {
            NurbsSurf *W = pieces[k];
            // Each u piece is exchanged so that its v breakpoints can be cut as u. The patches
            // therefore come out with u and v exchanged. d exchanges back those with k + l odd, a
            // checkerboard, and b exchanges every patch added by this call.
            W->swapUV();
            for (int l = 0; l + 1 < V.n; ++l) {
                NurbsSurf *patch = subSurface(W, V[l], V[l + 1]);
                if (!patch) continue;
                if (d && (static_cast<int>(k) + l) % 2 == 1) patch->swapUV();
                list.append(patch);
            }
        }
        if (b)
            for (int e = before; e < list.count; ++e) list.items[e]->swapUV();
        // On a surface the u pieces are only intermediates and are deleted; on a curve the pieces
        // themselves go into the list.
        for (NurbsSurf *W : pieces) delete W;
    } else {
        // The pieces follow the entries the list already holds.
        for (NurbsSurf *piece : pieces) list.append(piece);
    }
    // Answers the number of u breakpoints after sampling or thinning, not the number of pieces
    // appended.
    return U.n;
}
