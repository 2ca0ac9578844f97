/*
 * Answers performance-counter queries from two atomics, a tick source and a frequency. Queries
 * read the steady clock in nanoseconds unless a test has stored its own source, and a frequency of
 * 0 or below makes both queries fail.
 */
#include "platform/perf_counter.h"

#include <atomic>
#include <chrono>

namespace Platform {

namespace {

std::int64_t steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Constant-initialised, so the counter works during static construction too.
std::atomic<TickSource> tickSource{nullptr};
std::atomic<std::int64_t> tickFrequency{1000000000};

}  // namespace

bool queryPerformanceFrequency(std::int64_t *frequency) {
    const std::int64_t f = tickFrequency.load();
    if (frequency != nullptr)
        *frequency = f > 0 ? f : 0;
    return f > 0;
}

bool queryPerformanceCounter(std::int64_t *count) {
    // The frequency is checked before the source is read, so a stored source is never called while
    // the counter is unavailable.
    if (tickFrequency.load() <= 0) {
        if (count != nullptr)
            *count = 0;
        return false;
    }
    const TickSource source = tickSource.load();
    const std::int64_t value = source != nullptr ? source() : steadyNanoseconds();
    if (count != nullptr)
        *count = value;
    return true;
}

void setPerformanceCounterSource(TickSource source, std::int64_t frequency) {
    // A null source ignores the given frequency and restores 1e9 ticks per second, which matches
    // the nanosecond steady clock.
    if (source == nullptr) {
        tickSource.store(nullptr);
        tickFrequency.store(1000000000);
        return;
    }
    tickSource.store(source);
    tickFrequency.store(frequency);
}

}  // namespace Platform
