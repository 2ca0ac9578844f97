// Loop operations: splitting a curve, chain ordering and gap bridges, the distance of a
// parameter point, closedness, reversal and orientation.

#include <gtest/gtest.h>

#include <sstream>

#include "nurbs/line_curve.h"
#include "support/capture_output.h"
#include "nurbs/nurbs_surf.h"
#include "toolbox/face_fixtures.h"
#include "toolbox/topology.h"

using namespace face_test;

namespace {

// Each test builds its curves on the 0..4 parameter plane and adds them to loop. The destructor
// then deletes every curve still in the loop, and the plane.
struct LoopFixture : ::testing::Test {
    NurbsSurf *plane = makeParameterPlane(0, 4, 0, 4);
    CLoop loop;
    ~LoopFixture() override
    {
        loop.curves.deleteAll();
        delete plane;
    }
    // Returns the parameter interval of curve i in its first direction.
    Interval domainOf(int i) { return *loop.curves[i]->domain(0); }
};

}  // namespace

TEST_F(LoopFixture, SplitCurve)
{
    loop.curves.append(uvSegment(plane, 0, 0, 2, 0));
    loop.curves.append(uvSegment(plane, 2, 0, 2, 2));
    // The split returns the index of the new second piece. Curve 0 keeps [0, 0.5], and curve 1
    // gets [0.5, 1] with its own uv curve; its first sample is uv (1, 0), halfway along.
    EXPECT_EQ(loop.SplitCurve(0.5, 0), 1);
    ASSERT_EQ(loop.numCurves(), 3);
    EXPECT_DOUBLE_EQ(domainOf(0).hi, 0.5);
    EXPECT_DOUBLE_EQ(domainOf(1).lo, 0.5);
    EXPECT_DOUBLE_EQ(domainOf(1).hi, 1.0);
    EXPECT_NE(loop.curves[1]->uvCurve(), loop.curves[0]->uvCurve());
    EXPECT_NEAR(loop.curves[1]->uvSamples[0][0], 1.0, 1e-12);

    // at the end of travel nothing is split; at the start the curve is replaced by its copy
    CParCurve *last = loop.curves[2];
    // At the end of travel, the same index comes back and the curve is kept.
    EXPECT_EQ(loop.SplitCurve(1.0, 2), 2);
    EXPECT_EQ(loop.numCurves(), 3);
    EXPECT_EQ(loop.curves[2], last);
    // At the start of travel, the same index comes back, but the curve is replaced by a copy with
    // the full domain [0, 1].
    EXPECT_EQ(loop.SplitCurve(0.0, 2), 2);
    EXPECT_EQ(loop.numCurves(), 3);
    EXPECT_NE(loop.curves[2], last);
    EXPECT_DOUBLE_EQ(domainOf(2).lo, 0.0);
    EXPECT_DOUBLE_EQ(domainOf(2).hi, 1.0);

    testing::internal::CaptureStdout();
    // A u outside the curve's current range [0, 0.5] returns the given index, prints the range and
    // changes nothing.
    EXPECT_EQ(loop.SplitCurve(1.5, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "CLoop::SplitCurve::invalid range, u=1.5 range=[0,0.5]\n");
    EXPECT_EQ(loop.numCurves(), 3);

    CLoop empty;
    testing::internal::CaptureStdout();
    // An empty loop returns the given index and prints the failure message.
    EXPECT_EQ(empty.SplitCurve(0.5, 4), 4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "split curve failed!\n");
}

TEST_F(LoopFixture, SplitReversedCurveAndTwice)
{
    loop.curves.append(uvSegment(plane, 0, 0, 2, 0));
    loop.curves[0]->reverseWithEdge();  // travels from (2, 0) to (0, 0)
    // u counts along the direction of travel: 0.25 of the way from (2, 0) is parameter 0.75. The
    // first piece therefore gets [0.75, 1], and the second gets [0, 0.75].
    EXPECT_EQ(loop.SplitCurve(0.25, 0), 1);
    ASSERT_EQ(loop.numCurves(), 2);
    EXPECT_DOUBLE_EQ(domainOf(0).lo, 0.75);
    EXPECT_DOUBLE_EQ(domainOf(0).hi, 1.0);
    EXPECT_DOUBLE_EQ(domainOf(1).lo, 0.0);
    EXPECT_DOUBLE_EQ(domainOf(1).hi, 0.75);
    loop.curves.deleteAll();

    loop.curves.append(uvSegment(plane, 0, 0, 2, 0));
    // Two splits give three pieces, and the call returns the index of the last one.
    EXPECT_EQ(loop.SplitCurveTwice(0.3, 0.6, 0), 2);
    ASSERT_EQ(loop.numCurves(), 3);
    const double ends[3][2] = {{0, 0.3}, {0.3, 0.6}, {0.6, 1}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(domainOf(i).lo, ends[i][0]) << i;
        EXPECT_DOUBLE_EQ(domainOf(i).hi, ends[i][1]) << i;
    }
}

TEST_F(LoopFixture, SplitRebuildsTheFaceBoundary)
{
    CFace face(makeParameterPlane(0, 2, 0, 2));
    CLoop *outer = face.loops[0];
    const int before = face.boundary.count();
    // The face's outer loop starts with four curves; splitting one gives five.
    outer->SplitCurve(0.5, 0);
    EXPECT_EQ(outer->numCurves(), 5);
    EXPECT_EQ(face.boundary.count(), before + 1);  // the split point joins the polygon
    EXPECT_TRUE(face.isInterior(1, 1));
}

TEST_F(LoopFixture, GapBridges)
{
    // The first segment ends at (1, 0), and curves is one less than the count expected after
    // ordering. A 3 means a bridge joins the three segments, and a 2 means none is added. A
    // forward gap of 0.06 is bridged whether or not the curves are reordered; a 0.04 gap or a 0.06
    // overlap is not.
    struct Case {
        const char *what;
        double secondStart;  // the second curve runs from (secondStart, 0) to (secondStart + 1, 0)
        bool reorder;
        int curves;
    } cases[] = {
        {"0.06 ahead of the end tangent", 1.06, true, 3},
        {"0.04 ahead", 1.04, true, 2},
        {"0.06 behind the end", 0.94, false, 2},
        {"0.06 ahead, order kept", 1.06, false, 3},
    };
    for (const Case &c : cases) {
        loop.curves.deleteAll();
        loop.curves.append(uvSegment(plane, 0, 0, 1, 0));
        loop.curves.append(uvSegment(plane, c.secondStart, 0, c.secondStart + 1, 0));
        // back to the start over a point beyond the ends, so that only the first gap can open
        loop.curves.append(uvSegment(plane, c.secondStart + 1, 0, 0, 0));
        EXPECT_TRUE(loop.orderCurves(c.reorder)) << c.what;
        EXPECT_EQ(loop.numCurves(), c.curves + 1) << c.what;
        if (c.curves == 3) {
            CParCurve *bridge = nullptr;  // the curve that starts where the first segment ends
            for (int i = 0; i < loop.numCurves(); ++i) {
                double end[2];
                loop.curveAt(i)->uvEndPointInto(end);
                // The bridge is taken to be the curve that follows the one ending exactly at (1,
                // 0).
                if (end[0] == 1.0 && end[1] == 0.0)
                    bridge = loop.curveAt(i + 1);
            }
            ASSERT_NE(bridge, nullptr) << c.what;
            double s[2], e[2];
            bridge->uvStartPointInto(s);
            bridge->uvEndPointInto(e);
            EXPECT_DOUBLE_EQ(s[0], 1.0) << c.what;
            // The bridge must span the gap from (1, 0) to the second segment's start, and it must
            // carry an edge and at least two sample points.
            EXPECT_DOUBLE_EQ(e[0], c.secondStart) << c.what;
            ASSERT_NE(bridge->edge, nullptr);
            EXPECT_GE(bridge->points.count, 2);
        }
    }
    CLoop empty;
    EXPECT_FALSE(empty.orderCurves(true));
}

TEST_F(LoopFixture, ScrambledRectangleIsChained)
{
    // curve 2, curve 0 reversed, curve 3, curve 1 of the rectangle (0,0)-(3,0)-(3,2)-(0,2)
    loop.curves.append(uvSegment(plane, 3, 2, 0, 2));
    // Ordering must reverse and reorder these segments into a chain without adding any curve.
    loop.curves.append(uvSegment(plane, 3, 0, 0, 0));
    loop.curves.append(uvSegment(plane, 0, 2, 0, 0));
    loop.curves.append(uvSegment(plane, 3, 0, 3, 2));
    EXPECT_TRUE(loop.orderCurves(true));
    EXPECT_EQ(loop.numCurves(), 4);
    EXPECT_TRUE(isChained(loop));

    ZQ::List<CParCurve *> pieces;
    CParCurve *old = loop.curves[0];
    double s[2], e[2];
    old->uvStartPointInto(s);
    old->uvEndPointInto(e);
    const double mu = 0.5 * (s[0] + e[0]), mv = 0.5 * (s[1] + e[1]);
    pieces.append(uvSegment(plane, mu, mv, e[0], e[1]));
    pieces.append(uvSegment(plane, s[0], s[1], mu, mv));
    // The halves are supplied end half first, yet the loop must still be chained after the
    // replacement.
    EXPECT_TRUE(loop.replaceCurve(0, pieces));
    EXPECT_EQ(loop.numCurves(), 5);
    EXPECT_TRUE(isChained(loop));
    delete old;  // replaceCurve leaves the removed curve to the caller
}

TEST_F(LoopFixture, DistanceAndClosedness)
{
    loop.curves.append(uvSegment(plane, 0, 0, 2, 0));
    loop.curves.append(uvSegment(plane, 2, 0, 2, 2));
    loop.curves.append(uvSegment(plane, 2, 2, 0, 0));
    int nearest = -1;
    const double onSegment[2] = {1, 0}, beside[2] = {3, 1}, corner[2] = {2, 0};
    EXPECT_NEAR(loop.distanceToUv(onSegment, nearest), 0.0, 1e-12);
    EXPECT_EQ(nearest, 0);
    // The point (3, 1) is 1 from the segment at u = 2, which is curve 1.
    EXPECT_NEAR(loop.distanceToUv(beside, nearest), 1.0, 1e-12);
    EXPECT_EQ(nearest, 1);
    EXPECT_NEAR(loop.distanceToUv(corner, nearest), 0.0, 1e-12);
    EXPECT_EQ(nearest, 0);  // the earlier curve of equals
    CLoop empty;
    nearest = 7;
    // An empty loop returns 1e50 and leaves nearest untouched.
    EXPECT_EQ(empty.distanceToUv(onSegment, nearest), 1e50);
    EXPECT_EQ(nearest, 7);

    EXPECT_TRUE(loop.isClosed(0.1));
    // The end moves to (0.1, 0.1), about 0.1414 from the start. That lies between the tolerances
    // 0.1 and 0.2.
    loop.curves[2]->setDomain(0, Interval(0.0, 0.95));  // now ends 0.1 * sqrt(2) short
    EXPECT_FALSE(loop.isClosed(0.1));
    EXPECT_TRUE(loop.isClosed(0.2));
    // An empty loop counts as closed.
    EXPECT_TRUE(empty.isClosed(1e-12));
}

TEST_F(LoopFixture, ReverseOrientAndWrite)
{
    loop.curves.append(uvSegment(plane, 0, 0, 1, 0));
    loop.curves.append(uvSegment(plane, 1, 0, 1, 1));
    loop.curves.append(uvSegment(plane, 1, 1, 0, 0));
    CParCurve *first = loop.curves[0];
    loop.orient(-1);  // already counter-clockwise
    EXPECT_EQ(loop.curves[0], first);
    // orient(1) reverses the counter-clockwise triangle, so the first curve ends up last and the
    // loop stays chained.
    loop.orient(1);
    EXPECT_EQ(loop.curves[2], first);
    EXPECT_TRUE(isChained(loop));
    CVertexList polygon;
    loop.appendUVPolygon(polygon);
    EXPECT_EQ(polygon.convexity(), 1);

    std::ostringstream out;
    // The call returns the number of curves written, and each curve gets one GeoObject Begin
    // block.
    EXPECT_EQ(loop.writeUVCurves(out), 3);
    EXPECT_EQ(testsupport::countOf(out.str(), "GeoObject Begin"), 3);

    // u is remapped from [0, 1] to [10, 20], so the start at u = 0 becomes 10. Faceting afterwards
    // rebuilds the samples from the remapped curve.
    EXPECT_TRUE(loop.remapU(0, 1, 10, 20));
    EXPECT_DOUBLE_EQ(loop.curves[0]->uvCurve()->startPoint()[0], 10.0);
    loop.facet(0.1);
    EXPECT_DOUBLE_EQ(loop.curves[0]->uvSamples[0][0], 10.0);
    // After a curve built from a CCONS given nullptr is appended, remapV returns false; its
    // printed output is discarded.
    loop.curves.append(new CParCurve(new CCONS(nullptr, plane), plane, false));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(loop.remapV(0, 1, 0, 2));
    testing::internal::GetCapturedStdout();
}
