// Knot vector: read-only queries (indices, intervals, multiplicities, Greville
// abscissae, breakpoints).
#include "nurbs/knots.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Binary search over the distinct values up to the entry holding the last knot. u equal to knot(n
// + 1) returns distinctCount − 2, so the end point falls in the last interval; the step count is
// capped at values.n.
int knots::distinctIndexOf(double u) const {
    if (u == knot(n + 1)) return distinctCount - 2;
    int lo = 0;
    int hi = jt.items[n + p + 1];
    for (int step = 0; step < values.n && hi - lo > 1; ++step) {
        const int mid = (lo + hi) / 2;
        if (u >= values[mid])
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

// For example, a clamped vector with n = 5, p = 2 has 6 intervals, and a cyclic one with the same
// n and p has 5.
int knots::intervalCount() const {
    if (endCondition == CyclicEnd) return n - p + 1 + (p != 1 ? 1 : 0);
    return n + p - 1;
}

// k is reduced modulo max(c, 1) and a negative remainder is shifted by c. Interval k runs from
// knot(k + 1) to knot(k + 2), e.g. c = 4, k = 5 gives [knot(2), knot(3)]. The return value is only
// the health flag.
bool knots::intervalAt(int k, Interval &out) const {
    const int c = intervalCount() - 1;
    const int m = c > 1 ? c : 1;
    k %= m;
    if (k < 0) k += c;
    const int a = k + 1;
    out.set(knot(a), knot(a + 1));
    return isHealthy;
}

// Starts from knot(1) and adds the lengths of intervals 0 to m − 2; an m of 1 or less gives
// knot(1).
double knots::spanLengthSum(int m) const {
    double sum = knot(1);
    Interval iv;
    for (int k = 0; k <= m - 2; ++k) {
        intervalAt(k, iv);
        sum += std::fabs(iv.hi - iv.lo);
    }
    return sum;
}

// first blends knot(i − 1) and knot(i) with weight 2x, and second blends knot(i) and knot(i + 1)
// with x; at x = 0.25, first is their midpoint and second lies a quarter along.
void knots::intervalPoints(int i, double x, double &first, double &second) const {
    first = i < 1 ? knot(0) : (1.0 - 2.0 * x) * knot(i - 1) + 2.0 * x * knot(i);
    second = i < n + p + 1 ? (1.0 - x) * knot(i) + x * knot(i + 1) : uend;
}

// Linear scan with tolerance 1e-8; −1 when no value matches, which multiplicityOf turns into 0.
int knots::indexOfValue(double u) const {
    for (int k = 0; k < distinctCount; ++k)
        if (std::fabs(values[k] - u) < 1e-8) return k;
    return -1;
}

int knots::multiplicityOf(double u) const {
    const int k = indexOfValue(u);
    return k < 0 ? 0 : mult[k];
}

// Candidates run from 1 (cyclic) or p up to n + 1; on a tie the lower index stays.
int knots::nearestKnotIndex(double u) const {
    const int first = endCondition == CyclicEnd ? 1 : p;
    int best = first;
    double bestDistance = std::fabs(knot(first) - u);
    for (int i = first + 1; i <= n + 1; ++i) {
        const double d = std::fabs(knot(i) - u);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

int knots::countSimpleInteriorKnots() const {
    int count = 0;
    for (int i = p + 1; i <= n; ++i)
        if (multiplicityAt(i) == 1) ++count;
    return count;
}

// Indices below 0 or past the last control point clamp to ustart or uend; e.g. p = 2 averages
// knot(i + 1) and knot(i + 2).
double knots::grevilleAt(int i) const {
    if (i < 0) return ustart;
    if (i >= numCtrlPts()) return uend;
    double sum = 0.0;
    for (int j = i + 1; j <= i + p; ++j) sum += knot(j);
    double g = p > 0 ? sum / p : sum;
    if (endCondition == CyclicEnd) wrapParameter(g);
    return g;
}

void knots::greville(Vector &out) const {
    const int count = numCtrlPts();
    const bool cyclic = endCondition == CyclicEnd;
    out.resize(cyclic ? count + 1 : count);
    for (int i = 0; i < count; ++i) {
        double sum = 0.0;
        for (int j = i + 1; j <= i + p; ++j) sum += knot(j);
        out[i] = p > 0 ? sum / p : sum;
    }
    if (cyclic) {
        // The closing entry stands where the first one does, one period on, so that the row
        // runs forward around the whole loop (the first value wrapped would step back to the
        // start and leave the last span without a sample).
        double g = count > 0 ? out[0] : ustart;
        wrapParameter(g);
        if (count > 0 && g <= out[count - 1]) g += uend - ustart;
        out[count] = g;
    }
}

namespace {

void sortedUnique(std::vector<double> &v, Vector &out) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    out.resize(static_cast<int>(v.size()));
    for (size_t k = 0; k < v.size(); ++k) out[static_cast<int>(k)] = v[k];
}

}  // namespace

// Takes knots p through n + 1; a cyclic vector in mode 2 leaves out knot n + 1.
void knots::breakpoints(Vector &out, int mode) const {
    const int last = (endCondition == CyclicEnd && mode == 2) ? n : n + 1;
    std::vector<double> v;
    for (int i = p; i <= last; ++i) v.push_back(knot(i));
    sortedUnique(v, out);
}

// Values of multiplicity at least p inside range join its two ends; the result is true when at
// least one value besides the ends remains.
bool knots::c0Breaks(Vector &out) const {
    std::vector<double> v;
    v.push_back(range.lo);
    v.push_back(range.hi);
    const int lastEntry = jt.items[n + p + 1];
    for (int k = 0; k <= lastEntry; ++k)
        if (mult[k] >= p && range.contains(values[k])) v.push_back(values[k]);
    sortedUnique(v, out);
    return out.n >= 3;
}

// Each group closes at a value of multiplicity at least p, and that value opens the next group; a
// lone first value cannot close a group, and only closed groups are appended.
bool knots::splitAtC0Breaks(ZQ::List<ZQ::List<double>> &out) const {
    const int lastEntry = jt.items[n + p + 1];
    ZQ::List<double> current;
    for (int k = 0; k <= lastEntry; ++k) {
        current.append(values[k]);
        if (mult[k] >= p && current.count > 1) {
            out.append(current);
            current.truncate(0);
            current.append(values[k]);
        }
    }
    return true;
}

bool intervalsEqual(const Interval &a, const Interval &b) {
    return Interval(a.lo).contains(b.lo) && Interval(a.hi).contains(b.hi);
}
