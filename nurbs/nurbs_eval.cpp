// NurbsSurf evaluation: points, the derivative table of the weighted surface
// and of the rational surface, the cached evaluation of the fit, one-sided
// derivatives at knots, and the geometry interface's derivative operation with
// its repairs (reversed directions, collapsed boundaries, parallel corners).
#include <cmath>
#include <iostream>

#include "nurbs/nurbs_surf.h"

namespace {

// Rows n = 1 .. 10 of Pascal's triangle: binomialRows[n - 1][k] = bin(n, k).
const int binomialRows[10][11] = {
    {1, 1},
    {1, 2, 1},
    {1, 3, 3, 1},
    {1, 4, 6, 4, 1},
    {1, 5, 10, 10, 5, 1},
    {1, 6, 15, 20, 15, 6, 1},
    {1, 7, 21, 35, 35, 21, 7, 1},
    {1, 8, 28, 56, 70, 56, 28, 8, 1},
    {1, 9, 36, 84, 126, 126, 84, 36, 9, 1},
    {1, 10, 45, 120, 210, 252, 210, 120, 45, 10, 1},
};

// Reads the table for n from 1 to 10 and computes the value otherwise; k must lie in 0..n.
// Example: bin(4, 2) reads binomialRows[3][2] = 6.
inline double bin(int n, int k) {
    if (n >= 1 && n <= 10) return binomialRows[n - 1][k];
    return binomial(n, k);
}

// Maps any index, negative ones too, into 0..count-1 so that spans of cyclic vectors run round the
// net; count must be positive. Example: wrapIndex(-1, 5) = 4.
inline int wrapIndex(int i, int count) {
    int r = i % count;
    return r < 0 ? r + count : r;
}

// Largest degree the stack index arrays below hold.
const int maxIndexDegree = knots::maxDegree;

// A fresh (d + 1) x (d + 1) table of zero Vectors of `components` entries.
Vector **newTable(int d, int components) {
    // Each of the d + 1 rows is allocated separately with new[], and the caller owns the table.
    Vector **t = new Vector *[d + 1];
    for (int k = 0; k <= d; ++k) {
        t[k] = new Vector[d + 1];
        for (int l = 0; l <= d; ++l) {
            t[k][l].resize(components);
            t[k][l].fill(0.0);
        }
    }
    return t;
}

// Clears the entry in place and keeps its size, so the entry can still serve as output.
inline void zeroEntry(Vector &e) {
    for (int c = 0; c < e.n; ++c) e.data[c] = 0.0;
}

inline void negateEntry(Vector &e) {
    for (int c = 0; c < e.n; ++c) e.data[c] = -e.data[c];
}

}  // namespace

// Multiplies n(n-1)...(n-k+1) in 64 bits, then divides by 1, 2, ..., k in turn. Each division is
// exact because the product of k consecutive integers is divisible by k!. Example: binomial(12, 3)
// = 1320 / 1 / 2 / 3 = 220.
int binomial(int n, int k) {
    long long r = 1;
    for (int i = 1; i <= k; ++i) r *= (n - i + 1);
    for (int i = 1; i <= k; ++i) r /= i;
    return static_cast<int>(r);
}

// n is the last control index, so p == n means p + 1 control points, which is one Bezier segment.
// A missing v vector, or one whose index is zero, counts as a curve.
bool NurbsSurf::isSingleSpan() const {
    if (!uKnots || uKnots->p != uKnots->n) return false;
    return !vKnots || vKnots->n == 0 || vKnots->p == vKnots->n;
}

// Sums each span row along u with the u basis, weights the row sums with the v basis, and divides
// the homogeneous result by its weight, which must not be zero.
Vector NurbsSurf::evalPoint(double u, double v) {
    const int nu = nuCtrlPts(), nv = nvCtrlPts();
    const int pu = uKnots->p, pv = vKnots->p;
    double uu = u, vv = v;
    const int su = uKnots->findSpan(uu);
    const int sv = vKnots->findSpan(vv);
    const double *Nu = uKnots->basisFunctionsAt(su, uu).data;
    const double *Nv = vKnots->basisFunctionsAt(sv, vv).data;

    double acc[4] = {0.0, 0.0, 0.0, 0.0};
    for (int i = 0; i <= pv; ++i) {
        const int row = wrapIndex(sv - pv + i, nv) * nu;
        double t[4] = {0.0, 0.0, 0.0, 0.0};
        for (int j = 0; j <= pu; ++j) {
            const double *P = controlNet[wrapIndex(su - pu + j, nu) + row].data;
            const double b = Nu[j];
            t[0] += b * P[0];
            t[1] += b * P[1];
            t[2] += b * P[2];
            t[3] += b * P[3];
        }
        const double b = Nv[i];
        acc[0] += b * t[0];
        acc[1] += b * t[1];
        acc[2] += b * t[2];
        acc[3] += b * t[3];
    }
    return Vector(acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3]);
}

// Fills A[k][l] for k + l <= d with the k-th u and l-th v basis derivatives times the control
// points, over comps components. Orders above a direction's degree are zeroed because those
// derivatives vanish. The spans go to lastSpanU/lastSpanV, and the basis rows come back through
// NuRows/NvRows. evalRows is scratch space and needs at least pv + 1 four-component entries.
void NurbsSurf::sumHomogeneous(int d, double u, double v, bool withOffsets, Vector **A, int comps,
                               const std::vector<Vector> *&NuRows, const std::vector<Vector> *&NvRows) {
    const int nu = nuCtrlPts(), nv = nvCtrlPts();
    const int pu = uKnots->p, pv = vKnots->p;
    const int du = d < pu ? d : pu, dv = d < pv ? d : pv;

    double uu = u, vv = v;
    int su = uKnots->findSpan(uu);
    int sv = vKnots->findSpan(vv);
    // oneSidedDerivatives sets these offsets to a knot's multiplicity, which moves the span that
    // many indices lower while the parameter stays on the knot.
    if (withOffsets) {
        su -= spanOffsetU;
        sv -= spanOffsetV;
    }
    lastSpanU = su;
    lastSpanV = sv;
    NuRows = &uKnots->basisDerivatives(su, du, uu);
    NvRows = &vKnots->basisDerivatives(sv, dv, vv);
    const Vector *Nu = NuRows->data();
    const Vector *Nv = NvRows->data();

    // Flat indices of the span's control points; indices wrap on cyclic vectors.
    int iu[maxIndexDegree + 1], jv[maxIndexDegree + 1];
    // The stack arrays hold maxIndexDegree + 1 entries, so pu and pv must not exceed
    // knots::maxDegree.
    for (int r = 0; r <= pu; ++r) iu[r] = wrapIndex(su - pu + r, nu);
    for (int s = 0; s <= pv; ++s) jv[s] = wrapIndex(sv - pv + s, nv) * nu;

    for (int k = 0; k <= d; ++k) {
        const int lmax = d - k;
        if (k > du) {
            for (int l = 0; l <= lmax; ++l) zeroEntry(A[k][l]);
            continue;
        }
        // Row sums T[s] = sum_r Nu^(k)[r] P(r, s).
        for (int s = 0; s <= pv; ++s) {
            double *T = evalRows[s].data;
            T[0] = T[1] = T[2] = T[3] = 0.0;
            const double *b = Nu[k].data;
            for (int r = 0; r <= pu; ++r) {
                const double *P = controlNet[iu[r] + jv[s]].data;
                const double f = b[r];
                for (int c = 0; c < comps; ++c) T[c] += f * P[c];
            }
        }
        for (int l = 0; l <= lmax; ++l) {
            double *a = A[k][l].data;
            for (int c = 0; c < comps; ++c) a[c] = 0.0;
            if (l > dv) continue;
            const double *b = Nv[l].data;
            for (int s = 0; s <= pv; ++s) {
                const double *T = evalRows[s].data;
                const double f = b[s];
                for (int c = 0; c < comps; ++c) a[c] += f * T[c];
            }
        }
    }
}

// Turns homDerivTable into rational derivatives: S[k][l] = (A[k][l] minus binomial-weighted weight
// derivatives times lower S entries) / w. The loops run upward in k, then in l, so every S entry
// used is already final. Example: S[1][0] = (A[1][0] - w_u S[0][0]) / w. Without divideAll only
// three components are formed. With it all dim components are formed, and a zero weight leaves the
// numerator undivided.
void NurbsSurf::rationalFromHomogeneous(int d, Vector **S, bool divideAll) {
    Vector **A = homDerivTable;
    const int D = dim;
    const double w00 = A[0][0].data[D];
    const int comps = divideAll ? D : 3;
    for (int k = 0; k <= d; ++k) {
        for (int l = 0; l <= d - k; ++l) {
            double num[4];
            for (int c = 0; c < comps; ++c) num[c] = A[k][l].data[c];
            for (int j = 1; j <= l; ++j) {
                const double f = bin(l, j) * A[0][j].data[D];
                const double *s = S[k][l - j].data;
                for (int c = 0; c < comps; ++c) num[c] -= f * s[c];
            }
            // For each i, subtracts the pure u term bin(k, i) w_{i,0} S[k-i][l] and the mixed
            // terms weighted by bin(k, i) bin(l, j) w_{i,j}.
            for (int i = 1; i <= k; ++i) {
                const double bk = bin(k, i);
                const double f = bk * A[i][0].data[D];
                const double *s = S[k - i][l].data;
                for (int c = 0; c < comps; ++c) num[c] -= f * s[c];
                double sub[4] = {0.0, 0.0, 0.0, 0.0};
                for (int j = 1; j <= l; ++j) {
                    const double g = bin(l, j) * A[i][j].data[D];
                    const double *t = S[k - i][l - j].data;
                    for (int c = 0; c < comps; ++c) sub[c] += g * t[c];
                }
                for (int c = 0; c < comps; ++c) num[c] -= bk * sub[c];
            }
            double *out = S[k][l].data;
            if (divideAll && w00 == 0.0) {
                for (int c = 0; c < comps; ++c) out[c] = num[c];
            } else {
                for (int c = 0; c < comps; ++c) out[c] = num[c] / w00;
            }
        }
    }
}

// The order is clamped to 0..3. A null table is allocated here and belongs to the caller, and
// entries above the degree in either direction end up zero.
Vector **NurbsSurf::evalDerivatives(int d, double u, double v, Vector **table) {
    if (d < 0) d = 0;
    if (d > 3) d = 3;
    // The weights play no part only when they are all 1: equal weights of another
    // value would scale the homogeneous sums.
    if (!rational && controlNet[0].n > dim && controlNet[0].data[dim] == 1.0)
        return evalPolynomialDerivatives(d, u, v, table);
    if (!table) table = newTable(d, dim);

    const std::vector<Vector> *Nu = nullptr, *Nv = nullptr;
    sumHomogeneous(d, u, v, true, homDerivTable, dim + 1, Nu, Nv);
    rationalFromHomogeneous(d, table, false);

    const int pu = uKnots->p, pv = vKnots->p;
    for (int k = 0; k <= d; ++k)
        for (int l = 0; l <= d; ++l)
            if (k > pu || l > pv) zeroEntry(table[k][l]);
    return table;
}

// With all weights 1 the homogeneous sums already are the Cartesian derivatives, so no division
// follows. comps = min(entry size, dim + 1) keeps the weight out of entries that have only dim
// components.
Vector **NurbsSurf::evalPolynomialDerivatives(int d, double u, double v, Vector **table) {
    if (d < 0) d = 0;
    if (d > 3) d = 3;
    if (!table) table = newTable(d, dim);
    int comps = table[0][0].n < dim + 1 ? table[0][0].n : dim + 1;
    const std::vector<Vector> *Nu = nullptr, *Nv = nullptr;
    sumHomogeneous(d, u, v, true, table, comps, Nu, Nv);

    const int pu = uKnots->p, pv = vKnots->p;
    for (int k = 0; k <= d; ++k)
        for (int l = 0; l <= d; ++l)
            if (k > pu || l > pv) zeroEntry(table[k][l]);
    return table;
}

// Works like evalDerivatives, but without span offsets and always through the rational recurrence.
// It also keeps what a fit needs: the rational basis values in basisRow, the basis derivative rows
// up to order 2 in uBasisRows/vBasisRows, and the point, derivatives and weight derivatives in the
// last* fields.
Vector **NurbsSurf::evalDerivativesCached(int d, double u, double v, Vector **table, Vector *basisRow,
                                          double *weight) {
    if (d < 0) d = 0;
    if (d > 3) d = 3;
    const int nu = nuCtrlPts(), nv = nvCtrlPts();
    const int pu = uKnots->p, pv = vKnots->p;
    const int n = uKnots->n, m = vKnots->n;

    // sumHomogeneous leaves entries with k + l > d untouched, so the whole square is cleared
    // first.
    for (int k = 0; k <= d; ++k)
        for (int l = 0; l <= d; ++l) zeroEntry(homDerivTable[k][l]);

    // Spans and basis rows without the span offsets.
    const std::vector<Vector> *NuRows = nullptr, *NvRows = nullptr;
    sumHomogeneous(d, u, v, false, homDerivTable, dim + 1, NuRows, NvRows);
    const int su = lastSpanU, sv = lastSpanV;
    const Vector *Nu = NuRows->data();
    const Vector *Nv = NvRows->data();

    Vector ownRow;
    Vector &R = basisRow ? *basisRow : ownRow;
    R.resize((n + 1) * (m + 1));
    R.fill(0.0);
    const double W = homDerivTable[0][0].data[dim];
    for (int r = 0; r <= pu; ++r) {
        for (int s = 0; s <= pv; ++s) {
            const int idx = wrapIndex(su - pu + r, nu) + wrapIndex(sv - pv + s, nv) * nu;
            // R[idx] = N_r N_s w / W, and W is the sum of those same products, so a span's entries
            // add up to 1. Example: products 0.25·2 and 0.75·1 give W = 1.25 and R = 0.4 and 0.6.
            if (idx < R.n) R[idx] = Nu[0][r] * Nv[0][s] * controlNet[idx].data[dim] / W;
        }
    }

    // Basis rows at the knot indices of the span.
    const int du = d < pu ? d : pu, dv = d < pv ? d : pv;
    for (int k = 0; k < 3; ++k) {
        uBasisRows[k].resize(n + 1);
        uBasisRows[k].fill(0.0);
        vBasisRows[k].resize(m + 1);
        vBasisRows[k].fill(0.0);
    }
    for (int k = 0; k <= du && k < 3; ++k) {
        // A u degree of 1 or less has no second derivative row.
        if (k == 2 && pu <= 1) break;
        for (int r = 0; r <= pu; ++r) {
            int idx = su + r - pu;
            // Indices are clamped to the last slot here, not wrapped.
            if (idx > n) idx = n;
            if (idx >= 0) uBasisRows[k][idx] = Nu[k][r];
        }
    }
    for (int k = 0; k <= dv && k < 3; ++k) {
        if ((k == 1 && pv <= 0) || (k == 2 && pv <= 1)) break;
        for (int s = 0; s <= pv; ++s) {
            int idx = sv + s - pv;
            if (idx > m) idx = m;  // the single knot span of a curve's v direction
            if (idx >= 0) vBasisRows[k][idx] = Nv[k][s];
        }
    }

    if (!table) table = newTable(d, dim);
    rationalFromHomogeneous(d, table, true);

    if (weight) *weight = W;
    lastParameters.resize(2);
    lastParameters[0] = u;
    lastParameters[1] = v;
    lastWeight = W;
    lastPoint = table[0][0];
    if (d > 0) {
        lastDu = table[1][0];
        lastDv = table[0][1];
        lastWeightDu = homDerivTable[1][0].data[dim];
        lastWeightDv = homDerivTable[0][1].data[dim];
    }
    if (d > 1) {
        lastDuv = table[1][1];
        lastDuu = table[2][0];
        lastDvv = table[0][2];
        lastWeightDuu = homDerivTable[2][0].data[dim];
        lastWeightDvv = homDerivTable[0][2].data[dim];
    }
    lastRationalBasis = R;
    return table;
}

// Evaluates along direction at knot value t twice. The first pass sets the span offset to the
// multiplicity and writes out[0..d]; the second pass runs without offset and writes
// out[d+1..2d+1]. Row 3 of derivTable then takes the cross derivatives of the second pass. A null
// out uses a temporary that is freed, so the results remain only in derivTable. The offset is back
// at 0 on return.
bool NurbsSurf::oneSidedDerivatives(int d, int knotIndex, double other, int direction, Vector *out) {
    if (d < 0) d = 0;
    if (d > 3) d = 3;
    allocateDerivativeTable(derivTable, 3);
    knots *k = direction == 0 ? uKnots : vKnots;
    const double t = k->value(knotIndex);
    const int m = k->multiplicityAt(knotIndex);

    Vector *own = nullptr;
    if (!out) out = own = new Vector[2 * (d + 1)];
    int &offset = direction == 0 ? spanOffsetU : spanOffsetV;
    const double u = direction == 0 ? t : other;
    const double v = direction == 0 ? other : t;

    offset = m;
    evalDerivatives(d, u, v, derivTable);
    for (int l = 0; l <= d; ++l) out[l] = direction == 0 ? derivTable[l][0] : derivTable[0][l];
    offset = 0;
    evalDerivatives(d, u, v, derivTable);
    for (int l = 0; l <= d; ++l) out[d + 1 + l] = direction == 0 ? derivTable[l][0] : derivTable[0][l];
    for (int l = 0; l <= d; ++l) derivTable[3][l] = direction == 0 ? derivTable[0][l] : derivTable[l][0];

    delete[] own;
    return true;
}

// Handles only a knot whose multiplicity equals the degree, and uses its span as the knot index.
bool NurbsSurf::oneSidedDerivativesAtC0(int d, double t, double other, int direction) {
    knots *k = direction == 0 ? uKnots : vKnots;
    if (!k || k->multiplicityOf(t) != k->p) return false;
    double tt = t;
    const int span = k->findSpan(tt);
    return oneSidedDerivatives(d, span, other, direction, nullptr);
}

Vector **NurbsSurf::derivatives(int order, double u, double v) {
    allocateDerivativeTable(derivTable, 3);
    if (order < 0) order = 0;
    if (order > 3) order = 3;
    const bool flipU = isReversedU();
    const bool flipV = isReversedV() && isSurface();
    // A reversed direction mirrors the parameter: on domain [0, 2], u = 0.5 maps to 1.5.
    if (flipU) {
        const Interval r = *domain(0);
        u = r.hi - (u - r.lo);
    }
    if (flipV) {
        const Interval r = *domain(1);
        v = r.hi - (v - r.lo);
    }
    Vector **T = evalDerivatives(order, u, v, derivTable);

    if (order >= 1) {
        const double su = startU(), eu = endU(), sv = startV(), ev = endV();
        // These are exact comparisons, so only parameters lying on the domain ends trigger the
        // repairs.
        const bool onEnd = u == su || u == eu || v == sv || v == ev;

        // A boundary collapsed to a point has no derivative along it: take the
        // derivative along the neighbouring side boundary, signed so that the
        // normal keeps its orientation from both ends of the collapsed boundary.
        if (onEnd && degenerateBoundaries.count > 0) {
            Vector **side = nullptr;
            const double midU = 0.5 * eu + 0.5 * su, midV = 0.5 * ev + 0.5 * sv;
            for (int b = 0; b < degenerateBoundaries.count; ++b) {
                switch (*degenerateBoundaries.items[b]) {
                case uvSouth:
                    // Applies within the first tenth of the v range (v < 0.1 on [0, 1]). For u
                    // below the middle the v derivative at endU is taken, otherwise the one at
                    // startU, negated. North, west and east follow the same pattern.
                    if (v < 0.1 * ev + 0.9 * sv) {
                        const bool low = u < midU;
                        side = evalDerivatives(order, low ? eu : su, v, side);
                        T[1][0] = side[0][1];
                        if (!low) negateEntry(T[1][0]);
                    }
                    break;
                case uvNorth:
                    if (v > 0.9 * ev + 0.1 * sv) {
                        const bool low = u < midU;
                        side = evalDerivatives(order, low ? eu : su, v, side);
                        T[1][0] = side[0][1];
                        if (low) negateEntry(T[1][0]);
                    }
                    break;
                case uvWest:
                    if (u < 0.1 * eu + 0.9 * su) {
                        const bool low = v < midV;
                        side = evalDerivatives(order, u, low ? ev : sv, side);
                        T[0][1] = side[1][0];
                        if (!low) negateEntry(T[0][1]);
                    }
                    break;
                case uvEast:
                    if (u > 0.9 * eu + 0.1 * su) {
                        const bool low = v < midV;
                        side = evalDerivatives(order, u, low ? ev : sv, side);
                        T[0][1] = side[1][0];
                        if (low) negateEntry(T[0][1]);
                    }
                    break;
                default:
                    break;
                }
            }
            // side holds a table with order + 1 rows only if one of the cases evaluated.
            freeDerivativeTable(side, order + 1);
        }

        // At a corner with parallel first derivatives the table is taken just inside.
        const bool cornerU = u == su || u == eu, cornerV = v == sv || v == ev;
        // Parallel first derivatives give no normal. The whole table, repairs included, is
        // evaluated again 1e-6 inside, and a message is printed if the derivatives stay parallel.
        if (cornerU && cornerV && areParallel(T[1][0], T[0][1])) {
            const double mu = u == su ? u + 1e-6 : u - 1e-6;
            const double mv = v == sv ? v + 1e-6 : v - 1e-6;
            evalDerivatives(order, mu, mv, T);
            if (areParallel(T[1][0], T[0][1])) std::cout << "u,v still Collinear!" << std::endl;
        }
    }

    // A mirrored parameter flips the sign of each odd-order derivative; an entry odd in both
    // directions is negated twice.
    if (flipU)
        for (int i = 1; i <= order; i += 2)
            for (int j = 0; j <= order; ++j) negateEntry(T[i][j]);
    if (flipV)
        for (int j = 1; j <= order; j += 2)
            for (int i = 0; i <= order; ++i) negateEntry(T[i][j]);
    return T;
}
