#pragma once
// CStatistics: running statistics of a series of doubles (count, sum, sum of
// squares, extremes), the error report of fits, seams and meshes; optionally it
// keeps every value.  Empty extremes are -DBL_MAX (min) and +DBL_MAX (max), an
// unbounded range printed as "-infty" and "infty".

#include <iosfwd>

#include "containers/list.h"

class CStatistics {
public:
    int count;
    double sum;
    double sumSquares;
    double min;
    double max;
    bool keepValues;
    ZQ::List<double> values;  // the values in the order added, when kept

    explicit CStatistics(bool keepValues = false);
    CStatistics(const CStatistics &s);
    CStatistics &operator=(const CStatistics &s);

    // The empty state; keepValues stays, the value list is released.
    void reset();
    void add(double x);
    // Adds the other's count, sums and extremes (not its values).
    void merge(const CStatistics &other);
    // sum / count; +DBL_MAX when empty.
    double mean() const;
    // sqrt(sumSquares / (count - 1)) for two values or more, otherwise count - 1.
    double rms() const;
};

// "n=<count> in [<min>,<max>]" (or "[-infty,infty]"), then " mean=<mean>" when
// not empty and " rms=<rms>" for two values or more; no line end.
std::ostream &printStatistics(std::ostream &s, const CStatistics &st);
