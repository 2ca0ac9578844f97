// Loop curves handed out as linked lists, loops projected onto another surface (across the seam
// of a closed one), loops matched sample by sample, and curve samples as surface parameters.

#include <gtest/gtest.h>

#include <cmath>

#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"
#include "support/capture_output.h"
#include "support/debug_dir.h"
#include "toolbox/face_fixtures.h"
#include "toolbox/loop_projection.h"
#include "toolbox/topology.h"

using namespace face_test;

namespace {

// Turns onCylinder's degree angles into radians.
const double kPi = 3.14159265358979323846;

// The exact cylinder of radius 1 around the z axis, z from 0 to 1: the rational circle in u
// (closed, u in [0, 1], angle 0 at both ends), straight in v.
NurbsSurf *makeCylinder()
{
    // The weight of the odd control points, which are the square's corners; it makes each
    // quadratic arc an exact quarter circle.
    const double h = std::sqrt(0.5);
    // The first and last control points coincide at (1, 0), which closes the surface in u at angle
    // 0.
    const double xy[9][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
    // The doubled knots at quarter steps split u into four quarter arcs: u = 0.25 lands at (0, 1),
    // angle 90 degrees.
    const knots u = nurbs_test::makeKnots({0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1}, 2);
    // Two control rows of degree one, so z runs linearly from row 0 to row 1.
    const knots v(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *s = new NurbsSurf(&u, &v);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 9; ++i)
            s->setControlPointWeighted(i, j, Vector(xy[i][0], xy[i][1], double(j)), i % 2 ? h : 1.0);
    s->rational = true;
    return s;
}

// For example onCylinder(90, 0.5) is (0, 1, 0.5) up to rounding.
Vector onCylinder(double degrees, double z)
{
    return Vector(std::cos(degrees * kPi / 180), std::sin(degrees * kPi / 180), z);
}


}  // namespace

TEST(LoopCurves, LinkedWithinEachLoop)
{
    NurbsSurf *plane = makeParameterPlane(0, 10, 0, 10);
    CFace face(plane);
    face.addInnerLoop(polygonLoop(plane, {{2, 2}, {4, 2}, {3, 4}}));
    face.ListOfCONS.append(uvSegment(plane, 6, 6, 7, 7));

    ZQ::List<CCONS *> hole = face.loopCurves(1);
    ASSERT_EQ(hole.count, 3);
    // Within a loop linkA gives the next curve and linkB the previous one, wrapping from the last
    // curve back to the first.
    EXPECT_EQ(hole[0]->linkA(), static_cast<CParametricGeometry *>(hole[1]));
    EXPECT_EQ(hole[0]->linkB(), static_cast<CParametricGeometry *>(hole[2]));
    EXPECT_EQ(hole[2]->linkA(), static_cast<CParametricGeometry *>(hole[0]));
    // Loop indices out of range, above or below, give an empty list.
    EXPECT_EQ(face.loopCurves(5).count, 0);
    EXPECT_EQ(face.loopCurves(-1).count, 0);

    // Clearing this link first means the null checked below shows allLoopCurves left the free
    // curve unlinked.
    face.ListOfCONS[0]->setLinkA(nullptr);
    ZQ::List<CCONS *> all = face.allLoopCurves(true);
    // Four outer sides, three hole curves and the one free curve.
    ASSERT_EQ(all.count, 4 + 3 + 1);
    // The outer loop closes on itself inside the flat list: its fourth curve links back to the
    // first.
    EXPECT_EQ(all[3]->linkA(), static_cast<CParametricGeometry *>(all[0]));
    EXPECT_EQ(all[7], face.ListOfCONS[0]);
    EXPECT_EQ(all[7]->linkA(), nullptr);  // free curves stay unlinked
    // Without free curves only the seven loop curves remain.
    EXPECT_EQ(face.allLoopCurves(false).count, 7);

    CLoop single;
    single.curves.append(uvSegment(plane, 0, 0, 1, 1));
    CFace one(makeParameterPlane(0, 1, 0, 1), &single);
    ZQ::List<CCONS *> self = one.loopCurves(0);
    // A one-curve loop links its curve to itself.
    EXPECT_EQ(self[0]->linkA(), static_cast<CParametricGeometry *>(self[0]));
    one.loops.clear();  // the loop is this test's
    single.curves.deleteAll();
}

TEST(LoopProjection, AcrossTheSeamOfAClosedSurface)
{
    NurbsSurf *cylinder = makeCylinder();
    ASSERT_TRUE(cylinder->isClosedU());
    // The seam at u = 0 and u = 1 lies at angle 0, between the first curve's end at 357 degrees
    // and the second's start at 3 degrees.
    NurbsSurf *first = makeLineCurve(onCylinder(300, 0.5), onCylinder(357, 0.5));
    NurbsSurf *second = makeLineCurve(onCylinder(3, 0.5), onCylinder(60, 0.5));
    ZQ::List<CParametricGeometry *> curves;
    curves.append(first);
    curves.append(second);
    CLoop *loop = nullptr;
    const std::string said = testsupport::captureStdout([&] { loop = projectLoop(cylinder, curves); });
    EXPECT_EQ(said.find("3dDist"), std::string::npos);
    // No gap is reported, but the loop's control point count is printed.
    EXPECT_NE(said.find("#num CtrlPts in Loop ="), std::string::npos);
    ASSERT_EQ(loop->numCurves(), 2);
    // The projected loop belongs to no face.
    EXPECT_EQ(loop->face, nullptr);
    const Vector e = loop->curves[0]->uvCurve()->endPoint(), s = loop->curves[1]->uvCurve()->startPoint();
    EXPECT_NEAR(s[0], e[0], 1e-9);  // moved by one period onto the first curve's side
    EXPECT_GT(s[0], 0.9);
    EXPECT_GT(loop->curves[1]->uvSamples[0][0], 0.9);  // and sampled there
    // the edges hold copies; the given curves stay with the caller
    EXPECT_NE(loop->curves[0]->edge->curve, first);
    delete loop;
    delete first;
    delete second;
    delete cylinder;
}

TEST(LoopProjection, GapsAreReported)
{
    debugdir::ScratchDir folder("gap");
    // Debug output goes to the scratch folder for the duration of the test, where gap.out is read
    // below.
    debugdir::DebugDirGuard guard(folder.path.c_str());
    NurbsSurf *cylinder = makeCylinder();
    NurbsSurf *first = makeLineCurve(onCylinder(300, 0.5), onCylinder(357, 0.5));
    // After first ends at 357 degrees, far starts at 180, a jump of about half the u period.
    NurbsSurf *far = makeLineCurve(onCylinder(180, 0.5), onCylinder(240, 0.5));   // r about 0.5
    NurbsSurf *near = makeLineCurve(onCylinder(250, 0.5), onCylinder(290, 0.5));  // r about 0.03
    ZQ::List<CParametricGeometry *> curves;
    curves.append(first);
    curves.append(far);
    CLoop *loop = nullptr;
    std::string said = testsupport::captureStdout([&] { loop = projectLoop(cylinder, curves); });
    // That gap is both printed and written as a record to the debug file.
    EXPECT_NE(said.find("projectLoop::3dDist ="), std::string::npos);
    const std::string record = debugdir::fileText(folder.path + "/gap.out");
    EXPECT_NE(record.find("GeoObject Begin"), std::string::npos);
    delete loop;

    ZQ::List<CParametricGeometry *> close;
    close.append(near);
    close.append(first);
    // Here near ends at 290 degrees and first starts at 300, a step small enough to draw no
    // message.
    said = testsupport::captureStdout([&] { loop = projectLoop(cylinder, close); });
    EXPECT_EQ(said.find("3dDist"), std::string::npos);
    delete loop;
    delete first;
    delete far;
    delete near;
    delete cylinder;
}

TEST(LoopMatching, SameBoundaryOnTwoSurfaces)
{
    // the same square on two planes with different parameter ranges
    NurbsSurf *a = makeParameterPlane(0, 4, 0, 4);
    // The planes map (u, v) to (u, v, 0), so the same uv square is the same 3D square despite the
    // larger range of b.
    NurbsSurf *b = makeParameterPlane(-2, 6, -2, 6);
    CLoop *la = squareLoop(a, 1, 1, 3, 3), *lb = squareLoop(b, 1, 1, 3, 3);
    ZQ::List<double> pairs;
    EXPECT_TRUE(matchLoopCurves(la, lb, pairs, 0.1));
    ASSERT_EQ(pairs.count % 4, 0);
    ASSERT_GE(pairs.count, 16);
    // Each match is four values, (u, v) on a then (u, v) on b; they agree because both planes use
    // the same map.
    for (int k = 0; k < pairs.count; k += 4) {
        EXPECT_NEAR(pairs[k], pairs[k + 2], 1e-6);
        EXPECT_NEAR(pairs[k + 1], pairs[k + 3], 1e-6);
    }

    CLoop *elsewhere = squareLoop(b, 4, 4, 5, 5);
    ZQ::List<double> none;
    // The square at (4, 4)-(5, 5) lies apart from la's square: no match, and nothing is appended.
    EXPECT_FALSE(matchLoopCurves(la, elsewhere, none, 0.1));
    EXPECT_EQ(none.count, 0);
    delete la;
    delete lb;
    delete elsewhere;
    delete a;
    delete b;
}

TEST(LoopMatching, CurveSamplesOnASurface)
{
    NurbsSurf *plane = makeParameterPlane(0, 4, 0, 4);
    NurbsSurf *line = makeLineCurve(Vector(0.5, 0.5, 0), Vector(3.5, 0.5, 0));  // length 3
    ZQ::List<double> out;
    EXPECT_TRUE(sampleCurveOnSurface(line, plane, out, 0.01));
    ASSERT_EQ(out.count, 3 * 16);
    // Triples of curve parameter, u and v, evenly spaced: k = 5 gives parameter 1/3 and u = 0.5 +
    // 1 = 1.5 on the line v = 0.5.
    for (int k = 0; k < 16; ++k) {
        EXPECT_NEAR(out[3 * k], k / 15.0, 1e-9);
        EXPECT_NEAR(out[3 * k + 1], 0.5 + 3.0 * k / 15.0, 1e-6);
        EXPECT_NEAR(out[3 * k + 2], 0.5, 1e-6);
    }
    delete line;
    delete plane;
}

TEST(LoopMatching, DistanceToALine)
{
    NurbsSurf *curve = makeLineCurve(Vector(0, 0, 0), Vector(4, 0, 0));
    CDistanceLineCurve problem(curve);
    problem.line = CLine(Vector(1.5, 2, 0), Vector(0, 1, 0));
    CDistanceLineCurve::setAxes(CPlane(Vector(1.5, 2, 0), Vector(0, 1, 0)), problem.axis1, problem.axis2);
    // Both axes are perpendicular to the line's direction y and to each other.
    EXPECT_NEAR(dotProduct(problem.axis1, Vector(0, 1, 0)), 0.0, 1e-12);
    EXPECT_NEAR(dotProduct(problem.axis2, problem.axis1), 0.0, 1e-12);
    problem.param[0] = 0.9;
    problem.minimize(problem.param, 20, 0);
    // The curve point nearest the vertical line through x = 1.5 is at 1.5 of length 4, parameter
    // 0.375, reached from the start 0.9.
    EXPECT_NEAR(problem.param[0], 1.5 / 4, 1e-6);
    delete curve;
}
