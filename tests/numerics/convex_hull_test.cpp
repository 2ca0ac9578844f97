/*
 * Checks the polar values of a hull point against its reference and the hull's storage. Building
 * from a vector array and from a pointer with a count must give the same anchor, hull and order.
 * The tests also cover how point storage grows as points are added, the angular order built by
 * initOrder, and the hull index list read through pointAt before both arrays are released. The
 * tests read the internal fields directly: points, count, capacity, order and hull.
 */
#include "numerics/convex_hull.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <cmath>

// The offset is the point minus the reference, and radius2 is its squared length. The offset (1,1)
// gives angle pi/4 and (-1,0) gives pi. A point equal to its reference gets angle 0 and radius2 0,
// and keeps its own coordinates.
TEST(HullPoint, OffsetRadiusAndAngle) {
    const Vector origin(0.0, 0.0);
    CHullPoint p(Vector(1.0, 1.0), origin);
    EXPECT_EQ(p.offset[0], 1.0);
    EXPECT_EQ(p.offset[1], 1.0);
    EXPECT_EQ(p.radius2, 2.0);
    EXPECT_DOUBLE_EQ(p.angle, std::atan(1.0));
    EXPECT_DOUBLE_EQ(CHullPoint(Vector(-1.0, 0.0), origin).angle, 3.141592653589793);
    CHullPoint self(Vector(2.0, 3.0), Vector(2.0, 3.0));
    EXPECT_EQ(self.angle, 0.0);
    EXPECT_EQ(self.radius2, 0.0);
    EXPECT_EQ(self.point[1], 3.0);
}

// computePolar reads only the offset and not the point. The offset (0,-2) gives radius2 4 and
// angle -pi/2, although the point is still (1,1).
TEST(HullPoint, ComputePolarFollowsTheOffset) {
    CHullPoint p(Vector(1.0, 1.0), Vector(0.0, 0.0));
    p.offset = Vector(0.0, -2.0);
    p.computePolar();
    EXPECT_EQ(p.radius2, 4.0);
    EXPECT_DOUBLE_EQ(p.angle, -0.5 * 3.141592653589793);
}

TEST(ConvexHull, ArrayFormMatchesThePointListForm) {
    CVectorArray points;
    // The duplicate (4,0) and the two lowest points (1,-1) and (3,-1) exercise the ties: the
    // anchor is (3,-1), the larger x of the two.
    const double xy[][2] = {{0, 0}, {4, 0}, {4, 0}, {2, 1}, {4, 3}, {0, 3}, {1, -1}, {3, -1}};
    for (const auto &p : xy) points.append(Vector(p[0], p[1]));
    CConvexHull2D fromArray(points);
    CConvexHull2D fromList(points.items, points.count);
    EXPECT_EQ(fromArray.reference, Vector(3.0, -1.0));  // lowest y, then largest x
    // All eight inputs are stored, the duplicate included, and both constructions keep them in the
    // same order.
    ASSERT_EQ(fromArray.count, points.count);
    ASSERT_EQ(fromArray.hull.count, fromList.hull.count);
    for (int i = 0; i < fromArray.hull.count; ++i) EXPECT_EQ(fromArray.hull.items[i], fromList.hull.items[i]) << i;
    for (int i = 0; i < fromArray.count; ++i) EXPECT_EQ(fromArray.order[i], fromList.order[i]) << i;
}

TEST(ConvexHull, AddPointGrowsByHalf) {
    // The constructor argument sizes the order array (6), not the point storage, which starts
    // small and grows as points are added.
    CConvexHull2D hull(6);
    EXPECT_EQ(hull.order.count, 6);
    hull.reference = Vector(0.0, 0.0);
    // Capacity after each point. Each regrowth adds about half: 3 becomes 5, 5 becomes 8, and
    // later 8 becomes 12.
    const int expectedCapacity[6] = {2, 2, 3, 5, 5, 8};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(hull.addPoint(CHullPoint(Vector(i, i * i), hull.reference)), i);
        EXPECT_EQ(hull.capacity, expectedCapacity[i]) << "after point " << i;
        EXPECT_EQ(hull.count, i + 1);
    }
    for (int i = 0; i < 6; ++i) EXPECT_EQ(hull.points[i].point[1], double(i * i));

    // adding an element of the array itself while the array grows
    for (int i = 0; i < 3; ++i) hull.addPoint(hull.points[hull.count - 1]);
    EXPECT_EQ(hull.count, 9);
    EXPECT_EQ(hull.capacity, 12);
    EXPECT_EQ(hull.points[8].point[1], 25.0);
}

TEST(ConvexHull, OrderHullIndicesAndRelease) {
    CConvexHull2D hull(3);
    hull.reference = Vector(0.0, 0.0);
    hull.initOrder();  // no points: nothing changes
    EXPECT_EQ(hull.order.count, 3);
    for (int i = 0; i < 4; ++i) hull.addPoint(CHullPoint(Vector(i, 1.0), hull.reference));
    hull.initOrder();
    ASSERT_EQ(hull.order.count, 4);  // grown to the number of points
    // The order is a permutation sorted by angle, then by squared radius.
    std::vector<int> seen(hull.order.items, hull.order.items + 4);
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(seen[i], i);
    for (int i = 1; i < 4; ++i) {
        const CHullPoint &a = hull.points[hull.order[i - 1]];
        const CHullPoint &b = hull.points[hull.order[i]];
        EXPECT_TRUE(a.angle < b.angle || (a.angle == b.angle && a.radius2 <= b.radius2)) << i;
    }

    // The hull list is filled by hand. pointAt(m) resolves entry m through points, so entry 0
    // (value 3) gives points[3] and entry 1 gives the point with x 1.
    hull.hull.items = new int[2];
    hull.hull.capacity = 2;
    hull.hull.items[0] = 3;
    hull.hull.items[1] = 1;
    hull.hull.count = 2;
    EXPECT_EQ(hull.hull.owner, &hull);
    EXPECT_EQ(hull.pointAt(0), &hull.points[3]);
    EXPECT_EQ(hull.pointAt(1)->point[0], 1.0);
    // Release nulls the arrays; freePoints also resets count to 0.
    hull.freeHullIndices();
    EXPECT_EQ(hull.hull.items, nullptr);
    hull.freePoints();
    EXPECT_EQ(hull.points, nullptr);
    EXPECT_EQ(hull.count, 0);
}
