/*
 * Checks that developableRulings joins corresponding points of two curves with line pieces, or
 * joins the two halves of one closed curve when the second curve is null. Each ruling comes back
 * as a separately allocated geometry that the caller must delete. Parallel segments give one
 * ruling per sample whichever way the second segment runs. Skew segments give none, and so does a
 * sample count of zero or less.
 */
#include "toolbox/developable_rulings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"
#include "tests/nurbs/intersection_fixtures.h"

using intersection_test::makeCircleAt;
using intersection_test::makeSegment;
using nurbs_test::dist;

namespace {

// Evaluates at the start or end of the curve's u domain, with v fixed at 0.
Vector endPoint(CParametricGeometry *c, bool atEnd) { return c->pointAt(atEnd ? c->endU() : c->startU(), 0.0); }

// Deletes every ruling the call allocated; the array's own storage is not touched here.
void release(ZQ::Array<CParametricGeometry *> &rulings) {
    for (int i = 0; i < rulings.count; ++i)
        delete rulings.items[i];
}

}  // namespace

TEST(DevelopableRulings, ParallelOppositeSkewAndNoSamples) {
    struct Case {
        Vector b0, b1;  // the second line
        int expected;
    } cases[] = {
        {Vector(0.0, 1.0, 0.0), Vector(2.0, 1.0, 0.0), 5},  // parallel, same direction
        {Vector(2.0, 1.0, 0.0), Vector(0.0, 1.0, 0.0), 5},  // parallel, opposite: reversed first
        {Vector(0.0, 1.0, 1.0), Vector(0.0, 3.0, 1.0), 0},  // skew
    };
    for (const Case &c : cases) {
        std::unique_ptr<NurbsSurf> a(makeSegment(Vector(0.0, 0.0, 0.0), Vector(2.0, 0.0, 0.0)));
        std::unique_ptr<NurbsSurf> b(makeSegment(c.b0, c.b1));
        testing::internal::CaptureStdout();
        // Stdout is captured around the call so that its printed output stays out of the test log.
        ZQ::Array<CParametricGeometry *> rulings = developableRulings(a.get(), b.get(), 5);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(rulings.count, c.expected);
        for (int i = 0; i < rulings.count; ++i) {
            // Corresponding points: both ends at the same x, i / 4 along.
            const Vector p = endPoint(rulings.items[i], false), q = endPoint(rulings.items[i], true);
            // With 5 samples, ruling i sits i/4 along a segment of length 2, so x = 0.5 i (0, 0.5,
            // …, 2). The reversed second segment must be matched end to end in the same order, so
            // both ends share that x.
            EXPECT_NEAR(p[0], 0.5 * i, 1e-9);
            EXPECT_NEAR(q[0], 0.5 * i, 1e-9);
            EXPECT_NEAR(p[1], 0.0, 1e-12);
            EXPECT_NEAR(q[1], 1.0, 1e-12);
        }
        release(rulings);
    }
    std::unique_ptr<NurbsSurf> a(makeSegment(Vector(0.0, 0.0, 0.0), Vector(2.0, 0.0, 0.0)));
    std::unique_ptr<NurbsSurf> b(makeSegment(Vector(0.0, 1.0, 0.0), Vector(2.0, 1.0, 0.0)));
    EXPECT_EQ(developableRulings(a.get(), b.get(), 0).count, 0);
    EXPECT_EQ(developableRulings(a.get(), b.get(), -3).count, 0);
}

TEST(DevelopableRulings, OneClosedPlanarCurveJoinsItsHalves) {
    std::unique_ptr<NurbsSurf> circle(makeCircleAt(1.0, Vector(0.0, 0.0, 0.0)));
    testing::internal::CaptureStdout();
    ZQ::Array<CParametricGeometry *> rulings = developableRulings(circle.get(), nullptr, 4);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(rulings.count, 4);
    for (int i = 0; i < 4; ++i) {
        // Four samples over each half step by 0.5/3: t1 takes the values 0, 1/6, 1/3 and 1/2, and
        // t2 = t1 + 0.5. Each ruling therefore links a point to the one half a turn further on.
        const double t1 = 0.5 * i / 3.0, t2 = 0.5 + 0.5 * i / 3.0;
        EXPECT_LT(dist(endPoint(rulings.items[i], false), circle->evalPoint(t1, 0.0)), 1e-9);
        EXPECT_LT(dist(endPoint(rulings.items[i], true), circle->evalPoint(t2, 0.0)), 1e-9);
    }
    release(rulings);
}
