#include "mesh/edge_roll.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mesh/trace_cell_size.h"
#include "containers/voxel_grid.h"
#include "tests/mesh/trace_test_helpers.h"

using tracetest::append;
using tracetest::indicesOf;
using tracetest::runTrace;
using tracetest::Trace;

namespace {

// n points evenly on the circle of radius r about the origin in z = 0, point i at angle 2 pi i / n.
void circle(CMessPunktArray &array, int n, double r)
{
    for (int i = 0; i < n; ++i)
        append(array, r * std::cos(2 * M_PI * i / n), r * std::sin(2 * M_PI * i / n), 0.0);
}

// The planar-boundary setting: boundary mode, step 5.0, normal (0, 0, 1).
Trace planarBoundary(CMessPunktArray &array, int divisor, int start = -1, double step = 5.0,
                     Vector direction = Vector(), int followPrincipal = 0, double factor = 1.0)
{
    return runTrace(array, [&](CMessPunktSubset &points, CMessPunktSubset &result, ZQ::Array<Vector> &centres) {
        Vector normal(0.0, 0.0, 1.0);
        return edgeroll(&points, &result, 1, divisor, 0, start, step, factor, direction, followPrincipal, &centres,
                        &normal);
    });
}

}  // namespace

// The first disc centre lies one step from the start.
double firstStep(const Trace &t, const CMessPunktArray &array)
{
    return norm(vectorDifference(t.centres.front(), array.items[t.order.front()].Point));
}

TEST(EdgeRoll, CircleInThePlaneClosesOnce)
{
    struct Case {
        const char *name;
        int reverse;
        int step;  // +1 counter-clockwise, -1 clockwise in the index order of the circle
    } cases[] = {{"counter-clockwise", 0, 1}, {"reversed", 1, -1}};
    for (const Case &c : cases) {
        CMessPunktArray array;
        circle(array, 200, 100.0);
        const Trace t = runTrace(array, [&](CMessPunktSubset &points, CMessPunktSubset &result, ZQ::Array<Vector> &) {
            Vector normal(0.0, 0.0, 1.0);
            return edgeroll(&points, &result, 1, 5, c.reverse, -1, 5.0, 1.0, Vector(), 0, nullptr, &normal);
        });
        EXPECT_EQ(t.output, "") << c.name;
        EXPECT_EQ(t.value, 1) << c.name;
        ASSERT_EQ(t.order.size(), 200u) << c.name;
        const std::vector<int> &order = t.order;
        for (int i = 1; i < 200; ++i)
            ASSERT_EQ(order[i], (order[i - 1] + c.step + 200) % 200) << c.name << " at " << i;
        // Points without a normal get the current axis: the given normal after the first step.
        for (int i = 1; i < 200; ++i) {
            ASSERT_EQ(array.items[order[i]].Normal.n, 3) << c.name;
            EXPECT_EQ(array.items[order[i]].Normal, Vector(0.0, 0.0, 1.0)) << c.name;
        }
    }
}

TEST(EdgeRoll, BoundaryOfAFilledSquareFromLocalPlanes)
{
    // A 20 x 20 grid of points in the tilted plane z = 0.3 x, traced without a given normal and with
    // the step derived from the cell size: the 76 points of the outer ring, closed.
    CMessPunktArray array;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j)
            append(array, i, j, 0.3 * i);
    CMessPunktSubset points(array);
    points.selectAll();
    CMessPunktSubset result(array);
    EXPECT_EQ(edgeroll(&points, &result, 1, 5, 0, -1, 0.0, 1.0, Vector(), 0, nullptr, nullptr), 1);
    ASSERT_EQ(result.size(), 76);
    for (int k = 0; k < result.size(); ++k) {
        const int index = result.indices.items[k];
        const int i = index / 20, j = index % 20;
        EXPECT_TRUE(i == 0 || j == 0 || i == 19 || j == 19) << index;
        const int next = result.indices.items[(k + 1) % 76];
        EXPECT_EQ(std::abs(next / 20 - i) + std::abs(next % 20 - j), 1) << index << " to " << next;
    }
}

TEST(EdgeRoll, OpenArcEndsOnItsSecondTry)
{
    // Twenty points one apart on a gentle arc, traced from the middle.  A step of 0.4 reaches each
    // neighbour only on the second try (radius 1.6) and finds nothing past the end; a step of 0.6
    // reaches them directly, and at the end the second try runs into the third-last point, since
    // the last two traced points are never candidates.
    struct Case {
        const char *name;
        double step;
        std::string message;
        int value;  // -1: the position of the third-last traced point plus one
    } cases[] = {
        {"nothing past the end", 0.4, "break on secondTry. sharpCorner=0 falseLoop=0 minIndex=-1\n", 0},
        {"runs into an earlier point", 0.6, "break on secondTry. sharpCorner=0 falseLoop=1 minIndex=", -1},
    };
    for (const Case &c : cases) {
        CMessPunktArray array;
        for (int i = 0; i < 20; ++i) {
            const double a = (i - 10) / 30.0;
            append(array, 30.0 * std::sin(a), 30.0 * std::cos(a), 0.0);
        }
        const Trace t = planarBoundary(array, 5, 10, c.step, Vector(1.0, 0.0, 0.0));
        EXPECT_EQ(t.output.compare(0, c.message.size(), c.message), 0) << c.name << ": " << t.output;
        ASSERT_GE(t.order.size(), 3u) << c.name;
        EXPECT_LT(t.order.size(), 20u) << c.name;  // one side of the start only
        EXPECT_EQ(t.value, c.value < 0 ? int(t.order.size()) - 2 : c.value) << c.name;
        EXPECT_EQ(t.order.front(), 10) << c.name;
        const int direction = t.order[1] - t.order[0];
        EXPECT_EQ(std::abs(direction), 1) << c.name;
        for (size_t i = 1; i < t.order.size(); ++i)
            EXPECT_EQ(t.order[i] - t.order[i - 1], direction) << c.name;
        EXPECT_TRUE(t.order.back() == 0 || t.order.back() == 19) << c.name;
    }
}

TEST(EdgeRoll, StepLengthAndStart)
{
    CMessPunktArray array;
    circle(array, 200, 100.0);
    double h = 0.0;
    delete buildTraceVoxelGrid(array, 5, h);
    ASSERT_GT(h, 5.0);

    struct Case {
        const char *name;
        double step;
        double factor;
        double expected;
    } cases[] = {
        {"given step kept", 2.0, 1.0, 2.0},
        {"given step above the cell size", 10 * h, 1.0, 0.9 * h},
        {"derived with factor 1.0", 0.0, 1.0, 0.95 * h},
        {"derived with factor 0.5", 0.0, 0.5, 0.5 * h},
        {"derived with a tiny factor", 0.0, 0.001, 0.01 * h},
    };
    for (const Case &c : cases) {
        CMessPunktArray copy(array);
        const Trace t = planarBoundary(copy, 5, -1, c.step, Vector(), 0, c.factor);
        EXPECT_NEAR(firstStep(t, copy), c.expected, 1e-9) << c.name;
    }

    // A given start and direction place the first centre one step along the direction; without a
    // start the direction is ignored and the disc starts outwards from the farthest point.
    const Trace given = planarBoundary(array, 5, 3, 2.0, Vector(0.0, 3.0, 0.0));
    ASSERT_FALSE(given.order.empty());
    EXPECT_EQ(given.order.front(), 3);
    EXPECT_EQ(given.centres.front(), vectorSum(array.items[3].Point, Vector(0.0, 2.0, 0.0)));
    EXPECT_NEAR(firstStep(given, array), 2.0, 1e-12);
    const Trace automatic = planarBoundary(array, 5, -1, 2.0, Vector(0.0, 3.0, 0.0));
    const Vector &farthest = array.items[automatic.order.front()].Point;
    EXPECT_EQ(automatic.centres.front(), vectorSum(farthest, Vector(farthest[0] / 50, farthest[1] / 50, 0.0)));
}

TEST(EdgeRoll, StopsEarly)
{
    // followPrincipal: stops once n / 20 points are traced, with its line.
    CMessPunktArray array;
    circle(array, 200, 100.0);
    const Trace five = planarBoundary(array, 5, -1, 5.0, Vector(), 1);
    EXPECT_EQ(five.value, 0);
    EXPECT_EQ(five.order.size(), 10u);
    EXPECT_EQ(five.output, "terminating edgeroll:: 5 Percent has been traced.\n");

    // The grid covers the whole array: a neighbour outside the traced points ends the trace.
    CMessPunktSubset part(array);
    for (int i = 0; i < 150; ++i)
        part.append(i);
    CMessPunktSubset result(array);
    Vector normal(0.0, 0.0, 1.0);
    int value = -1;
    EXPECT_EQ(testsupport::captureStdout([&] {
                  value = edgeroll(&part, &result, 1, 5, 0, 20, 5.0, 1.0, Vector(), 0, nullptr, &normal);
              }),
              "next element not in mp.\n");
    EXPECT_EQ(value, 0);
    const std::vector<int> order = indicesOf(result);
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.back(), 149);  // the last traced point before 150
}

TEST(EdgeRoll, OrderingModeFollowsABand)
{
    // The ordering setting of the curve fits (density 5, step 0, factor 1.0, start and direction
    // left to the trace): sixty points of a quarter circle in a tilted plane, given shuffled, come
    // back in curve order from one end to the other.
    const int n = 60;
    std::vector<int> along(n);  // curve position of every array point
    CMessPunktArray array;
    for (int k = 0; k < n; ++k) {
        along[k] = (k * 37) % n;
        const double a = 0.5 * M_PI * along[k] / (n - 1);
        append(array, 10 * std::cos(a), 8 * std::sin(a), 6 * std::sin(a));
    }
    const Trace t = runTrace(array, [](CMessPunktSubset &points, CMessPunktSubset &result, ZQ::Array<Vector> &centres) {
        return edgeroll(&points, &result, 0, 5, 0, -1, 0.0, 1.0, Vector(), 0, &centres, nullptr);
    });
    ASSERT_EQ(t.order.size(), size_t(n));
    EXPECT_EQ(t.centres.size(), size_t(n));
    const int first = along[t.order[0]];
    EXPECT_TRUE(first == 0 || first == n - 1) << first;
    const int direction = first == 0 ? 1 : -1;
    for (int i = 1; i < n; ++i)
        EXPECT_EQ(along[t.order[i]], first + direction * i) << i;
    // Ordering mode leaves the normals alone.
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(array.items[i].Normal.n, 0);
}
