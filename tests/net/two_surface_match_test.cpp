// Two loose surfaces matched along one side each.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "net/two_surface_match.h"
#include "nurbs/constraint.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "patch_fixture.h"
#include "support/capture_output.h"

namespace {

std::string textRecord(NurbsSurf *s)
{
    std::ostringstream out;
    s->writeText(out);
    return out.str();
}

// The bicubic plane z = 0 over [0, 10]^2 cut at u = 0.5 into halves A (x up to 5) and B.
struct PlaneHalves {
    std::unique_ptr<NurbsSurf> A, B;

    PlaneHalves()
    {
        const knots k = nurbs_test::makeKnots({0, 0, 0, 0, 1, 1, 1, 1}, 3);
        NurbsSurf plane(&k, &k);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                plane.setControlPoint(i, j, Vector(10.0 * i / 3, 10.0 * j / 3, 0.0));
        NurbsSurf *left = nullptr, *right = nullptr;
        EXPECT_TRUE(splitSurfaceInU(&plane, 0.5, &left, &right));
        A.reset(left);
        B.reset(right);
    }

    // The largest distance of the two sides at 21 stations of A's side.
    double gap(bool reversedB)
    {
        double worst = 0.0;
        for (int k = 0; k <= 20; ++k) {
            const double v = k / 20.0;
            const Vector a = A->evalPoint(A->endU(), v);
            const Vector b = B->evalPoint(B->startU(), reversedB ? 1.0 - v : v);
            worst = std::max(worst, patchtest::distance(a, b));
        }
        return worst;
    }
};

}  // namespace

TEST(TwoSurfaceMatch, HalvesOfOnePlaneStayAsTheyAre)
{
    PlaneHalves h;
    const std::string a = textRecord(h.A.get()), b = textRecord(h.B.get());
    bool answer = false;
    const std::string said = testsupport::captureStdout(
        [&] { answer = matchSurfacesAlongSides(h.A.get(), h.B.get(), uvEast, uvWest, 0.001, 0.001); });
    EXPECT_TRUE(answer);
    // Every sample is within the tolerances at the first evaluation.
    EXPECT_NE(said.find("premature finsh"), std::string::npos) << said;
    EXPECT_EQ(textRecord(h.A.get()), a);
    EXPECT_EQ(textRecord(h.B.get()), b);
}

TEST(TwoSurfaceMatch, OpposedSidesAreMatchedFacingEachOther)
{
    // B runs against A along the seam and lies 0.01 above it there.
    PlaneHalves h;
    h.B->reverse(1);
    for (int j = 0; j < h.B->nvCtrlPts(); ++j) {
        Vector p = h.B->cartesianControlPointValue(0, j);
        p[2] = 0.01;
        h.B->setCartesianControlPointAt(0, j, p);
    }
    EXPECT_NEAR(h.gap(true), 0.01, 1e-12);
    const Vector end0 = h.B->evalPoint(h.B->startU(), 0.0), end1 = h.B->evalPoint(h.B->startU(), 1.0);
    bool answer = false;
    const std::string said = testsupport::captureStdout(
        [&] { answer = matchSurfacesAlongSides(h.A.get(), h.B.get(), uvEast, uvWest, 0.001, 0.5); });
    EXPECT_TRUE(answer);
    EXPECT_EQ(said.find("violently wrong"), std::string::npos);
    // Facing points were paired: the sides close where they face each other (to within the
    // working tolerance at the samples, a little more between them), and the ends of B's
    // side stay where they were along the seam.
    EXPECT_LT(h.gap(true), 0.002);
    EXPECT_NEAR(h.B->evalPoint(h.B->startU(), 0.0)[1], end0[1], 0.005);
    EXPECT_NEAR(h.B->evalPoint(h.B->startU(), 1.0)[1], end1[1], 0.005);
    // Both surfaces are still whole and the caller's (the sanitizer sees their release here).
    EXPECT_EQ(h.A->nuCtrlPts(), 4);
    EXPECT_EQ(h.B->nvCtrlPts(), 4);
}
