#include "nurbs/polyline_reduction.h"

#include <cmath>
#include <vector>

#include "nurbs/point_parametrisation.h"

namespace {

const double noLimit = 1e10;

// Index of a position: positions below 0 stand for position + n.
inline int wrapIndex(int x, int n) { return x < 0 ? x + n : x; }

double deviation(const double *const *P, int s, int e, double lim, int n) {
    double d = 0.0;
    chordDeviation(P, s, e, lim, d, n);
    return d;
}

// A cut s after a, moved back towards a (to the farthest point of the chord each time)
// until the chord from a to it holds every point in between within tol.
int cutWithinTolerance(const double *const *P, int a, int s, double tol, int n) {
    double d = 0.0;
    int farthest = chordDeviation(P, a, s, noLimit, d, n);
    while (d > tol) {
        s = farthest;
        farthest = chordDeviation(P, a, s, noLimit, d, n);
    }
    return s;
}

// The same for a cut s before c, moved forward towards c.
int cutWithinToleranceBefore(const double *const *P, int s, int c, double tol, int n) {
    double d = 0.0;
    int farthest = chordDeviation(P, s, c, noLimit, d, n);
    while (d > tol) {
        s = farthest;
        farthest = chordDeviation(P, s, c, noLimit, d, n);
    }
    return s;
}

// The backward pass of a closed sequence from the first cut a across index 0.  Appends
// the corners it finds (decreasing) to B and answers the position where it crossed index 0.
int backwardPass(const double *const *P, int n, int a, double tol, bool refine, std::vector<int> &B) {
    int c = a;
    int cand = 0;
    int mid = a;
    int lo = 0;
    while (c >= 0) {
        double dev = 0.0;
        int hi = mid - n;
        for (;;) {
            if (dev <= tol) {
                lo = cand;
                mid = (hi + lo - 1) / 2;
            } else {
                hi = cand;
                mid = lo - 1;
            }
            cand = mid;
            if (lo - hi <= 1)
                break;
            dev = deviation(P, (mid + n) % n, c, tol, n);
        }
        // mid may have come back to a position before c that is not across index 0.
        const int s0 = (mid + n) % n;
        double unused = 0.0;
        int s = chordDeviation(P, s0, c, noLimit, unused, n);
        if (refine)
            s = refineSplit(P, s0, c, s, n);
        s = cutWithinToleranceBefore(P, s, c, tol, n);
        c = s < c ? s : s - n;
        if (c >= 0)
            B.push_back(s);
        cand = c - 1;
        mid = s;
    }
    return c;
}

}  // namespace

int chordDeviation(const double *const *P, int s, int e, double lim, double &distance, int n) {
    distance = 0.0;
    // Neighbours have no point between them; a chord from e + 1 round to e has all others.
    if (std::abs(e - s) <= 1 && s != e + 1)
        return s;
    const double lim2 = lim * lim;
    int best = e;
    double best2 = -1.0;
    const int count = s < e ? e - s - 1 : n - 1 - s + e;
    for (int k = 0; k < count; ++k) {
        const int i = (s + 1 + k) % n;
        const double d = distanceToLine(P[s], P[e], P[i]);
        const double d2 = d * d;
        if (d2 > lim2) {
            distance = d;
            return i;
        }
        if (d2 >= best2) {
            best2 = d2;
            best = i;
            distance = d;
        }
    }
    return best;
}

int refineSplit(const double *const *P, int a, int e, int b, int n) {
    double f = deviation(P, a, b, noLimit, n);
    const double f2 = deviation(P, b, e, noLimit, n);
    if (f2 > f)
        f = f2;
    const int a1 = a < e ? a : a - n;
    int s = b < e ? b : b - n;
    bool improved = true;
    while (improved) {
        improved = false;
        for (int i = s - 1; i > a1 && !improved; --i) {
            const double d2 = deviation(P, wrapIndex(i, n), e, f, n);
            if (d2 >= f)
                continue;
            const double d1 = deviation(P, a, wrapIndex(i, n), f, n);
            const double m = d1 > d2 ? d1 : d2;
            if (m < f) {
                f = m;
                s = i;
                improved = true;
            }
        }
        for (int j = s + 1; j < e && !improved; ++j) {
            const double d1 = deviation(P, a, wrapIndex(j, n), f, n);
            if (d1 >= f)
                continue;
            const double d2 = deviation(P, wrapIndex(j, n), e, f, n);
            const double m = d1 > d2 ? d1 : d2;
            if (m < f) {
                f = m;
                s = j;
                improved = true;
            }
        }
    }
    return wrapIndex(s, n);
}

int reducePolyline(const double *const *P, int n, int *out, double tol, bool closed, bool refine) {
    if (n < 2 || !(tol > 0.0))
        return 0;
    int a = 0;
    int last = n - 1;
    int lo = 0;
    int k = 0;
    bool firstPass = true;
    std::vector<int> B;
    while (a < last) {
        double dev = 0.0;
        int cand = a + 1;
        int hi = last;
        int mid = cand;
        for (;;) {
            if (dev <= tol) {
                lo = cand;
                mid = (hi + lo + 1) / 2;
            } else {
                hi = cand;
                mid = lo + 1;
            }
            cand = mid;
            if (hi - lo <= 1)
                break;
            dev = deviation(P, a, mid, tol, n);
        }
        if (mid > last) {
            a = mid;
        } else {
            int s = chordDeviation(P, a, mid, noLimit, dev, n);
            if (cand == last && dev < tol) {
                out[k++] = last;
                a = last;
            } else {
                if (refine)
                    s = refineSplit(P, a, cand, s, n);
                s = cutWithinTolerance(P, a, s, tol, n);
                out[k++] = s;
                a = s;
            }
        }
        if (closed && firstPass) {
            const int c = backwardPass(P, n, a, tol, refine, B);
            firstPass = false;
            last = c + n;
        }
    }
    if (!closed)
        return k;

    // The corners of the backward pass (decreasing) go in front while smaller than the first.
    std::size_t b = 0;
    std::vector<int> merged;
    merged.reserve(k + B.size());
    while (b < B.size() && (k == 0 || B[b] < out[0]) && (merged.empty() || B[b] < merged.front()))
        merged.insert(merged.begin(), B[b++]);
    for (int i = 0; i < k; ++i)
        merged.push_back(out[i]);
    for (; b < B.size(); ++b)
        merged.push_back(B[b]);
    for (std::size_t i = 0; i < merged.size(); ++i)
        out[i] = merged[i];
    return int(merged.size());
}

int reducePolylineSubset(const CMessPunktSubset &points, IntArray &out, double tol) {
    const int n = points.size();
    std::vector<const double *> P(n);
    for (int i = 0; i < n; ++i)
        P[i] = points[i].Point.data;
    std::vector<int> kept(n > 0 ? n : 1);
    const int count = reducePolyline(P.data(), n, kept.data(), tol, false, true);
    out.clear(false);
    out.append(0);
    for (int i = 0; i < count; ++i)
        out.append(kept[i]);
    return out.count;
}
