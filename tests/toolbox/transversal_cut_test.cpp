#include "toolbox/transversal_cut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "nurbs/curve_loops.h"
#include "nurbs/nurbs_surf.h"
#include "tests/nurbs/intersection_fixtures.h"

using intersection_test::makeSegment;

TEST(TransversalCut, StackedSectionsGiveOnePointEachAndMissesAddNothing) {
    // Five sections z = k, each a parabola-like arc in x; a sixth far off to the side.
    std::vector<std::unique_ptr<NurbsSurf>> owned;
    ZQ::Array<NurbsSurf *> family;
    for (int k = 0; k < 5; ++k) {
        owned.emplace_back(nurbs_test::makeCurve({0, 0, 0, 1, 1, 1}, 2,
                                                 {Vector(-1.0, 0.1 * k, k), Vector(0.2, 0.8, k), Vector(1.0, 0.1 * k, k)}));
        family.append(owned.back().get());
    }
    CMessPunktArray points;
    points.append(MessPunkt(Vector(9.0, 9.0, 9.0), Vector()));
    testing::internal::CaptureStdout();
    transversalCutPoints(family, points);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(points.count, 6);
    Vector a;
    curveMidPoint(a, family.items[0]);
    for (int k = 1; k < 6; ++k) {
        EXPECT_NEAR(points.items[k].Point[2], k - 1, 1e-12);
        EXPECT_NEAR(points.items[k].Point[0], a[0], 1e-6);  // the plane x = a.x
    }
    // A curve that stays on one side of the plane adds nothing.
    owned.emplace_back(makeSegment(Vector(3.0, 0.0, 2.0), Vector(4.0, 0.0, 2.0)));
    ZQ::Array<NurbsSurf *> withMiss;
    withMiss.append(family.items[0]);
    withMiss.append(owned.back().get());
    withMiss.append(family.items[4]);
    CMessPunktArray fewer;
    testing::internal::CaptureStdout();
    transversalCutPoints(withMiss, fewer);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(fewer.count, 2);

    // One curve: the plane is undefined, one line and nothing appended.
    ZQ::Array<NurbsSurf *> single;
    single.append(family.items[0]);
    CMessPunktArray none;
    testing::internal::CaptureStdout();
    transversalCutPoints(single, none);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);

    // No curves at all: the same, without reading a first curve.
    const ZQ::Array<NurbsSurf *> empty;
    testing::internal::CaptureStdout();
    transversalCutPoints(empty, none);
    const std::string emptyOut = testing::internal::GetCapturedStdout();
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(std::count(emptyOut.begin(), emptyOut.end(), '\n'), 1) << emptyOut;
}
