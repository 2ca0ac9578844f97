// Pulling curves and strips onto a base surface within a tolerance.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "../support/capture_output.h"
#include "curve_fixtures.h"
#include "nurbs/curve_onto_surface.h"
#include "nurbs_test_support.h"

using nurbs_test::makeCurve;

namespace {

// The plane z = 0 over [0, 10] x [0, 10].
NurbsSurf *tenByTenPlane() {
    return nurbs_test::makeBilinear(Vector(0, 0, 0), Vector(10, 0, 0), Vector(0, 10, 0), Vector(10, 10, 0));
}

NurbsSurf *cubicAt(double z) {
    return makeCurve({0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3,
                     {Vector(1, 1, z), Vector(3, 6, z), Vector(5, 2, z), Vector(7, 8, z), Vector(9, 5, z)});
}

}  // namespace

TEST(TierToCurveOnSurface, CubicAbovePlaneComesWithinTolerance) {
    std::unique_ptr<NurbsSurf> plane(tenByTenPlane());
    NurbsSurf *curve = cubicAt(0.05);
    std::unique_ptr<NurbsSurf> owned(curve);
    ZQ::List<MatchG1::CParPos> params;
    double maxErr = -1.0;
    bool ok = false;
    testsupport::captureStdout([&] { ok = tierToCurveOnSurface(&curve, plane.get(), 1e-3, params, maxErr); });
    EXPECT_TRUE(ok);
    EXPECT_LT(maxErr, 1e-3);
    // One parameter per sample: the breakpoints refined by the degree.
    Vector B;
    curve->uKnots->breakpoints(B, 0);
    EXPECT_EQ(params.count, (B.n - 1) * 4 + 1);
    for (int k = 0; k < params.count; ++k) {
        EXPECT_GE(params[k].u, 0.0f);
        EXPECT_LE(params[k].v, 1.0f);
    }
    for (int i = 0; i < curve->nuCtrlPts(); ++i)
        EXPECT_LT(std::fabs(curve->cartesianControlPointValue(i, 0)[2]), 1e-3);
}

TEST(TierToCurveOnSurface, CurveOnTheSurfaceIsUnchanged) {
    std::unique_ptr<NurbsSurf> plane(tenByTenPlane());
    NurbsSurf *curve = cubicAt(0.0);
    std::unique_ptr<NurbsSurf> owned(curve), before(cubicAt(0.0));
    ZQ::List<MatchG1::CParPos> params;
    double maxErr = -1.0;
    EXPECT_TRUE(tierToCurveOnSurface(&curve, plane.get(), 1e-3, params, maxErr));
    EXPECT_GE(maxErr, 0.0);
    EXPECT_LT(maxErr, 1e-3);
    ASSERT_EQ(curve->nuCtrlPts(), before->nuCtrlPts());
    for (int i = 0; i < curve->nuCtrlPts(); ++i)
        EXPECT_EQ(norm(vectorDifference(curve->controlPointAt(i, 0), before->controlPointAt(i, 0))), 0.0);
    // Parameters of n + 1 entries give the start: the same result.
    ZQ::List<MatchG1::CParPos> start;
    for (int k = 0; k <= curve->uKnots->n; ++k) start.append(MatchG1::CParPos(0.1f, 0.1f));
    EXPECT_TRUE(tierToCurveOnSurface(&curve, plane.get(), 1e-3, start, maxErr));
}

TEST(TierToCurveOnSurface, StripThatDoesNotConvergeTurnsItsLegs) {
    // A two-row strip along the quarter cylinder's axis at the angle 0.3, row 0 slightly
    // outside the cylinder, row 1 sticking out radially; a tolerance no projection reaches.
    std::unique_ptr<NurbsSurf> cylinder(curve_fixtures::quarterCylinder());
    const knots u(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *strip = new NurbsSurf(&u, &u);
    std::unique_ptr<NurbsSurf> owned(strip);
    const double c = std::cos(0.3), s = std::sin(0.3);
    for (int i = 0; i < 2; ++i) {
        strip->setCartesianControlPoint(i, 0, Vector(1.02 * c, 1.02 * s, 0.2 + 0.6 * i));
        strip->setCartesianControlPoint(i, 1, Vector(1.5 * c - 0.2 * s, 1.5 * s + 0.2 * c, 0.3 + 0.6 * i));
    }
    ZQ::List<MatchG1::CParPos> params;
    double maxErr = -1.0;
    bool ok = true;
    testsupport::captureStdout([&] { ok = tierToCurveOnSurface(&strip, cylinder.get(), 1e-14, params, maxErr); });
    EXPECT_FALSE(ok);
    // The fit takes the normal at parameters held in single precision; against the exact
    // normal of the generator the legs are tangent to within the angle that rounding makes.
    const Vector N(c, s, 0.0);
    for (int i = 0; i < strip->nuCtrlPts(); ++i) {
        const Vector D = vectorDifference(strip->cartesianControlPointValue(i, 1), strip->cartesianControlPointValue(i, 0));
        EXPECT_LT(std::fabs(dotProduct(D, N)), 1e-6) << i;
        const Vector P = strip->cartesianControlPointValue(i, 0);
        EXPECT_LT(std::fabs(std::hypot(P[0], P[1]) - 1.0), 1e-5) << i;
    }
}

TEST(TierToCurveOnSurface, CubicOffACylinderNeedsMoreSpans) {
    // A single cubic span 0.05 outside the quarter cylinder of radius 1, sweeping 1.35 rad while
    // climbing: the circle through its projections is no cubic span, so the tolerance 1e-5 is
    // reached only with knots added where the samples miss.  Checked between the samples too.
    std::unique_ptr<NurbsSurf> cylinder(curve_fixtures::quarterCylinder());
    const double a0 = 0.1, a1 = 1.45, R = 1.05, k = 4.0 / 3.0 * std::tan((a1 - a0) / 4) * R;
    const Vector P0(R * std::cos(a0), R * std::sin(a0), 0.1), P3(R * std::cos(a1), R * std::sin(a1), 0.9);
    const Vector P1(P0[0] - k * std::sin(a0), P0[1] + k * std::cos(a0), 0.1 + 0.8 / 3);
    const Vector P2(P3[0] + k * std::sin(a1), P3[1] - k * std::cos(a1), 0.1 + 1.6 / 3);
    NurbsSurf *curve = makeCurve({0, 0, 0, 0, 1, 1, 1, 1}, 3, {P0, P1, P2, P3});
    std::unique_ptr<NurbsSurf> owned;
    ZQ::List<MatchG1::CParPos> params;
    double maxErr = -1.0;
    bool ok = false;
    const double tol = 1e-5;
    testsupport::captureStdout([&] { ok = tierToCurveOnSurface(&curve, cylinder.get(), tol, params, maxErr); });
    owned.reset(curve);
    EXPECT_TRUE(ok) << maxErr;
    EXPECT_GT(curve->nuCtrlPts(), 4);
    double worst = 0.0;
    for (int i = 0; i <= 1000; ++i) {
        const Vector P = curve->pointAt(curve->startU() + (curve->endU() - curve->startU()) * i / 1000.0, 0.0);
        worst = std::max(worst, std::fabs(std::hypot(P[0], P[1]) - 1.0));
    }
    EXPECT_LT(worst, 2 * tol);
}
