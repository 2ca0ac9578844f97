/*
 * Implements the running-statistics accumulator. add folds each value into the count, sum, sum of
 * squares and extremes; merge combines two accumulators without their value lists; mean, rms and
 * printStatistics read the totals. The extremes hold ±DBL_MAX as an empty marker, which the first
 * add, or a merge into an empty accumulator, overwrites with real values.
 */
#include "numerics/statistics.h"

#include <cfloat>
#include <cmath>
#include <ostream>

CStatistics::CStatistics(bool keep)
    : count(0), sum(0.0), sumSquares(0.0), min(-DBL_MAX), max(DBL_MAX), keepValues(keep) {}

CStatistics::CStatistics(const CStatistics &s)
    : count(s.count), sum(s.sum), sumSquares(s.sumSquares), min(s.min), max(s.max), keepValues(s.keepValues),
      values(s.values) {}

CStatistics &CStatistics::operator=(const CStatistics &s) {
    if (this == &s)
        return *this;
    count = s.count;
    sum = s.sum;
    sumSquares = s.sumSquares;
    min = s.min;
    max = s.max;
    keepValues = s.keepValues;
    values = s.values;
    return *this;
}

void CStatistics::reset() {
    count = 0;
    sum = 0.0;
    sumSquares = 0.0;
    min = -DBL_MAX;
    max = DBL_MAX;
    values.clear();
}

void CStatistics::add(double x) {
    sum += x;
    sumSquares += x * x;
    // The first value replaces both markers, since no value compares beyond -DBL_MAX or DBL_MAX.
    if (count == 0) {
        min = x;
        max = x;
    } else {
        if (x < min)
            min = x;
        if (x > max)
            max = x;
    }
    ++count;
    if (keepValues)
        values.append(x);
}

void CStatistics::merge(const CStatistics &other) {
    if (other.count == 0)
        return;
    // An empty receiver takes the other's extremes as they are, so its markers never take part in
    // the comparison.
    if (count <= 0) {
        min = other.min;
        max = other.max;
    } else {
        if (other.min < min)
            min = other.min;
        if (other.max > max)
            max = other.max;
    }
    count += other.count;
    sum += other.sum;
    sumSquares += other.sumSquares;
}

double CStatistics::mean() const {
    if (count <= 0)
        return DBL_MAX;
    return sum / count;
}

double CStatistics::rms() const {
    // The sum of squares is not centred on the mean, so for 3 and 4 this gives sqrt(25 / 1) = 5.
    if (count >= 2)
        return std::sqrt(sumSquares / (count - 1));
    // One value gives 0.0 and an empty accumulator gives -1.0.
    return static_cast<double>(count - 1);
}

std::ostream &printStatistics(std::ostream &s, const CStatistics &st) {
    s << "n=" << st.count << " in [";
    // Real extremes are printed only when both lie strictly inside the markers and a value has
    // been added.
    if (st.min > -DBL_MAX && st.max < DBL_MAX && st.count >= 1)
        s << st.min << "," << st.max << "]";
    else
        s << "-infty" << "," << "infty" << "]";
    if (st.count != 0)
        s << " mean=" << st.mean();
    if (st.count > 1)
        s << " rms=" << st.rms();
    return s;
}
