/*
 * Tests small curve helpers: chord-length reknotting of degree-1 curves, splitting a B-spline
 * basis sum at an index, knot removal over a list of curves, growing a bounding box, and dumping
 * sampled curves to a point file that readPointFile reads back. Curves come from makeCurve with
 * explicit knots, degree and control points, and each test deletes what it creates.
 * dumpCurvesToFile reknots the curves it samples, and the dump test checks that side effect.
 */
#include "nurbs/curve_utilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "numerics/point_records.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs_test_support.h"
#include "support/debug_dir.h"
#include "nurbs_edit_support.h"

using edit_test::knotValues;

using nurbs_test::makeCurve;

namespace {

// A poly-line with legs 1, 2 and 3.
NurbsSurf *legs123()
{
    // Degree 1 through four points; the legs have lengths 1, 2 and 3.
    return makeCurve({0, 0, 1.0 / 3, 2.0 / 3, 1, 1}, 1,
                     {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 2, 0), Vector(4, 2, 0)});
}

}  // namespace

TEST(ChordLengthKnots, PolylineLegsBecomeKnots)
{
    NurbsSurf *c = legs123();
    // The knots become the running leg lengths 0, 1, 3, 6, with the end knots repeated.
    chordLengthKnots(c);
    EXPECT_EQ(knotValues(*c->uKnots), std::vector<double>({0, 0, 1, 3, 6, 6}));
    EXPECT_EQ(c->startU(), 0.0);
    EXPECT_EQ(c->endU(), 6.0);
    EXPECT_EQ(c->uKnots->uniformity, knots::NonUniform);
    // The points stay: the curve is now parametrised by arc length.
    EXPECT_TRUE(nearlyEqual(c->evalPoint(2.0, 0), Vector(1, 1, 0)));
    EXPECT_TRUE(nearlyEqual(c->evalPoint(6.0, 0), Vector(4, 2, 0)));
    delete c;
}

TEST(ChordLengthKnots, OtherCurvesUnchanged)
{
    NurbsSurf *cubic = makeCurve({0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3,
                                 {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 1, 0), Vector(3, 1, 0), Vector(5, 0, 0)});
    const std::vector<double> before = knotValues(*cubic->uKnots);
    // A cubic is not degree 1, so its knots stay as they are.
    chordLengthKnots(cubic);
    EXPECT_EQ(knotValues(*cubic->uKnots), before);
    delete cubic;
    // All points at one place: no knot vector of length 0 is made.
    NurbsSurf *point = makeCurve({0, 0, 0.5, 1, 1}, 1, {Vector(1, 1, 1), Vector(1, 1, 1), Vector(1, 1, 1)});
    chordLengthKnots(point);
    EXPECT_EQ(knotValues(*point->uKnots), std::vector<double>({0, 0, 0.5, 1, 1}));
    EXPECT_TRUE(point->uKnots->isHealthy);
    delete point;
    // Null is accepted and does nothing.
    chordLengthKnots(nullptr);
}

TEST(SplitBasisSum, LowAndHighParts)
{
    // A single cubic span on [0, 1], so the basis values are the Bernstein values; at t = 0.5 they
    // are 1/8, 3/8, 3/8, 1/8.
    knots bezier(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    struct Case {
        int k;
        double t, low, high;
    };
    // low sums the basis functions with index up to k and high sums the rest, as the first two
    // cases show.
    const Case cases[] = {
        {1, 0.5, 0.5, 0.5},     // B0 + B1 = 1/8 + 3/8
        {0, 0.5, 0.125, 0.875},
        {3, 0.3, 1.0, 0.0},     // k at the last control point: all low
        {7, 0.9, 1.0, 0.0},     // beyond it
        {-1, 0.2, 0.0, 1.0},
        {1, 0.0, 1.0, 0.0},
    };
    for (const Case &c : cases) {
        // Starting from -1 makes any output left unset fail the check.
        double low = -1, high = -1;
        splitBasisSum(&bezier, c.k, c.t, &low, &high);
        EXPECT_NEAR(low, c.low, 1e-15) << c.k << " " << c.t;
        EXPECT_NEAR(high, c.high, 1e-15) << c.k << " " << c.t;
    }
    // Quadratic with a double knot at 0.5; by partition of unity low + high must be 1 at every
    // sample.
    knots spline = nurbs_test::makeKnots({0, 0, 0, 0.3, 0.5, 0.5, 1, 1, 1}, 2);
    for (int i = 0; i <= 20; ++i) {
        double low = 0, high = 0;
        splitBasisSum(&spline, 2, i / 20.0, &low, &high);
        EXPECT_NEAR(low + high, 1.0, 1e-14) << i;
    }
}

TEST(RemoveKnotsOfCurves, RemovesAndReports)
{
    NurbsSurf *refined = makeCurve({0, 0, 0, 0, 1, 1, 1, 1}, 3,
                                   {Vector(0, 0, 0), Vector(1, 2, 0), Vector(2, -1, 1), Vector(3, 0, 0)});
    NurbsSurf *original = new NurbsSurf(*refined);
    // Inserting 0.5 twice adds two control points (4 to 6) without changing the shape.
    refined->insertKnot(0.5, 2, 0);
    // Quadratic whose interior knot 0.5 cannot be removed within 1e-9.
    NurbsSurf *stiff = makeCurve({0, 0, 0, 0.5, 1, 1, 1}, 2,
                                 {Vector(0, 0, 0), Vector(1, 3, 0), Vector(2, -3, 0), Vector(3, 0, 0)});
    ZQ::Array<CParametricGeometry *> list;
    list.append(refined);
    list.append(stiff);
    testing::internal::CaptureStdout();
    removeKnotsOfCurves(list, 1e-9);
    const std::string said = testing::internal::GetCapturedStdout();
    // The single line comes from the refined curve; the stiff curve prints nothing.
    EXPECT_EQ(said, "removed Knot 5 2 times\n");
    // Back to 4 control points, with the original shape at 11 samples.
    EXPECT_EQ(refined->nuCtrlPts(), 4);
    for (int i = 0; i <= 10; ++i)
        EXPECT_TRUE(nearlyEqual(refined->evalPoint(i / 10.0, 0), original->evalPoint(i / 10.0, 0)));
    EXPECT_EQ(stiff->nuCtrlPts(), 4);  // not removable: nothing printed for it
    delete refined;
    delete original;
    delete stiff;
}

TEST(ExtendBoundingBox, GrowsOrCopies)
{
    // From null the first call allocates the box with new[] and copies the input; later calls
    // widen it coordinate by coordinate.
    Vector *box = nullptr;
    const Vector first[2] = {Vector(0, 1, 2), Vector(1, 2, 3)};
    extendBoundingBox(&box, first);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(nearlyEqual(box[0], first[0]));
    EXPECT_TRUE(nearlyEqual(box[1], first[1]));
    const Vector second[2] = {Vector(-1, 1.5, 2), Vector(0.5, 5, 3)};
    extendBoundingBox(&box, second);
    // Coordinate-wise minimum and maximum of the two boxes.
    EXPECT_TRUE(nearlyEqual(box[0], Vector(-1, 1, 2)));
    EXPECT_TRUE(nearlyEqual(box[1], Vector(1, 5, 3)));
    delete[] box;
}

TEST(DumpCurvesToFile, TwoLinesAtThreeSamplesReadBackAsSixPoints)
{
    const debugdir::ScratchDir dir("dump");
    ASSERT_FALSE(dir.path.empty());
    const std::string path = dir.path + "/curves.out";
    // Old content, to show that the dump rewrites the file.
    std::ofstream(path) << "old content\n";
    NurbsSurf *a = legs123();  // re-knotted to [0, 6]: samples at arc lengths 0, 3, 6
    NurbsSurf *b = makeCurve({0, 0, 1, 1}, 1, {Vector(0.123456, 0, 0), Vector(0.123456, 1, 2)});
    // The null entry is skipped: two curves at three samples give six lines.
    NurbsSurf *curves[3] = {a, nullptr, b};
    ASSERT_TRUE(dumpCurvesToFile(curves, 3, path.c_str(), 3));
    // The dump reknotted a by chord length, so its samples at 0, 3 and 6 are (0,0,0), (1,2,0) and
    // (4,2,0).
    EXPECT_EQ(knotValues(*a->uKnots), std::vector<double>({0, 0, 1, 3, 6, 6}));

    const std::string text = debugdir::fileText(path);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);
    EXPECT_EQ(text.substr(0, text.find('\n')), "Point=[0,0,0] group=0 AbsErr=0 weight=1 dist2=1e+10");
    CMessPunktArray back;
    ASSERT_TRUE(readPointFile(back, path.c_str(), 1));
    ASSERT_EQ(back.count, 6);
    const Vector expected[6] = {Vector(0, 0, 0),        Vector(1, 2, 0),        Vector(4, 2, 0),
                                Vector(0.123456, 0, 0), Vector(0.123456, 0.5, 1), Vector(0.123456, 1, 2)};
    for (int k = 0; k < 6; ++k)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(back.items[k].Point[c], expected[k][c], 1e-5) << k;  // 5 significant digits
    // 0.123456 is written with 5 significant digits and reads back as 0.12346.
    EXPECT_EQ(back.items[3].Point[0], 0.12346);

    // Fewer than 2 samples: a message, nothing written.
    std::string said;
    testing::internal::CaptureStdout();
    // One sample is fewer than 2: the call returns false, prints a message and leaves the file
    // empty.
    EXPECT_FALSE(dumpCurvesToFile(curves, 3, path.c_str(), 1));
    said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("dumpCurvesToFile"), std::string::npos);
    EXPECT_EQ(debugdir::fileText(path), "");
    delete a;
    delete b;
}
