// Projection step, arc length by pieces, polylines at parameters, snapping, and
// curvature integrals.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "../support/capture_output.h"
#include "analytic_geometry.h"
#include "nurbs/curvature_integral.h"
#include "nurbs/curve_operations.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs_test_support.h"

using namespace nurbs_test;

// The plane has Su = (2,0,0) and Sv = (0,1,0). The normal equations become diag(4,1)·duv = (0.8,
// −0.3), which gives (0.2, −0.3). The residual's z component of 5 is orthogonal to both
// derivatives and drops out.
TEST(SurfaceProjectionNewtonStep, SolvesTheNormalEquations) {
    // On the plane (2u, v, 0) the step to a residual (dx, dy, dz) is (dx / 2, dy).
    std::unique_ptr<AnalyticSurface> plane(scaledPlane(2.0, 1.0));
    Vector duv;
    surfaceProjectionNewtonStep(plane.get(), Vector(0.4, -0.3, 5.0), Vector(0.5, 0.5), duv);
    ASSERT_EQ(duv.n, 2);
    EXPECT_NEAR(duv[0], 0.2, 1e-15);
    EXPECT_NEAR(duv[1], -0.3, 1e-15);
}

TEST(SurfaceProjectionNewtonStep, ParallelDerivativesGiveAZeroStep) {
    // S(u, v) = (u + v, 0, 0): Su = Sv.
    std::unique_ptr<AnalyticSurface> fold(new AnalyticSurface([](double u, double v, Vector **t) {
        // The whole 3×3 derivative table is zeroed first, because only the point and the first
        // derivatives are set below.
        for (int k = 0; k < 3; ++k)
            for (int l = 0; l < 3; ++l) t[k][l].fill(0.0);
        t[0][0][0] = u + v;
        t[1][0][0] = 1.0;
        t[0][1][0] = 1.0;
    }));
    // duv starts at (1,1), so the expected zeros prove the step overwrote it.
    Vector duv(1.0, 1.0);
    const std::string out =
        testsupport::captureStdout([&] { surfaceProjectionNewtonStep(fold.get(), Vector(1, 0, 0), Vector(0.5, 0.5), duv); });
    // With Su equal to Sv, the 2×2 matrix [[1,1],[1,1]] is singular. The step is set to zero and
    // the failed factorisation is reported on stdout.
    EXPECT_EQ(duv[0], 0.0);
    EXPECT_EQ(duv[1], 0.0);
    EXPECT_NE(out.find("LLt singular or not pos def. "), std::string::npos);
}

TEST(ArcLengthByBreakpoints, SumsThePieces) {
    std::unique_ptr<NurbsSurf> line(makeCurve({0, 0, 2, 2}, 1, {Vector(0, 0, 0), Vector(3, 4, 0)}));
    // The knots {0,0,2,2} spread the 3-4-5 segment over the parameter range [0,2]. The span 0.5 to
    // 1.3 is 0.8 of 2, so its length is 0.4·5 = 2. Equal bounds give exactly 0.
    EXPECT_NEAR(arcLengthByBreakpoints(line.get(), 0.0, 2.0), 5.0, 1e-12);
    EXPECT_NEAR(arcLengthByBreakpoints(line.get(), 0.5, 1.3), 2.0, 1e-12);
    EXPECT_EQ(arcLengthByBreakpoints(line.get(), 0.7, 0.7), 0.0);
    // A quarter of a rational circle of radius 2 over many Gauss pieces.
    std::unique_ptr<NurbsSurf> circle(makeCircle(2.0));
    // The test treats this circle's parameter range [0,1] as the full circle, length 4π, so
    // [0,0.25] gives the quarter arc π.
    EXPECT_NEAR(arcLengthByBreakpoints(circle.get(), 0.0, 0.25), M_PI, 1e-9);
    EXPECT_NEAR(arcLengthByBreakpoints(circle.get(), 0.0, 1.0), 4 * M_PI, 1e-9);
}

TEST(PolylineAtParameters, ControlPointsAreTheCurvePoints) {
    std::unique_ptr<NurbsSurf> circle(makeCircle(2.0));
    ZQ::List<double> t;
    for (double x : {0.0, 0.1, 0.35, 0.9}) t.append(x);
    std::unique_ptr<NurbsSurf> poly(polylineAtParameters(circle.get(), t));
    ASSERT_TRUE(poly);
    // The polyline has degree 1 and one control point per given parameter. Each control point is
    // the circle's point at that parameter.
    EXPECT_EQ(poly->uKnots->p, 1);
    ASSERT_EQ(poly->nuCtrlPts(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_LT(dist(poly->cartesianControlPointValue(i, 0), circle->pointAt(t[i], 0)), 1e-15);
        // Uniform knots on [0, 1], not the given parameters.
        EXPECT_LT(dist(poly->evalPoint(i / 3.0, 0), circle->pointAt(t[i], 0)), 1e-14);
    }
    // The polyline is non-rational. A single parameter yields nullptr, since one point cannot make
    // a line.
    EXPECT_FALSE(NurbsSurf::isRational(poly.get()));
    ZQ::List<double> one;
    one.append(0.5);
    EXPECT_EQ(polylineAtParameters(circle.get(), one), nullptr);
}

TEST(SnapToTarget, SnapsOnlyStrictlyWithinTheTolerance) {
    struct Case {
        double value, target, tol;
        bool snapped;
        const char *out;
    };
    // A value snaps only when its distance to the target is strictly below the tolerance. Exactly
    // at the tolerance nothing happens, and with a tolerance of 0 even an equal value is not
    // snapped. A snap prints one line giving the distance and the target.
    const Case cases[] = {
        {1.05, 1.0, 0.1, true, "snap-dist=0.05 to target=1\n"},
        {1.25, 1.0, 0.25, false, ""},  // exactly at tol
        {0.5, 1.0, 0.1, false, ""},
        {2.0, 2.0, 0.0, false, ""},
    };
    for (const Case &c : cases) {
        double v = c.value;
        const std::string out = testsupport::captureStdout([&] { EXPECT_EQ(snapToTarget(v, c.target, c.tol), c.snapped); });
        EXPECT_EQ(v, c.snapped ? c.target : c.value);
        EXPECT_EQ(out, c.out) << c.value;
    }
}

TEST(CurvatureIntegral, CircleAndLine) {
    std::unique_ptr<AnalyticCurve> circle(arc(1.0, 2.0));  // constant speed, curvature 0.5
    std::unique_ptr<AnalyticCurve> straight(line(Vector(0, 0, 0), Vector(1, 2, 3)));
    struct Case {
        double a, b;
        int n;
    };
    const Case cases[] = {{0.0, 0.25, 5}, {0.1, 0.9, 3}, {0.3, 0.35, 10}, {0.0, 1.0, 1}, {0.2, 0.6, 40}};
    for (const Case &c : cases) {
        // At constant curvature 0.5 the integral over the parameter is 0.5·(b − a) for every piece
        // count tried. For the straight line it is exactly 0.
        EXPECT_NEAR(curvatureIntegral(circle.get(), c.a, c.b, c.n), 0.5 * (c.b - c.a), 1e-14) << c.n;
        EXPECT_EQ(curvatureIntegral(straight.get(), c.a, c.b, c.n), 0.0) << c.n;
    }
    // The rational circle of radius 2 is not at constant speed, but its curvature is.
    std::unique_ptr<NurbsSurf> rational(makeCircle(2.0));
    EXPECT_NEAR(curvatureIntegral(rational.get(), 0.05, 0.2, 5), 0.5 * 0.15, 1e-12);
    for (int pieces : {0, 3}) {
        // totalCurvature gives 0.5 here for both 0 and 3 pieces, which matches an integral of the
        // constant curvature 0.5 over the parameter range [0,1].
        EXPECT_NEAR(totalCurvature(rational.get(), pieces), 0.5, 1e-12) << pieces;
        EXPECT_NEAR(totalCurvature(circle.get(), pieces), 0.5, 1e-14) << pieces;
    }
}

TEST(CurvatureIntegral, RuleIsTheGaussLegendreRule) {
    // The parabola (t, t^2 / 2) has curvature 1 / (1 + t^2)^(3/2), whose integral over
    // the parameter is t / sqrt(1 + t^2).
    std::unique_ptr<AnalyticCurve> parabola(new AnalyticCurve([](double t, Vector &p, Vector &d1, Vector &d2) {
        p[0] = t;
        p[1] = 0.5 * t * t;
        p[2] = 0;
        d1[0] = 1;
        d1[1] = t;
        d1[2] = 0;
        d2[0] = 0;
        d2[1] = 1;
        d2[2] = 0;
    }));
    // The exact value is 1/√2 = √0.5. Ten points reach 1e-9 while five reach only 1e-5, and
    // swapping the bounds flips the sign.
    EXPECT_NEAR(curvatureIntegral(parabola.get(), 0.0, 1.0, 10), std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(curvatureIntegral(parabola.get(), 0.0, 1.0, 5), std::sqrt(0.5), 1e-5);
    EXPECT_NEAR(curvatureIntegral(parabola.get(), 1.0, 0.0, 10), -std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(curvatureFromDerivatives(Vector(1, 0, 0), Vector(0, 1, 0)), 1.0, 1e-15);
    // The curvature is |d1 × d2| / |d1|³. For d1 = (2,0,0) and d2 = (0,1,0) that is 2/8 = 0.25. A
    // zero first derivative gives 0/0, which is not finite.
    EXPECT_NEAR(curvatureFromDerivatives(Vector(2, 0, 0), Vector(0, 1, 0)), 0.25, 1e-15);
    EXPECT_FALSE(std::isfinite(curvatureFromDerivatives(Vector(0, 0, 0), Vector(0, 1, 0))));
}
