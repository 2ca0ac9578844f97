#pragma once
// Work over a long run of items cut into consecutive ranges that run side by side on the
// process's worker pool. Each range writes its own slots only, so the results are the ones a
// single pass gives whatever the number of ranges; short runs stay on the calling thread.

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "platform/system.h"
#include "platform/worker_pool.h"

namespace ZQ {

// The number of ranges for n items when each range should hold at least minimumPerRange: 1 below
// that, else at most the processor count (and at most the limit set for testing).
int rangeCountFor(std::int64_t n, std::int64_t minimumPerRange);

// Test seam: from now on rangeCountFor answers at most `limit` ranges and, with `force`, that
// many ranges from 2 items per range on; 0 switches the limit off.
void setRangeLimitForTesting(int limit, bool force);

// The start of range r of `ranges` near-equal consecutive ranges of [0, n).
inline std::int64_t rangeStart(std::int64_t n, int ranges, int r)
{
    return n * r / ranges;
}

// Runs f(r, begin, end) for every range r of [0, n) cut into `ranges` ranges; with one range on
// the calling thread, else on the worker pool.
template <class F>
void forEachRange(std::int64_t n, int ranges, F &&f)
{
    if (ranges <= 1) {
        f(0, std::int64_t(0), n);
        return;
    }
    auto block = [&](int r) { f(r, rangeStart(n, ranges, r), rangeStart(n, ranges, r + 1)); };
    Platform::WorkerPool::process().run(ranges, block);
}

// Runs f(item) for every item of [0, items) on at most `blocks` blocks of the worker pool, each
// block taking the next item no block has taken yet (so items of uneven cost share out); with one
// block on the calling thread. f(item) must touch only what belongs to its item.
template <class F>
void forEachItem(int items, int blocks, F &&f)
{
    std::atomic<int> next{0};
    auto block = [&](int) {
        for (int i = next++; i < items; i = next++)
            f(i);
    };
    Platform::WorkerPool::process().run(std::max(1, std::min(blocks, items)), block);
}

}  // namespace ZQ
