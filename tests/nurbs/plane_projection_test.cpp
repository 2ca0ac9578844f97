// Plane projection of curves, the mid-curve loft of a curve list and the interpolation of a
// point array on a given knot vector.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "curve_fixtures.h"
#include "nurbs/curve_interpolation.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/line_curve.h"
#include "nurbs/plane_projection.h"
#include "nurbs/skinning.h"
#include "nurbs_test_support.h"

namespace {

// A cubic through 13 points of the helix (cos t, sin t, 0.3 t), t in [0, 2 pi].
NurbsSurf *helix() {
    CMessPunktArray points;
    for (int k = 0; k <= 12; ++k) {
        const double t = 2.0 * M_PI * k / 12.0;
        points.append(MessPunkt(Vector(std::cos(t), std::sin(t), 0.3 * t), Vector(1)));
    }
    return interpolateCurve(points, 1, 3, false, false);
}

std::vector<Vector> homogeneousNet(const NurbsSurf *c) {
    std::vector<Vector> net;
    for (int i = 0; i < c->nuCtrlPts(); ++i) net.push_back(c->controlNet[i]);
    return net;
}

}  // namespace

TEST(ProjectCurveOntoPlane, NurbsCurvesAreCopiedAndFlattened) {
    std::unique_ptr<NurbsSurf> c(helix());
    ASSERT_TRUE(c);
    c->setWeight(3, 0.7);  // a rational curve keeps its weights
    c->rational = true;
    const std::vector<Vector> before = homogeneousNet(c.get());
    struct Case {
        Vector origin, normal;
    };
    const Case cases[] = {
        {Vector(0, 0, 0), Vector(0, 0, 1)},
        {Vector(0, 0, 5), Vector(0, 0, -1)},
        {Vector(1, 2, 3), normalizedVector(Vector(1, -1, 2))},
    };
    for (const Case &k : cases) {
        const CPlane plane(k.origin, k.normal);
        std::unique_ptr<NurbsSurf> p(projectCurveOntoPlane(c.get(), plane));
        ASSERT_TRUE(p);
        ASSERT_EQ(p->nuCtrlPts(), c->nuCtrlPts());
        for (int i = 0; i < p->nuCtrlPts(); ++i) {
            double w = 0.0, w0 = 0.0;
            const Vector q = p->pointAndWeight(i, 0, w);
            const Vector q0 = c->pointAndWeight(i, 0, w0);
            EXPECT_NEAR(plane.signedDistance(q), 0.0, 1e-12) << i;
            EXPECT_DOUBLE_EQ(w, w0) << i;
            // The move is along the normal only.
            const Vector d = vectorDifference(q0, q);
            EXPECT_NEAR(norm(crossProduct(d, plane.normal)), 0.0, 1e-12) << i;
        }
        // The projection is affine, so every curve point lies in the plane too.
        for (double t : {0.05, 0.37, 0.81}) EXPECT_NEAR(plane.signedDistance(p->evalPoint(t, 0)), 0.0, 1e-12);
    }
    EXPECT_EQ(homogeneousNet(c.get()), before);
}

TEST(ProjectCurveOntoPlane, AFoldInThePlaneImageIsUnfolded) {
    // In space the control polygon climbs and comes back; seen from above it runs out to x = 2,
    // back to x = 1 and on to x = 3: the two turns at points 1 and 2 add up to nearly 360
    // degrees, and the two points change places in the image.
    const knots k(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf folding(&k, nullptr);
    const Vector P[4] = {Vector(0, 0, 0), Vector(2, 0, 1), Vector(1, 0.01, 2), Vector(3, 0.01, 0)};
    for (int i = 0; i < 4; ++i) folding.setControlPoint(i, 0, P[i]);
    const CPlane plane(Vector(0, 0, 0), Vector(0, 0, 1));
    std::unique_ptr<NurbsSurf> p(projectCurveOntoPlane(&folding, plane));
    ASSERT_TRUE(p);
    const int from[4] = {0, 2, 1, 3};
    for (int i = 0; i < 4; ++i) {
        const Vector expected(P[from[i]][0], P[from[i]][1], 0.0);
        EXPECT_NEAR(norm(vectorDifference(p->cartesianControlPointValue(i, 0), expected)), 0.0, 1e-12) << i;
    }
}

TEST(ProjectCurveOntoPlane, CurveOnSurfaceIsConvertedFirst) {
    // The uv diagonal of the quarter cylinder: a helix-like arc rising from z = 0 to 1.
    std::unique_ptr<NurbsSurf> cylinder(curve_fixtures::quarterCylinder());
    std::unique_ptr<NurbsSurf> uv(curve_fixtures::segment(Vector(0, 0, 0), Vector(1, 1, 0)));
    const std::vector<Vector> uvBefore = homogeneousNet(uv.get());
    std::unique_ptr<CCONS> cons(new CCONS(uv.get(), cylinder.get()));
    const CPlane plane(Vector(0, 0, 0), Vector(0, 0, 1));
    std::unique_ptr<NurbsSurf> p(projectCurveOntoPlane(cons.get(), plane));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->uKnots->p, 3);
    for (int i = 0; i < p->nuCtrlPts(); ++i)
        EXPECT_NEAR(p->cartesianControlPointValue(i, 0)[2], 0.0, 1e-12) << i;
    // The flattened curve runs near the unit quarter circle from (1, 0) to (0, 1) (the conversion
    // without refinement is a coarse one).
    EXPECT_NEAR(norm(vectorDifference(p->evalPoint(p->startU(), 0), Vector(1, 0, 0))), 0.0, 1e-6);
    EXPECT_NEAR(norm(vectorDifference(p->evalPoint(p->endU(), 0), Vector(0, 1, 0))), 0.0, 1e-6);
    for (int k = 0; k <= 10; ++k) {
        const double t = p->startU() + (p->endU() - p->startU()) * k / 10.0;
        const Vector q = p->evalPoint(t, 0);
        EXPECT_NEAR(std::hypot(q[0], q[1]), 1.0, 0.05) << t;
    }
    EXPECT_EQ(cons->uvCurveRef, uv.get());
    EXPECT_EQ(cons->surfaceRef, cylinder.get());
    EXPECT_EQ(homogeneousNet(uv.get()), uvBefore);
}

TEST(ProjectCurveOntoPlane, NullAndDegenerateCurves) {
    const CPlane plane(Vector(0, 0, 0), Vector(0, 0, 1));
    EXPECT_EQ(projectCurveOntoPlane(nullptr, plane), nullptr);

    // A line perpendicular to the plane collapses onto one point and stays as it is.
    std::unique_ptr<NurbsSurf> line(nurbs_test::makeCurve({0, 0, 0, 0, 1, 1, 1, 1}, 3,
                                                          {Vector(2, 3, -1), Vector(2, 3, 0), Vector(2, 3, 1),
                                                           Vector(2, 3, 2)}));
    std::unique_ptr<NurbsSurf> p(projectCurveOntoPlane(line.get(), plane));
    ASSERT_TRUE(p);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p->cartesianControlPointValue(i, 0), Vector(2, 3, 0)) << i;
}

TEST(MidCurveOfIndexed, LoftsTheListInOrder) {
    ZQ::List<NurbsSurf *> curves;
    curves.append(makeLineCurve(Vector(0, 0, 0), Vector(2, 0, 0)));
    curves.append(makeLineCurve(Vector(0, 1, 0.5), Vector(2, 1, 0.5)));
    curves.append(makeLineCurve(Vector(0, 2, 0), Vector(2, 2, 0)));
    Vector params;
    std::unique_ptr<NurbsSurf> s(midCurveOfIndexed(curves, 3, 0, &params, 0.5, 1));
    ASSERT_TRUE(s);
    ZQ::Array<NurbsSurf *> row;
    for (int i = 0; i < curves.count; ++i) row.append(curves[i]);
    Vector expectedParams;
    std::unique_ptr<NurbsSurf> expected(skinCurvesByMidCurve(row, 3, false, &expectedParams, 0.5, true));
    ASSERT_TRUE(expected);
    EXPECT_EQ(params, expectedParams);
    ASSERT_EQ(s->nuCtrlPts() * s->nvCtrlPts(), expected->nuCtrlPts() * expected->nvCtrlPts());
    for (int k = 0; k < s->nuCtrlPts() * s->nvCtrlPts(); ++k) EXPECT_EQ(s->controlNet[k], expected->controlNet[k]);
    // Curve i is the iso-curve at v = parameter i.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(norm(vectorDifference(s->evalPoint(0.5, params[i]), curves[i]->evalPoint(0.5, 0))), 0.0, 1e-9);
    EXPECT_EQ(curves.count, 3);

    ZQ::List<NurbsSurf *> empty;
    EXPECT_EQ(midCurveOfIndexed(empty, 3, 1, nullptr, 0.5, 1), nullptr);
    curves.deleteAll();
}

TEST(InterpolateArrayOnKnots, PassesThroughEveryPointOnTheGivenKnots) {
    CMessPunktArray points;
    for (int k = 0; k < 7; ++k) {
        const double t = k / 6.0;
        points.append(MessPunkt(Vector(3.0 * t, std::sin(2.0 * t), t * t), Vector(1)));
    }
    knots kv(6, 3, 0.0, 2.0, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<NurbsSurf> c(interpolateArrayOnKnots(&kv, points, 0));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->nuCtrlPts(), 7);
    EXPECT_DOUBLE_EQ(c->startU(), 0.0);
    EXPECT_DOUBLE_EQ(c->endU(), 2.0);
    for (int k = 0; k < 7; ++k) {
        const MessPunkt &m = points[k];
        EXPECT_NEAR(norm(vectorDifference(c->evalPoint(m.uv[0], 0), m.Point)), 0.0, 1e-8) << k;
        if (k > 0) {
            EXPECT_GT(m.uv[0], points[k - 1].uv[0]);
        }
    }
}
