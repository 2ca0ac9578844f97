/*
 * Tests the circle and surface builders: periodic circles and ellipses, a three-arc circle, a
 * sphere, a surface of revolution, a planar square patch, a bilinear patch and an extrusion. Each
 * result is sampled at evenly spread parameters and compared with the exact shape to about 1e-12,
 * alongside checks of control-point counts, knot end conditions, weights and domains. Two helpers
 * do the arithmetic: add forms p + s a + t b, and expectOnCircle measures the worst radial and
 * out-of-plane deviation of a curve.
 */
#include "nurbs/circle_primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "containers/vector.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs_test_support.h"

using nurbs_test::dist;

namespace {

// Only the first three coordinates are combined; b defaults to zero so the two-term form p + s a
// also works.
Vector add(const Vector &p, double s, const Vector &a, double t = 0.0, const Vector &b = Vector(0, 0, 0))
{
    Vector r(p);
    for (int k = 0; k < 3; ++k)
        r[k] += s * a[k] + t * b[k];
    return r;
}

// The largest deviation of |C(t) - centre| from r and of (C(t) - centre) . n from 0 on `count`
// parameters spread over the curve's whole range.
void expectOnCircle(NurbsSurf *c, const Vector &centre, const Vector &unitNormal, double r, int count = 1000)
{
    // Samples run from startU to endU inclusive in count - 1 steps, e.g. 999 steps for 1000
    // samples; count must be at least 2.
    double worstRadius = 0.0, worstPlane = 0.0;
    for (int k = 0; k < count; ++k) {
        const double t = c->startU() + (c->endU() - c->startU()) * k / (count - 1);
        const Vector d = vectorDifference(c->evalPoint(t, 0), centre);
        worstRadius = std::max(worstRadius, std::fabs(norm(d) - r));
        worstPlane = std::max(worstPlane, std::fabs(dotProduct(d, unitNormal)));
    }
    // The tolerance grows with the radius above 1, e.g. 3.5e-12 for r = 3.5, and stays absolute at
    // 1e-12 for r = 0.01.
    EXPECT_LT(worstRadius, 1e-12 * std::max(1.0, r));
    EXPECT_LT(worstPlane, 1e-12 * std::max(1.0, r));
}

}  // namespace

TEST(ClosedCircles, PeriodicCircleIsExactInAnyFrame)
{
    const struct {
        Vector O, N, M;
        double a;
    } cases[] = {
        {Vector(0, 0, 0), Vector(0, 0, 1), Vector(1, 0, 0), 1.0},
        {Vector(1, -2, 3), Vector(0.3, 2.0, -0.7), Vector(2, 0, 1), 2.5},  // M not normal to N
        {Vector(-4, 5, 0.5), Vector(0, -3, 0), Vector(0, 0, 7), 0.01},
    };
    // The third case has non-unit N and M and a tiny radius; the second tests an M that is not
    // normal to N.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.a);
        // A ratio of 1.0 asks for a true circle of radius a.
        std::unique_ptr<NurbsSurf> circle(periodicCircle(c.O.data, c.N.data, c.M.data, 1.0, c.a));
        ASSERT_TRUE(circle);
        // A closed circle: cyclic knots, eight control points and one quarter turn per parameter
        // unit over [0,4].
        EXPECT_EQ(circle->uKnots->endCondition, knots::CyclicEnd);
        EXPECT_EQ(circle->nuCtrlPts(), 8);
        EXPECT_EQ(circle->startU(), 0.0);
        EXPECT_EQ(circle->endU(), 4.0);
        const Vector m = normalizedVector(c.M);
        // l is perpendicular to M even when M is not to N, so the circle's plane is spanned by m
        // and l and its normal is m x l, not N.
        const Vector l = normalizedVector(crossProduct(c.N, c.M));
        // M^ and L^ span the plane: its normal is M^ x L^.
        expectOnCircle(circle.get(), c.O, normalizedVector(crossProduct(m, l)), c.a);
        // The quarter points run O + a m, O + a l, O - a m, O - a l, and u = 4 closes back on u =
        // 0.
        EXPECT_LT(dist(circle->evalPoint(0.0, 0), add(c.O, c.a, m)), 1e-12);
        EXPECT_LT(dist(circle->evalPoint(1.0, 0), add(c.O, c.a, l)), 1e-12);
        EXPECT_LT(dist(circle->evalPoint(2.0, 0), add(c.O, -c.a, m)), 1e-12);
        EXPECT_LT(dist(circle->evalPoint(3.0, 0), add(c.O, -c.a, l)), 1e-12);
        EXPECT_LT(dist(circle->evalPoint(4.0, 0), circle->evalPoint(0.0, 0)), 1e-12);
    }
}

TEST(ClosedCircles, PeriodicCircleWithARatioIsAnEllipse)
{
    const double O[3] = {1, 1, 1}, N[3] = {0, 0, 2}, M[3] = {0, 3, 0};
    // Ratio 2 stretches the l direction: l = N x M normalised = (-6,0,0)/6 = (-1,0,0), so the half
    // axes are 1.5 along y and 3 along -x.
    std::unique_ptr<NurbsSurf> ellipse(periodicCircle(O, N, M, 2.0, 1.5));
    // Half axis 1.5 along y, 3 along -x (N x M = (-6, 0, 0)).
    for (int k = 0; k < 400; ++k) {
        const Vector p = ellipse->evalPoint(4.0 * k / 399.0, 0);
        const double along = p[1] - 1.0, across = -(p[0] - 1.0);
        // along and across are the coordinates on the two half axes, so the ellipse equation gives
        // along²/1.5² + across²/3² = 1.
        EXPECT_NEAR(along * along / 2.25 + across * across / 9.0, 1.0, 1e-12) << k;
        EXPECT_NEAR(p[2], 1.0, 1e-15);
    }
    // The odd control points 1, 3, 5 and 7 are the quarter arcs' corner points, each weighted
    // sqrt(0.5).
    for (int i = 1; i < 8; i += 2) {
        double w = 0.0;
        ellipse->pointAndWeight(i, 0, w);
        EXPECT_NEAR(w, std::sqrt(0.5), 1e-15) << i;
    }
    // u = 1 lands at O + 3 l = (1 - 3, 1, 1) = (-2, 1, 1).
    EXPECT_LT(dist(ellipse->evalPoint(1.0, 0), Vector(-2, 1, 1)), 1e-12);
}

TEST(ClosedCircles, PeriodicCircleWithTheAxisAlongTheNormalCollapses)
{
    const double O[3] = {0, 0, 0}, N[3] = {0, 0, 1}, M[3] = {0, 0, 5};
    // M along N makes N x M zero, so the l direction vanishes; the test expects every point on the
    // z axis within |z| ≤ 2.
    std::unique_ptr<NurbsSurf> flat(periodicCircle(O, N, M, 1.0, 2.0));
    for (int k = 0; k < 50; ++k) {
        const Vector p = flat->evalPoint(4.0 * k / 49.0, 0);
        EXPECT_NEAR(p[0], 0.0, 1e-15);
        EXPECT_NEAR(p[1], 0.0, 1e-15);
        EXPECT_LE(std::fabs(p[2]), 2.0 + 1e-12);
    }
}

TEST(ClosedCircles, ThreeArcCircleStartsSixtyDegreesOnAndIsExact)
{
    {
        const double c[3] = {0, 0, 0}, axis[3] = {0, 0, 1};
        std::unique_ptr<NurbsSurf> circle(threeArcCircle(c, axis, 1.0));
        ASSERT_TRUE(circle);
        // Three arcs of 120 degrees: six control points over [0,3], one arc per unit.
        EXPECT_EQ(circle->nuCtrlPts(), 6);
        EXPECT_EQ(circle->startU(), 0.0);
        EXPECT_EQ(circle->endU(), 3.0);
        double w = 0.0;
        // The first control point is the circle point at 60 degrees, weight 1.
        const Vector p0 = circle->pointAndWeight(0, 0, w);
        EXPECT_LT(dist(p0, Vector(0.5, std::sqrt(0.75), 0)), 1e-15);
        EXPECT_EQ(w, 1.0);
        // The next one is the arc's middle control point at 180 degrees... no: at 120 degrees and
        // distance 2 = 1 / cos 60 from the centre, weight cos 60 = 0.5.
        const Vector p1 = circle->pointAndWeight(1, 0, w);
        EXPECT_LT(dist(p1, Vector(-1.0, std::sqrt(3.0), 0)), 1e-14);
        EXPECT_EQ(w, 0.5);
        expectOnCircle(circle.get(), Vector(0, 0, 0), Vector(0, 0, 1), 1.0);
        // Every integer parameter is a point of the circle at 60, 180 and 300 degrees.
        EXPECT_LT(dist(circle->evalPoint(1.0, 0), Vector(-1, 0, 0)), 1e-14);
    }
    {
        const double c[3] = {2, -1, 4}, axis[3] = {1, 2, 2};
        std::unique_ptr<NurbsSurf> circle(threeArcCircle(c, axis, 3.5));
        // The axis (1,2,2) has length 3; the plane normal is its unit vector.
        expectOnCircle(circle.get(), Vector(2, -1, 4), normalizedVector(Vector(1, 2, 2)), 3.5);
    }
}

TEST(SurfacePrimitives, SphereLiesOnTheSphereAndRunsAroundTheYAxis)
{
    const Vector centre(1, 2, -3);
    std::unique_ptr<NurbsSurf> sphere(sphereSurface(centre, 1.0));
    ASSERT_TRUE(sphere);
    // u spans [0,4]; the v range is read from the surface rather than assumed.
    EXPECT_EQ(sphere->startU(), 0.0);
    EXPECT_EQ(sphere->endU(), 4.0);
    double worst = 0.0;
    for (int i = 0; i <= 40; ++i)
        for (int j = 0; j <= 40; ++j) {
            const double u = 4.0 * i / 40, v = sphere->startV() + (sphere->endV() - sphere->startV()) * j / 40;
            worst = std::max(worst, std::fabs(dist(sphere->evalPoint(u, v), centre) - 1.0));
        }
    EXPECT_LT(worst, 1e-12);
    // A line of constant v keeps its y: u turns about the y axis.
    const double v = 0.5 * (sphere->startV() + sphere->endV());
    const double y = sphere->evalPoint(0.0, v)[1];
    for (int i = 1; i < 20; ++i)
        EXPECT_NEAR(sphere->evalPoint(0.2 * i, v)[1], y, 1e-12);
    // The poles are left open by the meridian's parameter gap of 0.01 at each end.
    const double poleY = sphere->evalPoint(0.0, sphere->startV())[1] - centre[1];
    // The pole points stay within 1e-6 short of the full radius, and beyond 0.99 of it.
    EXPECT_GT(std::fabs(poleY), 0.99);
    EXPECT_LT(std::fabs(poleY), 1.0 - 1e-6);
    // A zero or negative radius gives no surface.
    EXPECT_EQ(sphereSurface(centre, 0.0), nullptr);
    EXPECT_EQ(sphereSurface(centre, -1.0), nullptr);
}

TEST(SurfacePrimitives, RevolutionTurnsEveryProfilePointAboutTheAxis)
{
    // A rational cubic profile with one end on the axis.
    NurbsSurf *profile = nurbs_test::makeCurve({0, 0, 0, 0, 0.4, 1, 1, 1, 1}, 3,
                                               {Vector(0, 0, 1), Vector(1, 0.5, 1.5), Vector(2, 1, 3),
                                                Vector(1.5, -0.5, 4), Vector(3, 0, 5)},
                                               {1, 2, 0.5, 1, 1});
    // owner deletes the profile at the end; the surface is built from it but held separately.
    std::unique_ptr<NurbsSurf> owner(profile);
    const Vector origin(0, 0, 1);
    // axis is passed non-const and comes back normalised in place, as the check below shows.
    Vector axis(0, 0, 3);
    std::unique_ptr<NurbsSurf> surface(surfaceOfRevolution(profile, origin, axis));
    ASSERT_TRUE(surface);
    EXPECT_NEAR(norm(axis), 1.0, 1e-15);  // normalised in place
    // Eight control points around each ring, one ring for each of the profile's five control
    // points.
    EXPECT_EQ(surface->nuCtrlPts(), 8);
    EXPECT_EQ(surface->nvCtrlPts(), 5);
    double worst = 0.0;
    for (int j = 0; j <= 30; ++j) {
        const double v = j / 30.0;
        const Vector C = profile->evalPoint(v, 0);
        // With the axis along z through (0,0,1), turning keeps both the distance from the z axis
        // and the height z of each profile point.
        const double r = std::hypot(C[0], C[1]);
        for (int i = 0; i <= 60; ++i) {
            const Vector S = surface->evalPoint(4.0 * i / 60, v);
            worst = std::max(worst, std::fabs(std::hypot(S[0], S[1]) - r));
            worst = std::max(worst, std::fabs(S[2] - C[2]));
        }
    }
    EXPECT_LT(worst, 1e-12);
    // The ring of the profile point on the axis is that point eight times.
    for (int i = 0; i < 8; ++i)
        EXPECT_LT(dist(surface->cartesianControlPointValue(i, 0), Vector(0, 0, 1)), 1e-15) << i;
}

TEST(SurfacePrimitives, PlanarSquarePatchHasItsCornersAndNormal)
{
    const struct {
        Vector c, n;
        double h;
    } cases[] = {{Vector(0, 0, 0), Vector(0, 0, 1), 1.0}, {Vector(3, -1, 2), Vector(1, 2, -2), 0.25}};
    // The second case uses a non-unit normal and an off-origin centre.
    for (const auto &c : cases) {
        std::unique_ptr<NurbsSurf> patch(planarSquarePatch(c.c, c.n, c.h));
        ASSERT_TRUE(patch);
        EXPECT_EQ(patch->uKnots->p, 1);
        EXPECT_EQ(patch->vKnots->p, 1);
        const Vector n = normalizedVector(c.n);
        // e1 and e2 rebuild the patch's frame: e1 from perpendicularTo on the unit normal, e2 = n
        // x e1, corners at ±h along each.
        const Vector e1 = normalizedVector(perpendicularTo(n, 0.0));
        const Vector e2 = crossProduct(n, e1);
        EXPECT_LT(dist(patch->evalPoint(0, 0), add(c.c, -c.h, e1, -c.h, e2)), 1e-14);
        EXPECT_LT(dist(patch->evalPoint(1, 0), add(c.c, c.h, e1, -c.h, e2)), 1e-14);
        EXPECT_LT(dist(patch->evalPoint(0, 1), add(c.c, -c.h, e1, c.h, e2)), 1e-14);
        EXPECT_LT(dist(patch->evalPoint(1, 1), add(c.c, c.h, e1, c.h, e2)), 1e-14);
        EXPECT_LT(dist(patch->evalPoint(0.5, 0.5), c.c), 1e-14);
        // u along e1, v along e2, the surface normal the given one.
        Vector **d = patch->derivatives(1, 0.3, 0.6);
        EXPECT_LT(dist(normalizedVector(d[1][0]), e1), 1e-14);
        EXPECT_LT(dist(normalizedVector(d[0][1]), e2), 1e-14);
        // u covers the whole width 2h over [0,1], so the u derivative has length 2h.
        EXPECT_NEAR(norm(d[1][0]), 2 * c.h, 1e-14);
        // Since e2 = n x e1 with unit perpendicular e1 and n, e1 x e2 = n.
        EXPECT_LT(dist(normalizedVector(crossProduct(d[1][0], d[0][1])), n), 1e-14);
    }
}

TEST(SurfacePrimitives, BilinearPatchKeepsItsCornersWithInsertedKnots)
{
    const Vector P00(0, 0, 0), P10(2, 0, 1), P11(2, 3, -1), P01(0, 3, 2);
    // The exact bilinear surface through the four corners, the reference for the patch.
    auto bilinear = [&](double u, double v) {
        Vector r(3);
        for (int k = 0; k < 3; ++k)
            r[k] = (1 - u) * (1 - v) * P00[k] + u * (1 - v) * P10[k] + u * v * P11[k] + (1 - u) * v * P01[k];
        return r;
    };
    const struct {
        int nu, nv, du, dv, pu, pv;
    } cases[] = {{0, 0, 1, 1, 1, 1}, {2, 1, 1, 1, 1, 1}, {0, 0, 3, 1, 1, 1}, {3, 2, 3, 2, 3, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.nu << " " << c.nv << " " << c.du << " " << c.dv);
        std::unique_ptr<NurbsSurf> patch(bilinearPatch(P00, P10, P11, P01, c.nu, c.nv, c.du, c.dv));
        ASSERT_TRUE(patch);
        // Each direction has its two corners plus one control point per inserted value.
        EXPECT_EQ(patch->nuCtrlPts(), c.nu + 2);
        EXPECT_EQ(patch->nvCtrlPts(), c.nv + 2);
        EXPECT_EQ(patch->uKnots->p, c.pu);
        EXPECT_EQ(patch->vKnots->p, c.pv);
        EXPECT_LT(dist(patch->evalPoint(0, 0), P00), 1e-14);
        EXPECT_LT(dist(patch->evalPoint(1, 0), P10), 1e-14);
        EXPECT_LT(dist(patch->evalPoint(1, 1), P11), 1e-14);
        EXPECT_LT(dist(patch->evalPoint(0, 1), P01), 1e-14);
        // The net lies on the bilinear surface at the inserted values.
        for (int i = 0; i < patch->nuCtrlPts(); ++i)
            for (int j = 0; j < patch->nvCtrlPts(); ++j)
                EXPECT_LT(dist(patch->cartesianControlPointValue(i, j),
                               bilinear(double(i) / (c.nu + 1), double(j) / (c.nv + 1))),
                          1e-14);
        // Interior points are compared with the bilinear surface only in the degree-1 cases.
        if (c.du == 1 && c.dv == 1) {
            EXPECT_LT(dist(patch->evalPoint(0.3, 0.8), bilinear(0.3, 0.8)), 1e-14);
        }
    }
}

TEST(SurfacePrimitives, ExtrusionMovesTheCurveByBothOffsets)
{
    std::unique_ptr<NurbsSurf> curve(nurbs_test::makeCurve({0, 0, 0, 1, 1, 1}, 2,
                                                           {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 0)},
                                                           {1, 0.5, 1}));
    const Vector D(0, 0, 2);
    // Offsets -1 and 3 give v from 0 at C + 3D to 4 at C - D; the v length 4 is the offset
    // difference.
    std::unique_ptr<NurbsSurf> surface(extrudeCurve(curve.get(), D, -1.0, 3.0));
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->startV(), 0.0);
    EXPECT_EQ(surface->endV(), 4.0);
    for (double u : {0.0, 0.3, 1.0}) {
        const Vector C = curve->evalPoint(u, 0);
        EXPECT_LT(dist(surface->evalPoint(u, 0.0), add(C, 3.0, D)), 1e-14);
        EXPECT_LT(dist(surface->evalPoint(u, 4.0), add(C, -1.0, D)), 1e-14);
    }
    double w = 0.0;
    // The curve's middle weight 0.5 carries over to the surface's control point (1,1).
    surface->pointAndWeight(1, 1, w);
    EXPECT_EQ(w, 0.5);
    // v runs against D here; its direction is the extrusion direction.
    Vector **d = surface->derivatives(1, 0.5, 1.0);
    // v runs from the larger offset to the smaller, so its derivative points along -z, against D.
    EXPECT_LT(dist(normalizedVector(d[0][1]), Vector(0, 0, -1)), 1e-14);
    // Equal offsets give the degenerate v range [0, 1e-6], whose two edges are the same curve.
    std::unique_ptr<NurbsSurf> flat(extrudeCurve(curve.get(), D, 1.0, 1.0));
    EXPECT_EQ(flat->endV(), 1e-6);
    EXPECT_LT(dist(flat->evalPoint(0.5, 0.0), flat->evalPoint(0.5, 1e-6)), 1e-14);
    // A null curve gives no surface.
    EXPECT_EQ(extrudeCurve(nullptr, D, 0.0, 1.0), nullptr);
}
