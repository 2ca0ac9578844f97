/*
 * Checks closestPointsOfCurves, curvePlaneCrossing and splitCrossingCurves on straight segments
 * and circles from the intersection fixtures. splitCrossingCurves takes the two curve pointers by
 * reference and returns all pieces in the order: first curve before the crossing, first curve
 * after, second curve before, second curve after. It also points each argument at the piece it
 * keeps. The returned pieces belong to the caller, so Pieces deletes them, while the original
 * curves stay owned by unique_ptr.
 */
#include "toolbox/closest_points.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "nurbs/nurbs_test_support.h"
#include "tests/nurbs/intersection_fixtures.h"

using intersection_test::makeCircleAt;
using intersection_test::makeSegment;
using nurbs_test::dist;

namespace {

struct Pieces {
    ZQ::Array<CParametricGeometry *> list;
    // deleteAll also frees the kept pieces that c1 and c2 point at after the split.
    ~Pieces() { list.deleteAll(); }
};

}  // namespace

TEST(ClosestPointsOfCurves, CrossingsAndSharedEndsTable) {
    std::unique_ptr<NurbsSurf> a(makeSegment(Vector(-1.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0)));
    std::unique_ptr<NurbsSurf> b(makeSegment(Vector(0.2, -1.0, 0.0), Vector(0.6, 1.0, 0.0)));
    std::unique_ptr<NurbsSurf> e(makeSegment(Vector(1.0, 0.0, 0.0), Vector(1.0, 1.0, 0.0)));  // shares a's end
    std::unique_ptr<NurbsSurf> arc(makeCircleAt(1.0, Vector(0.0, -0.5, 0.0)));
    // Starting guesses placed far from the answer must still converge to the same crossing.
    const double s1 = 0.05, s2 = 0.9;
    const struct {
        const char *name;
        NurbsSurf *c1, *c2;
        const double *start1, *start2;
        double t1, t2;
    } cases[] = {
        {"crossing lines", a.get(), b.get(), nullptr, nullptr, 0.7, 0.5},
        {"shared end", a.get(), e.get(), nullptr, nullptr, 1.0, 0.0},
        {"start on the first", a.get(), b.get(), &s1, nullptr, 0.7, 0.5},
        {"start on the second", a.get(), b.get(), nullptr, &s2, 0.7, 0.5},
    };
    for (const auto &c : cases) {
        double t1 = -1.0, t2 = -1.0;
        closestPointsOfCurves(c.c1, c.c2, t1, t2, c.start1, c.start2);
        EXPECT_NEAR(t1, c.t1, 1e-7) << c.name;
        EXPECT_NEAR(t2, c.t2, 1e-7) << c.name;
    }
    // A line through a circle: one of the two crossings.
    double t1 = -1.0, t2 = -1.0;
    closestPointsOfCurves(a.get(), arc.get(), t1, t2, nullptr, nullptr);
    EXPECT_LT(dist(a->evalPoint(t1, 0.0), arc->evalPoint(t2, 0.0)), 1e-7);
    EXPECT_NEAR(std::fabs(a->evalPoint(t1, 0.0)[0]), std::sqrt(0.75), 1e-7);
}

TEST(CurvePlaneCrossing, CrossingAndSignedClosestApproach) {
    std::unique_ptr<NurbsSurf> line(makeSegment(Vector(0.0, 0.0, 0.0), Vector(2.0, 1.0, 0.0)));
    std::unique_ptr<NurbsSurf> circle(makeCircleAt(1.0, Vector(0.0, 0.0, 0.0)));
    const Vector nx(1.0, 0.0, 0.0);
    double t = -1.0;
    // The line has x = 2t, so it crosses the plane x = 0.5 at t = 0.25 with distance 0; only the x
    // of the plane point matters.
    EXPECT_NEAR(curvePlaneCrossing(line.get(), nx, Vector(0.5, 7.0, 7.0), t), 0.0, 1e-9);
    EXPECT_NEAR(t, 0.25, 1e-9);
    // The circle never reaches x = 2: its closest point (1, 0, 0) lies behind the normal.
    EXPECT_NEAR(curvePlaneCrossing(circle.get(), nx, Vector(2.0, 0.0, 0.0), t), -1.0, 1e-9);
    EXPECT_NEAR(circle->evalPoint(t, 0.0)[0], 1.0, 1e-9);
    // Reversing the normal flips the sign of the same closest approach to +1.
    EXPECT_NEAR(curvePlaneCrossing(circle.get(), Vector(-1.0, 0.0, 0.0), Vector(2.0, 0.0, 0.0), t), 1.0, 1e-9);
    // Not met at all: the end nearest to the plane, at distance 1 behind it.
    EXPECT_NEAR(curvePlaneCrossing(line.get(), nx, Vector(3.0, 0.0, 0.0), t), -1.0, 1e-9);
    EXPECT_GE(t, 1.0);
}

TEST(SplitCrossingCurves, KeepsLongerOrShorterPieces) {
    std::unique_ptr<NurbsSurf> a(makeSegment(Vector(-1.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0)));
    std::unique_ptr<NurbsSurf> b(makeSegment(Vector(0.0, -1.0, 0.0), Vector(0.0, 1.0, 0.0)));      // both halves equal
    // With x = −1 + 2t, a reaches x = 0.5 at t = 0.75, giving pieces of 1.5 and 0.5. c reaches y =
    // 0 at (0 + 1) / 4 = 0.25, giving pieces of 1 and 3.
    std::unique_ptr<NurbsSurf> c(makeSegment(Vector(0.5, -1.0, 0.0), Vector(0.5, 3.0, 0.0)));      // a at 0.75, c at 0.25
    const struct {
        NurbsSurf *first, *second;
        bool keepLonger;
        int keptFirst, keptSecond;  // index into the four pieces
    } cases[] = {
        {a.get(), b.get(), true, 1, 3},   // equal lengths: the piece after
        {a.get(), b.get(), false, 0, 2},  // equal lengths: the piece before
        {a.get(), c.get(), true, 0, 3},
        {a.get(), c.get(), false, 1, 2},
    };
    for (const auto &k : cases) {
        NurbsSurf *c1 = k.first, *c2 = k.second;
        // A real crossing must print nothing.
        testing::internal::CaptureStdout();
        Pieces pieces;
        pieces.list = splitCrossingCurves(c1, c2, k.keepLonger);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        ASSERT_EQ(pieces.list.count, 4);
        // The call must have pointed c1 and c2 at the chosen entries of the returned list.
        EXPECT_EQ(c1, pieces.list[k.keptFirst]);
        EXPECT_EQ(c2, pieces.list[k.keptSecond]);
        // The pieces meet at the crossing and reach the old ends.
        const Vector cross = k.first->evalPoint(k.second == b.get() ? 0.5 : 0.75, 0.0);
        EXPECT_LT(dist(pieces.list[0]->endPoint(), cross), 1e-7);
        EXPECT_LT(dist(pieces.list[1]->startPoint(), cross), 1e-7);
        EXPECT_LT(dist(pieces.list[0]->startPoint(), k.first->startPoint()), 1e-12);
        EXPECT_LT(dist(pieces.list[3]->endPoint(), k.second->endPoint()), 1e-12);
    }
}

TEST(SplitCrossingCurves, DistantCurvesAreReportedAndSplitAnyway) {
    std::unique_ptr<NurbsSurf> a(makeSegment(Vector(-1.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0)));
    // b runs 0.02 above a, so the two only pass each other.
    std::unique_ptr<NurbsSurf> b(makeSegment(Vector(0.0, -1.0, 0.02), Vector(0.0, 1.0, 0.02)));
    NurbsSurf *c1 = a.get(), *c2 = b.get();
    testing::internal::CaptureStdout();
    Pieces pieces;
    pieces.list = splitCrossingCurves(c1, c2, true);
    // The gap is reported on stdout but does not stop the split, and c1 is still moved to a piece.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "imperfect intersection !, curves are not compatible., dist=0.02\n");
    EXPECT_EQ(pieces.list.count, 4);
    EXPECT_NE(c1, a.get());
}

TEST(SplitCrossingCurves, CrossingAtAnEndKeepsTheOnlyPiece) {
    std::unique_ptr<NurbsSurf> a(makeSegment(Vector(-1.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0)));
    std::unique_ptr<NurbsSurf> e(makeSegment(Vector(1.0, 0.0, 0.0), Vector(1.0, 1.0, 0.0)));
    for (bool keepLonger : {true, false}) {
        NurbsSurf *c1 = a.get(), *c2 = e.get();
        Pieces pieces;
        pieces.list = splitCrossingCurves(c1, c2, keepLonger);
        // The crossing lies at an end of each curve, so each curve leaves only one piece, whatever
        // keepLonger says.
        ASSERT_EQ(pieces.list.count, 2);
        EXPECT_EQ(c1, pieces.list[0]);  // a's piece before its end
        EXPECT_EQ(c2, pieces.list[1]);  // e's piece after its start
        // The kept pieces are the whole curves, with lengths 2 and 1.
        EXPECT_NEAR(c1->curveLength(nullptr), 2.0, 1e-9);
        EXPECT_NEAR(c2->curveLength(nullptr), 1.0, 1e-9);
    }
}
