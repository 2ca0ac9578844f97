// Dragging of control points with and without fall-off.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "nurbs/control_point_drag.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs_test_support.h"

using namespace nurbs_test;

// Per these expectations, falloffPower gives 1 for exponent 0 and x^e for bases 0 and 0.5. For
// base -0.5 and exponent -1 it gives 1.0, not std::pow's -2.
TEST(ControlPointDrag, FalloffPowerAndFactor) {
    EXPECT_EQ(falloffPower(0.5, 0.0), 1.0);
    EXPECT_EQ(falloffPower(0.0, 2.0), 0.0);
    EXPECT_DOUBLE_EQ(falloffPower(0.5, 2.0), 0.25);
    EXPECT_DOUBLE_EQ(falloffPower(-0.5, -1.0), 1.0);
    EXPECT_EQ(dragFalloff(0.0, 0.0, 3.0, 3.0), 1.0);
    EXPECT_DOUBLE_EQ(dragFalloff(0.5, 0.5, 2.0, 3.0), 1.0);
    // Closed forms on both sides.
    EXPECT_NEAR(dragFalloff(0.25, 0.5, 2.0, 1.0), std::pow(1.0 - 0.25, 2.0), 1e-15);
    EXPECT_NEAR(dragFalloff(0.9, 0.5, 2.0, 1.5), std::pow(1.0 - std::pow(0.4 / 0.5, 2), 1.5), 1e-15);
    // At either end d / L = 1, so the factor is 0 unless that side's exponent is 0, in which case
    // it stays 1.
    EXPECT_EQ(dragFalloff(0.0, 0.5, 1.0, 1.0), 0.0);
    EXPECT_EQ(dragFalloff(1.0, 0.5, 1.0, 1.0), 0.0);
    EXPECT_DOUBLE_EQ(dragFalloff(1.0, 0.5, 1.0, 0.0), 1.0);
}

TEST(ControlPointDrag, ModesAsATable) {
    // A rational 5 x 4 net; exponents (uBefore, uAfter, vBefore, vAfter).
    struct Case {
        const char *name;
        int i, j, mode;
        double ub, ua, vb, va;
    };
    const Case cases[] = {
        {"mode 0", 2, 1, 0, 1, 1, 1, 1},
        {"interior, positive exponents", 2, 1, 1, 1, 2, 0.5, 3},
        {"all exponents 0: translation", 2, 2, 1, 0, 0, 0, 0},
        {"corner (0, 0)", 0, 0, 1, 1, 2, 1, 1},
        {"other mode", 1, 1, 7, 1, 1, 1, 1},
    };
    const Vector target(10.0, -3.0, 2.0);
    for (const Case &c : cases) {
        std::unique_ptr<NurbsSurf> s(
            makeRandomSurface({0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3, {0, 0, 0, 0, 1, 1, 1, 1}, 3, 21));
        std::unique_ptr<NurbsSurf> before(new NurbsSurf(*s));
        double w = 0.0;
        // delta is the move of the dragged point; every other point is expected to move by delta
        // times its own falloff factor, with its weight unchanged.
        const Vector delta = vectorDifference(target, s->pointAndWeight(c.i, c.j, w));
        s->dragControlPoint(c.i, c.j, target, c.mode, c.ub, c.ua, c.vb, c.va);
        for (int l = 0; l < 4; ++l)
            for (int k = 0; k < 5; ++k) {
                double w0 = 0.0, w1 = 0.0;
                const Vector P0 = before->pointAndWeight(k, l, w0), P1 = s->pointAndWeight(k, l, w1);
                EXPECT_DOUBLE_EQ(w0, w1) << c.name;
                // Mode 0 moves only the dragged point, and mode 1 multiplies a u factor at k / 4
                // by a v factor at l / 3. Any other mode leaves f = 0, so the net must not move.
                double f = 0.0;
                if (c.mode == 0)
                    f = k == c.i && l == c.j ? 1.0 : 0.0;
                else if (c.mode == 1)
                    f = dragFalloff(k / 4.0, c.i / 4.0, c.ub, c.ua) * dragFalloff(l / 3.0, c.j / 3.0, c.vb, c.va);
                for (int a = 0; a < 3; ++a) EXPECT_NEAR(P1[a], P0[a] + f * delta[a], 1e-12) << c.name << k << l;
                // With the dragged point at u = 0.5, v = 1/3, rows k = 0, 4 and columns l = 0, 3
                // lie at d / L = 1 and get factor 0.
                if (c.mode == 1 && c.i == 2 && c.j == 1 && c.ub > 0 && (k == 0 || k == 4 || l == 0 || l == 3)) {
                    EXPECT_LT(dist(P0, P1), 1e-12) << c.name;  // the outer rows stay
                }
                // Exponents of 0 make every factor 1, so the whole net translates by delta.
                if (c.mode == 1 && c.ub == 0 && c.ua == 0 && c.vb == 0 && c.va == 0) {
                    EXPECT_LT(dist(vectorDifference(P1, P0), delta), 1e-12);
                }
                // For corner (0, 0), the v factor on row l = 0 is 1 and the u side after c = 0 has
                // length 1, leaving (1 - (k/4)^2)^ua.
                if (c.i == 0 && c.j == 0 && c.mode == 1 && l == 0) {
                    EXPECT_NEAR(dist(P1, P0), std::pow(1.0 - std::pow(k / 4.0, 2), c.ua) * norm(delta), 1e-12);
                }
            }
        if (c.mode == 0 || c.mode == 1) {
            EXPECT_LT(dist(s->cartesianControlPointValue(c.i, c.j), target), 1e-12);
        }
    }
    {
        // A curve: the v factor is 1; a direction of one control point: finite values.
        std::unique_ptr<NurbsSurf> curve(
            makeCurve({0, 0, 0, 1, 2, 2, 2}, 2, {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 0), Vector(3, 1, 0)}));
        curve->dragControlPoint(1, 0, Vector(1.0, 2.0, 0.0), 1, 2, 2, 5, 5);
        EXPECT_LT(dist(curve->cartesianControlPointValue(1, 0), Vector(1, 2, 0)), 1e-12);
        EXPECT_LT(dist(curve->cartesianControlPointValue(0, 0), Vector(0, 0, 0)), 1e-12);
        // Point 1 of the four sits at 1/3 and point 2 at 2/3, so d / L = (1/3) / (2/3) = 0.5.
        // Point 2's y therefore moves up from 0 by (1 - 0.25)^2 = 0.5625 of the unit drag.
        EXPECT_NEAR(curve->cartesianControlPointValue(2, 0)[1], std::pow(1.0 - std::pow((1.0 / 3.0) / (2.0 / 3.0), 2), 2),
                    1e-12);
        // Degree 0 with knots {0, 1} leaves a single point in u, so there is no spacing to measure
        // along. The test requires only finite coordinates and that the dragged point reaches the
        // target.
        const knots one = makeKnots({0, 1}, 0);
        const knots v = makeKnots({0, 0, 1, 1}, 1);
        std::unique_ptr<NurbsSurf> single(new NurbsSurf(&one, &v));
        ASSERT_EQ(single->nuCtrlPts(), 1);
        single->dragControlPoint(0, 1, Vector(1.0, 1.0, 1.0), 1, 1, 1, 1, 1);
        for (int l = 0; l < 2; ++l) {
            const Vector P = single->cartesianControlPointValue(0, l);
            for (int a = 0; a < 3; ++a) EXPECT_TRUE(std::isfinite(P[a]));
        }
        EXPECT_LT(dist(single->cartesianControlPointValue(0, 1), Vector(1, 1, 1)), 1e-12);
    }
}
