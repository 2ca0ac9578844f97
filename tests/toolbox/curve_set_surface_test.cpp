#include "toolbox/curve_set_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "containers/vector.h"
#include "numerics/interval.h"
#include "nurbs/circle_primitives.h"
#include "nurbs/circular_arc.h"
#include "nurbs/line_curve.h"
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
Vector p3(const Vector &v) { return Vector(v[0], v[1], v[2]); }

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

namespace {

NurbsSurf *segment(double ax, double ay, double az, double bx, double by, double bz)
{
    return makeLineCurve(Vector(ax, ay, az), Vector(bx, by, bz));
}

// Largest distance of the sampled surface from the zero set of f, and the box of the samples.
template <class F>
double worstOff(NurbsSurf *s, F f)
{
    const Interval u = *s->domain(0), v = *s->domain(1);
    double worst = 0.0;
    for (int i = 0; i <= 12; ++i)
        for (int j = 0; j <= 12; ++j)
            worst = std::max(worst, std::fabs(f(s->pointAt(u.lo + (u.hi - u.lo) * i / 12.0,
                                                           v.lo + (v.hi - v.lo) * j / 12.0))));
    return worst;
}

// Distance of P from the curve c, sampled densely.
double offCurve(NurbsSurf *c, const Vector &P)
{
    const Interval d = *c->domain(0);
    double best = 1e9;
    for (int k = 0; k <= 2000; ++k)
        best = std::min(best, norm(vectorDifference(p3(c->pointAt(d.lo + (d.hi - d.lo) * k / 2000.0, 0.0)), p3(P))));
    return best;
}

}  // namespace

TEST(CurveSetSurface, TwoCoaxialCirclesSpanTheirCone)
{
    // Straight rulings (no tangent lengths) between two sections of the cone
    // r = 5 - z / 2 lie on the cone, whichever pairing is asked: closed curves are
    // always cut by normal planes.
    for (bool byArcLength : {false, true}) {
        std::unique_ptr<NurbsSurf> a(circle(5.0, 0.0)), b(circle(3.0, 4.0));
        ZQ::List<CParametricGeometry *> set;
        set.append(a.get());
        set.append(b.get());
        std::unique_ptr<NurbsSurf> s(surfaceThroughCurveSet(&set, byArcLength, 0, false, 1, 1, 0.01, 0.0, 0.0, 0));
        ASSERT_NE(s, nullptr) << byArcLength;
        EXPECT_LT(worstOff(s.get(), [](const Vector &P) { return std::hypot(P[0], P[1]) - (5.0 - 0.5 * P[2]); }),
                  1e-2)
            << byArcLength;
        // The surface reaches both circles all the way round.
        const Interval u = *s->domain(0), v = *s->domain(1);
        for (double fv : {0.0, 0.25, 0.5, 0.75}) {
            const double vv = v.lo + fv * (v.hi - v.lo);
            const Vector P = s->pointAt(u.lo, vv), Q = s->pointAt(u.hi, vv);
            EXPECT_LT(std::min(offCircle(P, 5, 0), offCircle(P, 3, 4)), 0.1) << fv;
            EXPECT_LT(std::min(offCircle(Q, 5, 0), offCircle(Q, 3, 4)), 0.1) << fv;
        }
    }
}

TEST(CurveSetSurface, ChainAndSingleCurveSpanThePlaneBetweenThem)
{
    // Two pieces of the line y = z = 0 (the second given backwards) chain into one curve;
    // the line y = 4, z = 3 lies apart.  The surface is the plane z = 0.75 y over the
    // strip between them, reaching both ends.
    std::unique_ptr<NurbsSurf> a1(segment(0, 0, 0, 5, 0, 0)), a2(segment(10, 0, 0, 5, 0, 0));
    std::unique_ptr<NurbsSurf> b(segment(0, 4, 3, 10, 4, 3));
    for (bool byArcLength : {false, true}) {
        ZQ::List<CParametricGeometry *> set;
        set.append(a1.get());
        set.append(b.get());
        set.append(a2.get());
        std::unique_ptr<NurbsSurf> s(surfaceThroughCurveSet(&set, byArcLength, 0, false, 1, 1, 0.001, 0.0, 0.0, 0));
        ASSERT_NE(s, nullptr) << byArcLength;
        EXPECT_LT(worstOff(s.get(), [](const Vector &P) { return P[2] - 0.75 * P[1]; }), 1e-6) << byArcLength;
        double xMin = 1e9, xMax = -1e9, yMin = 1e9, yMax = -1e9;
        const Interval u = *s->domain(0), v = *s->domain(1);
        for (double fu : {0.0, 1.0})
            for (double fv : {0.0, 1.0}) {
                const Vector P = s->pointAt(u.lo + fu * (u.hi - u.lo), v.lo + fv * (v.hi - v.lo));
                xMin = std::min(xMin, P[0]);
                xMax = std::max(xMax, P[0]);
                yMin = std::min(yMin, P[1]);
                yMax = std::max(yMax, P[1]);
            }
        EXPECT_NEAR(xMin, 0.0, 1e-3) << byArcLength;
        EXPECT_NEAR(xMax, 10.0, 1e-3) << byArcLength;
        EXPECT_NEAR(yMin, 0.0, 1e-6) << byArcLength;
        EXPECT_NEAR(yMax, 4.0, 1e-6) << byArcLength;
    }
}

TEST(CurveSetSurface, CurveSetsWithoutTwoChainsGiveNothing)
{
    std::unique_ptr<NurbsSurf> c0(segment(0, 0, 0, 5, 0, 0)), c1(segment(5, 0, 0, 5, 5, 0)),
        c2(segment(0, 5, 0, 5, 5, 0));
    ZQ::List<CParametricGeometry *> set;
    EXPECT_EQ(surfaceThroughCurveSet(&set, true, 0, false, 1, 1, 0.01, 0.3, 0.3, 0), nullptr);
    set.append(c0.get());
    EXPECT_EQ(surfaceThroughCurveSet(&set, true, 0, false, 1, 1, 0.01, 0.3, 0.3, 0), nullptr);
    // Three curves that all chain into one (the last one given backwards).
    set.append(c1.get());
    set.append(c2.get());
    EXPECT_EQ(surfaceThroughCurveSet(&set, true, 0, false, 1, 1, 0.01, 0.3, 0.3, 0), nullptr);
}

TEST(CurveSetSurface, AlignmentTurnsCurvesToTheirPredecessorsAsTurned)
{
    // Parallel lines given with directions + - - +: the third is compared with the second
    // after the second has been turned, so all come out running along +x.  A line at a
    // right angle is left alone.
    const double dirs[] = {1, -1, -1, 1};
    std::vector<std::unique_ptr<NurbsSurf>> lines;
    ZQ::List<CParametricGeometry *> list;
    for (int i = 0; i < 4; ++i) {
        lines.emplace_back(dirs[i] > 0 ? segment(0, i, 0, 10, i, 0) : segment(10, i, 0, 0, i, 0));
        list.append(lines.back().get());
    }
    lines.emplace_back(segment(3, 10, 0, 3, 20, 0));
    list.append(lines.back().get());
    alignCurveDirections(list);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(lines[i]->startPoint()[0], 0.0, 1e-12) << i;
        EXPECT_NEAR(lines[i]->endPoint()[0], 10.0, 1e-12) << i;
    }
    EXPECT_NEAR(lines[4]->startPoint()[1], 10.0, 1e-12);
}

TEST(CurveSetSurface, G2RulingsByArcLengthStayOnTheCurvesAndDoNotCross)
{
    // Two arcs in the planes z = 0 and z = 5, the second longer and running backwards.
    const double a0[3] = {0, 0, 0}, a1[3] = {10, 0, 0}, ac[3] = {5, 20, 0};
    const double b0[3] = {12, 1, 5}, b1[3] = {-1, 1, 5}, bc[3] = {5.5, 21, 5};
    std::unique_ptr<NurbsSurf> a(arcFromCentre(a0, a1, ac, true)), b(arcFromCentre(b0, b1, bc, true));
    std::unique_ptr<NurbsSurf> s(surfaceBetweenCurves(a.get(), b.get(), 0.001, 0.3, 0.3, false, false, 2, 2, 0));
    ASSERT_NE(s, nullptr);
    const Interval u = *s->domain(0), v = *s->domain(1);
    double worstA = 0.0, worstB = 0.0;
    for (int k = 0; k <= 40; ++k) {
        const double vv = v.lo + (v.hi - v.lo) * k / 40.0;
        const Vector P = s->pointAt(u.lo, vv), Q = s->pointAt(u.hi, vv);
        worstA = std::max(worstA, std::min(offCurve(a.get(), P), offCurve(b.get(), P)));
        worstB = std::max(worstB, std::min(offCurve(a.get(), Q), offCurve(b.get(), Q)));
        // One boundary row on each curve.
        EXPECT_GT(std::fabs(P[2] - Q[2]), 4.9) << k;
    }
    EXPECT_LT(worstA, 0.01);
    EXPECT_LT(worstB, 0.01);
    // Every row across the rulings advances in x one way: neighbouring rulings never meet.
    for (double fu : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        const double uu = u.lo + fu * (u.hi - u.lo);
        double sign = 0.0;
        for (int k = 0; k < 20; ++k) {
            const double dx = s->pointAt(uu, v.lo + (v.hi - v.lo) * (k + 1) / 20.0)[0] -
                              s->pointAt(uu, v.lo + (v.hi - v.lo) * k / 20.0)[0];
            if (k == 0) sign = dx;
            EXPECT_GT(dx * sign, 0.0) << fu << " " << k;
        }
    }
}
