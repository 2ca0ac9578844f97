#include "mesh/pairwise_trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/capture_output.h"
#include "tests/mesh/trace_test_helpers.h"

using tracetest::append;

namespace {

struct PairTrace {
    std::vector<int> order;
    std::vector<Vector> centres;
    std::string output;
};

PairTrace pairTrace(CMessPunktArray &array, double radius, const Vector &reference, std::vector<int> before = {})
{
    CMessPunktSubset points(array);
    points.selectAll();
    ZQ::Array<int> result;
    for (int b : before)
        result.append(b);
    ZQ::Array<Vector> centres;
    const Vector axis(0.0, 0.0, 5.0);
    PairTrace t;
    t.output = testsupport::captureStdout(
        [&] { traceByPairwiseDistances(&points, &result, radius, &axis, &reference, &centres); });
    t.order.assign(result.items, result.items + result.count);
    for (int i = 0; i < centres.count; ++i)
        t.centres.push_back(centres.items[i]);
    return t;
}

}  // namespace

TEST(PairwiseTrace, CircleInCircularOrder)
{
    // 24 points on a circle of radius 10 (2.61 apart), radius 2: each point sees its two
    // neighbours.  A near duplicate of point 5 (index 24), slightly towards point 4, is reached
    // first; point 5, 0.005 from it, is then no candidate, and the trace goes on with point 6.
    std::vector<int> circular;
    for (int i = 0; i < 24; ++i)
        circular.push_back(i);
    std::vector<int> viaDuplicate = circular;
    viaDuplicate[5] = 24;
    struct Case {
        const char *name;
        double duplicateOffset;  // 0: no duplicate
        std::vector<int> order;
    } cases[] = {{"plain circle", 0.0, circular}, {"with a duplicate", 0.005, viaDuplicate}};
    for (const Case &c : cases) {
        CMessPunktArray array;
        for (int i = 0; i < 24; ++i)
            append(array, 10 * std::cos(2 * M_PI * i / 24), 10 * std::sin(2 * M_PI * i / 24), 0.0);
        if (c.duplicateOffset > 0.0)
            append(array, array.items[5].Point[0] + c.duplicateOffset, array.items[5].Point[1], 0.0);
        const PairTrace t = pairTrace(array, 2.0, Vector(12.0, 1.0, 0.0));
        EXPECT_EQ(t.output, "") << c.name;
        EXPECT_EQ(t.order, c.order) << c.name;
        // The disc starts outwards from the centroid and then touches each new point and the one
        // before it.
        ASSERT_EQ(t.centres.size(), t.order.size()) << c.name;
        EXPECT_NEAR(t.centres[0][0], 12.0, 0.01) << c.name;
        for (size_t i = 1; i < t.order.size(); ++i) {
            EXPECT_NEAR(norm(vectorDifference(t.centres[i], array.items[t.order[i]].Point)), 2.0, 1e-9) << c.name;
            EXPECT_NEAR(norm(vectorDifference(t.centres[i], array.items[t.order[i - 1]].Point)), 2.0, 1e-9) << c.name;
        }
    }
}

TEST(PairwiseTrace, StopRules)
{
    struct Case {
        const char *name;
        std::vector<std::vector<double>> points;
        std::vector<int> before;
        std::vector<int> order;
        std::string output;
    } cases[] = {
        {"two points farther than 2r", {{0, 0, 0}, {5, 0, 0}}, {}, {0},
         "couldn't find any point in beetween.,trying with 4*r used radius was: 2\n"},
        {"only a duplicate in reach", {{0, 0, 0}, {0.01, 0, 0}, {9, 0, 0}}, {}, {0},
         "couldn't find any point in beetween.,trying with 4*r used radius was: 2\n"},
        {"one point", {{1, 1, 0}}, {}, {0}, ""},
        // Point 1 lies inside the first disc (a negative turn) and is the first candidate; point 3,
        // with a positive turn, cannot replace it.
        {"first turn negative", {{0, 0, 0}, {-0.5, -0.2, 0}, {5, 0, 0}, {0, 1.5, 0}}, {}, {0}, ""},
        // From point 3 the best turn, to the untraced point 2, is more than pi.
        {"turn beyond pi", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2.5, -0.5, 0}, {-3, 3, 0}}, {}, {0, 1, 3}, ""},
        {"appends after earlier entries", {{0, 0, 0}, {5, 0, 0}, {9, 9, 0}}, {7, 8}, {7, 8, 0}, ""},
    };
    for (const Case &c : cases) {
        CMessPunktArray array;
        for (const std::vector<double> &p : c.points)
            append(array, p[0], p[1], p[2]);
        const PairTrace t = pairTrace(array, 2.0, Vector(0.0, 0.0, 0.0), c.before);
        EXPECT_EQ(t.order, c.order) << c.name;
        EXPECT_EQ(t.output, c.output) << c.name;
    }

    // No point at all: nothing happens.
    CMessPunktArray empty;
    EXPECT_TRUE(pairTrace(empty, 2.0, Vector(0.0, 0.0, 0.0)).order.empty());
}

TEST(PairwiseTrace, RandomIntegersStayInTheirRange)
{
    struct Case {
        int a, b;
    } cases[] = {{3, 3}, {0, 9}, {-2, 5}, {100, 101}};
    for (const Case &c : cases) {
        std::vector<int> seen(c.b - c.a + 1, 0);
        for (int draw = 0; draw < 20000; ++draw) {
            const int r = randomInRange(c.a, c.b);
            ASSERT_GE(r, c.a);
            ASSERT_LE(r, c.b);
            ++seen[r - c.a];
        }
        // Every value comes up, about as often as the others.
        for (size_t k = 0; k < seen.size(); ++k)
            EXPECT_NEAR(seen[k], 20000.0 / seen.size(), 0.1 * 20000.0 / seen.size()) << c.a << ".." << c.b << ": " << k;
    }
}
