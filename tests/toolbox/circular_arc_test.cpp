/*
 * Checks circularArc for 90, 180 and 360 degrees: each result must be a rational degree-2 unit arc
 * in z = 0, starting at (1, 0, 0). The full circle's negative corner weight must survive a write
 * and a read. Other angles must return nullptr and print a message to stderr. revolveCurve must
 * print a notice and return 0. angleAroundAxis is checked against a table, and arcFromCentre must
 * return nullptr when any point is null.
 */
#include "toolbox/circular_arc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "numerics/vector.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_edit_support.h"

using edit_test::distance;

TEST(CircularArc, SupportedAnglesLieOnTheUnitCircle)
{
    struct Case {
        double angle;
        Vector end;
        double midU;  // a parameter with a known point
        Vector mid;
    };
    // h is cos 45°, so (h, h, 0) is the midpoint of the quarter arc.
    const double h = std::sqrt(0.5);
    // For 360 degrees, the point at u = 0.5 is (0, 1, 0): the first half of the parameter range
    // covers only a quarter turn.
    const Case cases[] = {
        {90.0, Vector(0, 1, 0), 0.5, Vector(h, h, 0)},
        {180.0, Vector(-1, 0, 0), 0.5, Vector(0, 1, 0)},
        {360.0, Vector(1, 0, 0), 0.5, Vector(0, 1, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        NurbsSurf *arc = circularArc(c.angle);
        ASSERT_NE(arc, nullptr);
        EXPECT_EQ(arc->status, 1);
        EXPECT_EQ(arc->uKnots->p, 2);
        EXPECT_TRUE(arc->rational);
        EXPECT_LT(distance(arc->evalPoint(arc->startU(), 0), Vector(1, 0, 0)), 1e-12);
        EXPECT_LT(distance(arc->evalPoint(arc->endU(), 0), c.end), 1e-12);
        EXPECT_LT(distance(arc->evalPoint(c.midU, 0), c.mid), 1e-12);
        // The samples assume the range [0, 1], and every point must have radius 1 and z exactly 0.
        for (int k = 0; k < 200; ++k) {
            const Vector P = arc->evalPoint(k / 199.0, 0);
            EXPECT_NEAR(std::sqrt(P[0] * P[0] + P[1] * P[1]), 1.0, 1e-12) << k;
            EXPECT_EQ(P[2], 0.0);
        }
        delete arc;
    }
}

TEST(CircularArc, FullCirclePassesTheLowestPointInItsSecondSpan)
{
    NurbsSurf *circle = circularArc(360.0);
    ASSERT_NE(circle, nullptr);
    // The second span covers 270 degrees; x vanishes in it at the local parameter
    // s = 2 - sqrt(2) (where the weighted corner term cancels the end term), at (0, -1, 0).
    const double s = 2.0 - std::sqrt(2.0);
    // With s ≈ 0.586, the global parameter is 0.5 + 0.5·0.586 ≈ 0.793.
    EXPECT_LT(distance(circle->evalPoint(0.5 + 0.5 * s, 0), Vector(0, -1, 0)), 1e-12);
    // The negative corner weight is kept through a write and read.
    double w = 0.0;
    circle->pointAndWeight(3, 0, w);
    EXPECT_NEAR(w, -std::sqrt(0.5), 1e-15);
    std::stringstream text;
    circle->write(text);
    // The copy is rebuilt from the text, and status 1 is the same value a freshly built arc
    // reports.
    NurbsSurf back(text);
    EXPECT_EQ(back.status, 1);
    back.pointAndWeight(3, 0, w);
    EXPECT_NEAR(w, -std::sqrt(0.5), 1e-15);
    for (int k = 0; k <= 50; ++k)
        EXPECT_LT(distance(back.evalPoint(k / 50.0, 0), circle->evalPoint(k / 50.0, 0)), 1e-12);
    delete circle;
}

TEST(CircularArc, OtherAnglesAndRevolutionFail)
{
    testing::internal::CaptureStderr();
    // The angle must match exactly: even 1e-7 degrees over 90 fails.
    EXPECT_EQ(circularArc(90.0000001), nullptr);
    EXPECT_EQ(circularArc(45.0), nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("circarc with angle="), std::string::npos);
    EXPECT_NE(said.find(" not yet implemented"), std::string::npos);

    NurbsSurf *profile = circularArc(90.0);
    testing::internal::CaptureStderr();
    // The call only prints a notice to stderr and returns 0.
    EXPECT_EQ(revolveCurve(*profile), 0);  // the process goes on
    EXPECT_NE(testing::internal::GetCapturedStderr().find("revolute has to be done !!"), std::string::npos);
    delete profile;
}

TEST(AngleAroundAxis, CounterClockwiseSeenFromTheAxisTip)
{
    const struct Case {
        const char *name;
        Vector a, b, axis;
        double expected;
        // Only the parallel case loosens the tolerance.
        double tolerance = 1e-12;
    } cases[] = {
        {"quarter turn", Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1), M_PI / 2},
        {"against the axis", Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, -2), 3 * M_PI / 2},
        {"axial parts removed", Vector(1, 0, 5), Vector(0, 3, -4), Vector(0, 0, 3), M_PI / 2},
        // 0, not 2 pi; the arc cosine near 1 is good to about 1e-8.
        {"parallel", Vector(2, 2, 0), Vector(1, 1, 7), Vector(0, 0, 1), 0.0, 1e-7},
        {"opposite", Vector(1, 0, 0), Vector(-1, 0, 0), Vector(0, 0, 1), M_PI},
        {"three quarters", Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, -1), 3 * M_PI / 2},
        {"tilted axis", Vector(1, -1, 0), Vector(0, 0, 1), Vector(1, 1, 0), 3 * M_PI / 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(angleAroundAxis(c.a, c.b, c.axis), c.expected, c.tolerance);
    }
}

TEST(ArcFromCentre, NullPointsGiveNoArc)
{
    const double p[3] = {1, 0, 0};
    // Each of the three positions gets a null pointer in turn.
    EXPECT_EQ(nullptr, arcFromCentre(nullptr, p, p, true));
    EXPECT_EQ(nullptr, arcFromCentre(p, nullptr, p, false));
    EXPECT_EQ(nullptr, arcFromCentre(p, p, nullptr, true));
}
