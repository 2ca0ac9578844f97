// Knot vector: editing in place (insertion, removal, end extension, degree
// elevation, reversal, reparametrisation, single values).
#include "nurbs/knots.h"

#include <cmath>
#include <iomanip>
#include <iostream>
#include <utility>
#include <vector>

namespace {

// Makes room for one more entry at index `at` of both arrays (entries from `at`
// on move up by one).
void openEntry(Vector &values, CIntVector &mult, int at) {
    values.resize(values.n + 1);
    for (int k = values.n - 1; k > at; --k) values[k] = values[k - 1];
    mult.resize(mult.count + 1);
    for (int k = mult.count - 1; k > at; --k) mult[k] = mult[k - 1];
}

// Removes entry `at` of both arrays (the later entries move down by one).
void closeEntry(Vector &values, CIntVector &mult, int at) {
    for (int k = at; k < values.n - 1; ++k) values[k] = values[k + 1];
    values.resize(values.n - 1);
    for (int k = at; k < mult.count - 1; ++k) mult[k] = mult[k + 1];
    mult.resize(mult.count - 1);
}

}  // namespace

// The knots before the start of a cyclic vector repeat the intervals before its end.
// Knots sharing one stored value (a repeated knot near the end of the period shows
// up before the start as well) must get their values one by one, so the vector is
// first expanded to one entry per knot; the health check that follows every edit
// merges equal neighbours again.
void knots::setLeadingKnotsPeriodically() {
    if (p < 2) return;
    const int total = n + p + 2;
    std::vector<double> f(total);
    for (int i = 0; i < total; ++i) f[i] = knot(i);
    for (int i = 1; i <= p - 1; ++i) f[p - i] = f[p - i + 1] - (f[n + 2 - i] - f[n + 1 - i]);
    if (mult.count < total) mult.resize(total);
    if (values.n < total) values.resize(total);
    for (int i = 0; i < total; ++i) {
        values[i] = f[i];
        mult[i] = 1;
    }
    distinctCount = total;
    buildIndexMap();
}

void knots::insertKnot(double u, int a) {
    if (a <= 0) return;
    uniformity = NonUniform;
    const int oldN = n;
    int k = indexOfValue(u);
    if (k >= 0) {
        const int m = mult[k];
        const int room = p - m > 0 ? p - m : 0;
        if (a > room) a = room;
        if (m < p) mult[k] = m + a;
    } else {
        k = distinctIndexOf(u);
        openEntry(values, mult, k + 1);
        values[k + 1] = u;
        mult[k + 1] = a;
        ++distinctCount;
    }
    const int total = n + p + a + 2;
    if (jt.count < total) jt.resize(total);
    if (mult.count < total) mult.resize(total);
    if (values.n < total) values.resize(total);
    n += a;
    buildIndexMap();
    uend = knot(n + 1);
    if (endCondition == CyclicEnd && u > knot(oldN - p + 1 + (p != 1 ? 1 : 0))) setLeadingKnotsPeriodically();
    checkHealth(true);
}

void knots::removeKnot(int k, int c) {
    if (k < 0 || k >= distinctCount || c <= 0) return;
    if (c > mult[k]) c = mult[k];  // a multiplicity never drops below 0
    if (mult[k] == c) {
        closeEntry(values, mult, k);
        --distinctCount;
    } else {
        mult[k] -= c;
    }
    n -= c;
    if (endCondition == CyclicEnd) {
        buildIndexMap();
        setLeadingKnotsPeriodically();
    }
    checkHealth(true);
}

void knots::extendEnd(int side, double e, int b) {
    // Defined for clamped vectors; cyclic and open vectors stay as they are.
    if (endCondition != ClampedEnd || (side != 0 && side != 1) || b < 0) return;
    uniformity = NonUniform;
    if (side == 0) {
        openEntry(values, mult, 0);
        values[0] = e;
        mult[1] -= 1;
        mult[0] = b + 1;
        ustart = e;
    } else {
        const int k = jt[n + p];
        openEntry(values, mult, k + 1);
        values[k + 1] = e;
        mult[k + 1] = b + 1;
        mult[k] -= 1;
        uend = e;
    }
    ++distinctCount;
    const int total = n + p + b + 2;
    if (jt.count < total) jt.resize(total);
    n += b;
    allocateWorkArrays();
    checkHealth(true);
}

void knots::elevateDegree() {
    const int i0 = jt[p], i1 = jt[n + 1];
    n += i1 - i0;
    if (endCondition == CyclicEnd) n += 1;
    const int total = n + 2 * p + 3;
    if (mult.count < total) mult.resize(total);
    if (values.n < total) values.resize(total);
    jt.resize(total);
    jt.fill(0);
    for (int k = i0; k <= i1; ++k) mult[k] += 1;
    p += 1;
    allocateWorkArrays();
    checkHealth(true);
}

void knots::reverse() {
    if (endCondition == CyclicEnd) {
        const int total = n + p + 2;
        std::vector<double> lengths;
        for (int s = n + p; s >= 2; --s) lengths.push_back(knot(s) - knot(s - 1));
        const double first = knot(1) - knot(0), last = knot(n + p + 1) - knot(n + p);
        std::vector<double> f(total);
        f[0] = values[0];
        for (size_t s = 0; s < lengths.size(); ++s) f[s + 1] = f[s] + lengths[s];
        // The two intervals left out close the list; the health check rebuilds
        // the periodic tail from the front anyway.
        f[n + p] = f[n + p - 1] + first;
        f[n + p + 1] = f[n + p] + last;
        for (int k = 0; k < total; ++k) {
            values[k] = f[k];
            mult[k] = 1;
        }
        checkHealth(true);
        return;
    }

    const int total = n + p + 2;
    int lastEntry = 0, sum = 0;
    for (int k = 0; k < distinctCount; ++k) {
        sum += mult[k];
        lastEntry = k;
        if (sum >= total) break;
    }
    const double gap = knot(n + 1) - range.hi;
    const double len = std::fabs(range.hi - range.lo);
    if (std::fabs(knot(p) - range.lo) > 1.2e-7 || std::fabs(knot(n + 1) - range.hi) > 1.2e-7) {
        const std::streamsize old = std::cout.precision(20);
        std::cout << "uninvertible knot-vector ! range=" << std::endl
                  << "[" << range.lo << "," << range.hi << "]" << "defRange=" << std::endl
                  << "[" << knot(p) << "," << knot(n + 1) << "]" << std::endl;
        std::cout.precision(old);
    }
    for (int a = 0, b = lastEntry; a < b; ++a, --b) {
        std::swap(values[a], values[b]);
        std::swap(mult[a], mult[b]);
    }
    const double w = values[0];
    for (int k = 1; k <= lastEntry; ++k) values[k] = w - values[k];
    values[0] = 0.0;
    const double g = gap > 0.0 ? gap : 0.0;
    range.set(g, g + len);
    buildIndexMap();
    ustart = range.lo;
    uend = range.hi;
}

void knots::setRange(double a, double b) {
    const double c = knot(p);
    double d = knot(n + 1) - c;
    if (d < 1e-16) d = 1e-16;
    const int lastEntry = jt[n + p + 1];
    for (int k = 0; k <= lastEntry; ++k) values[k] = a + (b - a) * (values[k] - c) / d;
    uend = b;
    ustart = a;
    range.set(a, b);
}

double mobiusMap(double t, const Vector &c) { return (c[0] * t + c[1]) / (c[2] * t + c[3]); }

void knots::applyMobius(const Vector &c) {
    for (int k = 0; k < values.n; ++k) values[k] = mobiusMap(values[k], c);
    checkHealth(true);
}

int knots::setDistinctKnot(int k, int m, double v) {
    mult[k] = m;
    values[k] = v;
    return k;
}

void knots::setKnotValue(int i, double v) {
    if (knotRef(i) != v && uniformity == Uniform) uniformity = NonUniform;
    knotRef(i) = v;
}

void knots::shiftKnotValue(int i, double d) {
    uniformity = NonUniform;
    knotRef(i) += d;
}
