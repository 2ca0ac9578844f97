/*
 * Tests a fixed-size tuple: norm2 sums squares in the element type and norm takes the square root
 * as a double, value constructors fill components in order, copies and assignments get their own
 * storage, operator< compares lexicographically and operator+ adds componentwise.
 */
#include "containers/tuple.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Tuple, SumOfSquaresAndNorm) {
    tuple<int, 3> t(1, 2, 3);
    // norm2 keeps the element type, so 1 + 4 + 9 stays the int 14.
    int n2 = t.norm2();
    EXPECT_EQ(n2, 14);
    EXPECT_DOUBLE_EQ(t.norm(), std::sqrt(14.0));

    tuple<float, 2> f(3.0f, 4.0f);
    EXPECT_EQ(f.norm2(), 25.0f);
    EXPECT_DOUBLE_EQ(f.norm(), 5.0);

    tuple<int, 2> i2(3, 4);
    EXPECT_EQ(i2.norm2(), 25);
    EXPECT_DOUBLE_EQ(i2.norm(), 5.0);

    tuple<double, 2> z;
    z.fill(0.0);
    EXPECT_EQ(z.norm2(), 0.0);
    EXPECT_EQ(z.norm(), 0.0);
}

TEST(Tuple, IntegerSumOfSquaresWrapsIn32Bits) {
    tuple<int, 2> t(65536, 0);  // 2^32 wraps to 0
    EXPECT_EQ(t.norm2(), 0);
}

TEST(Tuple, FloatSumRoundsEveryPartialSumToFloat) {
    // 1 + (2^-12)^2 = 1 + 2^-24 is not representable in float and rounds to 1.
    tuple<float, 2> t(1.0f, 0.000244140625f);
    EXPECT_EQ(t.norm2(), 1.0f);
}

TEST(Tuple, ValueConstructorsFillInTheStatedOrder) {
    tuple<int, 3> t(7, 8, 9);
    EXPECT_EQ(t[0], 7);
    EXPECT_EQ(t[1], 8);
    EXPECT_EQ(t[2], 9);
    tuple<int, 2> p(1, 5);
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[1], 5);
}

TEST(Tuple, WritesThroughIndexReachEveryAccessor) {
    tuple<double, 2> t;
    t[0] = 1.5;
    t[1] = -2.0;
    EXPECT_EQ(t.data()[0], 1.5);
    EXPECT_EQ(t.elements()[1], -2.0);
    const tuple<double, 2> &c = t;
    EXPECT_EQ(c[1], -2.0);
    // The const data() points at the same items array the index writes went to.
    EXPECT_EQ(c.data(), t.items);
}

TEST(Tuple, CopiesAndAssignmentsAreIndependent) {
    tuple<float, 2> a(1.0f, 2.0f);
    {
        tuple<float, 2> b(5.0f, 6.0f);
        a = b;
        // Assignment copied the values of b into the storage of a, so changing b afterwards leaves
        // a alone.
        b[0] = 99.0f;
        EXPECT_EQ(a[0], 5.0f);
        EXPECT_NE(a.items, b.items);
        tuple<float, 2> c(a);
        a[1] = 7.0f;
        EXPECT_EQ(c[1], 6.0f);
    }
    EXPECT_EQ(a[0], 5.0f);  // a stays valid after b and c are gone
}

TEST(Tuple, OrderAndSum) {
    struct Case {
        int a0, a1, b0, b1;
        bool less;
    } cases[] = {{1, 5, 2, 0, true}, {1, 5, 1, 5, false}, {1, 5, 1, 6, true}, {2, 0, 1, 5, false}};
    // The first components decide, the second breaks a tie, and equal tuples are not less.
    for (const Case &c : cases) {
        tuple<int, 2> a(c.a0, c.a1), b(c.b0, c.b1);
        EXPECT_EQ(a < b, c.less) << c.a0 << "," << c.a1 << " < " << c.b0 << "," << c.b1;
    }
    tuple<int, 2> s = tuple<int, 2>(1, 2) + tuple<int, 2>(10, 20);
    EXPECT_EQ(s[0], 11);
    EXPECT_EQ(s[1], 22);
}

namespace {
// A subclass that changes the sum of squares also changes the norm.
struct Doubled : tuple<double, 2> {
    double norm2() const override { return 4.0 * tuple<double, 2>::norm2(); }
};
}  // namespace

TEST(Tuple, NormGoesThroughTheVirtualSumOfSquares) {
    Doubled d;
    d[0] = 3.0;
    d[1] = 4.0;
    // With components 3 and 4 the override gives 4 * 25 = 100, so norm returns 10 only if it calls
    // norm2 virtually.
    EXPECT_DOUBLE_EQ(d.norm(), 10.0);
}
