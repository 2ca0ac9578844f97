#include <gtest/gtest.h>

#include <vector>

#include "platform/random15.h"

// The values span 0 to 32767 evenly, so that a value scaled by 32767 and clamped reaches every
// index of a range alike.
TEST(Random15, SpansTheFifteenBitRangeEvenly)
{
    const int draws = 1 << 18;
    const int buckets = 8;
    std::vector<int> counts(buckets, 0);
    int lowest = Platform::random15Max, highest = 0;
    for (int i = 0; i < draws; ++i) {
        const int r = Platform::random15();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, Platform::random15Max);
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
        const int index = std::min(int(r / double(Platform::random15Max) * buckets), buckets - 1);
        ++counts[index];
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, Platform::random15Max);
    for (int b = 0; b < buckets; ++b)
        EXPECT_NEAR(counts[b], draws / buckets, draws / buckets / 20) << "bucket " << b;
}
