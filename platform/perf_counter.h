#pragma once
// The high-resolution performance counter: a monotonic tick count and its
// frequency in ticks per second.  By default it reads the steady clock in
// nanoseconds.  Tests can put their own tick source in its place.

#include <cstdint>

namespace Platform {

// Ticks per second into *frequency; false (and *frequency 0) when no counter is available.
bool queryPerformanceFrequency(std::int64_t *frequency);

// The current tick count into *count; false (and *count 0) when no counter is available.
bool queryPerformanceCounter(std::int64_t *count);

// Test hook: from now on the counter reads `source` and reports `frequency`.  A
// frequency of 0 makes the counter unavailable; a null source restores the steady clock.
typedef std::int64_t (*TickSource)();
void setPerformanceCounterSource(TickSource source, std::int64_t frequency);

}  // namespace Platform
