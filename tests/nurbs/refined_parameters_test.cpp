// Refined parameter lists.
#include <gtest/gtest.h>

#include <vector>

#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/refined_parameters.h"

// Each interval gets count evenly spaced values, and the return is how many went in: {0, 1, 3}
// with count 1 gains 0.5 and 2, so two. Lists of fewer than two values have no interval and stay
// as they are.
TEST(SubdivideParameters, InsertsEvenlySpacedValues) {
    struct Case {
        std::vector<double> list;
        int count;
        std::vector<double> expected;
        int inserted;
    };
    const Case cases[] = {
        {{0, 1}, 3, {0, 0.25, 0.5, 0.75, 1}, 3},
        {{0, 1, 3}, 1, {0, 0.5, 1, 2, 3}, 2},
        {{0, 1, 3}, 0, {0, 1, 3}, 0},  // nothing to insert
        {{5}, 2, {5}, 0},              // no interval
        {{}, 2, {}, 0},
    };
    for (const Case &c : cases) {
        ZQ::List<double> list;
        for (double x : c.list) list.append(x);
        EXPECT_EQ(subdivideParameters(list, c.count), c.inserted);
        EXPECT_EQ(std::vector<double>(list.items, list.items + list.count), c.expected);
    }
}

// The list is replaced by start, the inner abscissae and end, and each interval is then split
// count times. With count 4, the five full-range values have four intervals that gain four values
// each, so 5 + 16 = 21; count 1 between 0.2 and 0.9 adds their midpoint 0.55.
TEST(GrevilleParameterList, RangeEndsReplaceTheOuterAbscissae) {
    // Clamped cubic with 5 control points on [0, 1]: abscissae 0, 1/6, 1/2, 5/6, 1.
    const knots k(4, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf curve(&k, nullptr);
    struct Case {
        double start, end;
        int count;
        std::vector<double> expected;  // empty: only the size is checked
        int size;
    };
    const Case cases[] = {
        {0.0, 1.0, 0, {0, 1.0 / 6, 0.5, 5.0 / 6, 1}, 5},
        {0.0, 1.0, 4, {}, 21},
        {0.1, 0.9, 0, {0.1, 0.5, 0.9}, 3},
        {0.2, 0.9, 0, {0.2, 0.9}, 2},  // the scan stops at the first abscissa
        {0.5, 0.5, 0, {0.5, 0.5}, 2},  // degenerate range
        {0.2, 0.9, 1, {0.2, 0.55, 0.9}, 3},
    };
    for (const Case &c : cases) {
        ZQ::List<double> list;
        list.append(42.0);  // emptied first
        EXPECT_EQ(grevilleParameterList(&curve, c.start, c.end, list, c.count), c.size);
        ASSERT_EQ(list.count, c.size);
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(list[int(i)], c.expected[i], 1e-15);
        EXPECT_EQ(list[0], c.start);
        EXPECT_EQ(list[list.count - 1], c.end);
    }
}
