/*
 * Tests loftBetweenCurves, which builds a surface spanning two curves from its v-start edge to its
 * v-end edge. Two concentric circles must give a cubic surface, not the degree-1 ruled fallback;
 * it must lie in z = 0 and be widened past both circles. Two parallel lines drawn in opposite
 * directions must give an open surface whose rulings do not cross. A null curve in either argument
 * gives null. The caller deletes the result and both inputs.
 */
#include "toolbox/loft_between_curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "containers/vector.h"
#include "nurbs/knots.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"

using nurbs_test::makeCircle;

TEST(LoftBetweenCurves, ConcentricCirclesGiveAFlatRingWidenedBothWays)
{
    NurbsSurf *A = makeCircle(1.0), *B = makeCircle(2.0);
    testing::internal::CaptureStdout();
    NurbsSurf *S = loftBetweenCurves(A, B);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(S, nullptr);
    ASSERT_EQ(S->uKnots->p, 3) << out;  // the skin, not the degree-1 ruled fallback
    for (int k = 0; k < 12; ++k) {
        // Samples are taken at the midpoints of 12 equal u intervals.
        const double u = S->startU() + (k + 0.5) / 12 * (S->endU() - S->startU());
        const Vector inner = S->evalPoint(u, S->startV()), outer = S->evalPoint(u, S->endV());
        EXPECT_NEAR(inner[2], 0.0, 1e-6);
        EXPECT_NEAR(outer[2], 0.0, 1e-6);
        // The ring from radius 1 to radius 2 is 1 wide, and widening it inwards by 30 % puts the
        // inner edge at 1 - 0.3 = 0.7.
        EXPECT_NEAR(std::hypot(inner[0], inner[1]), 0.7, 1e-2) << k;
        // The second extension measures 30 % of the ring already widened inwards: 0.3 * 1.3.
        EXPECT_NEAR(std::hypot(outer[0], outer[1]), 2.39, 1e-2) << k;
    }
    delete S;
    EXPECT_EQ(loftBetweenCurves(A, nullptr), nullptr);
    EXPECT_EQ(loftBetweenCurves(nullptr, B), nullptr);
    delete A;
    delete B;
}

TEST(LoftBetweenCurves, OpenParallelLinesGiveAnOpenRuledSurface)
{
    NurbsSurf *A = makeLineCurve(Vector(0, 0, 0), Vector(4, 0, 0));
    NurbsSurf *B = makeLineCurve(Vector(4, 1, 0), Vector(0, 1, 0));  // runs the other way
    testing::internal::CaptureStdout();
    NurbsSurf *S = loftBetweenCurves(A, B);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(S, nullptr);
    EXPECT_NE(S->uKnots->endCondition, knots::CyclicEnd);
    EXPECT_NE(S->vKnots->endCondition, knots::CyclicEnd);
    // Along u the surface runs the length of the lines; no ruling crosses: x grows with u on
    // both edges.
    double lastA = -1e9, lastB = -1e9;
    for (int k = 0; k <= 10; ++k) {
        const double u = S->startU() + k / 10.0 * (S->endU() - S->startU());
        const Vector P = S->evalPoint(u, S->startV()), Q = S->evalPoint(u, S->endV());
        // Equal x on both edges at every u shows that B's reversed direction was matched, so each
        // ruling runs straight across in y.
        EXPECT_NEAR(P[0], Q[0], 1e-6) << k;
        EXPECT_GT(P[0], lastA - 1e-12);
        lastA = P[0];
        lastB = Q[0];
    }
    (void)lastB;
    delete S;
    delete A;
    delete B;
}
