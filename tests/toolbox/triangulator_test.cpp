#include "toolbox/triangulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "toolbox/curve_helpers.h"

namespace {

// A closed polygon as the triangulator's input: its points and the segments (i, i+1 mod n).
TriangulatorIn polygonInput(const std::vector<double> &xy)
{
    TriangulatorIn in;
    in.points = xy;
    const int n = static_cast<int>(xy.size() / 2);
    for (int i = 0; i < n; ++i) {
        in.segments.push_back(i);
        in.segments.push_back((i + 1) % n);
    }
    return in;
}

double signedArea(const std::vector<double> &xy, int a, int b, int c)
{
    return 0.5 * ((xy[2 * b] - xy[2 * a]) * (xy[2 * c + 1] - xy[2 * a + 1]) -
                  (xy[2 * b + 1] - xy[2 * a + 1]) * (xy[2 * c] - xy[2 * a]));
}

using toolbox_test::shoelace;

// Every triangle counter-clockwise with a positive area; answers the area sum.
double checkTriangles(const TriangulatorOut &out)
{
    double sum = 0.0;
    for (int t = 0; t < out.numberOfTriangles(); ++t) {
        const int a = out.triangles[3 * t], b = out.triangles[3 * t + 1], c = out.triangles[3 * t + 2];
        EXPECT_TRUE(a >= 0 && a < out.numberOfPoints() && b >= 0 && b < out.numberOfPoints() &&
                    c >= 0 && c < out.numberOfPoints());
        const double area = signedArea(out.points, a, b, c);
        EXPECT_GT(area, 0.0) << "triangle " << t;
        sum += area;
    }
    return sum;
}

struct PolygonCase {
    const char *name;
    std::vector<double> xy;
};

TEST(Triangulator, PolygonsGiveNMinusTwoCounterClockwiseTriangles)
{
    const std::vector<PolygonCase> cases = {
        {"convex", {0, 0, 2, 0, 3, 1, 2, 2, 0, 2, -1, 1}},
        {"L", {0, 0, 2, 0, 2, 1, 1, 1, 1, 2, 0, 2}},
        {"comb", {0, 0, 5, 0, 5, 3, 4, 3, 4, 1, 3, 1, 3, 3, 2, 3, 2, 1, 1, 1, 1, 3, 0, 3}},
        {"clockwise", {0, 0, 0, 2, 1, 3, 2, 2, 2, 0}},
    };
    for (const PolygonCase &c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.xy.size() / 2);
        TriangulatorOut out;
        ASSERT_EQ(triangulate("zp", polygonInput(c.xy), out), 0);
        EXPECT_EQ(out.numberOfPoints(), n);
        EXPECT_EQ(out.numberOfTriangles(), n - 2);
        EXPECT_EQ(out.numberOfSegments(), n);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(out.inputIndex[i], i);
            EXPECT_EQ(out.points[2 * i], c.xy[2 * i]);
            EXPECT_EQ(out.points[2 * i + 1], c.xy[2 * i + 1]);
        }
        EXPECT_NEAR(checkTriangles(out), std::fabs(shoelace(c.xy)), 1e-12);
    }
}

TEST(Triangulator, HoleRemovesItsRegionAndNestingKeepsAnIsland)
{
    // Outer square 4x4, inner square 2x2, a 1x1 island inside the inner square.
    const std::vector<double> xy = {0, 0, 4, 0, 4, 4, 0, 4,  1, 1, 3, 1, 3, 3, 1, 3,
                                    1.5, 1.5, 2.5, 1.5, 2.5, 2.5, 1.5, 2.5};
    TriangulatorIn in;
    in.points = xy;
    for (int loop = 0; loop < 3; ++loop)
        for (int k = 0; k < 4; ++k) {
            in.segments.push_back(4 * loop + k);
            in.segments.push_back(4 * loop + (k + 1) % 4);
        }
    TriangulatorOut out;
    // Parity alone: the ring and the island.
    ASSERT_EQ(triangulate("zp", in, out), 0);
    EXPECT_NEAR(checkTriangles(out), 16.0 - 4.0 + 1.0, 1e-12);
    EXPECT_EQ(out.numberOfPoints(), 12);
    // A hole point in the island removes it as well.
    in.holes = {2.0, 2.0};
    ASSERT_EQ(triangulate("zp", in, out), 0);
    EXPECT_NEAR(checkTriangles(out), 12.0, 1e-12);
    // A hole point in the outer ring empties it.
    in.holes = {0.5, 0.5};
    ASSERT_EQ(triangulate("zp", in, out), 0);
    EXPECT_NEAR(checkTriangles(out), 1.0, 1e-12);
}

TEST(Triangulator, PointSetGivesItsConvexHull)
{
    // A 3x3 grid plus a repeated corner: 9 distinct points, 4 on the hull corners.
    TriangulatorIn in;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            in.points.push_back(i);
            in.points.push_back(j);
        }
    in.points.push_back(2.0);
    in.points.push_back(2.0);
    TriangulatorOut out;
    ASSERT_EQ(triangulate("z", in, out), 0);
    EXPECT_EQ(out.numberOfPoints(), 10);
    EXPECT_EQ(out.inputIndex[9], 8);  // the repeat keeps the first index
    EXPECT_EQ(out.numberOfTriangles(), 8);
    EXPECT_EQ(out.numberOfSegments(), 0);
    for (int v : out.triangles) EXPECT_NE(v, 9);
    EXPECT_NEAR(checkTriangles(out), 4.0, 1e-12);
}

TEST(Triangulator, AreaRefinementMeetsTheBoundWithinTheBudget)
{
    const TriangulatorIn square = polygonInput({0, 0, 1, 0, 1, 1, 0, 1});
    TriangulatorOut out;
    ASSERT_EQ(triangulate("zpa0.16666667S20", square, out), 0);
    EXPECT_GT(out.numberOfPoints(), 4);
    EXPECT_LE(out.numberOfPoints() - 4, 20);
    for (int i = 4; i < out.numberOfPoints(); ++i) EXPECT_EQ(out.inputIndex[i], -1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out.inputIndex[i], i);
    EXPECT_NEAR(checkTriangles(out), 1.0, 1e-12);
    for (int t = 0; t < out.numberOfTriangles(); ++t)
        EXPECT_LE(signedArea(out.points, out.triangles[3 * t], out.triangles[3 * t + 1],
                             out.triangles[3 * t + 2]),
                  0.16666667);
    // The boundary is split into constrained pieces that still cover its length.
    double length = 0.0;
    for (int s = 0; s < out.numberOfSegments(); ++s) {
        const int a = out.segments[2 * s], b = out.segments[2 * s + 1];
        length += std::hypot(out.points[2 * b] - out.points[2 * a],
                             out.points[2 * b + 1] - out.points[2 * a + 1]);
    }
    EXPECT_NEAR(length, 4.0, 1e-12);

    // Same input, same output.
    TriangulatorOut again;
    ASSERT_EQ(triangulate("zpa0.16666667S20", square, again), 0);
    EXPECT_EQ(again.points, out.points);
    EXPECT_EQ(again.triangles, out.triangles);
    EXPECT_EQ(again.segments, out.segments);

    // A bound far out of reach stops at the budget and still succeeds.
    ASSERT_EQ(triangulate("zpa0.00001000S20", square, out), 0);
    EXPECT_GE(out.numberOfPoints() - 4, 1);
    EXPECT_LE(out.numberOfPoints() - 4, 20);
    EXPECT_NEAR(checkTriangles(out), 1.0, 1e-12);
}

TEST(Triangulator, BadInputAndSwitchesAnswerMinusOne)
{
    const TriangulatorIn square = polygonInput({0, 0, 1, 0, 1, 1, 0, 1});
    TriangulatorIn nan = square;
    nan.points[3] = std::nan("");
    TriangulatorIn outOfRange = square;
    outOfRange.segments[5] = 4;
    TriangulatorIn twoPoints = polygonInput({0, 0, 1, 0});
    struct BadCase {
        const char *name;
        const char *switches;
        const TriangulatorIn &in;
    };
    const std::vector<BadCase> cases = {
        {"NaN coordinate", "zp", nan},
        {"segment index out of range", "zp", outOfRange},
        {"two points with p", "zp", twoPoints},
        {"zero area bound", "zpa0.00000000S8", square},
        {"unknown letter", "zpq", square},
        {"area without number", "zpaS8", square},
        {"count without digits", "zpa0.5S", square},
        {"letter twice", "zpp", square},
        {"null switches", nullptr, square},
    };
    for (const BadCase &c : cases) {
        SCOPED_TRACE(c.name);
        TriangulatorOut out;
        out.triangles = {0, 1, 2};
        EXPECT_EQ(triangulate(c.switches, c.in, out), -1);
        EXPECT_EQ(out.numberOfTriangles(), 0);
        EXPECT_EQ(out.numberOfPoints(), 0);
    }
}

TEST(Triangulator, ZeroLengthSegmentsAreSkipped)
{
    TriangulatorIn in = polygonInput({0, 0, 1, 0, 1, 1, 0, 1});
    in.segments.push_back(2);
    in.segments.push_back(2);
    TriangulatorOut out;
    ASSERT_EQ(triangulate("zp", in, out), 0);
    EXPECT_EQ(out.numberOfTriangles(), 2);
    EXPECT_EQ(out.numberOfSegments(), 4);
}

TEST(Triangulator, FailuresInsideTheTriangulationComeBackAsMinusOne)
{
    const TriangulatorIn square = polygonInput({0, 0, 1, 0, 1, 1, 0, 1});
    for (TriangulatorFault fault : {TriangulatorFault::KernelFailure,
                                    TriangulatorFault::StdException,
                                    TriangulatorFault::UnknownException}) {
        TriangulatorOut out;
        EXPECT_EQ(triangulate("zpa0.1", square, out, fault), -1);
        EXPECT_EQ(out.numberOfPoints(), 0);
        EXPECT_EQ(out.numberOfTriangles(), 0);
    }
}

}  // namespace

TEST(Triangulator, PolygonsWithoutAreaGiveNoTriangles)
{
    // Coincident and collinear polygon points span no face: no triangle, and no crash.
    const std::vector<std::vector<double>> cases = {
        {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5},
        {0.0, 0.0, 1.0, 0.0, 2.0, 0.0},
    };
    for (const auto &xy : cases) {
        TriangulatorOut out;
        ASSERT_EQ(triangulate("zp", polygonInput(xy), out), 0);
        EXPECT_EQ(out.numberOfTriangles(), 0);
    }
}

// The area bound holds at sharp corners too: the fan of triangles round a corner of 60 degrees
// or less is refined like every other part of the domain, and the refinement still ends within
// its point budget.
TEST(Triangulator, AreaBoundHoldsAtSharpCorners)
{
    const double degree = 3.14159265358979323846 / 180.0;
    struct WedgeCase {
        const char *name;
        double angleDegrees;
        const char *switches;
        double maxArea;
        int budget;
    };
    // Two sides of length 1 at the sharp corner; the bound is a twentieth of the wedge's area.
    const WedgeCase cases[] = {
        {"60 degrees", 60.0, "zpa0.0216506", 0.0216506, 100000},
        {"60 degrees with a budget", 60.0, "zpa0.0216506S200", 0.0216506, 200},
        {"1 degree", 1.0, "zpa0.00043631", 0.00043631, 100000},
    };
    for (const WedgeCase &c : cases) {
        SCOPED_TRACE(c.name);
        const double a = c.angleDegrees * degree;
        const TriangulatorIn wedge = polygonInput({0, 0, 1, 0, std::cos(a), std::sin(a)});
        TriangulatorOut out;
        ASSERT_EQ(triangulate(c.switches, wedge, out), 0);
        EXPECT_LE(out.numberOfPoints() - 3, c.budget);
        EXPECT_NEAR(checkTriangles(out), 0.5 * std::sin(a), 1e-12);
        double largest = 0.0;
        for (int t = 0; t < out.numberOfTriangles(); ++t)
            largest = std::max(largest, signedArea(out.points, out.triangles[3 * t], out.triangles[3 * t + 1],
                                                   out.triangles[3 * t + 2]));
        EXPECT_LE(largest, c.maxArea);
    }
}
