// Matching a curve, and a side of a surface, onto a neighbouring surface.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "curve_fixtures.h"
#include "nurbs/boundary_matching.h"
#include "nurbs/curve_surface_intersection.h"
#include "nurbs_test_support.h"
#include "offset_fixtures.h"

namespace {

// A cubic (clamped uniform knots) with the given cartesian control points.
NurbsSurf *cubicThrough(const std::vector<Vector> &points) {
    // The first knots argument is n - 1 and the degree is 3, so the point count must be at least
    // 4; the tests use 4 and 5.
    const int n = int(points.size());
    const knots k(n - 1, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    // A null v knot vector makes a curve with a single row, j = 0.
    NurbsSurf *c = new NurbsSurf(&k, nullptr);
    for (int i = 0; i < n; ++i) c->setControlPoint(i, 0, points[i]);
    return c;
}

}  // namespace

TEST(MatchCurveToSurface, MovesPointsAlongTheNormalOnly) {
    // The plane z = 0 over [-1, 2] x [-1, 2].
    std::unique_ptr<NurbsSurf> plane(offset_fixtures::flatPatch(2, 1, 2, 1, 3.0, 3.0));
    // The flat patch's net is overwritten with the corners of [-1, 2] x [-1, 2] at z = 0.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) plane->setControlPoint(i, j, Vector(-1.0 + 3.0 * i, -1.0 + 3.0 * j, 0.0));
    struct Case {
        const char *name;
        double height;
        int moved;
    };
    // Off the plane all five points move, while on it none is counted.
    const Case cases[] = {{"one above", 1.0, 5}, {"one below", -1.0, 5}, {"on the plane", 0.0, 0}};
    for (const Case &c : cases) {
        std::unique_ptr<NurbsSurf> curve(cubicThrough({Vector(0, 0.2, c.height), Vector(0.25, 0.3, c.height),
                                                       Vector(0.5, 0.1, c.height), Vector(0.75, 0.4, c.height),
                                                       Vector(1.0, 0.5, c.height)}));
        // The middle weight is set to 0.5 and checked again afterwards, so matching moves
        // positions but leaves the weights as they were.
        curve->setWeight(2, 0.5);
        EXPECT_EQ(matchCurveToSurface(curve.get(), plane.get()), c.moved) << c.name;
        for (int i = 0; i < 5; ++i) {
            double w = 0.0;
            const Vector p = curve->pointAndWeight(i, 0, w);
            EXPECT_NEAR(p[2], 0.0, 1e-6) << c.name << " " << i;
            EXPECT_DOUBLE_EQ(w, i == 2 ? 0.5 : 1.0);
        }
    }
    // A point whose closest surface point lies off the normal line stays: beyond the plane's edge.
    std::unique_ptr<NurbsSurf> off(cubicThrough({Vector(0, 0, 1), Vector(0.3, 0, 1), Vector(0.6, 0, 1),
                                                 Vector(4.0, 0, 0.5)}));
    // The last point at x = 4 lies beyond the plane's edge at x = 2, so its closest point is on
    // that edge rather than straight below it; it stays and only three are counted.
    EXPECT_EQ(matchCurveToSurface(off.get(), plane.get()), 3);
    EXPECT_EQ(off->cartesianControlPointValue(3, 0), Vector(4.0, 0, 0.5));

    // A null curve or a null surface moves nothing.
    EXPECT_EQ(matchCurveToSurface(nullptr, plane.get()), 0);
    EXPECT_EQ(matchCurveToSurface(off.get(), nullptr), 0);
    EXPECT_FALSE(checkMatchedCurve(off.get(), plane.get(), 15.0));
}

TEST(MatchCurveToSurface, BackwardParametersAreStraightened) {
    // S(u, v) = (u, v, 0): the projected u values run 0.1, 0.4, 0.3, 0.6.
    std::unique_ptr<NurbsSurf> plane(curve_fixtures::plane());
    std::unique_ptr<NurbsSurf> curve(
        cubicThrough({Vector(0.1, 0.5, 1), Vector(0.4, 0.5, 1), Vector(0.3, 0.5, 1), Vector(0.6, 0.5, 1)}));
    // All four points move, and the matched u values are made increasing with both ends kept; 0.35
    // is halfway between 0.1 and 0.6, and 0.475 is halfway between 0.35 and 0.6.
    EXPECT_EQ(matchCurveToSurface(curve.get(), plane.get()), 4);
    const double expected[4] = {0.1, 0.35, 0.475, 0.6};
    for (int i = 0; i < 4; ++i) {
        const Vector p = curve->cartesianControlPointValue(i, 0);
        EXPECT_NEAR(p[0], expected[i], 1e-6) << i;
        EXPECT_NEAR(p[1], 0.5, 1e-6) << i;
        EXPECT_NEAR(p[2], 0.0, 1e-9) << i;
    }
}

TEST(MatchBoundaryToSurface, PushesTheSideAlongTheSurfaceOntoTheNeighbour) {
    // Side 4 (u = 1, x = 1) of a unit square patch in z = 0 against the neighbour x = 1.01 + lean z.
    // Pushed along x it lands on x = 1.01 in z = 0; on a leaning neighbour a plain closest-point
    // match lifts it out of z = 0.
    struct Case {
        double lean;
        bool push;
    };
    const Case cases[] = {{0.0, true}, {0.2, true}, {0.2, false}};
    for (const Case &c : cases) {
        const knots lin = nurbs_test::makeKnots({0, 0, 1, 1}, 1);
        std::unique_ptr<NurbsSurf> neighbour(new NurbsSurf(&lin, &lin));
        // At z = -1, x is 1.01 - lean, and at z = 1 it is 1.01 + lean, so the neighbour is the
        // plane x = 1.01 + lean * z.
        neighbour->setControlPoint(0, 0, Vector(1.01 - c.lean, -1, -1));
        neighbour->setControlPoint(1, 0, Vector(1.01 - c.lean, 2, -1));
        neighbour->setControlPoint(0, 1, Vector(1.01 + c.lean, -1, 1));
        neighbour->setControlPoint(1, 1, Vector(1.01 + c.lean, 2, 1));

        std::unique_ptr<NurbsSurf> a(offset_fixtures::flatPatch(4, 3, 5, 2));
        std::unique_ptr<NurbsSurf> before(new NurbsSurf(*a));
        // The global intersection object is checked afterwards to be the same one as before the
        // call.
        CCurveSurfaceIntersection *current = currentCurveSurfaceIntersection;
        matchBoundaryToSurface(a.get(), neighbour.get(), 4, c.push);
        EXPECT_EQ(currentCurveSurfaceIntersection, current);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 5; ++j) {
                const Vector p = a->cartesianControlPointValue(i, j), q = before->cartesianControlPointValue(i, j);
                // Only column i = 3, the u = 1 side, may change; the other columns must stay
                // exactly equal.
                if (i < 3) {
                    EXPECT_EQ(p, q) << i << " " << j;
                    continue;
                }
                // x - lean * z = 1.01 is the neighbour's plane equation; y must be kept in every
                // case.
                EXPECT_NEAR(p[0] - c.lean * p[2], 1.01, 1e-6) << c.lean << c.push << " " << j;  // on the neighbour
                EXPECT_NEAR(p[1], q[1], 1e-6) << c.lean << c.push << " " << j;
                if (c.push) {
                    EXPECT_NEAR(p[2], 0.0, 1e-6) << c.lean << " " << j;
                } else {
                    // With a lean and no push the side leaves z = 0 by more than 1e-3.
                    EXPECT_GT(std::fabs(p[2]), 1e-3) << j;
                }
            }
    }
}

TEST(MatchBoundaryToSurface, SidesWithoutACurveChangeNothing) {
    std::unique_ptr<NurbsSurf> plane(curve_fixtures::plane());
    std::unique_ptr<NurbsSurf> a(offset_fixtures::flatPatch(3, 2, 3, 2));
    // Side numbers outside 1 to 4, and a null patch or a null neighbour, all return 0.
    for (int side : {0, 5, -1}) EXPECT_EQ(matchBoundaryToSurface(a.get(), plane.get(), side, true), 0);
    EXPECT_EQ(matchBoundaryToSurface(nullptr, plane.get(), 1, false), 0);
    EXPECT_EQ(matchBoundaryToSurface(a.get(), nullptr, 1, false), 0);
}
