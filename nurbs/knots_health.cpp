// Knot vector: construction, copy, work arrays and the health check.
#include "nurbs/knots.h"

#include <cmath>
#include <iostream>

void CDenseArray3::resize(int e0, int e1, int e2) {
    delete[] data;
    data = nullptr;
    d0 = e0 > 0 ? e0 : 0;
    d1 = e1 > 0 ? e1 : 0;
    d2 = e2 > 0 ? e2 : 0;
    const int total = d0 * d1 * d2;
    if (total > 0) data = new double[total];
}

namespace {

// Grows (never shrinks) an integer vector to hold at least `count` entries; new ones are 0.
void growInts(CIntVector &v, int count) {
    if (v.count < count) v.resize(count);
}

void growValues(Vector &v, int count) {
    if (v.n < count) v.resize(count);
}

}  // namespace

// Checks counts before anything is sized by them: a negative or implausible count
// or degree, too few control points for the degree, or a cyclic vector of degree 0
// makes the vector unhealthy and empty.
bool knots::acceptCounts(int storedN, int degree, bool cyclic) {
    const bool ok = degree >= 0 && degree <= maxDegree && storedN >= degree &&
                    storedN <= maxCount + maxDegree && !(cyclic && degree < 1);
    if (!ok) {
        std::cout << "knot-vector rejected: n=" << storedN << " p=" << degree << ", setting isHealthy to false"
                  << std::endl;
        makeEmpty();
    }
    return ok;
}

// An unhealthy vector without knots (n and p 0).
void knots::makeEmpty() {
    isHealthy = false;
    n = 0;
    p = 0;
    distinctCount = 0;
    mult.resize(0);
    jt.resize(0);
    cumMult.resize(0);
    values.resize(0);
}

knots::knots(int n_, int p_, double start, double end, int endCondition_, int uniformity_)
    : isHealthy(true), ustart(start), uend(end), range(), endCondition(static_cast<EndCondition>(endCondition_)),
      uniformity(static_cast<Uniformity>(uniformity_)), n(n_), p(p_), distinctCount(0) {
    if (endCondition_ < ClampedEnd || endCondition_ > CyclicEnd) {
        std::cerr << "end Conditions not implemented" << std::endl;
        makeEmpty();
        return;
    }
    if (!acceptCounts(n, p, endCondition == CyclicEnd)) return;
    allocateWorkArrays();
    generateKnots(start, end);
}

// Evenly spaced knots on [start, end] for the current n, p and end condition
// (n not yet including the wrapped points of a cyclic vector); ends with the
// health check.
void knots::generateKnots(double start, double end) {
    const int total = n + p + 2;
    for (int i = 0; i < total; ++i) mult[i] = 1;
    const double spans = n - p + 1;
    switch (endCondition) {
    case ClampedEnd: {
        values[0] = start;
        mult[0] = p + 1 > 2 ? p + 1 : 2;
        for (int k = 1; k <= n - p; ++k) {
            const double e = k / spans;
            values[k] = (1.0 - e) * start + e * end;
        }
        values[n - p + 1] = end;
        mult[n - p + 1] = p + 1;
        distinctCount = n - p + 2;
        buildIndexMap();
        break;
    }
    case OpenEnd:
    case CyclicEnd: {
        distinctCount = total;
        for (int k = 0; k < total; ++k) {
            const double e = (k - p) / spans;
            values[k] = (1.0 - e) * start + e * end;
            jt[k] = k;
        }
        if (endCondition == CyclicEnd) {
            // Periodic extension to n+2p+2 knots.
            std::vector<double> t(n + 2 * p + 2);
            for (int k = 0; k < total; ++k) t[k] = values[k];
            for (int k = 0; k <= 2 * p - 3; ++k) t[n + 3 + k] = t[n + 2 + k] + (t[k + 2] - t[k + 1]);
            t[n + 2 * p + 1] = t[n + 2 * p];
            n += p;
            allocateWorkArrays();
            for (int k = 0; k < n + p + 2; ++k) {
                values[k] = t[k];
                mult[k] = 1;
            }
            distinctCount = n + p + 2;
        }
        break;
    }
    }
    checkHealth(true);
}

knots::knots(const double *v, int count, int p_, bool cyclic)
    : isHealthy(true), ustart(0.0), uend(0.0), range(), endCondition(cyclic ? CyclicEnd : ClampedEnd),
      uniformity(NonUniform), n(count - p_ - 2), p(p_), distinctCount(0) {
    if (!v || !acceptCounts(n, p, cyclic)) {
        if (!v) makeEmpty();
        return;
    }
    allocateWorkArrays();
    const int taken = cyclic ? count - p : count;
    for (int k = 0; k < taken; ++k) setDistinctKnot(k, 1, v[k]);
    distinctCount = taken;
    checkHealth(true);
}

knots::knots(const Vector &v, int n_, int p_)
    : isHealthy(true), ustart(0.0), uend(0.0), range(), endCondition(ClampedEnd), uniformity(NonUniform), n(n_),
      p(p_), distinctCount(0) {
    if (!acceptCounts(n, p, false)) return;
    const int total = n + p + 2;
    if (v.n != total && v.n < n + p) {
        std::cout << "knot-vector needs " << n + p << " values, got " << v.n << ", setting isHealthy to false"
                  << std::endl;
        makeEmpty();
        return;
    }
    allocateWorkArrays();
    if (v.n == total) {
        for (int k = 0; k < total; ++k) setDistinctKnot(k, 1, v[k]);
    } else {
        // The form without the outermost knots.
        setDistinctKnot(0, 1, v[0]);
        for (int k = 0; k < n + p; ++k) setDistinctKnot(k + 1, 1, v[k]);
        setDistinctKnot(total - 1, 1, v[n + p - 1]);
    }
    distinctCount = total;
    checkHealth(true);
}

knots::knots(const knots &other)
    : isHealthy(other.isHealthy), ustart(0.0), uend(0.0), range(), endCondition(ClampedEnd),
      uniformity(NonUniform), n(3), p(3), distinctCount(0) {
    if (!other.isHealthy) return;  // unhealthy, no knots, n = p = 3
    n = other.n;
    p = other.p;
    distinctCount = other.distinctCount;
    ustart = other.ustart;
    uend = other.uend;
    endCondition = other.endCondition;
    uniformity = other.uniformity;
    values = other.values;
    mult = other.mult;
    jt = other.jt;
    cumMult = other.cumMult;
    range = other.range;
    allocateWorkArrays();
}

knots::~knots() {}

double &knots::value(int i) { return values.data[jt.items[i]]; }

void knots::allocateWorkArrays() {
    const int total = n + p + 2;
    growInts(mult, total);
    growInts(jt, total);
    growValues(values, total);
    const int row = p + 1;
    left.resize(row);
    right.resize(row);
    basis.resize(row);
    left.fill(0.0);
    right.fill(0.0);
    basis.fill(0.0);
    nduTable.assign(row, Vector(row));
    dersTable.assign(row, Vector(row));
    coeffRows.assign(2, Vector(row));
    knotSensitivity.resize(row, 3, 2 * p + 2);
}

void knots::buildIndexMap() {
    const int total = n + p + 2;
    const int entries = mult.count;
    growInts(jt, total);
    int index = 0, k = 0;
    for (; k < entries && index < total; ++k)
        for (int c = 0; c < mult[k] && index < total; ++c) jt[index++] = k;
    // Knots that no multiplicity covers (a damaged vector) point at the last entry
    // reached, so that every knot index stays a valid index of `values`.
    const int last = k > 0 ? k - 1 : 0;
    for (; index < total; ++index) jt[index] = last;
    cumMult.resize(entries);
    int sum = 0;
    for (int e = 0; e < entries; ++e) {
        sum += mult[e];
        cumMult[e] = sum;
    }
}

// Whether the arrays are large enough for the counts, so that the health check
// and the writer can look at them without leaving their bounds.
bool knots::structureUsable() const {
    if (p < 0 || p > maxDegree || n < 0 || n > maxCount + maxDegree) return false;
    if (endCondition < ClampedEnd || endCondition > CyclicEnd) return false;
    if (endCondition == CyclicEnd && (p < 1 || n < p)) return false;
    const int total = n + p + 2;
    return mult.count >= total && jt.count >= total && values.n >= total;
}

void knots::checkHealth(bool rebuildCyclic) {
    if (!structureUsable()) {
        isHealthy = false;
        return;
    }
    const bool cyclic = endCondition == CyclicEnd;
    const bool rebuild = rebuildCyclic && cyclic;
    if (rebuild) n -= p;  // the wrapped knots are not examined

    // Merge values closer than 5e-9; the merged entry keeps the later value.
    const int total = n + p + 2;
    const int limit = values.n < mult.count ? values.n : mult.count;
    int sum = 0, kept = 0, k = 0;
    while (sum < total && k < limit) {
        double v = values[k];
        int m = mult[k];
        ++k;
        while (sum + m < total && k < limit && std::fabs(values[k] - v) < 5e-9) {
            v = values[k];
            m += mult[k];
            ++k;
        }
        values[kept] = v;
        mult[kept] = m;
        ++kept;
        sum += m;
    }
    // The entries freed by merging hold no multiplicity any more.
    for (int e = kept; e < k; ++e) mult[e] = 0;
    distinctCount = kept;

    // Ends of multiplicity 1 go over to their neighbours.
    if (distinctCount >= 2 && mult[0] == 1) {
        for (int e = 0; e < distinctCount - 1; ++e) {
            values[e] = values[e + 1];
            mult[e] = mult[e + 1];
        }
        mult[0] += 1;
        mult[distinctCount - 1] = 0;
        --distinctCount;
    }
    if (distinctCount >= 2 && mult[distinctCount - 1] == 1) {
        mult[distinctCount - 2] += 1;
        --distinctCount;
    }

    if (p != 1 && distinctCount >= 2 && mult[0] == p + 1 && mult[distinctCount - 1] == p + 1 && !cyclic)
        endCondition = ClampedEnd;

    // The distinct values must be finite and ascend (reported once per vector).
    for (int e = 0; e < distinctCount; ++e) {
        const bool finite = std::isfinite(values[e]);
        if (finite && (e == 0 || values[e] > values[e - 1])) continue;
        if (isHealthy) {
            if (!finite)
                std::cout << "knot value not finite: Knot=" << values[e];
            else
                std::cout << "knot values do not ascend: Knot=" << values[e] << " after " << values[e - 1];
            std::cout << ", setting isHealthy to false" << std::endl;
        }
        isHealthy = false;
        break;
    }

    if (p > 0 && distinctCount >= 2) {
        if (mult[0] > p + 1) {
            isHealthy = false;
            std::cout << "setting isHealthy to false! start p=" << p << std::endl;
        }
        if (mult[distinctCount - 1] > p + 1) {
            isHealthy = false;
            std::cout << "setting isHealthy to false end! p=" << p << " n=" << n
                      << " Mult=" << mult[distinctCount - 1] << std::endl;
        }
        for (int e = 1; e < distinctCount - 1; ++e) {
            if (mult[e] > p) {
                std::cout << "Multiplicity too high mult=" << mult[e] << " p=" << p << " Knot=" << values[e]
                          << std::endl;
                isHealthy = false;
            }
        }
    }

    buildIndexMap();

    if (rebuild) {
        // Re-expand to one entry per knot and rebuild the tail periodically.
        n += p;
        const int N = n;
        std::vector<double> f(N + p + 2);
        for (int m = 0; m <= N + 1; ++m) f[m] = knot(m);
        const int c = p == 1 ? -1 : 0;
        const int diffs = 2 * p - 2 > 1 ? 2 * p - 2 : 1;
        for (int m = 0; m < diffs; ++m) {
            const double d = knot(m + 2) - knot(m + 1);
            f[N + 3 - p + c + m] = f[N + 2 - p + c + m] + d;
        }
        f[N + p + 1] = f[N + p];
        for (int m = 0; m < N + p + 2; ++m) {
            values[m] = f[m];
            mult[m] = 1;
        }
        checkHealth(false);
    }

    ustart = knot(p);
    uend = knot(n + 1);
    range.set(ustart, uend);
    if (n > 0 && p > 0 && ustart == uend) isHealthy = false;
    if (uniformity == Uniform && uend != 1.0 && p > 0) uniformity = NonUniform;
}
