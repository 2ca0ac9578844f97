#pragma once
// Error figures of fitted data points: the distances sqrt(dist2) of a subset gathered into
// statistics with a histogram, optionally shrinking the subset to its better points, and
// quantiles of those distances.

#include <iosfwd>

#include "containers/messpunkt.h"
#include "numerics/statistics.h"
#include "containers/vector.h"

// Statistics (no values kept) of the distances of the subset's points.  With a stream the
// histogram of the distances (10 bins, tolerance 0.2, title or "") is printed.  An empty
// subset gives empty statistics at once.
//   mode 0, param != 0: keeps the k points of smallest distance, k = floor(n q) clamped to
//     0 .. n - 1 with q = 1 - param / 100 clamped to [0, 1] (param is the percentage to
//     drop), in ascending order of distance; prints "qVal=<distance at k> qindex=<k>" on the
//     standard output whatever the stream.
//   mode 1: keeps, in their order, the points with dist2 < (f r)^2, f = param when positive,
//     else 2.5, r = CStatistics::rms of the distances; r = 0 (one point, or all distances
//     zero) keeps every point.
// Filtering replaces the subset's index list (the array stays), then the histogram of the
// kept distances follows; the statistics are those of the kept distances.  Other modes,
// and mode 0 with param 0, only gather.
CStatistics distanceStatistics(CMessPunktSubset &points, std::ostream *stream, const char *title, double param,
                               int mode);

// Seven lines on the stream (nothing without a stream or values), each starting with the
// title ("" when none): mean and sigma (division by n), "Histo(n)=[min,max]=[c0,...,cB]"
// with B + 1 counters (bin floor((v - min) / range B), the maximum in cB, everything in c0
// when all values are equal), then the counts of the classes [0, t], (t, 2t], (2t, 3t],
// (3t, 5t] and above 5t.
void printHistogram(const Vector &values, int bins, double tolerance, std::ostream *stream, const char *title);

// The dist2 value at quantile q (quantile of the values in subset order); 0 when empty.
double dist2Quantile(const CMessPunktSubset &points, double q);
// sqrt(dist2) of the point at sorted position ceil(|q| n) clamped to 0 .. n - 1 (ascending
// dist2); -1 for an empty subset.
double distanceQuantile(const CMessPunktSubset &points, double q);
