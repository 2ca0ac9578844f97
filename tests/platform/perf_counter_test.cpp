/*
 * Tests the performance counter queries, plus two small checks: processorCount and
 * ProgressBarControl. By default the counter is a steady clock with a frequency of 1e9 ticks per
 * second. setPerformanceCounterSource replaces both the reader and the frequency. A zero frequency
 * makes both queries fail. A null reader restores the default.
 */
#include "platform/perf_counter.h"

#include <gtest/gtest.h>

#include "platform/progress_control.h"
#include "platform/system.h"

namespace {
// This fixed reader makes any reading predictable: always 42.
std::int64_t fortyTwo() { return 42; }
}  // namespace

TEST(PerfCounter, SteadyByDefaultAndReplaceableForTests) {
    std::int64_t frequency = 0, a = 0, b = 0;
    EXPECT_TRUE(Platform::queryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency, 1000000000);
    EXPECT_TRUE(Platform::queryPerformanceCounter(&a));
    EXPECT_TRUE(Platform::queryPerformanceCounter(&b));
    EXPECT_LE(a, b);

    Platform::setPerformanceCounterSource(fortyTwo, 250);
    EXPECT_TRUE(Platform::queryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency, 250);
    EXPECT_TRUE(Platform::queryPerformanceCounter(&a));
    EXPECT_EQ(a, 42);

    // A zero frequency fails both queries even though a reader is set, and the failed counter
    // query writes 0.
    Platform::setPerformanceCounterSource(fortyTwo, 0);
    EXPECT_FALSE(Platform::queryPerformanceFrequency(&frequency));
    EXPECT_FALSE(Platform::queryPerformanceCounter(&a));
    EXPECT_EQ(a, 0);

    Platform::setPerformanceCounterSource(nullptr, 0);
    EXPECT_TRUE(Platform::queryPerformanceCounter(&a));
    // Back on the steady clock, a real reading is not the fixed 42.
    EXPECT_NE(a, 42);
}

TEST(System, ProcessorCountIsPositive) { EXPECT_GE(Platform::processorCount(), 1); }

TEST(ProgressBarControl, RemembersParentAndCreation) {
    Platform::ProgressBarControl bar(nullptr);
    EXPECT_FALSE(bar.isCreated());
    // Create succeeds even with a null parent, and the caption stays empty.
    EXPECT_TRUE(bar.Create(nullptr, 1, 2, 3, 4));
    EXPECT_TRUE(bar.isCreated());
    EXPECT_EQ(bar.caption(), "");
}
