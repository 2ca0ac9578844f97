// HistogramItem: one class of a histogram of integer keys (as a rule the valence of mesh
// vertices) and the number of entries that fell into it. A ZQ::Set<HistogramItem> owns its
// classes and keeps them in ascending order of the key (lessInt on the leading int).
#pragma once

#include "containers/pair.h"
#include "containers/set.h"

struct HistogramItem {
    int valence;  // the key of the class
    int count;    // the number of entries with that key
};

inline bool lessInt(const HistogramItem& a, const HistogramItem& b)
{
    return a.valence < b.valence;
}

namespace ZQ {
template <>
struct DefaultLess<HistogramItem> {
    static bool less(const HistogramItem& a, const HistogramItem& b) { return lessInt(a, b); }
};
}  // namespace ZQ

typedef ZQ::Set<HistogramItem> ValenceHistogram;

// Adds one entry with the given key, creating its class with count 0 first when it is missing;
// answers the class.
inline HistogramItem* addToHistogram(ValenceHistogram& histogram, int valence)
{
    HistogramItem* item = histogram.insert(HistogramItem{valence, 0});
    ++item->count;
    return item;
}
