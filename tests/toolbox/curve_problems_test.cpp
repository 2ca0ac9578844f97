#include "toolbox/curve_problems.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "containers/vector.h"
#include "nurbs/circular_arc.h"
#include "nurbs/curvature_integral.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"

namespace {

NurbsSurf *arcAbout(double r, double fromDeg, double toDeg)
{
    const double a = fromDeg * M_PI / 180.0, b = toDeg * M_PI / 180.0;
    const double A[3] = {r * std::cos(a), r * std::sin(a), 0}, B[3] = {r * std::cos(b), r * std::sin(b), 0};
    const double C[3] = {0, 0, 0};
    return arcFromCentre(A, B, C, true);
}

double curvatureAt(NurbsSurf *c, double t)
{
    Vector **d = c->derivatives(2, t, 0.0);
    return curvatureFromDerivatives(Vector(d[1][0][0], d[1][0][1], d[1][0][2]),
                                    Vector(d[2][0][0], d[2][0][1], d[2][0][2]));
}

}  // namespace

TEST(CurveProblems, LargestCurvatureTable)
{
    // An arc of the unit circle about its point (1, 0), stretched by 2 in x: part of the
    // ellipse with a = 2, b = 1, whose largest curvature a / b^2 = 2 lies inside the arc.
    std::unique_ptr<NurbsSurf> ellipse(arcAbout(1.0, -60.0, 60.0));
    for (int i = 0; i < ellipse->nuCtrlPts(); ++i) {
        Vector P = ellipse->cartesianControlPointValue(i, 0);
        P[0] *= 2.0;
        ellipse->setCartesianControlPointAt(i, 0, P);
    }
    std::unique_ptr<NurbsSurf> circle(arcAbout(5.0, 10.0, 100.0));
    std::unique_ptr<NurbsSurf> line(makeLineCurve(Vector(0, 0, 0), Vector(3, 4, 0)));
    struct Case {
        NurbsSurf *curve;
        double expected, tol;
    } cases[] = {{ellipse.get(), 2.0, 1e-3}, {circle.get(), 0.2, 1e-9}, {line.get(), 0.0, 1e-12}};
    for (const Case &c : cases) {
        EXPECT_NEAR(maxCurveCurvature(c.curve), c.expected, c.tol);
        EXPECT_LE(sampledMaxCurvature(c.curve), c.expected + c.tol);
    }
}

TEST(CurveProblems, CurveMatchG2FlattensBothEnds)
{
    const Vector P0(0, 0, 0), T0(1, 1, 0), P1(10, 0, 0), T1(1, -1, 0);
    std::unique_ptr<NurbsSurf> c(curveMatchG2(&P0, &T0, 0.0, &P1, &T1, 0.0, nullptr, nullptr));
    EXPECT_LT(curvatureAt(c.get(), 0.0), 1e-6);
    EXPECT_LT(curvatureAt(c.get(), 1.0), 1e-6);
    // The ends and their neighbours stay.
    EXPECT_LT(norm(vectorDifference(c->cartesianControlPointValue(1, 0), Vector(1, 1, 0))), 1e-12);
    EXPECT_LT(norm(vectorDifference(c->cartesianControlPointValue(4, 0), Vector(9, 1, 0))), 1e-12);
}

TEST(CurveProblems, CurveMatchG2ReturnsThePlaneProjectedPoints)
{
    // The start tangent leaves the plane z = 0 that holds the moved point: the curve handed
    // back must be the one the objective measured, with the point in its plane.
    const Vector P0(0, 0, 0), T0(1, 0, 0.5), P1(10, 0, 0), T1(1, 0, -0.5), N(0, 0, 1);
    std::unique_ptr<NurbsSurf> c(curveMatchG2(&P0, &T0, 0.05, &P1, &T1, 0.05, &N, &N));
    EXPECT_NEAR(c->cartesianControlPointValue(2, 0)[2], 0.0, 1e-12);
    EXPECT_NEAR(c->cartesianControlPointValue(3, 0)[2], 0.0, 1e-12);
}

TEST(CurveProblems, MinimalCurvatureCubicDoesNotBendMoreThanItsStart)
{
    // A quarter circle's ends and tangents.
    const Vector P0(5, 0, 0), T0(0, 1, 0), P1(0, 5, 0), T1(-1, 0, 0);
    std::unique_ptr<NurbsSurf> c(minimalCurvatureCubic(&P0, &T0, &P1, &T1));
    ASSERT_EQ(c->nuCtrlPts(), 4);
    // The start cubic with factors 0.28.
    NurbsSurf start(*c);
    const double L = std::sqrt(50.0);
    start.setControlPoint(1, 0, Vector(5, 0.28 * L, 0));
    start.setControlPoint(2, 0, Vector(0.28 * L, 5, 0));
    EXPECT_LE(maxCurveCurvature(c.get()), maxCurveCurvature(&start) + 1e-12);
    EXPECT_LT(norm(vectorDifference(c->startPoint(), P0)), 1e-12);
    EXPECT_LT(norm(vectorDifference(c->endPoint(), P1)), 1e-12);
}

TEST(CurveProblems, InversePlaneCut)
{
    std::unique_ptr<NurbsSurf> circle(arcAbout(5.0, 0.0, 90.0));
    const Vector Q(5 * std::cos(M_PI / 6), 5 * std::sin(M_PI / 6), 0);
    double t = -1.0;
    EXPECT_TRUE(inversePlaneCut(circle.get(), Q, t));
    EXPECT_LT(norm(vectorDifference(circle->pointAt(t, 0.0), Q)), 1e-4);

    // Points 1 beyond either end of a segment lie in no normal plane of it.
    std::unique_ptr<NurbsSurf> line(makeLineCurve(Vector(0, 0, 0), Vector(10, 0, 0)));
    for (const Vector &P : {Vector(-1, 0, 0), Vector(11, 0, 0)}) {
        double s = 0.5;
        EXPECT_FALSE(inversePlaneCut(line.get(), P, s)) << P;
    }
}
