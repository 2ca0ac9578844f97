#include "nurbs/strip_surfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "containers/vector.h"
#include "nurbs/curve_fixtures.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"
#include "support/capture_output.h"

using curve_fixtures::distance;
using curve_fixtures::segment;

namespace {

// Every rung (row 1 minus row 0) of a two-row surface.
std::vector<Vector> rungs(NurbsSurf *s)
{
    std::vector<Vector> out;
    for (int i = 0; i < s->nuCtrlPts(); ++i)
        out.push_back(vectorDifference(s->cartesianControlPointValue(i, 1), s->cartesianControlPointValue(i, 0)));
    return out;
}

}  // namespace

// On the plane (u, v, 0) the side in the surface is the uv curve's right: -y for a curve
// running along +x; the strip is flat and 0.1 wide.  Running backwards the right is +y
// (unless the reversed flag turns the curve forwards again).
TEST(ConsStripSurface, FlatStripOnTheRightOfTheCurve)
{
    std::unique_ptr<NurbsSurf> plane(curve_fixtures::plane());
    struct Case {
        const char *name;
        double u0, u1;
        bool flagged;
        double side;
        bool against;
    };
    const Case cases[] = {
        {"forward", 0.2, 0.8, false, -0.1, false},
        {"backwards", 0.8, 0.2, false, 0.1, false},
        {"backwards, flagged to run forwards", 0.8, 0.2, true, -0.1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<NurbsSurf> uv(segment(Vector(c.u0, 0.5, 0), Vector(c.u1, 0.5, 0)));
        uv->reversedU = c.flagged;
        CCONS cons(uv.get(), plane.get());
        EXPECT_LT(distance(consInSurfaceNormal(&cons, 0.5), Vector(0, -10.0 * c.side, 0)), 1e-12);
        for (bool lengthChecked : {false, true}) {
            NurbsSurf *raw = nullptr;
            const std::string out =
                testsupport::captureStdout([&] { raw = consStripSurface(&cons, 3, 0.01, lengthChecked); });
            std::unique_ptr<NurbsSurf> strip(raw);
            ASSERT_NE(strip, nullptr);
            EXPECT_EQ(strip->nvCtrlPts(), 2);
            EXPECT_FALSE(strip->rational);
            if (!lengthChecked) {
                EXPECT_EQ(out.find(" !Gegenlauf!\n") != std::string::npos, c.against) << out;
            }
            for (const Vector &r : rungs(strip.get()))
                EXPECT_LT(distance(r, Vector(0, c.side, 0)), 1e-9);
            for (int i = 0; i < strip->nuCtrlPts(); ++i)
                EXPECT_NEAR(strip->cartesianControlPointValue(i, 0)[1], 0.5, 1e-9);
        }
    }
}

// Ribbons on the plane stand along z: one-sided from the curve up, two-sided either side;
// a given direction makes every rung parallel to it.
TEST(ConsNormalRibbon, RowsAlongTheNormalOrTheGivenDirection)
{
    std::unique_ptr<NurbsSurf> plane(curve_fixtures::plane());
    std::unique_ptr<NurbsSurf> uv(segment(Vector(0.1, 0.2, 0), Vector(0.9, 0.7, 0)));
    CCONS cons(uv.get(), plane.get());

    std::unique_ptr<NurbsSurf> one(cons.consNormalRibbon(3, 0.01, 0.2, false));
    ASSERT_NE(one, nullptr);
    EXPECT_DOUBLE_EQ(one->startV(), 0.0);
    EXPECT_DOUBLE_EQ(one->endV(), 1.0);
    for (int i = 0; i < one->nuCtrlPts(); ++i) {
        EXPECT_NEAR(one->cartesianControlPointValue(i, 0)[2], 0.0, 1e-12);
        EXPECT_NEAR(one->cartesianControlPointValue(i, 1)[2], 0.2, 1e-12);
    }

    std::unique_ptr<NurbsSurf> two(cons.consNormalRibbon(3, 0.01, 0.2, true));
    ASSERT_NE(two, nullptr);
    EXPECT_DOUBLE_EQ(two->startV(), -1.0);
    for (int i = 0; i < two->nuCtrlPts(); ++i) {
        EXPECT_NEAR(two->cartesianControlPointValue(i, 0)[2], -0.2, 1e-12);
        EXPECT_NEAR(two->cartesianControlPointValue(i, 1)[2], 0.2, 1e-12);
    }

    const Vector d = normalizedVector(Vector(1, 1, 1));
    std::unique_ptr<NurbsSurf> along(cons.consNormalRibbon(3, 0.01, 0.2, false, &d));
    ASSERT_NE(along, nullptr);
    for (const Vector &r : rungs(along.get()))
        EXPECT_LT(distance(r, Vector(0.2 * d[0], 0.2 * d[1], 0.2 * d[2])), 1e-12);
}

// An iso-line of a rational cylinder converts exactly into a rational curve; the ribbon
// keeps its weights, so row 0 is that curve and row 1 the same arc lifted along the normal.
TEST(ConsNormalRibbon, RationalConversionKeepsItsShape)
{
    std::unique_ptr<NurbsSurf> cylinder(curve_fixtures::quarterCylinder());
    std::unique_ptr<NurbsSurf> uv(segment(Vector(0, 0.5, 0), Vector(1, 0.5, 0)));
    CCONS cons(uv.get(), cylinder.get());
    std::unique_ptr<NurbsSurf> ribbon(cons.consNormalRibbon(3, 0.01, 0.1, false));
    ASSERT_NE(ribbon, nullptr);
    EXPECT_TRUE(ribbon->rational);
    for (int k = 0; k <= 10; ++k) {
        const double u = k / 10.0;
        EXPECT_LT(distance(ribbon->evalPoint(u, 0.0), cylinder->evalPoint(u, 0.5)), 1e-12) << u;
        const Vector top = ribbon->evalPoint(u, 1.0);
        EXPECT_NEAR(std::hypot(top[0], top[1]), 1.1, 0.02) << u;  // lifted outwards along the normals
    }
}

// A uv line along v = 0.5 that runs out to u = 0.9 and back past its start to u = 0.2:
// its exact conversion is the iso-curve piece from 0.5 down to 0.2, which starts against
// the curve on the surface.  The strip says so and is still made.
TEST(ConsStripSurface, ConversionAgainstTheCurveIsReported)
{
    std::unique_ptr<NurbsSurf> plane(curve_fixtures::plane());
    std::unique_ptr<NurbsSurf> uv(nurbs_test::makeCurve({0, 0, 0.5, 1, 1}, 1,
                                                        {Vector(0.5, 0.5, 0), Vector(0.9, 0.5, 0), Vector(0.2, 0.5, 0)}));
    CCONS cons(uv.get(), plane.get());
    NurbsSurf *raw = nullptr;
    const std::string out = testsupport::captureStdout([&] { raw = consStripSurface(&cons, 3, 0.01, false); });
    std::unique_ptr<NurbsSurf> strip(raw);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(out, " !Gegenlauf!\n");
    EXPECT_EQ(strip->nvCtrlPts(), 2);
}
