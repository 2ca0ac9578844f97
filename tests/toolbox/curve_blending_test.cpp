#include "toolbox/curve_blending.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "containers/vector.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"

using nurbs_test::makeCurve;

namespace {

// The closed cubic of a periodic uniform curve over a hexagon, cut open at its seam: clamped,
// uniform inside, first and last control points equal and smooth across the join.
NurbsSurf *closedUniformCubic()
{
    const knots k(5, 3, 0.0, 6.0, knots::CyclicEnd, knots::Uniform);
    NurbsSurf periodic(&k, nullptr);
    for (int i = 0; i < periodic.nuCtrlPts(); ++i) {
        const double a = 2 * M_PI * i / periodic.nuCtrlPts();
        periodic.setControlPoint(i, 0, Vector(2 * std::cos(a), std::sin(a), 0.1 * i));
    }
    return subSurface(&periodic, periodic.startU(), periodic.endU());
}

}  // namespace

TEST(PeriodicFromClosedCurve, ClosedUniformCubicBecomesPeriodicAndKeepsItsShape)
{
    NurbsSurf *C = closedUniformCubic();
    ASSERT_NE(C, nullptr);
    ASSERT_LT(norm(vectorDifference(C->startPoint(), C->endPoint())), 1e-12);
    NurbsSurf *R = periodicFromClosedCurve(C);
    ASSERT_NE(R, nullptr);
    EXPECT_EQ(R->uKnots->endCondition, knots::CyclicEnd);
    EXPECT_EQ(R->uKnots->p, 3);
    const double c0 = C->startU(), c1 = C->endU(), r0 = R->startU(), r1 = R->endU();
    for (int i = 0; i < R->uKnots->distinctCount; ++i) {
        if (R->uKnots->values[i] >= r0 && R->uKnots->values[i] <= r1) {
            EXPECT_EQ(R->uKnots->mult[i], 1);
        }
    }
    EXPECT_NEAR(r1 - r0, c1 - c0, 1e-12);
    for (int k = 0; k <= 60; ++k) {
        const double s = k / 60.0;
        const Vector a = C->evalPoint(c0 + s * (c1 - c0), 0.0), b = R->evalPoint(r0 + s * (r1 - r0), 0.0);
        EXPECT_LT(norm(vectorDifference(a, b)), 1e-9) << s;
    }
    delete R;
    delete C;
}

TEST(PeriodicFromClosedCurve, OpenOrLinearCurvesGiveNull)
{
    NurbsSurf *open = makeCurve({0, 0, 0, 0, 1, 1, 1, 1}, 3, {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 1, 0), Vector(3, 0, 0)});
    EXPECT_EQ(periodicFromClosedCurve(open), nullptr);
    NurbsSurf *polygon = makeCurve({0, 0, 1, 2, 3, 3}, 1, {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 0)});
    EXPECT_EQ(periodicFromClosedCurve(polygon), nullptr);
    delete open;
    delete polygon;
}

TEST(PeriodicFromClosedCurve, ARationalCircleOfQuarterArcsIsRefusedNotDistorted)
{
    // The circle of radius 5 made of four rational quarter arcs (double inner knots) is closed
    // but not smooth in its homogeneous form through the closing point: the extension past
    // its start does not repeat its last quarter, and a periodic form built from it would
    // leave the circle by about half a unit.  Null and one line instead.
    NurbsSurf *circle = nurbs_test::makeCircle(5.0);
    NurbsSurf *R = reinterpret_cast<NurbsSurf *>(1);
    testing::internal::CaptureStdout();
    R = periodicFromClosedCurve(circle);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(R, nullptr);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find("periodicFromClosedCurve: "), std::string::npos) << out;
    if (R && R != reinterpret_cast<NurbsSurf *>(1))
        delete R;
    delete circle;
}

TEST(BlendCurveControlPoints, MixesCartesianPointsAndRejectsDifferentCounts)
{
    NurbsSurf *A = makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0)}, {1, 2, 1});
    NurbsSurf *B = makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(0, 2, 0), Vector(1, 2, 0), Vector(2, 2, 0)});
    NurbsSurf *mid = blendCurveControlPoints(A, B, 0.5);
    ASSERT_NE(mid, nullptr);
    NurbsSurf *atA = blendCurveControlPoints(A, B, 0.0);
    ASSERT_NE(atA, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_LT(norm(vectorDifference(mid->cartesianControlPointValue(i, 0), Vector(i, 1, 0))), 1e-12);
        EXPECT_EQ(mid->controlPointAt(i, 0)[3], 1.0);
        EXPECT_EQ(atA->controlPointAt(i, 0)[3], 1.0);  // A's points, weights dropped
        EXPECT_LT(norm(vectorDifference(atA->cartesianControlPointValue(i, 0), Vector(i, 0, 0))), 1e-12);
    }
    NurbsSurf *longer = makeCurve({0, 0, 0, 0.5, 1, 1, 1}, 2, {Vector(0, 2, 0), Vector(1, 2, 0), Vector(2, 2, 0), Vector(3, 2, 0)});
    EXPECT_EQ(blendCurveControlPoints(A, longer, 0.5), nullptr);
    EXPECT_EQ(blendCurveControlPoints(longer, A, 0.5), nullptr);
    delete mid;
    delete atA;
    delete A;
    delete B;
    delete longer;
}
