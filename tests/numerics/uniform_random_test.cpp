/*
 * Generators with equal seeds must repeat each other exactly, a different seed must diverge, and
 * every draw must lie in [0, 1].
 */
#include "numerics/uniform_random.h"

#include <gtest/gtest.h>

TEST(UniformDraw, SeededDrawsRepeatAndStayInTheUnitInterval) {
    CUniformDraw a(7), b(7), c(8);
    bool differs = false;
    double lo = 1.0, hi = 0.0;
    for (int k = 0; k < 2000; ++k) {
        const double x = a.next();
        EXPECT_EQ(x, b.next());
        // One differing draw in 2000 suffices.
        differs = differs || x != c.next();
        EXPECT_GE(x, 0.0);
        EXPECT_LE(x, 1.0);
        lo = x < lo ? x : lo;
        hi = x > hi ? x : hi;
    }
    EXPECT_TRUE(differs);
    // Spread over the whole interval, not a corner of it.
    EXPECT_LT(lo, 0.01);
    EXPECT_GT(hi, 0.99);
}
