/*
 * Checks point projection onto curves and surfaces. A point on a curve is moved to the foot of a
 * target within given parameter bounds. Surface inversion from given or random starts is checked
 * against the clamped foot on a plane, and a curve inverts in one variable. Batch inversion
 * reports squared distances and flags, and a measurement subset gets its uv set. Last, a face
 * finds the loop curve nearest a point, with and without a uv hint that settles ties.
 */
#include "toolbox/point_projection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "containers/messpunkt.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_on_curve.h"
#include "toolbox/topology.h"
#include "face_fixtures.h"

TEST(CurvePointProjection, FootOnACurveAndAtItsBounds)
{
    NurbsSurf *line = makeLineCurve(Vector(0.0, 0.0, 0.0), Vector(2.0, 0.0, 0.0));
    struct Case {
        double x, y;      // target
        double lo, hi;    // bounds as passed
        double foot;      // expected parameter
    } cases[] = {
        {0.6, 0.3, 0.0, 1.0, 0.3},   // interior foot
        {3.0, 0.5, 0.0, 1.0, 1.0},   // beyond the end: the end parameter
        {-1.0, 0.0, 1.0, 0.0, 0.0},  // bounds given the wrong way round
        {1.8, 0.0, 0.0, 0.5, 0.5},   // clamped to a bound inside the domain
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh point at parameter 0.5, so no case starts from where the
        // last one ended.
        CPointOnCurve p(line, 0.5);
        const double target[3] = {c.x, c.y, 0.0};
        CCurvePointProjection projection(&p, target);
        projection.project(c.lo, c.hi);
        EXPECT_NEAR(p.parameter, c.foot, 1e-7) << c.x << " " << c.y;
        // The line maps parameter t to x = 2t; in the second case the distance is hypot(3 - 2,
        // 0.5), about 1.118.
        EXPECT_NEAR(p.position[0], 2.0 * c.foot, 1e-6);
        EXPECT_NEAR(projection.distance, std::hypot(c.x - 2.0 * c.foot, c.y), 1e-6);
    }
    delete line;
}

TEST(SurfPointInversion, InvertPointOnAPlane)
{
    NurbsSurf *plane = face_test::makeParameterPlane(0.0, 2.0, 0.0, 3.0);
    const Vector P(0.7, 1.9, 0.4);  // above the plane: the foot is (0.7, 1.9)
    double u = 1.0, v = 1.0;
    // With true the given u and v are the start; with false, as below, they are overwritten.
    EXPECT_TRUE(invertPoint(plane, P, u, v, true));
    EXPECT_NEAR(u, 0.7, 1e-9);
    EXPECT_NEAR(v, 1.9, 1e-9);

    double ur = -5.0, vr = -5.0;  // random start values overwrite both
    EXPECT_TRUE(invertPoint(plane, P, ur, vr, false));
    EXPECT_NEAR(ur, 0.7, 1e-9);
    EXPECT_NEAR(vr, 1.9, 1e-9);
    delete plane;
}

TEST(SurfPointInversion, RandomStartsStayInTheDomain)
{
    // Whatever range the run library's generator has, every random start lies in the domain, and
    // so does every inversion from one; targets spread over and beyond the patch.
    NurbsSurf *plane = face_test::makeParameterPlane(2.0, 5.0, -1.0, 0.5);
    // A fixed seed makes the random starts the same on every run.
    std::srand(12345);
    int outside = 0, inverted = 0;
    for (int k = 0; k < 200; ++k) {
        // Targets run from x = 1 to 5.975 and y = -1.5 to 0.9875, so many lie outside the patch.
        const Vector P(1.0 + 0.025 * k, -1.5 + 0.0125 * k, 0.1 * (k % 7));
        double u = -100.0, v = -100.0;
        randomStartParameters(plane, P, u, v, 10);
        outside += (u < 2.0 || u > 5.0 || v < -1.0 || v > 0.5) ? 1 : 0;
        double ui = 0.0, vi = 0.0;
        invertPoint(plane, P, ui, vi, false);
        outside += (ui < 2.0 || ui > 5.0 || vi < -1.0 || vi > 0.5) ? 1 : 0;
        // The plane maps uv straight to xy, so the expected foot is the target clamped to the
        // domain: k = 0 gives P = (1, -1.5) and foot (2, -1).
        const double footU = std::min(5.0, std::max(2.0, P[0])), footV = std::min(0.5, std::max(-1.0, P[1]));
        inverted += (std::fabs(ui - footU) < 1e-6 && std::fabs(vi - footV) < 1e-6) ? 1 : 0;
    }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(inverted, 200);
    delete plane;
}

TEST(SurfPointInversion, CurveHasOneVariableAndLeavesV)
{
    NurbsSurf *line = makeLineCurve(Vector(0.0, 0.0, 0.0), Vector(4.0, 0.0, 0.0));
    CSurfPointInversion problem(line);
    // A curve gives the problem a single unknown.
    EXPECT_EQ(problem.m_n, 1);
    double u = 0.5, v = 123.0;
    invertPoint(line, Vector(1.0, 2.0, 0.0), u, v, true);
    EXPECT_NEAR(u, 0.25, 1e-9);
    // The v argument is left as passed for a curve.
    EXPECT_EQ(v, 123.0);
    delete line;
}

TEST(SurfPointInversion, BatchAndSubset)
{
    NurbsSurf *plane = face_test::makeParameterPlane(0.0, 1.0, 0.0, 1.0);
    // The targets lie 1 above and 2 below the plane, so the squared distances are 1 and 4.
    const double a[3] = {0.2, 0.3, 1.0}, b[3] = {0.9, 0.1, -2.0};
    const double *points[2] = {a, b};
    double u[2] = {0.5, 0.5}, v[2] = {0.5, 0.5}, d2[2] = {0, 0};
    int flags[2] = {7, 7};
    testing::internal::CaptureStdout();
    invertPoints(plane, points, u, v, d2, flags, 2);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("fCount="), std::string::npos);
    EXPECT_NEAR(u[0], 0.2, 1e-9);
    EXPECT_NEAR(v[1], 0.1, 1e-9);
    EXPECT_NEAR(d2[0], 1.0, 1e-9);
    EXPECT_NEAR(d2[1], 4.0, 1e-9);
    // The flag of a point that inverted is reset from its preset 7 to 0.
    EXPECT_EQ(flags[0], 0);

    testing::internal::CaptureStdout();
    invertPoints(plane, points, u, v, d2, flags, 0);
    // With no points only the zero counts are printed.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "fCount=0 gCount=0\n");

    CMessPunktArray data;
    data.append(MessPunkt(Vector(0.4, 0.6, 0.5), Vector(0.5, 0.5)));
    CMessPunktSubset subset(data);
    subset.selectAll();
    // The stored uv (0.5, 0.5) is the start; inversion writes the foot (0.4, 0.6) back into the
    // point.
    EXPECT_TRUE(invertMessPunktSubset(plane, subset));
    EXPECT_NEAR(subset[0].uv[0], 0.4, 1e-9);
    EXPECT_NEAR(subset[0].uv[1], 0.6, 1e-9);
    delete plane;
}

TEST(NearestLoopCurve, FaceWithoutLoopsAndAPlainFace)
{
    // A face built with a null loop has no loops, so the lookup fails and sets both indices to -1.
    CFace bare(face_test::makeParameterPlane(0, 1, 0, 1), nullptr);
    int loop = 5, curve = 5;
    double dist = 0.0;
    EXPECT_FALSE(bare.nearestLoopCurve(CVertex<double, 3>(0.5, 0.5, 0.0), loop, curve, dist, nullptr, nullptr));
    EXPECT_EQ(loop, -1);
    EXPECT_EQ(curve, -1);
    EXPECT_EQ(bare.nearestCurve(CVertex<double, 3>(0.5, 0.5, 0.0), nullptr), nullptr);

    // A face built from the plane alone has a boundary loop, found as loop 0.
    CFace face(face_test::makeParameterPlane(0, 1, 0, 1));
    CPointOnCurve foot;
    ASSERT_TRUE(face.nearestLoopCurve(CVertex<double, 3>(1.2, 0.4, 0.0), loop, curve, dist, &foot, nullptr));
    EXPECT_EQ(loop, 0);
    // The target (1.2, 0.4) is 0.2 from the right edge x = 1, squared to 0.04.
    EXPECT_NEAR(dist, 0.04, 1e-9);  // squared sample distance without a hint
    EXPECT_NEAR(foot.position[0], 1.0, 1e-9);
    const CVertex<double, 2> hint(1.0, 0.4);
    ASSERT_TRUE(face.nearestLoopCurve(CVertex<double, 3>(1.2, 0.4, 0.0), loop, curve, dist, &foot, &hint));
    EXPECT_NEAR(dist, 0.2, 1e-6);  // the projected distance with one
    EXPECT_NEAR(foot.position[1], 0.4, 1e-6);
    EXPECT_EQ(face.nearestCurve(CVertex<double, 3>(1.2, 0.4, 0.0), nullptr), face.loops[0]->curveAt(curve));
}

TEST(NearestLoopCurve, TieGoesToTheCurveNearerTheHint)
{
    // The corner (1, 0) is as near to the bottom edge as to the right edge.
    CFace face(face_test::makeParameterPlane(0, 1, 0, 1));
    // P lies diagonally off the corner (1, 0), at the same distance, sqrt(0.02), from the bottom
    // and the right edge.
    const CVertex<double, 3> P(1.1, -0.1, 0.0);
    int loop = -1, curve = -1;
    double dist = 0.0;
    const CVertex<double, 2> nearBottom(0.5, 0.0), nearRight(1.0, 0.5);
    ASSERT_TRUE(face.nearestLoopCurve(P, loop, curve, dist, nullptr, &nearBottom));
    CParCurve *bottom = face.loops[0]->curveAt(curve);
    ASSERT_TRUE(face.nearestLoopCurve(P, loop, curve, dist, nullptr, &nearRight));
    CParCurve *right = face.loops[0]->curveAt(curve);
    EXPECT_NE(bottom, right);
    double s[2], e[2];
    bottom->uvStartPointInto(s);
    bottom->uvEndPointInto(e);
    EXPECT_NEAR(s[1], 0.0, 1e-12);
    // Both ends of the curve chosen with the bottom hint have v = 0, so it is the bottom edge.
    EXPECT_NEAR(e[1], 0.0, 1e-12);
}
