#include "toolbox/curve_set_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "containers/vector.h"
#include "numerics/interval.h"
#include "nurbs/circle_primitives.h"
#include "nurbs/circular_arc.h"
#include "nurbs/nurbs_surf.h"

namespace {

NurbsSurf *circle(double r, double z)
{
    const double O[3] = {0, 0, z}, N[3] = {0, 0, 1}, M[3] = {1, 0, 0};
    return periodicCircle(O, N, M, 1.0, r);
}

NurbsSurf *arc(double ax, double ay, double bx, double by, double cx, double cy)
{
    const double A[3] = {ax, ay, 0}, B[3] = {bx, by, 0}, C[3] = {cx, cy, 0};
    return arcFromCentre(A, B, C, true);
}

// How far the point lies from the circle of radius r at height z.
double offCircle(const Vector &P, double r, double z) { return std::hypot(std::hypot(P[0], P[1]) - r, P[2] - z); }

}  // namespace

TEST(CurveSetSurface, PlaneCutsBetweenCoaxialCircles)
{
    std::unique_ptr<NurbsSurf> a(circle(5.0, 0.0)), b(circle(3.0, 4.0));
    const double tol = 0.01;
    std::unique_ptr<NurbsSurf> s(surfaceBetweenCurves(a.get(), b.get(), tol, 0.3, 0.3, false, false, 1, 1, 0));
    ASSERT_NE(s, nullptr);
    const Interval u = *s->domain(0), v = *s->domain(1);
    // Closed across: the first and last ruling meet.
    for (double fu : {0.0, 0.5, 1.0}) {
        const double uu = u.lo + fu * (u.hi - u.lo);
        EXPECT_LT(norm(vectorDifference(s->pointAt(uu, v.lo), s->pointAt(uu, v.hi))), 1e-6);
    }
    // The boundary rows lie on the two circles.
    double worstA = 0.0, worstB = 0.0;
    for (int k = 0; k <= 50; ++k) {
        const double vv = v.lo + (v.hi - v.lo) * k / 50.0;
        const Vector P = s->pointAt(u.lo, vv), Q = s->pointAt(u.hi, vv);
        worstA = std::max(worstA, std::min(offCircle(P, 5, 0), offCircle(P, 3, 4)));
        worstB = std::max(worstB, std::min(offCircle(Q, 5, 0), offCircle(Q, 3, 4)));
    }
    EXPECT_LT(worstA, 10 * tol);
    EXPECT_LT(worstB, 10 * tol);
}

TEST(CurveSetSurface, ArcLengthPairingOfOppositeCurvesDoesNotCross)
{
    // Two shallow arcs across the strip 0 <= x <= 10, running opposite ways.
    std::unique_ptr<NurbsSurf> a(arc(0, 0, 10, 0, 5, 20)), b(arc(10, 5, 0, 5, 5, -15));
    std::unique_ptr<NurbsSurf> s(surfaceBetweenCurves(a.get(), b.get(), 0.001, 0.3, 0.3, false, false, 1, 1, 0));
    ASSERT_NE(s, nullptr);
    const Interval u = *s->domain(0), v = *s->domain(1);
    // Along v both boundary rows advance in x the same way.
    for (int k = 0; k < 10; ++k) {
        const double v0 = v.lo + (v.hi - v.lo) * k / 10.0, v1 = v.lo + (v.hi - v.lo) * (k + 1) / 10.0;
        const double dA = s->pointAt(u.lo, v1)[0] - s->pointAt(u.lo, v0)[0];
        const double dB = s->pointAt(u.hi, v1)[0] - s->pointAt(u.hi, v0)[0];
        EXPECT_GT(dA * dB, 0.0) << k;
    }
}

TEST(CurveSetSurface, HermiteBezierAndAlignment)
{
    ZQ::List<Vector> s2, e2, s3;
    s2.append(Vector(0, 0, 0));
    s2.append(Vector(3, 0, 0));
    e2.append(Vector(1, 1, 0));
    e2.append(Vector(0, 3, 0));
    s3 = s2;
    s3.append(Vector(0, 0, 0));
    EXPECT_EQ(hermiteBezier(&s2, &s3), nullptr);
    std::unique_ptr<NurbsSurf> c(hermiteBezier(&s2, &e2));
    ASSERT_NE(c, nullptr);
    // A cubic Hermite segment: its end derivatives are the given ones.
    Vector **d = c->derivatives(1, 0.0, 0.0);
    EXPECT_NEAR(d[1][0][0], 3.0, 1e-12);
    d = c->derivatives(1, 1.0, 0.0);
    EXPECT_NEAR(d[1][0][1], 3.0, 1e-12);

    std::unique_ptr<NurbsSurf> a(arc(0, 0, 10, 0, 5, 20)), b(arc(10, 5, 0, 5, 5, -15));
    alignCurvePair(a.get(), b.get());
    EXPECT_GT(b->endPoint()[0], b->startPoint()[0]);
}
