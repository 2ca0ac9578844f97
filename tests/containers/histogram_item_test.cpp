// The valence histogram: classes ordered by their key, counted in place, owned by the set.

#include <gtest/gtest.h>

#include "containers/histogram_item.h"

TEST(HistogramItem, ClassesStaySortedByKeyAndCountTheirEntries)
{
    ValenceHistogram histogram;
    const int keys[] = {6, 3, 6, -2, 4, 6, 3, 12};
    for (int k : keys)
        addToHistogram(histogram, k);
    const int expectedKeys[] = {-2, 3, 4, 6, 12};
    const int expectedCounts[] = {1, 2, 1, 3, 1};
    ASSERT_EQ(histogram.count, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(histogram[i]->valence, expectedKeys[i]) << i;
        EXPECT_EQ(histogram[i]->count, expectedCounts[i]) << i;
    }
    // The count does not take part in the order: a probe with another count finds the class.
    int pos = 0;
    EXPECT_TRUE(histogram.find(HistogramItem{4, 99}, pos, &lessInt));
    EXPECT_EQ(pos, 2);
    EXPECT_FALSE(histogram.find(HistogramItem{5, 1}, pos, nullptr));
    EXPECT_EQ(pos, 2) << "a missing key belongs after the class before it";
    EXPECT_TRUE(lessInt(HistogramItem{-1, 7}, HistogramItem{0, 1}));
    EXPECT_FALSE(lessInt(HistogramItem{0, 1}, HistogramItem{0, 7}));
}

TEST(HistogramItem, CopiesOwnTheirClasses)
{
    ValenceHistogram histogram;
    addToHistogram(histogram, 4);
    ValenceHistogram copy(histogram);
    addToHistogram(histogram, 4);
    EXPECT_EQ(histogram[0]->count, 2);
    EXPECT_EQ(copy[0]->count, 1);
    EXPECT_NE(histogram[0], copy[0]);
    histogram.clear(true, false);
    EXPECT_EQ(histogram.count, 0);
    EXPECT_EQ(copy.count, 1);
}
