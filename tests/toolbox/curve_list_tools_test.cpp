/*
 * Tests three operations on lists of curves: dropping curves whose length lies far from the
 * others, appending each curve's end and start points to two point arrays, and turning curves to
 * run the way their predecessor runs. Each test builds its curves through CurvesAlongX and
 * compares the pointers left in its list with its owned curves. That way a removal shows up as
 * later curves moving forward, and a reversal shows up in the owned curve itself.
 */
#include "toolbox/curve_list_tools.h"

#include <gtest/gtest.h>

#include <vector>

#include "containers/vector.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/line_curve.h"
#include "tests/nurbs/owned_curves.h"

namespace {

// Straight curves along x of the given lengths, one above the other.
std::vector<Segment> alongX(const std::vector<double> &lengths)
{
    // Segment i runs from (0, i) to (lengths[i], i), so curve i has length lengths[i] and lies at
    // height i. For example {2, 3} gives (0,0)-(2,0) and (0,1)-(3,1), the ends the
    // collectCurveEnds test expects.
    std::vector<Segment> segments;
    for (size_t i = 0; i < lengths.size(); ++i)
        segments.push_back({0, double(i), lengths[i], double(i)});
    return segments;
}

struct CurvesAlongX : SegmentSet {
    explicit CurvesAlongX(const std::vector<double> &lengths) : SegmentSet(alongX(lengths)) {}
};

}  // namespace

TEST(RemoveLengthOutliers, Cases)
{
    struct Case {
        const char *name;
        std::vector<double> lengths;
        double factor;
        // Indices into owned, in the order the survivors must appear in the list after removal.
        std::vector<int> kept;  // positions of the input that stay
    };
    // For {1, 1, 1, 10} the mean is 3.25 and 10 lies 6.75 from it; the expected results drop it
    // with factor 1 and keep it with factor 2. Equal lengths give no spread and must keep every
    // curve, and an empty list must stay empty.
    const std::vector<Case> cases = {
        {"one far from the mean", {1, 1, 1, 10}, 1.0, {0, 1, 2}},
        {"within two deviations", {1, 1, 1, 10}, 2.0, {0, 1, 2, 3}},
        {"outlier first, the next moves up", {10, 1, 1, 1}, 1.0, {1, 2, 3}},
        {"a single curve", {5}, 0.5, {0}},
        {"equal lengths", {0.1, 0.1, 0.1}, 1.0, {0, 1, 2}},
        {"empty list", {}, 1.0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CurvesAlongX curves(c.lengths);
        removeLengthOutliers(curves.list, c.factor);
        // ASSERT rather than EXPECT, so the index loop below never reads past the list's count.
        ASSERT_EQ(curves.list.count, int(c.kept.size()));
        for (size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_EQ(curves.list.items[i], curves.owned[c.kept[i]]) << i;
    }
}

TEST(CollectCurveEnds, AppendsInCurveOrder)
{
    CurvesAlongX curves({2, 3});
    // Each array gets one entry beforehand, so the counts of 3 and index 0 keeping (9, 9, 9) show
    // that the call appends instead of clearing.
    CMessPunktArray ends, starts;
    ends.append(MessPunkt(Vector(9, 9, 9), Vector(2)));
    starts.append(MessPunkt(Vector(8, 8, 8), Vector(2)));
    collectCurveEnds(curves.list, ends, starts);
    ASSERT_EQ(ends.count, 3);
    ASSERT_EQ(starts.count, 3);
    EXPECT_TRUE(nearlyEqual(ends.items[0].Point, Vector(9, 9, 9)));
    EXPECT_TRUE(nearlyEqual(ends.items[1].Point, Vector(2, 0, 0)));
    EXPECT_TRUE(nearlyEqual(ends.items[2].Point, Vector(3, 1, 0)));
    EXPECT_TRUE(nearlyEqual(starts.items[1].Point, Vector(0, 0, 0)));
    EXPECT_TRUE(nearlyEqual(starts.items[2].Point, Vector(0, 1, 0)));
    // The appended points carry these values for uv size, weight and dist2, which the test pins.
    EXPECT_EQ(ends.items[1].uv.n, 2);
    EXPECT_EQ(ends.items[1].weight, 1.0);
    EXPECT_EQ(ends.items[1].dist2, 1e10);
}

TEST(AlignCurveDirections, ReversesCurvesRunningAgainstTheirPredecessor)
{
    // Starts empty; the three line curves are added one by one so their order is known.
    CurvesAlongX curves({});
    curves.add(makeLineCurve(Vector(0, 0, 0), Vector(1, 0, 0)));
    // This curve runs from x = 1 back to 0, against the first, so it must come out reversed with
    // its start at (0, 1, 0). The third already runs along +x and must keep its start.
    curves.add(makeLineCurve(Vector(1, 1, 0), Vector(0, 1, 0)));
    curves.add(makeLineCurve(Vector(0, 2, 0), Vector(1, 2, 0)));
    alignCurveDirections(curves.list);
    EXPECT_TRUE(nearlyEqual(curves.owned[0]->startPoint(), Vector(0, 0, 0)));
    EXPECT_TRUE(nearlyEqual(curves.owned[1]->startPoint(), Vector(0, 1, 0)));
    EXPECT_TRUE(nearlyEqual(curves.owned[2]->startPoint(), Vector(0, 2, 0)));

    // A lone curve has no predecessor, so it keeps its direction even though it runs along -x.
    CurvesAlongX single({});
    single.add(makeLineCurve(Vector(1, 0, 0), Vector(0, 0, 0)));
    alignCurveDirections(single.list);
    EXPECT_TRUE(nearlyEqual(single.owned[0]->startPoint(), Vector(1, 0, 0)));
}
