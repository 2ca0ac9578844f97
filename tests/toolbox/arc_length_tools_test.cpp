#include "toolbox/arc_length_tools.h"

#include <gtest/gtest.h>

#include <cmath>

#include "containers/vector.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"

using nurbs_test::makeCurve;

TEST(ParameterAtArcLength, ParabolaAtHalfItsLength)
{
    // y = x^2 on [0, 1] as a quadratic Bezier.
    NurbsSurf *c = makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(0, 0, 0), Vector(0.5, 0, 0), Vector(1, 1, 0)});
    const double whole = std::sqrt(5.0) / 2 + std::asinh(2.0) / 4;
    const double half = whole / 2;
    // The exact parameter of half the length, by bisection on the closed-form length.
    auto exactLength = [](double x) { return x * std::sqrt(1 + 4 * x * x) / 2 + std::asinh(2 * x) / 4; };
    double lo = 0, hi = 1;
    for (int k = 0; k < 200; ++k)
        (exactLength((lo + hi) / 2) < half ? lo : hi) = (lo + hi) / 2;
    const double exact = (lo + hi) / 2;

    const double t = parameterAtArcLength(c, 0.5, 0.0, 1.0, half);
    // Ten halvings of [0, 1] and a relative stop of 1e-5 on a three-point quadrature.
    EXPECT_NEAR(t, exact, 2e-3);
    EXPECT_NEAR(exactLength(t), half, 3e-3);

    // Beyond the whole length: b at once; a length of 0 or below: a.
    EXPECT_EQ(parameterAtArcLength(c, 0.5, 0.0, 1.0, 2.0), 1.0);
    EXPECT_EQ(parameterAtArcLength(c, 0.5, 0.2, 1.0, 0.0), 0.2);
    EXPECT_EQ(parameterAtArcLength(c, 0.5, 0.2, 1.0, -1.0), 0.2);
    // A start guess already right comes back unchanged.
    const double L = NurbsSurf::spanArcLength(c, 0.0, 0.3, 2);
    EXPECT_EQ(parameterAtArcLength(c, 0.3, 0.0, 1.0, L), 0.3);
    delete c;
}

TEST(InsertKnotsAtLegDistances, DegreeOneLegsGetAPointAtTheDistance)
{
    NurbsSurf *c = makeCurve({0, 0, 1, 2, 2}, 1, {Vector(0, 0, 0), Vector(4, 0, 0), Vector(4, 2, 0)});
    Vector d(4);
    d[0] = 1.0;
    d[1] = 1.5;
    d[2] = 0.5;
    d[3] = 0.5;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(insertKnotsAtLegDistances(c, d));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("inserting at: 0.25 u0=0 u1=1\n", 0), 0u) << out;
    // Leg 0 split at distance 1, then leg 1 (from (1, 0, 0)) at 1.5; with 4 legs the curve has
    // as many legs as d has entries and stops.
    ASSERT_EQ(c->nuCtrlPts(), 5);
    EXPECT_LT(norm(vectorDifference(c->cartesianControlPointValue(1, 0), Vector(1, 0, 0))), 1e-12);
    EXPECT_LT(norm(vectorDifference(c->cartesianControlPointValue(2, 0), Vector(2.5, 0, 0))), 1e-12);
    delete c;

    // A leg of zero length stops with false.
    NurbsSurf *z = makeCurve({0, 0, 1, 2, 2}, 1, {Vector(0, 0, 0), Vector(0, 0, 0), Vector(1, 0, 0)});
    testing::internal::CaptureStdout();
    EXPECT_FALSE(insertKnotsAtLegDistances(z, d));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(z->nuCtrlPts(), 3);
    delete z;
}
