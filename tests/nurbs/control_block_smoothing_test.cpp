// Smoothing a block of a surface's control net by the border mask or by a fitted patch.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "../support/capture_output.h"
#include "nurbs/control_polygon_repairs.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"

namespace {

// A bicubic 6 x 5 net in the plane z = 0 with its points jittered within the plane;
// control point (2, 2) raised by `bump`; weight 1 + 0.1 (i + j) when `weighted`.
NurbsSurf *net(double bump, bool weighted = false) {
    const knots u(5, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform), v(4, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *S = new NurbsSurf(&u, &v);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 5; ++j) {
            const double jx = 0.1 * std::sin(3.0 * i + 7.0 * j), jy = 0.1 * std::cos(5.0 * i + 2.0 * j);
            S->setControlPointWeighted(i, j, Vector(i + jx, j + jy, (i == 2 && j == 2) ? bump : 0.0),
                                       weighted ? 1.0 + 0.1 * (i + j) : 1.0);
        }
    S->rational = NurbsSurf::isRational(S);
    return S;
}

bool matchingNets(NurbsSurf *a, NurbsSurf *b) {
    for (int i = 0; i < a->nuCtrlPts(); ++i)
        for (int j = 0; j < a->nvCtrlPts(); ++j)
            if (norm(vectorDifference(a->controlPointAt(i, j), b->controlPointAt(i, j))) > 1e-12) return false;
    return true;
}

bool run(NurbsSurf *S, int ia, int ib, int ja, int jb, double mode) {
    bool ok = false;
    testsupport::captureStdout([&] { ok = smoothControlBlock(S, ia, ib, ja, jb, mode); });
    return ok;
}

}  // namespace

TEST(SmoothControlBlock, FittingModeKeepsAPlaneAndLowersABump) {
    std::unique_ptr<NurbsSurf> flat(net(0.0)), before(net(0.0));
    ASSERT_TRUE(run(flat.get(), 1, 4, 1, 3, 3.0));
    EXPECT_FALSE(matchingNets(flat.get(), before.get()));
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 5; ++j)
            EXPECT_LT(std::fabs(flat->cartesianControlPointValue(i, j)[2]), 1e-9) << i << " " << j;

    std::unique_ptr<NurbsSurf> bumped(net(1.0)), original(net(1.0));
    ASSERT_TRUE(run(bumped.get(), 1, 4, 1, 3, 3.0));
    EXPECT_LT(bumped->cartesianControlPointValue(2, 2)[2], 0.9);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 5; ++j)
            if (i < 1 || i > 4 || j < 1 || j > 3) {
                EXPECT_LT(norm(vectorDifference(bumped->controlPointAt(i, j), original->controlPointAt(i, j))), 1e-15);
            }
}

TEST(SmoothControlBlock, Cases) {
    {
        // Reversed and out-of-range bounds are ordered and limited: (7, -2) is 0 .. 5.
        std::unique_ptr<NurbsSurf> a(net(1.0)), b(net(1.0));
        ASSERT_TRUE(run(a.get(), 7, -2, 3, 1, 3.0));
        ASSERT_TRUE(run(b.get(), 0, 5, 1, 3, 3.0));
        EXPECT_TRUE(matchingNets(a.get(), b.get()));
        std::unique_ptr<NurbsSurf> c(net(1.0)), d(net(1.0));
        ASSERT_TRUE(run(c.get(), 4, 1, 9, 2, 0.5));
        ASSERT_TRUE(run(d.get(), 1, 4, 2, 4, 0.5));
        EXPECT_TRUE(matchingNets(c.get(), d.get()));
    }
    {
        // 2.999 smooths (the border stays), 3.0 fits (the border moves too).
        std::unique_ptr<NurbsSurf> smooth(net(1.0)), fit(net(1.0)), original(net(1.0));
        ASSERT_TRUE(run(smooth.get(), 1, 4, 1, 3, 2.999));
        ASSERT_TRUE(run(fit.get(), 1, 4, 1, 3, 3.0));
        EXPECT_LT(norm(vectorDifference(smooth->controlPointAt(1, 1), original->controlPointAt(1, 1))), 1e-12);
        EXPECT_GT(norm(vectorDifference(fit->controlPointAt(1, 1), original->controlPointAt(1, 1))), 1e-6);
        EXPECT_LT(smooth->cartesianControlPointValue(2, 2)[2], 0.9);
    }
    {
        // The fitting mode keeps every weight.
        std::unique_ptr<NurbsSurf> S(net(1.0, true));
        ASSERT_TRUE(run(S.get(), 0, 5, 0, 4, 3.0));
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 5; ++j) {
                double w = 0.0;
                S->pointAndWeight(i, j, w);
                EXPECT_NEAR(w, 1.0 + 0.1 * (i + j), 1e-15);
            }
    }
    {
        // A block of one row: false in the fitting mode, nothing changed.
        std::unique_ptr<NurbsSurf> S(net(1.0)), original(net(1.0));
        EXPECT_FALSE(run(S.get(), 2, 2, 0, 4, 3.0));
        EXPECT_TRUE(matchingNets(S.get(), original.get()));
    }
}
