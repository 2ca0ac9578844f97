#include "platform/random15.h"

#include <atomic>
#include <cstdint>

namespace Platform {

namespace {

// A linear congruential sequence modulo 2^32 starting from 1; a value is bits 16 to 30 of the
// state after a step.
std::atomic<std::uint32_t> state{1u};

std::uint32_t step(std::uint32_t s) { return s * 214013u + 2531011u; }

}  // namespace

int random15()
{
    std::uint32_t current = state.load(std::memory_order_relaxed);
    std::uint32_t next = step(current);
    while (!state.compare_exchange_weak(current, next, std::memory_order_relaxed))
        next = step(current);
    return int((next >> 16) & 0x7fffu);
}

}  // namespace Platform
