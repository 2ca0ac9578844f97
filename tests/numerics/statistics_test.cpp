/*
 * Checks the running accumulator CStatistics: add updates the count, the extremes, the sum and the
 * sum of squares, from which mean and rms are derived; merge folds in another accumulator, and
 * printStatistics renders a one-line report.
 */
#include "numerics/statistics.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

namespace {

std::string report(const CStatistics &s) {
    std::ostringstream out;
    printStatistics(out, s);
    return out.str();
}

}  // namespace

TEST(Statistics, ReportLines) {
    CStatistics empty;
    // An empty accumulator reports DBL_MAX as its mean, -1 as its rms and an unbounded range.
    EXPECT_EQ(empty.mean(), DBL_MAX);
    EXPECT_EQ(empty.rms(), -1.0);
    EXPECT_EQ(report(empty), "n=0 in [-infty,infty]");

    CStatistics one;
    one.add(5);
    EXPECT_EQ(one.min, 5);
    EXPECT_EQ(one.max, 5);
    EXPECT_EQ(one.rms(), 0.0);
    EXPECT_EQ(report(one), "n=1 in [5,5] mean=5");

    CStatistics three;
    for (double x : {1.0, 2.0, 3.0})
        three.add(x);
    // Here rms is sqrt(sumSquares / (count - 1)): for 1, 2, 3 that is sqrt(14 / 2) = 2.64575, and
    // for -2, 2 below it is sqrt(8 / 1).
    EXPECT_EQ(report(three), "n=3 in [1,3] mean=2 rms=2.64575");

    CStatistics symmetric;
    symmetric.add(-2);
    symmetric.add(2);
    EXPECT_EQ(symmetric.mean(), 0.0);
    EXPECT_DOUBLE_EQ(symmetric.rms(), 2.8284271247461903);
}

TEST(Statistics, NotANumberNeverReplacesAnExtremeAfterTheFirst) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CStatistics first;
    // The first value sets both extremes outright; later comparisons against NaN are false, so a
    // later NaN never displaces them but still makes the sum NaN.
    first.add(nan);
    EXPECT_TRUE(std::isnan(first.min));
    EXPECT_TRUE(std::isnan(first.max));

    CStatistics later;
    later.add(1);
    later.add(nan);
    later.add(-1);
    EXPECT_EQ(later.min, -1);
    EXPECT_EQ(later.max, 1);
    EXPECT_TRUE(std::isnan(later.sum));
}

TEST(Statistics, MergeResetAndKeptValues) {
    CStatistics kept(true);
    kept.add(3);
    kept.add(-1);
    ASSERT_EQ(kept.values.count, 2);
    EXPECT_EQ(kept.values[1], -1);

    CStatistics other;
    other.add(10);
    CStatistics emptyOther;
    CStatistics merged(kept);
    merged.merge(emptyOther);
    EXPECT_EQ(merged.count, 2);
    // Merging adds the counts and sums: 3 - 1 + 10 = 12 and 9 + 1 + 100 = 110, while the value
    // list keeps only the accumulator's own entries.
    merged.merge(other);
    EXPECT_EQ(merged.count, 3);
    EXPECT_EQ(merged.max, 10);
    EXPECT_EQ(merged.min, -1);
    EXPECT_EQ(merged.sum, 12);
    EXPECT_EQ(merged.sumSquares, 110);
    EXPECT_EQ(merged.values.count, 2) << "only its own values";

    CStatistics fresh;
    fresh.merge(other);
    EXPECT_EQ(fresh.min, 10);
    EXPECT_EQ(fresh.max, 10);
    EXPECT_EQ(fresh.count, 1);

    // A copy owns its value list.
    CStatistics copy(kept);
    copy.values[0] = 99;
    EXPECT_EQ(kept.values[0], 3);
    CStatistics assigned;
    assigned = kept;
    EXPECT_EQ(assigned.values.count, 2);
    EXPECT_TRUE(assigned.keepValues);

    kept.reset();
    EXPECT_EQ(kept.count, 0);
    EXPECT_EQ(kept.values.count, 0);
    EXPECT_EQ(report(kept), "n=0 in [-infty,infty]");
    kept.add(4);
    EXPECT_EQ(kept.values.count, 1) << "reset keeps keepValues";
}
