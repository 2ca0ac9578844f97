/*
 * Decides how many ranges a run of items is cut into, from the items each range should hold and
 * the processor count, capped by a limit tests can set; relaxed atomics let a test set it while
 * other threads read.
 */
#include "containers/parallel_blocks.h"

#include <atomic>

namespace ZQ {

namespace {

std::atomic<int> testLimit{0};
std::atomic<bool> testForce{false};

}  // namespace

int rangeCountFor(std::int64_t n, std::int64_t minimumPerRange)
{
    const int limit = testLimit.load(std::memory_order_relaxed);
    if (limit > 0 && testForce.load(std::memory_order_relaxed))
        return n >= 2 * std::int64_t(limit) ? limit : 1;
    if (minimumPerRange < 1)
        minimumPerRange = 1;
    std::int64_t ranges = n / minimumPerRange;
    const int processors = Platform::processorCount();
    if (ranges > processors)
        ranges = processors;
    if (limit > 0 && ranges > limit)
        ranges = limit;
    return ranges < 1 ? 1 : int(ranges);
}

void setRangeLimitForTesting(int limit, bool force)
{
    testLimit.store(limit > 0 ? limit : 0, std::memory_order_relaxed);
    testForce.store(limit > 0 && force, std::memory_order_relaxed);
}

}  // namespace ZQ
