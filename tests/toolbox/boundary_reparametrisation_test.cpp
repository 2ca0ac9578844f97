/*
 * Checks that reparametriseByBoundaryArcLength rebuilds a rectangle whose x runs unevenly with u,
 * for several requested u and v degrees and point counts. Each result must keep the corners and
 * keep its bottom edge on y = 0 and z = 0. A null surface must give null.
 */
#include "toolbox/boundary_reparametrisation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "containers/vector.h"
#include "numerics/interval.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"

TEST(BoundaryReparametrisation, UnevenPlaneRectangleKeepsItsShape)
{
    // The rectangle [0, 10] x [0, 4], its x running unevenly with u (quadratic).
    knots ku(2, 2, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    knots kv(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf s(&ku, &kv);
    // The x spacing 0, 1, 10 makes the parameter run much faster over the second half.
    const double xs[3] = {0.0, 1.0, 10.0};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) s.setCartesianControlPointAt(i, j, Vector(xs[i], 4.0 * j, 0.0));
    struct Case {
        int pU, pV, nU, nV;
        // A request for degree 3 with 2 points comes back as degree 2, and a count of 0 comes back
        // as 1. The u domain ends at n - p + 1, e.g. 6 - 2 + 1 = 5.
        int expectPU, expectNU;
    } cases[] = {{2, 1, 6, 3, 2, 6}, {3, 3, 2, 4, 2, 2}, {1, 1, 0, 0, 1, 1}};
    for (const Case &c : cases) {
        std::unique_ptr<NurbsSurf> r(reparametriseByBoundaryArcLength(&s, c.pU, c.pV, c.nU, c.nV));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->uKnots->p, c.expectPU);
        EXPECT_EQ(r->uKnots->n, c.expectNU);
        const Interval u = *r->domain(0), v = *r->domain(1);
        EXPECT_DOUBLE_EQ(u.lo, 0.0);
        EXPECT_DOUBLE_EQ(u.hi, c.expectNU - c.expectPU + 1.0);
        // Corners stay and every point stays in the rectangle's plane and edges.
        EXPECT_LT(norm(vectorDifference(r->pointAt(u.lo, v.lo), Vector(0, 0, 0))), 1e-6);
        EXPECT_LT(norm(vectorDifference(r->pointAt(u.hi, v.hi), Vector(10, 4, 0))), 1e-6);
        for (int i = 0; i <= 8; ++i) {
            const Vector P = r->pointAt(u.lo + (u.hi - u.lo) * i / 8.0, v.lo);
            EXPECT_NEAR(P[1], 0.0, 1e-6);
            EXPECT_NEAR(P[2], 0.0, 1e-6);
        }
    }
    EXPECT_EQ(reparametriseByBoundaryArcLength(nullptr, 3, 3, 5, 5), nullptr);
}
