// Refined parameter lists.
#include <gtest/gtest.h>

#include <vector>

#include "nurbs/refined_parameters.h"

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
