/*
 * Turns the squared distances of a subset's points into distances, gathers them in statistics and
 * prints them as a histogram with tolerance classes. distanceStatistics can also filter the
 * subset, either by a quantile or by a multiple of the root mean square; it then replaces the
 * subset's index list and reports only the kept distances. The two quantile functions read dist2
 * in subset order, one through quantile and the other through an ascending index sort.
 */
#include "numerics/point_statistics.h"

#include <cmath>
#include <iostream>

namespace {

// The distances of the subset's points in subset order.
Vector distancesOf(const CMessPunktSubset &points) {
    const int n = points.size();
    Vector d(n);
    for (int i = 0; i < n; ++i)
        d.data[i] = std::sqrt(points[i].dist2);
    return d;
}

// The squared distances (dist2) of the subset's points in subset order.
Vector squaredDistancesOf(const CMessPunktSubset &points) {
    const int n = points.size();
    Vector values(n);
    for (int i = 0; i < n; ++i)
        values.data[i] = points[i].dist2;
    return values;
}

}  // namespace

CStatistics distanceStatistics(CMessPunktSubset &points, std::ostream *stream, const char *title, double param,
                               int mode) {
    CStatistics stats;
    const int n = points.size();
    if (n == 0)
        return stats;
    const Vector d = distancesOf(points);
    for (int i = 0; i < n; ++i)
        stats.add(d.data[i]);
    // This first histogram shows every distance before any filtering; printHistogram does nothing
    // without a stream.
    printHistogram(d, 10, 0.2, stream, title);

    IntArray kept;
    Vector keptDistances;
    if (mode == 0 && param != 0.0) {
        int *perm = nullptr;
        int k = 0;
        // perm lists subset positions by ascending distance and k is the cut. For example, param
        // 10 and n = 20 give q = 0.9 and k = 18, so the 18 nearest points stay.
        const double qVal = quantileSorted(d, 1.0 - param / 100.0, &perm, &k, false, true);
        std::cout << "qVal=" << qVal << " qindex=" << k << std::endl;
        kept.reserve(k);
        keptDistances.resize(k);
        for (int i = 0; i < k; ++i) {
            // perm holds subset positions, so each one is mapped through indices to an array index
            // before the subset is rewritten.
            kept.append(points.indices.items[perm[i]]);
            keptDistances.data[i] = d.data[perm[i]];
        }
        delete[] perm;
    } else if (mode == 1) {
        // A point whose distance is no finite number is dropped and takes no part
        // in the root mean square of the others.
        CStatistics finite;
        for (int i = 0; i < n; ++i)
            if (std::isfinite(d.data[i]))
                finite.add(d.data[i]);
        const double f = param > 0.0 ? param : 2.5;
        const double r = finite.rms();
        // The test compares against dist2 directly, so no square root is taken per point. With f =
        // 2.5 and r = 0.4 the limit is 1, which keeps dist2 < 1, that is distance < 1.
        const double limit = (f * r) * (f * r);
        kept.reserve(n);
        keptDistances.resize(n);
        for (int i = 0; i < n; ++i) {
            // A perfect fit (r = 0) has no outliers: every point stays.
            if (std::isfinite(d.data[i]) && (r == 0.0 || points[i].dist2 < limit)) {
                // This is written before append, because kept.count is the next free slot until
                // append raises it.
                keptDistances.data[kept.count] = d.data[i];
                kept.append(points.indices.items[i]);
            }
        }
        keptDistances.resize(kept.count);
    } else {
        return stats;
    }

    // The statistics are rebuilt from the kept distances only, replacing those of the full set
    // gathered above.
    stats.reset();
    for (int i = 0; i < keptDistances.n; ++i)
        stats.add(keptDistances.data[i]);
    points.indices.assign(kept);
    printHistogram(keptDistances, 10, 0.2, stream, title);
    return stats;
}

void printHistogram(const Vector &values, int bins, double tolerance, std::ostream *stream, const char *title) {
    const int n = values.n;
    if (n == 0 || stream == nullptr)
        return;
    double maximum = values.data[0];
    double minimum = values.data[0];
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double v = values.data[i];
        if (v > maximum)
            maximum = v;
        if (v < minimum)
            minimum = v;
        sum += v;
    }
    const double range = maximum - minimum;
    const double mean = sum / n;
    double spread = 0.0;
    for (int i = 0; i < n; ++i)
        spread += (values.data[i] - mean) * (values.data[i] - mean);
    const double sigma = std::sqrt(spread / n);

    IntArray counters(bins + 1);
    for (int b = 0; b <= bins; ++b)
        counters.append(0);
    const double t = tolerance;
    int classes[5] = {0, 0, 0, 0, 0};
    for (int i = 0; i < n; ++i) {
        const double v = values.data[i];
        // With min 0, max 1 and bins 10, v = 0.35 gives position 3.5 and counter 3, while v = 1
        // gives 10, the extra last counter.
        const double position = range > 0.0 ? (v - minimum) / range * bins : 0.0;
        // Truncated toward zero and at most the last counter (a value that is no number: 0).
        const int b = position >= bins ? bins : (position > 0.0 ? int(position) : 0);
        ++counters.items[b];
        if (v <= t)
            ++classes[0];
        else if (v <= 2 * t)
            ++classes[1];
        else if (v <= 3 * t)
            ++classes[2];
        else if (v <= 5 * t)
            ++classes[3];
        else
            ++classes[4];
    }

    const char *T = title ? title : "";
    std::ostream &s = *stream;
    s << T << " mean-error=" << mean << " sigma=" << sigma << std::endl;
    s << T << " Histo(" << n << ")=[" << minimum << "," << maximum << "]=[";
    for (int b = 0; b <= bins; ++b)
        s << (b > 0 ? "," : "") << counters.items[b];
    s << "]" << '\n';
    s << T << " [0-" << t << "]:" << classes[0] << std::endl;
    s << T << " [" << t << "-" << 2 * t << "]:" << classes[1] << std::endl;
    s << T << " [" << 2 * t << "-" << 3 * t << "]:" << classes[2] << std::endl;
    s << T << " [" << 3 * t << "-" << 5 * t << "]:" << classes[3] << std::endl;
    s << T << " [" << 5 * t << "-infty" << "]:" << classes[4] << std::endl;
}

double dist2Quantile(const CMessPunktSubset &points, double q) {
    return quantile(squaredDistancesOf(points), q);
}

double distanceQuantile(const CMessPunktSubset &points, double q) {
    const int n = points.size();
    if (n == 0)
        return -1.0;
    const Vector values = squaredDistancesOf(points);
    int *perm = nullptr;
    sortIndicesByComponent(values.data, &perm, n, 1, true);
    double k = std::ceil(std::fabs(q) * n);
    // The negated test also catches a NaN q, which would otherwise reach the int conversion.
    if (!(k >= 0.0))
        k = 0.0;
    // Clamping to the last position means q = 1 reads the largest value rather than one past the
    // end: n = 5 and q = 1 give k = 5, clamped to 4.
    if (k > n - 1)
        k = n - 1;
    const double result = std::sqrt(values.data[perm[int(k)]]);
    delete[] perm;
    return result;
}
