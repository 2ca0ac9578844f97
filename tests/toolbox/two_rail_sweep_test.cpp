#include "toolbox/two_rail_sweep.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "containers/vector.h"
#include "numerics/interval.h"
#include "nurbs/circular_arc.h"
#include "nurbs/knots.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"

namespace {

NurbsSurf *arc(const Vector &a, const Vector &b, const Vector &c)
{
    const double A[3] = {a[0], a[1], a[2]}, B[3] = {b[0], b[1], b[2]}, C[3] = {c[0], c[1], c[2]};
    return arcFromCentre(A, B, C, true);
}

// The boundary of a quarter cylinder of radius 5 about the z axis, 10 long.
struct CylinderBoundary {
    std::vector<std::unique_ptr<NurbsSurf>> owned;
    ZQ::List<CParametricGeometry *> list;

    CylinderBoundary()
    {
        add(makeLineCurve(Vector(5, 0, 0), Vector(5, 0, 10)));
        add(arc(Vector(5, 0, 0), Vector(0, 5, 0), Vector(0, 0, 0)));
        add(makeLineCurve(Vector(0, 5, 10), Vector(0, 5, 0)));
        add(arc(Vector(0, 5, 10), Vector(5, 0, 10), Vector(0, 0, 10)));
    }
    void add(NurbsSurf *c)
    {
        owned.emplace_back(c);
        list.append(c);
    }
};

struct Owned {
    std::vector<std::unique_ptr<NurbsSurf>> items;
    explicit Owned(ZQ::List<NurbsSurf *> &l)
    {
        for (int i = 0; i < l.count; ++i) items.emplace_back(l[i]);
    }
};

double deviationFromCylinder(NurbsSurf *s)
{
    double worst = 0.0;
    const Interval u = *s->domain(0), v = *s->domain(1);
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j) {
            const Vector P = s->pointAt(u.lo + (u.hi - u.lo) * i / 8.0, v.lo + (v.hi - v.lo) * j / 8.0);
            worst = std::max(worst, std::fabs(std::hypot(P[0], P[1]) - 5.0));
        }
    return worst;
}

}  // namespace

TEST(TwoRailSweep, CylinderSegmentWithRoundedProfiles)
{
    CylinderBoundary boundary;
    ZQ::List<NurbsSurf *> result = sweepAlongTwoRails(boundary.list, true, 1e-4, 0.0);
    Owned owned(result);
    // One piece; its profile is line-arc-line: three u spans.
    ASSERT_EQ(result.count, 3);
    for (int i = 0; i < result.count; ++i) {
        ASSERT_NE(result[i], nullptr);
        EXPECT_LT(deviationFromCylinder(result[i]), 1e-3) << i;
        EXPECT_EQ(result[i]->uKnots->distinctCount, 2);
    }
}

TEST(TwoRailSweep, SharpCornersAddTheIsoCurvesBetweenTheSpans)
{
    CylinderBoundary boundary;
    ZQ::List<NurbsSurf *> result = sweepAlongTwoRails(boundary.list, false, 0.0, 0.0);
    Owned owned(result);
    // The corner polyline has two legs: two sub-surfaces, then the curve between them,
    // which runs along the corner line x = y = 5.
    ASSERT_EQ(result.count, 3);
    NurbsSurf *iso = result[2];
    ASSERT_NE(iso, nullptr);
    EXPECT_EQ(iso->vKnots->n, 0);
    const Interval d = *iso->domain(0);
    for (double f : {0.0, 0.5, 1.0}) {
        const Vector P = iso->pointAt(d.lo + f * (d.hi - d.lo), 0.0);
        EXPECT_NEAR(P[0], 5.0, 1e-6);
        EXPECT_NEAR(P[1], 5.0, 1e-6);
    }
}

TEST(TwoRailSweep, FiveChainsGiveNothing)
{
    CylinderBoundary boundary;
    // A fifth curve crossing away from the others forms a chain of its own.
    boundary.add(makeLineCurve(Vector(20, 20, 0), Vector(30, 20, 0)));
    ZQ::List<NurbsSurf *> result = sweepAlongTwoRails(boundary.list, true, 0.5, 0.0);
    EXPECT_EQ(result.count, 0);
}

TEST(TwoRailSweep, ArcRadiusTable)
{
    std::unique_ptr<NurbsSurf> circle(arc(Vector(5, 0, 0), Vector(0, 5, 0), Vector(0, 0, 0)));
    std::unique_ptr<NurbsSurf> line(makeLineCurve(Vector(0, 0, 0), Vector(3, 4, 0)));
    // A quadratic whose curvature falls off strongly along the curve.
    knots k(2, 2, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<NurbsSurf> parabola(new NurbsSurf(&k, nullptr));
    parabola->setCartesianControlPoint(0, 0, Vector(0, 0, 0));
    parabola->setCartesianControlPoint(1, 0, Vector(0.2, 0, 0));
    parabola->setCartesianControlPoint(2, 0, Vector(10, 10, 0));
    double r = 0.0;
    EXPECT_TRUE(estimateArcRadius(circle.get(), r));
    EXPECT_NEAR(r, 5.0, 1e-6);
    EXPECT_TRUE(estimateArcRadius(line.get(), r));
    EXPECT_EQ(r, DBL_MAX);
    EXPECT_FALSE(estimateArcRadius(parabola.get(), r));
}

TEST(TwoRailSweep, CornerProfileOfAQuarterCircle)
{
    std::unique_ptr<NurbsSurf> circle(arc(Vector(5, 0, 0), Vector(0, 5, 0), Vector(0, 0, 0)));
    double used = 0.0;
    std::unique_ptr<NurbsSurf> sharp(cornerProfile(circle.get(), 0.0, 0.0, &used));
    EXPECT_EQ(used, -1.0);
    EXPECT_EQ(sharp->uKnots->p, 1);
    EXPECT_LT(norm(vectorDifference(sharp->cartesianControlPointValue(1, 0), Vector(5, 5, 0))), 1e-9);

    std::unique_ptr<NurbsSurf> round(cornerProfile(circle.get(), 10.0, 0.0, &used));
    EXPECT_NEAR(used, 0.8 * (std::sqrt(50.0) - 5.0), 1e-9);
    // Tangent points 1 from the corner; the middle piece is an arc of radius 1 about (4, 4).
    EXPECT_LT(norm(vectorDifference(round->cartesianControlPointValue(2, 0), Vector(5, 4, 0))), 1e-6);
    EXPECT_LT(norm(vectorDifference(round->cartesianControlPointValue(4, 0), Vector(4, 5, 0))), 1e-6);
    for (double t : {1.0, 1.25, 1.5, 1.75, 2.0}) {
        const Vector P = round->pointAt(t, 0.0);
        EXPECT_NEAR(std::hypot(P[0] - 4.0, P[1] - 4.0), 1.0, 1e-6);
    }

    // A straight chain has no arc: the rounded profile over the polyline's leg midpoints.
    std::unique_ptr<NurbsSurf> line(makeLineCurve(Vector(0, 0, 0), Vector(4, 0, 0)));
    std::unique_ptr<NurbsSurf> straight(cornerProfile(line.get(), 1.0, 0.0, &used));
    ASSERT_NE(straight, nullptr);
    for (int i = 0; i < straight->nuCtrlPts(); ++i)
        for (int c = 0; c < 3; ++c) EXPECT_TRUE(std::isfinite(straight->cartesianControlPointValue(i, 0)[c]));
}

TEST(TwoRailSweep, SimpleCornerProfileOfAQuarterCircle)
{
    // The quarter circle of radius 5 from (5, 0) to (0, 5): corner V = (5, 5), theta = 90
    // degrees, R = 5, h = sqrt(50) - 5, rho = min(0.8 h, 1) = 1, so the tangent points lie
    // s = sqrt(2 R rho + rho^2) = sqrt(11) along the legs from the ends; the middle piece
    // turns round the corner with the weight 1 / cos 45 degrees, tangent to both legs.
    std::unique_ptr<NurbsSurf> circle(arc(Vector(5, 0, 0), Vector(0, 5, 0), Vector(0, 0, 0)));
    std::unique_ptr<NurbsSurf> profile(simpleCornerProfile(circle.get()));
    ASSERT_NE(profile, nullptr);
    ASSERT_EQ(profile->nuCtrlPts(), 7);
    const double s = std::sqrt(11.0);
    const Vector expected[7] = {Vector(5, 0, 0), Vector(5, s / 2, 0), Vector(5, s, 0), Vector(5, 5, 0),
                                Vector(s, 5, 0), Vector(s / 2, 5, 0), Vector(0, 5, 0)};
    for (int i = 0; i < 7; ++i)
        EXPECT_LT(norm(vectorDifference(profile->cartesianControlPointValue(i, 0), expected[i])), 1e-6) << i;
    double w = 0.0;
    profile->pointAndWeight(3, 0, w);
    EXPECT_NEAR(w, std::sqrt(2.0), 1e-9);
    EXPECT_LT(norm(vectorDifference(profile->pointAt(profile->startU(), 0.0), Vector(5, 0, 0))), 1e-9);
    EXPECT_LT(norm(vectorDifference(profile->pointAt(profile->endU(), 0.0), Vector(0, 5, 0))), 1e-9);
}

TEST(TwoRailSweep, SmallToolsTable)
{
    std::unique_ptr<NurbsSurf> line(makeLineCurve(Vector(0, 0, 0), Vector(4, 0, 0)));
    EXPECT_EQ(midIsoCurve(line.get(), 1), nullptr);
    // The end leg keeps its part along the axis and gets sin(30 degrees) of its length
    // across it; the first point stays.
    knots k(2, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<NurbsSurf> poly(new NurbsSurf(&k, nullptr));
    poly->setCartesianControlPoint(0, 0, Vector(0, 0, 0));
    poly->setCartesianControlPoint(1, 0, Vector(2, 0, 1));
    poly->setCartesianControlPoint(2, 0, Vector(4, 0, 0));
    EXPECT_TRUE(tiltCurveEnd(poly.get(), M_PI / 6.0, Vector(0, 0, 1)));
    const Vector Q = poly->cartesianControlPointValue(2, 0), R = poly->cartesianControlPointValue(1, 0);
    EXPECT_NEAR(R[2] - Q[2], 1.0, 1e-12);                       // component along the axis kept
    EXPECT_NEAR(std::fabs(R[0] - Q[0]), 0.5 * std::sqrt(5.0), 1e-12);  // sin(30) |e|
    EXPECT_LT(norm(vectorDifference(poly->cartesianControlPointValue(0, 0), Vector(0, 0, 0))), 1e-12);
}
