#include "mesh/feature_trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mesh/edge_roll.h"
#include "tests/mesh/trace_test_helpers.h"

using tracetest::append;
using tracetest::indicesOf;
using tracetest::runTrace;
using tracetest::Trace;

namespace {

// A rows x columns grid of points in z = 0 with spacing 1; point (x, y) has index y * columns + x.
void grid(CMessPunktArray &array, int columns, int rows)
{
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            append(array, x, y, 0.0);
}

Trace trace(CMessPunktArray &array, int start, const Vector &direction, const Vector &reference, double radius)
{
    return runTrace(array, [&](CMessPunktSubset &points, CMessPunktSubset &result, ZQ::Array<Vector> &centres) {
        return findFeature(&points, &result, start, direction, reference, radius, 5, &centres);
    });
}

}  // namespace

const std::string header = "findBoundary Hash: Average=1.43678\n #mp=500\nfindfeature using a cylinder of radius 1.5\n";

TEST(FeatureTrace, FollowsItsRowAndStopsAtATenth)
{
    // 100 x 5 points, r = 1.5, the disc standing above the start (direction (0, 0, 1)) across x:
    // the neighbouring rows lie within r of every point but a full spacing from the disc's plane.
    CMessPunktArray array;
    grid(array, 100, 5);
    const Trace t = trace(array, 200, Vector(0.0, 0.0, 1.0), Vector(1.0, 0.0, 0.0), 1.5);
    EXPECT_EQ(t.value, 0);
    EXPECT_EQ(t.output, header + "leaving findFeature with 50 points found\n");
    ASSERT_EQ(t.order.size(), 50u);
    for (size_t i = 0; i < t.order.size(); ++i) {
        EXPECT_EQ(t.order[i] / 100, 2) << i;         // its own row only
        EXPECT_EQ(t.order[i] % 100, int(i)) << i;  // one column further every step
    }
    // The start centre and one centre per step after it.
    ASSERT_EQ(t.centres.size(), 50u);
    EXPECT_EQ(t.centres[0], Vector(0.0, 2.0, 1.5));
}

TEST(FeatureTrace, StartMovesIntoTheFirstDisc)
{
    CMessPunktArray array;
    grid(array, 100, 5);
    struct Case {
        const char *name;
        Vector direction;
        int first;
        Vector offset;  // of the first centre from the first point
        std::string adjusting;
    } cases[] = {
        {"disc above the start", Vector(0.0, 0.0, 2.0), 240, Vector(0.0, 0.0, 1.5), ""},
        // Centre at (41.5, 2, 0): point 41 lies 1.0 inside the disc, 42 is beyond r of the start.
        {"disc over the row", Vector(3.0, 0.0, 0.0), 241, Vector(1.5, 0.0, 0.0),
         "adjusting cyl for the first step. dmax=1\n"},
    };
    for (const Case &c : cases) {
        const Trace t = trace(array, 240, c.direction, Vector(1.0, 0.0, 0.0), 1.5);
        ASSERT_FALSE(t.order.empty()) << c.name;
        EXPECT_EQ(t.order.front(), c.first) << c.name;
        EXPECT_EQ(t.output.compare(0, header.size() + c.adjusting.size(), header + c.adjusting), 0) << c.name;
        EXPECT_EQ(t.centres.front(), vectorSum(array.items[c.first].Point, c.offset)) << c.name;
    }
}

// Both grid tracers: sets of one or two points come back in input order, a start outside the
// points ends the trace before it begins.
TEST(PointTracers, SmallSetsAndBadStarts)
{
    CMessPunktArray array;
    grid(array, 4, 1);
    typedef int (*Tracer)(CMessPunktSubset &, CMessPunktSubset &, int);
    const Tracer edge = [](CMessPunktSubset &points, CMessPunktSubset &result, int start) {
        return edgeroll(&points, &result, 1, 5, 0, start, 0.0, 1.0, Vector(), 0, nullptr, nullptr);
    };
    const Tracer cylinder = [](CMessPunktSubset &points, CMessPunktSubset &result, int start) {
        return findFeature(&points, &result, start, Vector(0.0, 0.0, 1.0), Vector(1.0, 0.0, 0.0), 1.5, 5, nullptr);
    };
    struct Case {
        const char *name;
        Tracer tracer;
        std::vector<int> points;
        int start;
        std::vector<int> order;
        std::string output;
    } cases[] = {
        {"edge-roll, one point", edge, {2}, -1, {2}, ""},
        {"edge-roll, two points", edge, {3, 0}, -1, {3, 0}, ""},
        {"edge-roll, start past the points", edge, {0, 1, 2}, 3, {}, "edgeroll: start index 3 out of range.\n"},
        {"cylinder, one point", cylinder, {2}, 0, {2}, ""},
        {"cylinder, two points", cylinder, {3, 0}, 0, {3, 0}, ""},
        {"cylinder, start past the points", cylinder, {0, 1, 2}, 3, {}, "findFeature: start index 3 out of range.\n"},
        {"cylinder, negative start", cylinder, {0, 1, 2}, -1, {}, "findFeature: start index -1 out of range.\n"},
    };
    for (const Case &c : cases) {
        CMessPunktSubset points(array);
        for (int i : c.points)
            points.append(i);
        CMessPunktSubset result(array);
        result.append(1);  // emptied on entry
        int value = -1;
        EXPECT_EQ(testsupport::captureStdout([&] { value = c.tracer(points, result, c.start); }), c.output) << c.name;
        EXPECT_EQ(value, 0) << c.name;
        EXPECT_EQ(indicesOf(result), c.order) << c.name;
    }
}

TEST(FeatureTrace, CylinderAndDepthSelections)
{
    CMessPunktArray array;
    append(array, 0, 0, 0);
    append(array, 0, 0.5, 0);   // exactly on the tolerance: dropped
    append(array, 0, -0.4, 3);  // inside
    append(array, 0, 2, 0);
    append(array, 0, 0.2, 0);
    CMessPunktSubset subset(array);
    for (int i : {3, 1, 2, 0, 4})
        subset.append(i);
    // An unnormalised normal counts as its direction.
    selectNearPlane(subset, Vector(5.0, 0.0, 0.0), Vector(0.0, 4.0, 0.0), 0.5);
    EXPECT_EQ(indicesOf(subset), (std::vector<int>{2, 0, 4}));

    // A disc of radius 1 about the origin in z = 0; heights do not count.
    CMessPunktArray disc;
    append(disc, 1.5, 0, 0);          // outside
    append(disc, 0, 0.5, 0);          // depth -0.5
    append(disc, 0.2, 0, 4);          // depth -0.8, the deepest
    append(disc, 0, -0.2, 0);         // as deep: does not replace
    append(disc, 1 - 5e-7, 0, 0);     // inside by less than 1e-6: not counted
    const CTraceFrame frame(1.0, Vector(0.0, 0.0, 1.0), Vector(0.0, 0.0, 0.0));
    struct Case {
        const char *name;
        std::vector<int> entries;
        bool found;
        int position;
        double depth;
    } cases[] = {
        {"deepest first of equals", {0, 1, 2, 3, 4}, true, 2, -0.8},
        {"one inside", {4, 1}, true, 1, -0.5},
        {"none inside", {0, 4}, false, -1, 1e10},
        {"empty", {}, false, -1, 1e10},
    };
    for (const Case &c : cases) {
        CMessPunktSubset entries(disc);
        for (int e : c.entries)
            entries.append(e);
        double depth = 0.0;
        int position = 7;
        EXPECT_EQ(deepestInside(entries, frame, depth, position), c.found) << c.name;
        EXPECT_EQ(position, c.position) << c.name;
        EXPECT_NEAR(depth, c.depth, 1e-12) << c.name;
    }
}
