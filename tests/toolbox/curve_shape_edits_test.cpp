/*
 * Tests curve shape checks and edits: nearly constant curvature, span counting, moving control
 * points by a parameter-value profile, bending along a direction, resampling into a new curve, and
 * finding and bridging ranges of a surface edge that turns away. Curves come from cubic() and the
 * support makers and are deleted by the test. The edge-range tests run inside a scratch debug
 * directory and capture stdout, checking both what bridgeTwistedEdgeRanges prints and what it
 * writes to hermite.out.
 */
#include "toolbox/curve_shape_edits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "containers/vector.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"
#include "support/debug_dir.h"

using nurbs_test::makeCircle;
using nurbs_test::makeCurve;

namespace {

NurbsSurf *cubic(const std::vector<Vector> &pts)
{
    const int n = int(pts.size());
    std::vector<double> k(4, 0.0);
    // The knot vector is four zeros, then 1 to n - 4, then four copies of n - 3, which makes n + 4
    // knots and n - 3 spans. Four points give {0,0,0,0,1,1,1,1} with one span; six points give
    // three spans.
    for (int i = 1; i < n - 3; ++i)
        k.push_back(double(i));
    k.insert(k.end(), 4, double(n - 3));
    return makeCurve(k, 3, pts);
}

}  // namespace

TEST(CurveShapeChecks, ConstantCurvatureAndSpanCount)
{
    NurbsSurf *circle = makeCircle(2.0);
    // A circle and a straight line have curvature that never changes, so both count as nearly
    // constant.
    EXPECT_TRUE(hasNearlyConstantCurvature(circle));
    NurbsSurf *line = cubic({Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(3, 0, 0)});
    EXPECT_TRUE(hasNearlyConstantCurvature(line));
    // A quarter ellipse with half axes 2 and 1 (rational quadratic): curvature from 2 to 1/4.
    const double h = std::sqrt(0.5);
    // The weight √0.5 on the middle point is what turns this quadratic into an exact quarter
    // ellipse rather than a parabola.
    NurbsSurf *ellipse = makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(2, 0, 0), Vector(2, 1, 0), Vector(0, 1, 0)}, {1, h, 1});
    EXPECT_FALSE(hasNearlyConstantCurvature(ellipse));
    NurbsSurf *threeSpans = cubic({Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 0), Vector(3, 1, 0), Vector(4, 0, 0),
                                   Vector(5, 1, 0)});
    EXPECT_EQ(spanCount(threeSpans), 3);
    // The circle from makeCircle is expected to consist of four spans.
    EXPECT_EQ(spanCount(circle), 4);
    for (NurbsSurf *c : {circle, line, ellipse, threeSpans})
        delete c;
}

TEST(DisplaceControlPointsByProfile, MovesAgainstTheDirectionAndNeedsTwoRecords)
{
    NurbsSurf *c = cubic({Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(3, 0, 0), Vector(4, 0, 0)});
    ZQ::Set<CParameterValuePair<double>> one;
    one.insert(CParameterValuePair<double>(0.5, 1.0));
    // A single record is refused, and the check below confirms that no control point moved.
    EXPECT_FALSE(displaceControlPointsByProfile(c, Vector(0, 1, 0), one));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(c->cartesianControlPointValue(i, 0)[1], 0.0);

    ZQ::Set<CParameterValuePair<double>> flat;
    flat.insert(CParameterValuePair<double>(0.0, 0.5));
    flat.insert(CParameterValuePair<double>(1.0, 0.5));
    // A profile of 0.5 at both ends moves every control point by 0.5 against d = (0, 1, 0), to y =
    // -0.5.
    EXPECT_TRUE(displaceControlPointsByProfile(c, Vector(0, 1, 0), flat));
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(c->cartesianControlPointValue(i, 0)[1], -0.5, 1e-9) << i;
    delete c;

    // Bending: ends stay, the control point at half the length moves one unit against d.
    NurbsSurf *b = cubic({Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(3, 0, 0), Vector(4, 0, 0)});
    double tHalf = -1.0;
    // The curve is straight with evenly spaced points over parameters 0 to 2, so half its length
    // lies at t = 1 and at control point 2, which moves one unit to z = -1.
    EXPECT_TRUE(bendCurveAlongDirection(b, Vector(0, 0, 1), tHalf, 0.0, 1.0, 0.0));
    EXPECT_NEAR(tHalf, 1.0, 1e-3);
    EXPECT_NEAR(b->cartesianControlPointValue(0, 0)[2], 0.0, 1e-9);
    EXPECT_NEAR(b->cartesianControlPointValue(4, 0)[2], 0.0, 1e-9);
    EXPECT_NEAR(b->cartesianControlPointValue(2, 0)[2], -1.0, 1e-3);
    // Neighbour control point 1 follows the bend part way, below zero in z.
    EXPECT_LT(b->cartesianControlPointValue(1, 0)[2], 0.0);
    delete b;
}

TEST(ResampleCurve, OpenCurveEndsOnItsEndPointAndClosedCurveCloses)
{
    NurbsSurf *open = cubic({Vector(0, 0, 0), Vector(1, 2, 0), Vector(3, 2, 1), Vector(4, 0, 0), Vector(6, 1, 0)});
    NurbsSurf *r = resampleCurve(open, 3, 8);
    ASSERT_NE(r, nullptr);
    EXPECT_LT(norm(vectorDifference(r->endPoint(), open->endPoint())), 1e-9);
    EXPECT_LT(norm(vectorDifference(r->startPoint(), open->startPoint())), 1e-9);
    // With 0 as the last argument, no curve is produced.
    EXPECT_EQ(resampleCurve(open, 3, 0), nullptr);
    delete r;
    delete open;

    NurbsSurf *circle = makeCircle(1.0);
    NurbsSurf *c = resampleCurve(circle, 3, 8);
    ASSERT_NE(c, nullptr);
    // Resampling a closed circle gives a cyclic curve that still starts at (1, 0, 0).
    EXPECT_EQ(c->uKnots->endCondition, knots::CyclicEnd);
    EXPECT_LT(norm(vectorDifference(c->evalPoint(c->startU(), 0.0), Vector(1, 0, 0))), 1e-9);
    delete c;
    delete circle;
}

namespace {

// Two rows of 12 control points (degree 1 across): row 0 straight along x, row 1 along x with a
// stretch in the middle turning in the xy plane.
NurbsSurf *twistedStrip(int first, int last)
{
    const knots u(11, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    const knots v(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *S = new NurbsSurf(&u, &v);
    for (int i = 0; i < 12; ++i) {
        S->setControlPoint(i, 0, Vector(i, 0, 0));
        // Points first to last of row 1 are raised by 2.5 in y. twistedStrip(20, 20) raises none,
        // since the indices stop at 11, so the strip is flat.
        const double bump = (i >= first && i <= last) ? 2.5 : 0.0;
        S->setControlPoint(i, 1, Vector(i, 1 + bump, 0));
    }
    return S;
}

}  // namespace

TEST(BridgeTwistedEdgeRanges, ExtrusionHasNoRangeAndRangesCloseAtTheEnd)
{
    debugdir::ScratchDir dir("hermite");
    // Debug output goes to the scratch directory while the guard lives, so hermite.out is read
    // back from there.
    debugdir::DebugDirGuard guard(dir.path.c_str());
    NurbsSurf *flat = twistedStrip(20, 20);
    testing::internal::CaptureStdout();
    bridgeTwistedEdgeRanges(flat, Vector(3, 0, 0));  // not a unit vector
    // The flat strip yields an empty range list in the printout and an empty hermite.out.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "list of ranges=\n\n");
    EXPECT_EQ(debugdir::fileText(dir.path + "/hermite.out"), "");
    delete flat;

    // A bump in the last control points of the v-end edge: the range is still open after the
    // last sample and is closed there; r of length 5 gives finite angles.
    NurbsSurf *S = twistedStrip(9, 11);
    ZQ::List<Interval> params, indices;
    // The direction (5, 0, 0) has length 5, which, per the comment above, keeps the range's angles
    // finite.
    twistedEdgeRanges(S, Vector(5, 0, 0), params, indices);
    ASSERT_EQ(params.count, 1);
    EXPECT_TRUE(std::isfinite(params.items[0].lo));
    // The range reaches the edge's end: parameter 1 and control point index 11.
    EXPECT_DOUBLE_EQ(params.items[0].hi, 1.0);
    EXPECT_DOUBLE_EQ(indices.items[0].hi, 11.0);
    EXPECT_LE(indices.items[0].lo, 9.0);
    delete S;

    // A bump in the middle: one range, a bridge written and row 1 pulled towards it.
    NurbsSurf *M = twistedStrip(5, 6);
    const Vector before = M->cartesianControlPointValue(5, 1);
    testing::internal::CaptureStdout();
    bridgeTwistedEdgeRanges(M, Vector(2, 0, 0));
    const std::string out = testing::internal::GetCapturedStdout();
    // rfind from position 0 checks that the output starts with a non-empty range list.
    EXPECT_EQ(out.rfind("list of ranges=\n[", 0), 0u) << out;
    EXPECT_NE(debugdir::fileText(dir.path + "/hermite.out").find("GeoObject"), std::string::npos);
    // Row 1's raised point 5 is pulled back down in y, toward row 0.
    EXPECT_LT(M->cartesianControlPointValue(5, 1)[1], before[1]);
    delete M;
}
