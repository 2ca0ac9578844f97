// Planar convex hull: reference point, angular sort, scan and containment.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "numerics/convex_hull_scan.h"

namespace {

typedef std::pair<double, double> P2;

std::vector<Vector> toVectors(const std::vector<P2> &points) {
    std::vector<Vector> v;
    for (const P2 &p : points)
        v.push_back(Vector(p.first, p.second));
    return v;
}

// A hull built from a point list.
struct Hull {
    std::vector<Vector> input;
    CConvexHull2D hull;

    explicit Hull(const std::vector<P2> &points)
        : input(toVectors(points)), hull(input.data(), static_cast<int>(input.size())) {}

    std::vector<P2> vertices() const {
        std::vector<P2> v;
        for (int m = 0; m < hull.hull.count; ++m) {
            const CHullPoint *p = hull.pointAt(m);
            v.push_back(P2(p->point[0], p->point[1]));
        }
        return v;
    }

    int contains(double x, double y) const { return hull.contains(CHullPoint(Vector(x, y), hull.reference)); }
};

double cross(const P2 &o, const P2 &a, const P2 &b) {
    return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
}

// The hull's corners by brute force (points that are no convex combination of
// others: every point p for which all the other points lie in a half-plane through p
// with p strictly extreme), ordered counter-clockwise from the point of largest
// angle seen from the anchor (lowest point, rightmost of the lowest).
std::vector<P2> bruteForceHull(std::vector<P2> points) {
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    std::vector<P2> corners;
    for (const P2 &p : points) {
        // p is a corner when it is not in the closed hull of the others: check
        // every triangle and segment of the others.
        bool inside = false;
        const int n = static_cast<int>(points.size());
        for (int a = 0; a < n && !inside; ++a) {
            if (points[a] == p)
                continue;
            for (int b = a + 1; b < n && !inside; ++b) {
                if (points[b] == p)
                    continue;
                if (cross(points[a], points[b], p) == 0.0 &&
                    std::min(points[a].first, points[b].first) <= p.first &&
                    p.first <= std::max(points[a].first, points[b].first) &&
                    std::min(points[a].second, points[b].second) <= p.second &&
                    p.second <= std::max(points[a].second, points[b].second))
                    inside = true;
                for (int c = b + 1; c < n && !inside; ++c) {
                    if (points[c] == p)
                        continue;
                    const double d1 = cross(points[a], points[b], p);
                    const double d2 = cross(points[b], points[c], p);
                    const double d3 = cross(points[c], points[a], p);
                    const bool neg = d1 < 0 || d2 < 0 || d3 < 0;
                    const bool pos = d1 > 0 || d2 > 0 || d3 > 0;
                    if (!(neg && pos) && cross(points[a], points[b], points[c]) != 0.0)
                        inside = true;
                }
            }
        }
        if (!inside)
            corners.push_back(p);
    }
    P2 anchor = corners.front();
    for (const P2 &p : corners)
        if (p.second < anchor.second || (p.second == anchor.second && p.first > anchor.first))
            anchor = p;
    auto angle = [&](const P2 &p) { return std::atan2(p.second - anchor.second, p.first - anchor.first); };
    // counter-clockwise from the anchor is increasing angle; the list starts with
    // the largest angle, then the anchor (angle taken as -infinity), then the rest.
    std::sort(corners.begin(), corners.end(), [&](const P2 &a, const P2 &b) {
        const double aa = a == anchor ? -10.0 : angle(a);
        const double bb = b == anchor ? -10.0 : angle(b);
        return aa < bb;
    });
    std::rotate(corners.begin(), corners.end() - 1, corners.end());
    return corners;
}

// Inside or on the boundary of the convex polygon given counter-clockwise.
bool bruteForceContains(const std::vector<P2> &polygon, const P2 &q) {
    const int n = static_cast<int>(polygon.size());
    for (int i = 0; i < n; ++i)
        if (cross(polygon[i], polygon[(i + 1) % n], q) < 0.0)
            return false;
    return true;
}

}  // namespace

TEST(ConvexHullScan, FindAnchorTakesTheLowestThenRightmostPoint) {
    CConvexHull2D hull;
    const Vector points[] = {Vector(0.0, 3.0), Vector(2.0, -1.0), Vector(-5.0, -1.0), Vector(4.0, -1.0),
                             Vector(1.0, 0.0)};
    hull.findAnchor(points, 5);
    ASSERT_EQ(2, hull.reference.n);
    EXPECT_EQ(4.0, hull.reference[0]);
    EXPECT_EQ(-1.0, hull.reference[1]);

    // Points above 1e10 never qualify; without points the start value stays.
    const Vector high[] = {Vector(0.0, 2e10)};
    hull.findAnchor(high, 1);
    EXPECT_EQ(-1e10, hull.reference[0]);
    EXPECT_EQ(1e10, hull.reference[1]);
    hull.findAnchor(nullptr, 0);
    EXPECT_EQ(-1e10, hull.reference[0]);
}

TEST(ConvexHullScan, SortPointsOrdersByAngleThenRadius) {
    std::mt19937 gen(5);
    std::uniform_int_distribution<int> coordinate(0, 4);
    CConvexHull2D none;
    none.sortPoints(0, -1);  // the range of no points: nothing happens
    for (int n : {1, 2, 3, 7, 16, 50, 200}) {
        CConvexHull2D hull(n);
        hull.reference = Vector(0.0, 0.0);
        for (int i = 0; i < n; ++i)  // many equal keys
            hull.addPoint(CHullPoint(Vector(coordinate(gen) - 2, coordinate(gen)), hull.reference));
        hull.initOrder();
        std::vector<int> seen(hull.order.items, hull.order.items + n);
        std::sort(seen.begin(), seen.end());
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(i, seen[i]) << "not a permutation, n=" << n;
        for (int i = 1; i < n; ++i) {
            const CHullPoint &a = hull.points[hull.order[i - 1]];
            const CHullPoint &b = hull.points[hull.order[i]];
            ASSERT_TRUE(a.angle < b.angle || (a.angle == b.angle && a.radius2 <= b.radius2))
                << "n=" << n << " position " << i;
        }
    }
}

TEST(ConvexHullScan, SmallSetsAndTheSquare) {
    // Three points: every point, in input order, whatever the orientation.
    Hull three({{0, 0}, {0, 1}, {1, 0}});
    EXPECT_EQ((std::vector<P2>{{0, 0}, {0, 1}, {1, 0}}), three.vertices());

    // The unit square: anchor (1, 0); from (0, 0), the point of largest angle, counter-clockwise.
    Hull square({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    EXPECT_EQ(1.0, square.hull.reference[0]);
    EXPECT_EQ(0.0, square.hull.reference[1]);
    EXPECT_EQ((std::vector<P2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}), square.vertices());

    // A point in the middle of an edge and two copies of the anchor are no vertices.
    Hull extra({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 1}, {1, 0}, {1, 0}, {1, 0.5}});
    EXPECT_EQ((std::vector<P2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}), extra.vertices());
}

TEST(ConvexHullScan, ContainsOfTheSquare) {
    Hull square({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    struct Case {
        double x, y;
        int expected;
    };
    const Case cases[] = {
        {0.5, 0.5, 1},  {0, 0, 1},      {1, 0, 1},     {1, 1, 1},   {0, 1, 1},   {0.5, 0, 1},
        {1, 0.5, 1},    {0.5, 1, 1},    {0, 0.5, 1},   {2, 2, -1},  {0.5, -0.1, -1}, {1.1, 0.5, -1},
        // on the lines of the two edges at the anchor, outside the edges
        {-1, 0, -1},    {2, 0, -1},     {1, -1, -1},   {1, 2, -1},  {-0.5, 0.5, -1},
    };
    for (const Case &k : cases)
        EXPECT_EQ(k.expected, square.contains(k.x, k.y)) << k.x << ", " << k.y;
}

TEST(ConvexHullScan, RandomSetsAgreeWithBruteForce) {
    std::mt19937 gen(17);
    for (int trial = 0; trial < 150; ++trial) {
        const int range = 3 + trial % 8;  // small grids: many collinear and duplicate points
        std::uniform_int_distribution<int> coordinate(-range, range);
        const int n = 4 + trial % 20;
        std::vector<P2> points;
        for (int i = 0; i < n; ++i)
            points.push_back(P2(coordinate(gen), coordinate(gen)));
        const std::vector<P2> expected = bruteForceHull(points);
        if (expected.size() < 3)
            continue;  // all points on one line
        Hull hull(points);
        ASSERT_EQ(expected, hull.vertices()) << "trial " << trial;

        for (int qx = -2 * range - 1; qx <= 2 * range + 1; ++qx) {
            for (int qy = -2 * range - 1; qy <= 2 * range + 1; ++qy) {
                const P2 q(0.5 * qx, 0.5 * qy);
                EXPECT_EQ(bruteForceContains(expected, q) ? 1 : -1, hull.contains(q.first, q.second))
                    << "trial " << trial << " q=(" << q.first << ", " << q.second << ")";
            }
        }
    }
}

TEST(ConvexHullScan, OrientationPrimitives) {
    const Vector origin(0.0, 0.0);
    const CHullPoint p(Vector(1.0, 1.0), origin);
    const CHullPoint q(Vector(3.0, 1.0), origin);
    const CHullPoint r(Vector(2.0, 4.0), origin);
    EXPECT_EQ(6.0, CConvexHull2D::orientation(p, q, r));
    EXPECT_EQ(-6.0, CConvexHull2D::orientation(p, r, q));
    EXPECT_EQ(6.0, hullRelativeOrientation(p, q, r));

    CConvexHull2D hull;
    hull.reference = origin;
    hull.addPoint(p);
    hull.addPoint(q);
    hull.addPoint(r);
    hull.addPoint(CHullPoint(Vector(1.0 + 1e-9, 1.0 + 1e-9), origin));
    EXPECT_TRUE(hull.isLeftTurn(0, 1, 2));
    EXPECT_FALSE(hull.isLeftTurn(0, 2, 1));
    EXPECT_FALSE(hull.isLeftTurn(0, 1, 3));  // a turn of at most 1e-8 is no turn
}
