/*
 * Tests orderCurveLoops, which chains curves end to end within a tolerance, and its companions:
 * the start, end and mid point helpers and orderCurveLoopsScaled. Each table case builds its
 * curves through SegmentSet and checks four things together: the return code, the ordered pointers
 * mapped back to input positions, the optional index list, and the orientation list. The cases
 * show that a gap exactly equal to the tolerance does not join, that the nearest end wins, and
 * that equal distances go to the lower index.
 */
#include "nurbs/curve_loops.h"

#include <gtest/gtest.h>

#include <vector>

#include "containers/vector.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/line_curve.h"
#include "owned_curves.h"

namespace {

// Copies the count items of a ZQ::Array into a std::vector, so gtest can compare the result with
// the table and print both on failure.
std::vector<int> asVector(const ZQ::Array<int> &a) { return std::vector<int>(a.items, a.items + a.count); }

}  // namespace

TEST(OrderCurveLoops, Cases)
{
    // In orientation, 1 keeps a curve as given and -1 reverses it. In the shuffled square, segment
    // 2 runs (1,0)→(1,1) after segment 0 and keeps 1. Segment 1, given (0,1)→(1,1), must run
    // backwards and gets -1, and so does segment 3.
    struct Case {
        const char *name;
        std::vector<Segment> segments;
        double tolerance;
        int result;
        std::vector<int> order;  // input positions
        std::vector<int> orientation;
    };
    const std::vector<Case> cases = {
        {"single curve", {{0, 0, 1, 0}}, 0.1, 0, {0}, {1}},
        {"shuffled square, partly reversed",
         {{0, 0, 1, 0}, {0, 1, 1, 1}, {1, 0, 1, 1}, {0, 0, 0, 1}}, 0.1, 0, {0, 2, 1, 3}, {1, 1, -1, -1}},
        {"an end exactly at the tolerance misses", {{0, 0, 1, 0}, {1.5, 0, 2, 0}}, 0.5, -1, {0}, {1}},
        {"just inside the tolerance", {{0, 0, 1, 0}, {1.5, 0, 2, 0}}, 0.5000001, 0, {0, 1}, {1, 1}},
        {"two loops without common ends",
         {{0, 0, 1, 0}, {10, 10, 11, 10}, {1, 0, 0, 1}, {11, 10, 10, 11}, {0, 1, 0, 0}, {10, 11, 10, 10}}, 0.1, 0,
         {0, 2, 4}, {1, 1, 1}},
        {"open chain, first curve at its start", {{0, 0, 1, 0}, {3, 0, 2, 0}, {1, 0, 2, 0}}, 0.1, 0, {0, 2, 1},
         {1, 1, -1}},
        {"open chain, first curve at its end", {{2, 0, 3, 0}, {0, 0, 1, 0}, {1, 0, 2, 0}}, 0.1, 0, {1, 2, 0},
         {1, 1, 1}},
        {"open chain, first curve in its middle", {{1, 0, 2, 0}, {2, 0, 3, 0}, {0, 0, 1, 0}}, 0.1, -1, {2, 0, 1},
         {1, 1, 1}},
        {"the nearest of three ends", {{0, 0, 1, 0}, {1, 0.25, 2, 1}, {1, 0.125, 2, 2}}, 0.5, -1, {0, 2}, {1, 1}},
        {"equal distances: the lower index", {{0, 0, 1, 0}, {1, 0.25, 3, 3}, {1, -0.25, 4, 4}}, 0.5, -1, {0, 1},
         {1, 1}},
        {"a start point before the same curve's end point", {{0, 0, 1, 0}, {1, 0, 1, 0}}, 0.5, 0, {0, 1}, {1, 1}},
    };
    for (const Case &c : cases) {
        // Puts the case name into every failure message from this iteration.
        SCOPED_TRACE(c.name);
        SegmentSet set(c.segments);
        ZQ::Array<CParametricGeometry *> ordered;
        ZQ::Array<int> orientation, indices;
        EXPECT_EQ(orderCurveLoops(set.list, ordered, orientation, c.tolerance, &indices), c.result);
        std::vector<int> order;
        // indexOf maps each returned pointer back to its input position, so the ordering can be
        // checked against the index list that orderCurveLoops fills.
        for (int i = 0; i < ordered.count; ++i)
            order.push_back(set.indexOf(ordered.items[i]));
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(asVector(indices), c.order);
        EXPECT_EQ(asVector(orientation), c.orientation);

        // Without the index list the same order.
        ZQ::Array<CParametricGeometry *> again;
        ZQ::Array<int> againOrientation;
        // The same call with a null index pointer must give the same return code and curve count.
        EXPECT_EQ(orderCurveLoops(set.list, again, againOrientation, c.tolerance, nullptr), c.result);
        EXPECT_EQ(again.count, ordered.count);
    }
}

TEST(OrderCurveLoops, EmptyInputLeavesTheOutputs)
{
    ZQ::Array<CParametricGeometry *> none, ordered;
    ZQ::Array<int> orientation;
    // The outputs are pre-filled so the test can tell whether an empty input clears them or
    // appends to them. Neither is allowed.
    ordered.append(nullptr);
    orientation.append(7);
    EXPECT_EQ(orderCurveLoops(none, ordered, orientation, 1.0, nullptr), -1);
    EXPECT_EQ(ordered.count, 1);
    ASSERT_EQ(orientation.count, 1);
    EXPECT_EQ(orientation.items[0], 7);
}

TEST(CurvePoints, StartEndMiddle)
{
    // makeLineCurve returns a raw pointer, deleted at the end of the test. The midpoint (2,2,2) is
    // the average of the two ends.
    NurbsSurf *c = makeLineCurve(Vector(1, 2, 3), Vector(3, 2, 1));
    Vector P;
    EXPECT_TRUE(nearlyEqual(curveStartPoint(P, c), Vector(1, 2, 3)));
    EXPECT_TRUE(nearlyEqual(curveEndPoint(P, c), Vector(3, 2, 1)));
    EXPECT_TRUE(nearlyEqual(curveMidPoint(P, c), Vector(2, 2, 2)));
    delete c;
}

TEST(OrderCurveLoopsScaled, TurnsEveryCurveIntoLoopDirection)
{
    // A rectangle whose corners miss by 4 (below the shortest length 46 / 10), given shuffled
    // and partly reversed.
    const std::vector<Segment> sides = {{0, 0, 100, 0}, {0, 54, 96, 54}, {0, 50, 0, 4}, {100, 54, 100, 4}};
    SegmentSet set(sides);
    ZQ::Array<CParametricGeometry *> ordered;
    ASSERT_TRUE(orderCurveLoopsScaled(set.list, ordered, 10.0));
    ASSERT_EQ(ordered.count, 4);
    // The index (i + 1) % 4 wraps the last side back to the first, so all four corner gaps are
    // checked, including the one that closes the loop. Each gap of 4 must stay under 5.
    for (int i = 0; i < 4; ++i) {
        const Vector end = ordered.items[i]->endPoint();
        const Vector next = ordered.items[(i + 1) % 4]->startPoint();
        EXPECT_LT(norm(vectorDifference(end, next)), 5.0) << i;
    }
    // The first input curve stays first in the output.
    EXPECT_EQ(ordered.items[0], set.list.items[0]);

    // Corners missing by 6 break the loop.
    SegmentSet open({{0, 0, 100, 0}, {106, 0, 106, 50}});
    ZQ::Array<CParametricGeometry *> none;
    EXPECT_FALSE(orderCurveLoopsScaled(open.list, none, 10.0));
    ZQ::Array<CParametricGeometry *> empty;
    // An empty input also returns false.
    EXPECT_FALSE(orderCurveLoopsScaled(empty, none, 10.0));
}
