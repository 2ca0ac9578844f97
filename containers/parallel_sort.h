#pragma once
// The quick sort of containers/sort.h with its later levels run side by side on the process's
// worker pool, for large arrays: the arrangement is the one the serial sort leaves.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "containers/parallel_blocks.h"
#include "containers/sort.h"
#include "platform/system.h"
#include "platform/worker_pool.h"

namespace ZQ {
namespace detail {

// What quickSortRange(lo, hi, ...) leaves: the partitions of the first `levels` levels, those of
// one level side by side, then the ranges they leave sorted side by side.  The ranges are disjoint
// and each ends the same whichever thread sorts it, so the result does not depend on the threads.
// less and exchange are called from several threads at once, on disjoint positions.
template <class Less, class Exchange>
void quickSortRangeSideBySide(int lo, int hi, Less& less, Exchange& exchange, int levels)
{
    const int processors = Platform::processorCount();
    const int workers = processors < 1 ? 1 : processors;
    std::vector<std::pair<int, int>> ranges{{lo, hi}};
    for (int level = 0; level < levels; ++level) {
        // The partitions of one level touch disjoint ranges: from the second level on they run
        // side by side, each leaving its two parts in its own slot.
        std::vector<std::pair<int, int>> split(ranges.size() * 2, std::make_pair(0, -1));
        forEachItem(int(ranges.size()), workers, [&](int k) {
            const std::pair<int, int> r = ranges[std::size_t(k)];
            if (r.first >= r.second)
                return;
            int i = r.first, j = r.second;
            quickSortPartition(r.first, r.second, less, exchange, i, j);
            split[2 * std::size_t(k)] = std::make_pair(r.first, j);
            split[2 * std::size_t(k) + 1] = std::make_pair(i, r.second);
        });
        std::vector<std::pair<int, int>> next;
        for (const std::pair<int, int>& r : split) {
            if (r.first < r.second)
                next.push_back(r);
        }
        ranges.swap(next);
    }
    forEachItem(int(ranges.size()), workers, [&](int k) {
        quickSortRange(ranges[std::size_t(k)].first, ranges[std::size_t(k)].second, less, exchange, 0, nullptr);
    });
}

}  // namespace detail
}  // namespace ZQ
