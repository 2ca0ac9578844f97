/*
 * Tests three routines. smoothControlBlock refills the inside of a rectangular block of a control
 * net from the block's border. boundaryNetPatch builds a net from two boundary rows and two
 * boundary columns given as degree-1 polygons, and returns null when one is missing or the point
 * counts disagree. boundaryPatchSweep is run on a closed and an open loop and checked for its
 * return value and printed output. Each test builds its own surfaces with the helpers and deletes
 * every one it allocates.
 */
#include "toolbox/boundary_patch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "containers/list.h"
#include "containers/vector.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"

using nurbs_test::makeCurve;

namespace {

// The first knots argument is the point count minus one, and the degree is capped at 3, so a
// direction with fewer than four points gets a lower degree.
NurbsSurf *uniformNet(int nu, int nv)
{
    const knots u(nu - 1, std::min(3, nu - 1), 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    const knots v(nv - 1, std::min(3, nv - 1), 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    return new NurbsSurf(&u, &v);
}

// A bilinear function of i and j, including the i * j twist term; the first test expects its
// inside values to be rebuilt from the border values alone.
Vector bilinear(int i, int j)
{
    return Vector(1.0 + 0.5 * i - 0.2 * j + 0.1 * i * j, -2.0 + 0.3 * i + 0.7 * j - 0.05 * i * j, 0.4 * i * j + 1.0);
}

// A degree-1 polygon through the points with the given weights (1 when empty).
NurbsSurf *polygon(const std::vector<Vector> &pts, const std::vector<double> &w = {})
{
    const int n = int(pts.size());
    // The knots are two zeros, the inner knots i / (n - 1), and two ones, n + 2 in all; for 3
    // points this gives {0, 0, 0.5, 1, 1}.
    std::vector<double> k = {0.0, 0.0};
    for (int i = 1; i < n - 1; ++i)
        k.push_back(double(i) / (n - 1));
    k.push_back(1.0);
    k.push_back(1.0);
    return makeCurve(k, 1, pts, w);
}

std::vector<Vector> row(const std::function<Vector(int)> &f, int n)
{
    std::vector<Vector> r;
    for (int i = 0; i < n; ++i)
        r.push_back(f(i));
    return r;
}

}  // namespace

TEST(SmoothControlBlock, BilinearBorderWithUnitFactorGivesTheBilinearNet)
{
    NurbsSurf *S = uniformNet(6, 5);
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 5; ++j)
            S->setControlPoint(i, j, (i == 0 || j == 0 || i == 5 || j == 4) ? bilinear(i, j) : Vector(7, 7, 7));
    }
    // Corners given in reverse order.
    EXPECT_TRUE(smoothControlBlock(5, 4, 0, 0, S, 1.0));
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 5; ++j) {
            EXPECT_LT(norm(vectorDifference(S->cartesianControlPointValue(i, j), bilinear(i, j))), 1e-8) << i << "," << j;
            // Smoothing keeps every weight at 1.
            EXPECT_EQ(S->controlPointAt(i, j)[3], 1.0);
        }
    }
    delete S;
}

TEST(SmoothControlBlock, LaplaceFactorOnAPlanarRectangleGivesTheRegularGridAndLeavesTheRestAlone)
{
    NurbsSurf *S = uniformNet(7, 6);
    for (int i = 0; i < 7; ++i) {
        for (int j = 0; j < 6; ++j)
            S->setControlPoint(i, j, Vector(3.0 * i, 2.0 * j, 5.0));
    }
    // Inside the block 1..5 x 1..4, the points i = 2..4, j = 2..3 are pushed off the plane; the
    // rest of the block is its border.
    for (int i = 2; i < 5; ++i) {
        for (int j = 2; j < 4; ++j)
            S->setControlPoint(i, j, Vector(0, 0, -9));
    }
    S->setControlPoint(6, 5, Vector(100, 100, 100));  // outside the block
    // Factor 0 must rebuild the regular grid x = 3i, y = 2j, z = 5 inside the block, and leave (6,
    // 5), outside it, untouched.
    EXPECT_TRUE(smoothControlBlock(1, 1, 5, 4, S, 0.0));
    for (int i = 1; i <= 5; ++i) {
        for (int j = 1; j <= 4; ++j)
            EXPECT_LT(norm(vectorDifference(S->cartesianControlPointValue(i, j), Vector(3.0 * i, 2.0 * j, 5.0))), 1e-8);
    }
    EXPECT_LT(norm(vectorDifference(S->cartesianControlPointValue(6, 5), Vector(100, 100, 100))), 1e-12);
    delete S;
}

TEST(BoundaryNetPatch, PlanarPolygonsGiveAPlanarNetWithSnappedWeights)
{
    auto plane = [](double x, double y) { return Vector(x, y, 2.0 * x - y + 3.0); };
    const int W = 5, H = 3;
    ZQ::List<NurbsSurf *> curves;
    // Bottom row y = 0 and top row y = 2, each of W = 5 points; left column x = 0 and right column
    // x = 4, each of H = 3 points.
    curves.append(polygon(row([&](int i) { return plane(i, 0); }, W)));
    curves.append(polygon(row([&](int i) { return plane(i, 2); }, W)));
    curves.append(polygon(row([&](int j) { return plane(0, j); }, H)));
    curves.append(polygon(row([&](int j) { return plane(4, j); }, H)));
    for (double h : {0.0, 0.5, 1.0}) {
        NurbsSurf *S = boundaryNetPatch(curves, h);
        ASSERT_NE(S, nullptr);
        // With 5 points in u, the degree is 3; with 3 points in v, it is 2.
        EXPECT_EQ(S->uKnots->p, 3);
        EXPECT_EQ(S->vKnots->p, 2);
        ASSERT_EQ(S->nuCtrlPts(), W);
        ASSERT_EQ(S->nvCtrlPts(), H);
        for (int i = 0; i < W; ++i) {
            for (int j = 0; j < H; ++j) {
                const Vector P = S->cartesianControlPointValue(i, j);
                // For each h, every control point must lie on the plane z = 2x - y + 3.
                EXPECT_NEAR(P[2], 2.0 * P[0] - P[1] + 3.0, 1e-8) << i << "," << j;
            }
        }
        delete S;
    }

    // Weights within 0.01 of 1 come back as exactly 1.  The border is smoothed in homogeneous
    // form, so such a point keeps w x and loses its weight: it moves by (w - 1) x.
    ZQ::List<NurbsSurf *> nearOne(curves);
    // nearOne copies the list of pointers, so only the replaced curve is deleted on its own; the
    // shared curves are deleted at the end.
    NurbsSurf *bottom = polygon(row([&](int i) { return plane(i, 0); }, W), {1.0, 1.005, 0.996, 1.009, 1.0});
    nearOne.items[0] = bottom;
    NurbsSurf *S = boundaryNetPatch(nearOne, 0.5);
    ASSERT_NE(S, nullptr);
    for (int i = 0; i < W; ++i) {
        for (int j = 0; j < H; ++j)
            EXPECT_EQ(S->controlPointAt(i, j)[3], 1.0);
    }
    // The point at index 3 has weight 1.009, so it lands at x = 3 * 1.009 = 3.027 rather than 3.
    EXPECT_NEAR(S->cartesianControlPointValue(3, 0)[0], 3.0 * 1.009, 1e-8);
    delete S;
    delete bottom;

    // A weight of 1.5 on a border point keeps the net rational.
    ZQ::List<NurbsSurf *> rational(curves);
    NurbsSurf *heavy = polygon(row([&](int i) { return plane(i, 2); }, W), {1, 1, 1.5, 1, 1});
    rational.items[1] = heavy;
    NurbsSurf *R = boundaryNetPatch(rational, 0.5);
    ASSERT_NE(R, nullptr);
    // The weight 1.5 on the top row's middle point is kept, and the inside point below it gets a
    // weight other than 1 from the homogeneous smoothing.
    EXPECT_DOUBLE_EQ(R->controlPointAt(2, 2)[3], 1.5);
    EXPECT_NE(R->controlPointAt(2, 1)[3], 1.0);
    delete R;
    delete heavy;
    for (int i = 0; i < curves.count; ++i)
        delete curves.items[i];
}

TEST(BoundaryNetPatch, MissingOrMismatchedPolygonsGiveNull)
{
    ZQ::List<NurbsSurf *> curves;
    curves.append(polygon(row([](int i) { return Vector(i, 0, 0); }, 4)));
    // The top polygon has 3 points against the bottom's 4; the net is refused both with three
    // curves and with all four.
    curves.append(polygon(row([](int i) { return Vector(i, 2, 0); }, 3)));  // one point short
    curves.append(polygon(row([](int j) { return Vector(0, j, 0); }, 3)));
    EXPECT_EQ(boundaryNetPatch(curves, 1.0), nullptr);
    curves.append(polygon(row([](int j) { return Vector(3, j, 0); }, 3)));
    EXPECT_EQ(boundaryNetPatch(curves, 1.0), nullptr);
    for (int i = 0; i < curves.count; ++i)
        delete curves.items[i];
}

TEST(BoundaryPatchSweep, AnswersZeroAndReportsALoopThatDoesNotClose)
{
    ZQ::List<NurbsSurf *> square;
    // Four polygons, each starting where the last one ends, run round the 2 x 2 square and close
    // it.
    square.append(polygon({Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0)}));
    square.append(polygon({Vector(2, 0, 0), Vector(2, 1, 0), Vector(2, 2, 0)}));
    square.append(polygon({Vector(2, 2, 0), Vector(1, 2, 0), Vector(0, 2, 0)}));
    square.append(polygon({Vector(0, 2, 0), Vector(0, 1, 0), Vector(0, 0, 0)}));
    testing::internal::CaptureStdout();
    // A loop that closes returns 0 and prints nothing.
    EXPECT_EQ(boundaryPatchSweep(square), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    delete square.items[3];
    // The closing side becomes a segment that touches neither neighbour, so the loop cannot be
    // ordered; the call still returns 0 but prints one line.
    square.items[3] = polygon({Vector(5, 5, 0), Vector(6, 6, 0)});
    testing::internal::CaptureStdout();
    EXPECT_EQ(boundaryPatchSweep(square), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "orderCurveLoopsfailed\n");
    for (int i = 0; i < square.count; ++i)
        delete square.items[i];
}
