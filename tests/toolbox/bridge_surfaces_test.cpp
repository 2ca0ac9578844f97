/*
 * Checks bridgeSurfaces and extendSurfaceToLength on flat bicubic unit squares, with two of them
 * placed one unit apart along x. The cubic-bridge test checks what is printed to stdout, the debug
 * file written to a scratch directory, where the rows of control points lie, and tangency to both
 * squares along the joined sides. It then checks that bad arguments return nullptr and print
 * exactly two assertion lines. The other tests check that continuity 0 at both ends gives a ruled
 * bridge, and that an extension strip reaches the asked length.
 */
#include "toolbox/bridge_surfaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "containers/vector.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "support/debug_dir.h"

namespace {

// A bicubic single-span patch of the plane z = 0 over [x0, x0 + 1] x [0, 1].
NurbsSurf *square(double x0)
{
    // Equally spaced control points make the map linear: x = x0 + u and y = v, so derivativeU is
    // (1, 0, 0) everywhere.
    const knots k(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *S = new NurbsSurf(&k, &k);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            S->setControlPoint(i, j, Vector(x0 + i / 3.0, j / 3.0, 0.0));
    }
    // The patch is allocated with new, and each test deletes it.
    return S;
}

double angle(const Vector &a, const Vector &b)
{
    // The absolute value of the cosine makes opposite directions count as angle 0, so only the
    // line of the tangent matters, not its sense.
    const double c = dotProduct(a, b) / (norm(a) * norm(b));
    // The clamp keeps acos in its domain when rounding pushes |c| slightly above 1.
    return std::acos(std::clamp(std::fabs(c), -1.0, 1.0));
}

}  // namespace

TEST(BridgeSurfaces, CubicBridgeBetweenCoplanarSquaresIsTangentAtBothSides)
{
    // A covers x in [0, 1] and B covers x in [2, 3], leaving a gap from x = 1 to x = 2 for the
    // bridge.
    NurbsSurf *A = square(0.0), *B = square(2.0);
    debugdir::ScratchDir dir("ioe");
    debugdir::DebugDirGuard guard(dir.path.c_str());
    testing::internal::CaptureStdout();
    // The last two arguments are 1 and 1 here and 0 and 0 in the ruled test, and they decide the v
    // degree: 3 with four rows here, 1 with two rows there.
    NurbsSurf *H = bridgeSurfaces(A, B, 4, 3, 0.3, 1, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(H, nullptr);
    EXPECT_NE(out.find("val0=1"), std::string::npos) << out;
    EXPECT_EQ(H->nvCtrlPts(), 4);
    EXPECT_EQ(H->vKnots->p, 3);
    // Row 0 must sit on A's side at x = 1 and row 3 on B's side at x = 2, with the two inner rows
    // strictly inside the gap.
    for (int i = 0; i < H->nuCtrlPts(); ++i) {
        EXPECT_NEAR(H->cartesianControlPointValue(i, 0)[0], 1.0, 1e-9);  // A's side
        EXPECT_NEAR(H->cartesianControlPointValue(i, 3)[0], 2.0, 1e-9);  // B's side
        EXPECT_GT(H->cartesianControlPointValue(i, 1)[0], 1.0);
        EXPECT_LT(H->cartesianControlPointValue(i, 2)[0], 2.0);
    }
    for (double s : {0.0, 0.3, 0.8, 1.0}) {
        const double u = H->startU() + s * (H->endU() - H->startU());
        const Vector P0 = H->evalPoint(u, H->startV());
        // Because y = v on A, P0[1] is the matching v on A, and A's tangent at its u = 1 side is
        // the x direction.
        EXPECT_LT(angle(H->derivativeV(u, H->startV()), A->derivativeU(1.0, P0[1])), 1e-6);
        const Vector P1 = H->evalPoint(u, H->endV());
        EXPECT_LT(angle(H->derivativeV(u, H->endV()), B->derivativeU(0.0, P1[1])), 1e-6);
        // The bridge of two patches in z = 0 must stay in that plane.
        EXPECT_NEAR(P0[2], 0.0, 1e-12);
    }
    EXPECT_NE(debugdir::fileText(dir.path + "/ioe.out").find("GeoObject"), std::string::npos);
    delete H;

    testing::internal::CaptureStdout();
    // Of these three rejected calls, only two lines of output come out.
    EXPECT_EQ(bridgeSurfaces(A, B, 5, 3, 0.3, 1, 1), nullptr);
    EXPECT_EQ(bridgeSurfaces(A, B, 4, 0, 0.3, 1, 1), nullptr);
    EXPECT_EQ(bridgeSurfaces(A, B, 4, 3, 0.3, 4, 1), nullptr);  // more rows than the strip has
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "assertion on pos0 failed.\nassertion on pos1 failed.\n");
    delete A;
    delete B;
}

TEST(BridgeSurfaces, RuledBridgeJoinsTheTwoSideRows)
{
    // Continuity 0 at both ends must give a straight bridge: two rows of control points joined at
    // degree 1.
    NurbsSurf *A = square(0.0), *B = square(2.0);
    testing::internal::CaptureStdout();
    NurbsSurf *H = bridgeSurfaces(A, B, 4, 3, 0.3, 0, 0);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(H, nullptr);
    EXPECT_EQ(H->nvCtrlPts(), 2);
    EXPECT_EQ(H->vKnots->p, 1);
    delete H;
    delete A;
    delete B;
}

TEST(ExtendSurfaceToLength, StripReachesTheLengthWithAFractionInItsBounds)
{
    NurbsSurf *A = square(0.0);
    for (int continuity : {-1, 1, 5}) {
        // fraction starts at -1 so that the bounds checks fail unless the call writes it.
        double fraction = -1.0;
        // Each continuity value in the list, including -1 and 5, must still give a strip.
        NurbsSurf *strip = extendSurfaceToLength(A, 4, 0.5, fraction, continuity);
        ASSERT_NE(strip, nullptr);
        EXPECT_GE(fraction, 1e-6);
        EXPECT_LE(fraction, 50.0);
        // The strip runs from the side at x = 1 to x = 1.5.
        double lo = 1e9, hi = -1e9;
        for (int i = 0; i < strip->nuCtrlPts(); ++i) {
            lo = std::min(lo, strip->cartesianControlPointValue(i, 0)[0]);
            hi = std::max(hi, strip->cartesianControlPointValue(i, 0)[0]);
        }
        EXPECT_NEAR(lo, 1.0, 1e-9);
        // The far end only has to be near 1.5, while the near end must match A's side at x = 1
        // almost exactly.
        EXPECT_NEAR(hi, 1.5, 1e-3);
        delete strip;
    }
    delete A;
}
