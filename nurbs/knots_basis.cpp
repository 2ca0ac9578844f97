// Knot vector: parameter wrapping, span search, basis functions and their derivatives.
#include "nurbs/knots.h"

#include <cmath>
#include <vector>

void knots::wrapParameter(double &u) const {
    if (endCondition == CyclicEnd) {
        const double length = uend - ustart;
        if (!(length > 0.0)) {
            u = ustart;
            return;
        }
        const double r = std::fmod(u - ustart, length);
        if (std::fabs(r) < 1e-8)
            u = ustart;
        else if (u >= ustart)
            u = r + ustart;
        else
            u = r + uend;
        return;
    }
    if (u < ustart)
        u = ustart;
    else if (u > uend)
        u = uend;
}

int knots::findSpan(double &u) const {
    if (endCondition == CyclicEnd) {
        wrapParameter(u);
    } else {
        const double a = knot(p), b = knot(n + 1);
        if (u < a)
            u = a;
        else if (u > b)
            u = b;
    }
    // Binary search over the distinct values from jt[p] to jt[n+1]; cumMult then turns the
    // distinct index into the last knot index carrying that value.
    const double *v = values.data;
    int lo = jt.items[p];
    int hi = jt.items[n + 1];
    int mid = (lo + hi) / 2;
    while (lo < hi && !(v[mid] <= u && u < v[mid + 1])) {
        if (u < v[mid])
            hi = mid - 1;
        else
            lo = mid + 1;
        mid = (lo + hi) / 2;
    }
    // Example, p = 2, knots 0,0,0,0.5,1,1,1 (n = 3, cumMult 3,4,7): u = 0.7 stops at value 0.5 and
    // gives 4 - 1 = 3; u = 1 stops at the last value, 7 - 1 = 6 lies past n + 1, and taking off
    // its multiplicity 3 gives span 3 again.
    int a = cumMult.items[mid] - 1;
    if (a > n + 1) a -= mult.items[mid];
    // Keep the span where the basis rows stay inside the knots (a damaged vector
    // could give less than p); a sound vector always gives p .. n+1.
    if (a < p) a = p;
    if (a > n + 1) a = n + 1;
    return a;
}

bool knots::inDifferentSpans(double u1, double u2) const { return findSpan(u1) != findSpan(u2); }

// Builds the degree-j functions from those of degree j - 1 in one row, from the distances of u to
// the knots left and right of span s; for p = 1, span [0, 1] and u = 0.25 it gives 0.75 and 0.25.
const Vector &knots::basisFunctionsAt(int s, double u) {
    if (u < ustart)
        u = ustart;
    else if (u > uend)
        u = uend;
    double *N = basis.data;
    double *L = left.data;
    double *R = right.data;
    N[0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        L[j] = u - knot(s + 1 - j);
        R[j] = knot(s + j) - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            const double temp = N[r] / (R[r + 1] + L[j - r]);
            N[r] = saved + R[r + 1] * temp;
            saved = L[j - r] * temp;
        }
        N[j] = saved;
    }
    return basis;
}

const Vector &knots::basisFunctionsCleared(int s, double u) {
    basis.fill(0.0);
    return basisFunctionsAt(s, u);
}

const std::vector<Vector> &knots::basisDerivatives(int s, int d, double u) {
    if (u < ustart)
        u = ustart;
    else if (u > uend)
        u = uend;
    if (d < 0) d = 0;
    if (d > p) {
        for (int k = 0; k <= p; ++k) dersTable[k].fill(0.0);
        d = p;
    }
    double *L = left.data;
    double *R = right.data;
    Vector *ndu = nduTable.data();
    Vector *ders = dersTable.data();

    // ndu keeps the degree-j functions above the diagonal (ndu[r][j]) and the knot differences
    // they divide by below it (ndu[j][r]).
    ndu[0][0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        L[j] = u - knot(s + 1 - j);
        R[j] = knot(s + j) - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            ndu[j][r] = R[r + 1] + L[j - r];
            const double temp = ndu[r][j - 1] / ndu[j][r];
            ndu[r][j] = saved + R[r + 1] * temp;
            saved = L[j - r] * temp;
        }
        ndu[j][j] = saved;
    }
    for (int r = 0; r <= p; ++r) ders[0][r] = ndu[r][p];

    // For each function r, the coefficients of its k-th derivative over the degree p - k functions
    // come from those of order k - 1; s1 and s2 swap the two coefficient rows, and j1..j2 keep rk
    // + j within 0..pk.
    for (int r = 0; r <= p; ++r) {
        double *a[2] = {coeffRows[0].data, coeffRows[1].data};
        int s1 = 0, s2 = 1;
        a[0][0] = 1.0;
        for (int k = 1; k <= d; ++k) {
            double dk = 0.0;
            const int rk = r - k, pk = p - k;
            if (r >= k) {
                a[s2][0] = a[s1][0] / ndu[pk + 1][rk];
                dk = a[s2][0] * ndu[rk][pk];
            }
            const int j1 = rk >= -1 ? 1 : -rk;
            const int j2 = r - 1 <= pk ? k - 1 : p - r;
            for (int j = j1; j <= j2; ++j) {
                a[s2][j] = (a[s1][j] - a[s1][j - 1]) / ndu[pk + 1][rk + j];
                dk += a[s2][j] * ndu[rk + j][pk];
            }
            if (r <= pk) {
                a[s2][k] = -a[s1][k - 1] / ndu[pk + 1][r];
                dk += a[s2][k] * ndu[r][pk];
            }
            ders[k][r] = dk;
            const int t = s1;
            s1 = s2;
            s2 = t;
        }
    }

    // Scales row k by p!/(p - k)!: for p = 3 the first row by 3, the second by 6.
    double factor = p;
    for (int k = 1; k <= d; ++k) {
        for (int r = 0; r <= p; ++r) ders[k][r] *= factor;
        factor *= p - k;
    }
    return dersTable;
}

// One function by its own triangle over knot(i)..knot(i+p+1); zero entries are skipped so empty
// knot intervals are never divided by. The support is half-open, except that N(0) at the first
// knot and N(n) at the last give 1.
double knots::oneBasisFunction(int i, double u) const {
    const int m = n + p + 1;
    if (i < 0 || i > m - p - 1) return 0.0;
    if ((i == 0 && u == knot(0)) || (i == m - p - 1 && u == knot(m))) return 1.0;
    if (u < knot(i) || u >= knot(i + p + 1)) return 0.0;
    double N[maxDegree + 1] = {};
    for (int j = 0; j <= p; ++j) N[j] = (u >= knot(i + j) && u < knot(i + j + 1)) ? 1.0 : 0.0;
    for (int k = 1; k <= p; ++k) {
        double saved = 0.0;
        if (N[0] != 0.0) saved = ((u - knot(i)) * N[0]) / (knot(i + k) - knot(i));
        for (int j = 0; j < p - k + 1; ++j) {
            const double uLeft = knot(i + j + 1);
            const double uRight = knot(i + j + k + 1);
            if (N[j + 1] == 0.0) {
                N[j] = saved;
                saved = 0.0;
            } else {
                const double temp = N[j + 1] / (uRight - uLeft);
                N[j] = saved + (uRight - u) * temp;
                saved = (u - uLeft) * temp;
            }
        }
    }
    return N[0];
}

void knots::basisRowsAtKnot(int i, int d, Vector &fromLeft, Vector &fromRight) {
    fromLeft.resize(p + 1);
    fromRight.resize(p + 1);
    if (d < 0 || d > p) {
        // Derivatives above the degree vanish.
        fromLeft.fill(0.0);
        fromRight.fill(0.0);
        return;
    }
    // Both calls fill the shared table, so each row is copied out at once. For i the last index of
    // its value, span i - multiplicity ends at knot(i): with knots 0,0,0,0.5,0.5,1,1,1 and i = 4
    // it is span 2.
    const double u = knot(i);
    const std::vector<Vector> &rowsRight = basisDerivatives(i, d, u);
    for (int r = 0; r <= p; ++r) fromRight[r] = rowsRight[d][r];
    const std::vector<Vector> &rowsLeft = basisDerivatives(i - mult[jt[i]], d, u);
    for (int r = 0; r <= p; ++r) fromLeft[r] = rowsLeft[d][r];
}

const CDenseArray3 &knots::spanBasisTable(double u, int &s) {
    s = findSpan(u);
    const int total = knotSensitivity.size();
    for (int t = 0; t < total; ++t) knotSensitivity.data[t] = 0.0;
    // Three derivative rows are read; below degree 2 the table stays zero.
    if (p < 2) return knotSensitivity;

    basisDerivatives(s, 2, u);
    // Saved because every basisDerivatives call overwrites dersTable.
    std::vector<double> saved(3 * (p + 1));
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j <= p; ++j) saved[k * (p + 1) + j] = dersTable[k][j];

    // Forward differences: each interior knot near span s is moved by h, the rows are recomputed
    // and the knot moved back. Moving knot index i moves its stored value, so repeated knots move
    // together, and the vector is left NonUniform.
    const double h = 1e-6;
    for (int i = s - p; i <= s + p + 1; ++i) {
        if (i <= p || i >= n + 1) continue;  // interior knots only
        shiftKnotValue(i, h);
        basisDerivatives(s, 2, u);
        shiftKnotValue(i, -h);
        for (int j = 0; j <= p; ++j)
            for (int k = 0; k < 3; ++k)
                knotSensitivity.at(j, k, i - s + p) = (dersTable[k][j] - saved[k * (p + 1) + j]) / h;
    }
    return knotSensitivity;
}
