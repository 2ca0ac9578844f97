/*
 * Checks convexOutlineOfPoints and convexOutlineOfCurves. The result must be a closed degree-1
 * polygon whose control points are the hull vertices. The random test compares it with a
 * brute-force hull after adding exact repeats, near repeats 5e-7 apart and interior points, and
 * then checks that it turns the same way all round. Other tests check the start point relative to
 * the pivot, empty and two-point inputs, collinear points, projection onto a given plane, and
 * outlines built from line curves.
 */
#include "toolbox/convex_outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "containers/vector.h"
#include "numerics/interval.h"
#include "nurbs/knots.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"
#include "toolbox/curve_helpers.h"

namespace {

using nurbs_test::dist;
using toolbox_test::controlPoints;

double cross2(const Vector &o, const Vector &a, const Vector &b)
{
    // This is the z component of (a − o) × (b − o): positive when b lies left of o → a, and z is
    // ignored.
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
}

// The hull vertices of distinct planar points by brute force: p is a vertex when some other
// point q makes every remaining point lie strictly to the left of p -> q.
std::vector<Vector> bruteForceHull(const std::vector<Vector> &pts)
{
    std::vector<Vector> hull;
    for (size_t i = 0; i < pts.size(); ++i) {
        bool vertex = false;
        for (size_t j = 0; j < pts.size() && !vertex; ++j) {
            if (j == i)
                continue;
            bool allLeft = true;
            for (size_t k = 0; k < pts.size() && allLeft; ++k)
                if (k != i && k != j)
                    allLeft = cross2(pts[i], pts[j], pts[k]) > 1e-9;
            vertex = allLeft;
        }
        if (vertex)
            hull.push_back(pts[i]);
    }
    return hull;
}

}  // namespace

TEST(ConvexOutline, RandomPointsGiveExactlyTheBruteForceHull)
{
    // The fixed seed makes the same 140 points appear on every run.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coordinate(-5.0, 5.0);
    std::vector<Vector> distinct;
    for (int i = 0; i < 140; ++i)
        distinct.push_back(Vector(coordinate(random), coordinate(random), 2.0));
    ZQ::List<Vector> points;
    for (const Vector &p : distinct)
        points.append(p);
    // Exact repeats and points 5e-7 apart count once; points near the middle are inside.
    for (int i = 0; i < 40; ++i)
        points.append(distinct[(7 * i) % distinct.size()]);
    for (int i = 0; i < 10; ++i) {
        Vector p(distinct[(13 * i) % distinct.size()]);
        p[0] += 5e-7;
        points.append(p);
    }
    for (int i = 0; i < 10; ++i)
        points.append(Vector(0.1 * i, -0.05 * i, 2.0));
    ASSERT_EQ(points.size(), 200);
    std::unique_ptr<NurbsSurf> outline(convexOutlineOfPoints(points, nullptr));
    ASSERT_TRUE(outline);
    EXPECT_EQ(outline->uKnots->p, 1);
    EXPECT_EQ(outline->uKnots->endCondition, knots::CyclicEnd);
    // The repeats are left out of the brute-force input. The shifted copies are covered by the
    // 1e-5 match tolerance.
    std::vector<Vector> all(distinct);
    for (int i = 0; i < 10; ++i)
        all.push_back(Vector(0.1 * i, -0.05 * i, 2.0));
    const std::vector<Vector> expected = bruteForceHull(all);
    const std::vector<Vector> got = controlPoints(outline.get());
    ASSERT_EQ(got.size(), expected.size());
    for (const Vector &p : got) {
        double nearest = 1e9;
        for (const Vector &q : expected)
            nearest = std::min(nearest, dist(p, q));
        EXPECT_LT(nearest, 1e-5);
    }
    // Convex and turning one way all round.
    const size_t h = got.size();
    double sign = 0.0;
    for (size_t i = 0; i < h; ++i) {
        // Every three consecutive vertices must turn with the same sign, so no collinear vertex
        // may remain.
        const double turn = cross2(got[i], got[(i + 1) % h], got[(i + 2) % h]);
        if (sign == 0.0)
            sign = turn;
        EXPECT_GT(turn * sign, 0.0) << i;
    }
}

TEST(ConvexOutline, SquareAtHeightFiveStartsBeforeThePivot)
{
    ZQ::List<Vector> square;
    for (const Vector &p : {Vector(0, 0, 5), Vector(1, 0, 5), Vector(1, 1, 5), Vector(0, 1, 5)})
        square.append(p);
    std::unique_ptr<NurbsSurf> outline(convexOutlineOfPoints(square, nullptr));
    ASSERT_TRUE(outline);
    const std::vector<Vector> got = controlPoints(outline.get());
    ASSERT_EQ(got.size(), 4u);
    for (const Vector &p : got)
        EXPECT_NEAR(p[2], 5.0, 1e-12);
    // The fitted normal is +-z, and the outline runs counter-clockwise about it.
    Vector n = normalizedVector(crossProduct(vectorDifference(got[1], got[0]), vectorDifference(got[2], got[1])));
    EXPECT_NEAR(std::fabs(n[2]), 1.0, 1e-12);
    // In the plane frame of that normal, control point 1 is the pivot (smallest y, then largest
    // x) and control point 0 has the largest polar angle about it.
    const Vector e1 = normalizedVector(perpendicularTo(n, 0.0));
    const Vector e2 = crossProduct(n, e1);
    // planeXY gives coordinates in the e1, e2 frame, measured from the square's centre (0.5, 0.5,
    // 5).
    auto planeXY = [&](const Vector &p) {
        const Vector d = vectorDifference(p, Vector(0.5, 0.5, 5));
        return Vector(dotProduct(d, e1), dotProduct(d, e2));
    };
    const Vector pivot = planeXY(got[1]);
    for (const Vector &p : got) {
        const Vector q = planeXY(p);
        // No point may lie lower than the pivot, or level with it and further along e1.
        EXPECT_TRUE(q[1] > pivot[1] - 1e-9 && (q[1] > pivot[1] + 1e-9 || q[0] <= pivot[0] + 1e-9));
    }
    double largest = -10.0;
    size_t largestAt = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        if (i == 1)
            continue;
        const Vector q = planeXY(got[i]);
        const double angle = std::atan2(q[1] - pivot[1], q[0] - pivot[0]);
        if (angle > largest) {
            largest = angle;
            largestAt = i;
        }
    }
    // Point 0 has the largest polar angle about the pivot, so the outline starts just before the
    // pivot.
    EXPECT_EQ(largestAt, 0u);
}

TEST(ConvexOutline, SmallSetsAndAGivenPlane)
{
    ZQ::List<Vector> empty;
    EXPECT_EQ(convexOutlineOfPoints(empty, nullptr), nullptr);
    ZQ::List<Vector> two;
    for (int i = 0; i < 6; ++i)
        two.append(i % 2 ? Vector(1, 0, 0) : Vector(0, 0, 0));
    // Six copies of two distinct points still give no outline.
    EXPECT_EQ(convexOutlineOfPoints(two, nullptr), nullptr);
    // Three distinct points, even on one line, give the three in the order kept.
    const CPlane ground(Vector(0, 0, 0), Vector(0, 0, 1));
    ZQ::List<Vector> three;
    for (const Vector &p : {Vector(0, 0, 0), Vector(2, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0)})
        three.append(p);
    // The function takes a non-const plane pointer, hence the const_cast. The repeated (2, 0, 0)
    // counts once, and the three collinear points come back in their input order.
    std::unique_ptr<NurbsSurf> line(convexOutlineOfPoints(three, const_cast<CPlane *>(&ground)));
    ASSERT_TRUE(line);
    const std::vector<Vector> got = controlPoints(line.get());
    ASSERT_EQ(got.size(), 3u);
    EXPECT_LT(dist(got[0], Vector(0, 0, 0)), 1e-6);
    EXPECT_LT(dist(got[1], Vector(2, 0, 0)), 1e-6);
    EXPECT_LT(dist(got[2], Vector(1, 0, 0)), 1e-6);
    // Points off a given plane are projected along its normal.
    ZQ::List<Vector> lifted;
    for (const Vector &p : {Vector(0, 0, 1), Vector(3, 0, -2), Vector(3, 2, 4), Vector(0, 2, 0.5)})
        lifted.append(p);
    // The normal (0, 0, 2) is not of unit length, yet the points must still land on z = 1.
    CPlane atOne(Vector(0, 0, 1), Vector(0, 0, 2));
    std::unique_ptr<NurbsSurf> projected(convexOutlineOfPoints(lifted, &atOne));
    ASSERT_TRUE(projected);
    for (const Vector &p : controlPoints(projected.get()))
        EXPECT_NEAR(p[2], 1.0, 1e-12);
}

TEST(ConvexOutline, OutlineOfCurvesKeepsTheCorners)
{
    std::vector<std::unique_ptr<NurbsSurf>> owned;
    ZQ::List<NurbsSurf *> curves;
    const Vector corners[4] = {Vector(0, 0, 0), Vector(4, 0, 0), Vector(4, 3, 0), Vector(0, 3, 0)};
    for (int i = 0; i < 4; ++i) {
        owned.emplace_back(makeLineCurve(corners[i], corners[(i + 1) % 4]));
        curves.append(owned.back().get());
    }
    // The four sides of the 4 × 3 rectangle must give an outline of just its four corners.
    std::unique_ptr<NurbsSurf> outline(convexOutlineOfCurves(curves, nullptr));
    ASSERT_TRUE(outline);
    const std::vector<Vector> got = controlPoints(outline.get());
    ASSERT_EQ(got.size(), 4u);
    for (const Vector &corner : corners) {
        double nearest = 1e9;
        for (const Vector &p : got)
            nearest = std::min(nearest, dist(p, corner));
        EXPECT_LT(nearest, 1e-5);
    }
    ZQ::List<NurbsSurf *> none;
    // An empty list of curves gives no outline.
    EXPECT_EQ(convexOutlineOfCurves(none, nullptr), nullptr);
}
