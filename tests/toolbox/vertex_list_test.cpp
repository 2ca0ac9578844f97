/*
 * Tests a ring of three-coordinate vertices that serves as a polygon in x and y: cyclic indexing,
 * point containment, reversal and orientation, insertion and splicing, edge crossings, hole
 * merging, interior points and angles. Most tests are tables whose rows carry a name that is
 * streamed into the failure message. The `fillRing` helper clears and refills a ring, so one ring
 * can be reused within a test. Containment is cross-checked against a local winding-number count
 * on a reproducible random sample around an irregular star.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

#include "toolbox/vertex_list.h"

// `vertex(i)` wraps any integer index onto the ring, so callers can step past either end without
// bounds checks.
TEST(VertexList, StorageAndCyclicAccess)
{
    CVertexList ring;
    EXPECT_FALSE(ring.reversed);
    CVertex<double, 3> p(1.0, 2.0, 3.0);
    ring.addVertex(p);
    p[0] = 4.0;
    ring.addVertex(p);
    ring.addVertex(CVertex<double, 3>(7.0, 8.0, 9.0));
    ASSERT_EQ(ring.count(), 3);
    EXPECT_EQ((*ring.vertex(0))[0], 1.0);  // a copy: the later change of p is not in it
    EXPECT_EQ((*ring.vertex(1))[0], 4.0);
    EXPECT_EQ((*ring.vertex(1))[2], 3.0);
    EXPECT_EQ(ring.vertex(3), ring.vertex(0));
    EXPECT_EQ(ring.vertex(-1), ring.vertex(2));
    // With three vertices, -4 is congruent to 2 modulo 3, so the wrap also holds for negative
    // indices more than one turn away.
    EXPECT_EQ(ring.vertex(-4), ring.vertex(2));
    ring.clear();
    EXPECT_EQ(ring.count(), 0);
    ring.addVertex(p);
    // With a single vertex, every index wraps to 0.
    EXPECT_EQ(ring.vertex(5), ring.vertex(0));
}

namespace {

// Clears the ring first and sets z to 0, so only x and y matter in the planar checks that follow.
void fillRing(CVertexList &ring, std::initializer_list<std::pair<double, double>> corners)
{
    ring.clear();
    for (const auto &c : corners)
        ring.addVertex(CVertex<double, 3>(c.first, c.second, 0.0));
}

}  // namespace

TEST(VertexList, ContainsPoint)
{
    // `empty` is never filled and keeps zero vertices.
    CVertexList square, triangleBelow, triangleLevel, single, empty;
    fillRing(square, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    fillRing(triangleBelow, {{0, 0}, {2, 0}, {1, 1}});
    fillRing(triangleLevel, {{0, 0}, {2, 1}, {0, 2}});
    fillRing(single, {{0.5, 0.5}});
    // The rows hold their ring by reference, which is valid because the rings are locals that
    // outlive the loop. The table fixes a boundary rule: points on the right, bottom and top edges
    // of the square count as inside, but points on the left edge do not. A one-vertex ring admits
    // a point 4e-9 above it but not one 1e-8 above or 1e-12 beside it.
    struct Case {
        const char *what;
        const CVertexList &ring;
        double x, y;
        bool inside;
    } cases[] = {
        {"empty ring", empty, 0.0, 0.0, false},
        {"centre of the square", square, 0.5, 0.5, true},
        {"on the left edge", square, 0.0, 0.5, false},
        {"on the right edge", square, 1.0, 0.5, true},
        {"on the bottom edge", square, 0.5, 0.0, true},
        {"on the top edge", square, 0.5, 1.0, true},
        {"right of the square", square, 2.0, 0.5, false},
        {"just above the bottom edge", square, 0.5, 1e-7, true},
        {"below the square", square, 0.5, -0.1, false},
        {"level with an apex whose edges lie below", triangleBelow, 0.0, 1.0, false},
        {"level with the vertex (2, 1)", triangleLevel, 1.0, 1.0, true},
        {"one vertex: the vertex itself", single, 0.5, 0.5, true},
        {"one vertex: 4e-9 above", single, 0.5, 0.5 + 4e-9, true},
        {"one vertex: 1e-8 above", single, 0.5, 0.5 + 1e-8, false},
        {"one vertex: beside it", single, 0.5 + 1e-12, 0.5, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.ring.containsPoint(CVertex<double, 3>(c.x, c.y, 0.0)), c.inside) << c.what;
}

TEST(VertexList, ReverseIndexLoop)
{
    CVertexList list;
    for (int i = 0; i < 5; ++i)
        list.addVertex(CVertex<double, 3>(double(i), 10.0 + i, -double(i)));
    // A free function rather than a member; it reverses the order and sets the `reversed` flag.
    reverseIndexLoop(list);
    EXPECT_TRUE(list.reversed);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ((*list.vertex(i))[0], double(4 - i));
        EXPECT_EQ((*list.vertex(i))[2], -double(4 - i));
    }
    // A second call restores both the order and the flag, so the flag tracks whether the number of
    // reversals is odd.
    reverseIndexLoop(list);
    EXPECT_FALSE(list.reversed);
    EXPECT_EQ((*list.vertex(0))[1], 10.0);
}

TEST(VertexList, InsertVertexAndLoop)
{
    CVertexList ring, other;
    fillRing(ring, {{0, 0}, {1, 0}});
    // The positions are clamped: -1 inserts before vertex 0, and 99 (beyond the count of 3)
    // appends.
    ring.insertVertex(CVertex<double, 3>(5, 5, 5), -1);  // at the front
    ring.insertVertex(CVertex<double, 3>(6, 6, 6), 99);  // clamped: at the end
    ASSERT_EQ(ring.count(), 4);
    EXPECT_EQ((*ring.vertex(0))[2], 5.0);
    EXPECT_EQ((*ring.vertex(3))[2], 6.0);

    fillRing(ring, {{0, 0}, {1, 0}, {2, 0}});
    fillRing(other, {{10, 0}, {11, 0}, {12, 0}});
    CVertex<double, 3> *moved = other.vertex(2);
    // Takes other's vertices from index 2 cyclically, that is 12, 10, 11, and inserts them after
    // ring vertex 0, giving 0, 12, 10, 11, 1, 2.
    ring.insertLoop(other, 0, 2);  // other from position 2 on, cyclically, after vertex 0
    EXPECT_EQ(other.count(), 0);
    const double expected[] = {0, 12, 10, 11, 1, 2};
    ASSERT_EQ(ring.count(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ((*ring.vertex(i))[0], expected[i]) << i;
    EXPECT_EQ(ring.vertex(1), moved);  // the pointers move, they are not copied
}

TEST(VertexList, OrientationTable)
{
    struct Case {
        const char *what;
        std::initializer_list<std::pair<double, double>> corners;
        int convexity;
    };
    // The sign gives the orientation, not convexity: -1 for counter-clockwise, 1 for clockwise, 0
    // below three points. The non-convex L-shapes get the same values as the square.
    const Case cases[] = {
        {"unit square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, -1},
        {"its reverse", {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, 1},
        {"two points", {{0, 0}, {1, 0}}, 0},
        {"one point", {{0, 0}}, 0},
        {"L-shape counter-clockwise", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, -1},
        {"L-shape clockwise", {{0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}, {0, 0}}, 1},
    };
    for (const Case &c : cases) {
        CVertexList ring;
        fillRing(ring, c.corners);
        EXPECT_EQ(ring.convexity(), c.convexity) << c.what;
    }
}

TEST(VertexList, OrientReversesOnlyWhenAsked)
{
    CVertexList ring;
    fillRing(ring, {{0, 1}, {1, 1}, {1, 0}, {0, 0}});  // clockwise
    // With `false`, orient only reports the orientation and leaves the order and the flag as they
    // were.
    EXPECT_EQ(ring.orient(false), 1);
    EXPECT_EQ((*ring.vertex(0))[1], 1.0);  // unchanged
    EXPECT_FALSE(ring.reversed);
    // With `true`, a clockwise ring is reversed to counter-clockwise, so its first vertex becomes
    // the old last vertex, (0, 0).
    EXPECT_EQ(ring.orient(true), -1);
    EXPECT_TRUE(ring.reversed);
    EXPECT_EQ((*ring.vertex(0))[0], 0.0);
    EXPECT_EQ((*ring.vertex(0))[1], 0.0);
    EXPECT_EQ(ring.convexity(), -1);
    // counter-clockwise now: nothing changes
    EXPECT_EQ(ring.orient(true), -1);
    EXPECT_TRUE(ring.reversed);
    // Vertex 1 is still (1, 0) from the first reversal, so the second call reversed nothing.
    EXPECT_EQ((*ring.vertex(1))[0], 1.0);
    EXPECT_EQ((*ring.vertex(1))[1], 0.0);
}

TEST(VertexList, SegmentsAndCrossings)
{
    CVertexList square, bowTie;
    fillRing(square, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    fillRing(bowTie, {{0, 0}, {1, 1}, {1, 0}, {0, 1}});
    EXPECT_FALSE(square.selfIntersects());
    // The bow-tie's edges (0,0)-(1,1) and (1,0)-(0,1) cross at (0.5, 0.5).
    EXPECT_TRUE(bowTie.selfIntersects());

    // the diagonal meets both ends through two edges each: {0, 1}, each value once
    ZQ::Set<double> params;
    // The diagonal touches the square only at its corners, so each of its end parameters is
    // reported by both edges that meet there; the set keeps them in ascending order.
    EXPECT_TRUE(square.crossingParameters(CVertex<double, 3>(0, 0, 0), CVertex<double, 3>(1, 1, 0), params));
    ASSERT_EQ(params.count, 2);
    EXPECT_EQ(*params.items[0], 0.0);
    EXPECT_EQ(*params.items[1], 1.0);

    CVertex<double, 3> at;
    int edge = -1;
    // The segment rises from y = 0.5 to 1.5 and meets the top edge, index 2 from (1,1) to (0,1),
    // halfway along, so z goes from 2 towards 4 and reaches 3.
    ASSERT_TRUE(square.firstCrossing(CVertex<double, 3>(0.5, 0.5, 2), CVertex<double, 3>(0.5, 1.5, 4), at, edge));
    EXPECT_EQ(edge, 2);
    EXPECT_DOUBLE_EQ(at[1], 1.0);
    EXPECT_DOUBLE_EQ(at[2], 3.0);  // all three coordinates interpolated
    // A segment lying wholly inside the square crosses no edge.
    EXPECT_FALSE(square.firstCrossing(CVertex<double, 3>(0.2, 0.2, 0), CVertex<double, 3>(0.8, 0.8, 0), at, edge));

    double t = -1;
    const CVertex<double, 3> o(0, 0, 0), x2(2, 0, 0), x1(1, 0, 0), x3(3, 0, 0);
    EXPECT_FALSE(intersectSegments(o, x2, x1, x3, t));  // collinear, overlapping: parallel
    EXPECT_TRUE(intersectSegments(o, x2, CVertex<double, 3>(2, -1, 0), CVertex<double, 3>(2, 1, 0), t));
    EXPECT_DOUBLE_EQ(t, 1.0);  // ends exactly on the other segment
    // The line x = 3 lies beyond the end of o-x2, so the intersection is limited to the first
    // segment's extent.
    EXPECT_FALSE(intersectSegments(o, x2, CVertex<double, 3>(3, -1, 0), CVertex<double, 3>(3, 1, 0), t));
    EXPECT_GT(twiceSignedArea(o, x1, CVertex<double, 3>(0, 1, 0)), 0.0);
    // The cross product is (1)(-2) - (0)(0) = -2: twice the area of a triangle of area 1, negative
    // because (0, -2) lies clockwise of (1, 0).
    EXPECT_DOUBLE_EQ(twiceSignedArea(o, x1, CVertex<double, 3>(0, -2, 0)), -2.0);
}

TEST(VertexList, MergeHoleBridgesAtTheClosestPair)
{
    CVertexList ring, hole;
    fillRing(ring, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // The hole is spliced in starting at its closest vertex, (8, 8) at index 2, after ring vertex
    // (10, 10). Copies of both bridge ends then close the cut, giving 4 + 4 + 2 vertices.
    fillRing(hole, {{6, 6}, {6, 8}, {8, 8}, {8, 6}});  // (8, 8) is closest to (10, 10)
    ring.mergeHole(hole);
    EXPECT_EQ(hole.count(), 0);
    const double expected[][2] = {{0, 0}, {10, 0}, {10, 10}, {8, 8}, {8, 6}, {6, 6}, {6, 8},
                                  {8, 8}, {10, 10}, {0, 10}};
    ASSERT_EQ(ring.count(), 4 + 4 + 2);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ((*ring.vertex(i))[0], expected[i][0]) << i;
        EXPECT_EQ((*ring.vertex(i))[1], expected[i][1]) << i;
    }
    EXPECT_NE(ring.vertex(3), ring.vertex(7));  // the bridge ends are copies
    // (7, 7) lay inside the hole and is now outside the merged ring, while (2, 2) in the solid
    // part stays inside.
    EXPECT_FALSE(ring.containsPoint(CVertex<double, 3>(7, 7, 0)));
    EXPECT_TRUE(ring.containsPoint(CVertex<double, 3>(2, 2, 0)));

    // a hole whose closest vertex is its first: the copies go to its end
    fillRing(ring, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    fillRing(hole, {{1, 1}, {1, 3}, {3, 3}, {3, 1}});
    ring.mergeHole(hole);
    ASSERT_EQ(ring.count(), 10);
    EXPECT_EQ((*ring.vertex(1))[0], 1.0);
    EXPECT_EQ((*ring.vertex(5))[0], 1.0);
    // The closest pair is (0, 0) and (1, 1), both at index 0, so the hole runs from (1,1) to its
    // copy at index 5, and the copy of (0, 0) follows at index 6.
    EXPECT_EQ((*ring.vertex(6))[0], 0.0);

    // far beyond any old bound, and empty lists: nothing is lost
    fillRing(ring, {{0, 0}, {1, 0}, {1, 1}});
    fillRing(hole, {{1e12, 1e12}, {2e12, 1e12}, {2e12, 2e12}});
    ring.mergeHole(hole);
    // The distant hole still adds its 3 vertices and 2 bridge copies: 3 + 3 + 2 = 8.
    EXPECT_EQ(ring.count(), 8);
    CVertexList empty;
    fillRing(hole, {{1, 1}, {2, 2}});
    // Merging into an empty ring changes nothing: the hole keeps its 2 vertices.
    empty.mergeHole(hole);
    EXPECT_EQ(empty.count(), 0);
    EXPECT_EQ(hole.count(), 2);
    // An empty hole adds no bridge copies either.
    ring.mergeHole(empty);
    EXPECT_EQ(ring.count(), 8);
}

TEST(VertexList, InteriorPointAndAngles)
{
    // The L-shape starting at its notch: the first corner centroid lies in the notch, outside;
    // the search goes on to the next one, which lies inside.
    CVertexList ell;
    fillRing(ell, {{2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}, {2, 0}});
    CVertex<double, 3> first;
    // The triangle of vertices 0 to 2, (2,1), (1,1), (1,2), lies entirely in the notch square
    // [1,2] x [1,2], so its centroid is outside the L.
    ell.cornerCentroid(first, 0, 1, 2);
    EXPECT_FALSE(ell.containsPoint(first));
    CVertex<double, 3> p;
    ASSERT_TRUE(ell.interiorPoint(p));
    EXPECT_TRUE(ell.containsPoint(p));
    CVertex<double, 3> second;
    ell.cornerCentroid(second, 1, 2, 3);
    // `interiorPoint` returns exactly the next corner's centroid, the first one that passes the
    // containment check.
    EXPECT_EQ(p[0], second[0]);
    EXPECT_EQ(p[1], second[1]);

    CVertexList square;
    fillRing(square, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    const double pi = 3.14159265358979323846;
    // The angles summed round the edges give 2 pi for a point inside and 0 for a point outside.
    EXPECT_NEAR(square.angleSum(CVertex<double, 3>(0.3, 0.6, 0)), 2 * pi, 1e-12);
    EXPECT_NEAR(square.angleSum(CVertex<double, 3>(3, 0.6, 0)), 0.0, 1e-12);
    // Turning from (1, 0) to (0, 1) about the origin gives -pi/2 in this argument order.
    EXPECT_NEAR(signedAngleAt(CVertex<double, 3>(1, 0, 0), CVertex<double, 3>(0, 0, 0), CVertex<double, 3>(0, 1, 0)),
                -pi / 2, 1e-12);
    const CVertex<double, 3> scaled = 2.0 * CVertex<double, 3>(1, -2, 3);
    EXPECT_EQ(scaled[2], 6.0);
    // lerp(0.25, a, b) = a + 0.25 (b - a): from (0,0,0) towards (4,8,12) it gives (1, 2, 3).
    const CVertex<double, 3> mid = lerp(0.25, CVertex<double, 3>(0, 0, 0), CVertex<double, 3>(4, 8, 12));
    EXPECT_EQ(mid[1], 2.0);
    EXPECT_EQ(mid[2], 3.0);
}

namespace {

// The winding number of a closed polygon around p (crossings of the +x ray, signed).
int windingNumber(const std::vector<std::pair<double, double>> &poly, double px, double py)
{
    int w = 0;
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
        const auto &a = poly[i], &b = poly[(i + 1) % n];
        const double cross = (b.first - a.first) * (py - a.second) - (px - a.first) * (b.second - a.second);
        // The half-open test a.y <= py < b.y counts a vertex exactly level with p for only one of
        // its two edges, so it is not crossed twice.
        if (a.second <= py) {
            // An upward edge counts +1 when p lies to its left (cross > 0); a downward edge counts
            // -1 when p lies to its right.
            if (b.second > py && cross > 0)
                ++w;
        } else if (b.second <= py && cross < 0) {
            --w;
        }
    }
    return w;
}

}  // namespace

TEST(VertexList, ContainsPointAgreesWithTheWindingNumber)
{
    // a star with a non-convex outline (and a ring held by value for pointInPolygon)
    std::vector<std::pair<double, double>> star;
    CVertexList ring;
    ZQ::List<CVertex<double, 3>> byValue;
    for (int k = 0; k < 14; ++k) {
        // Odd k gives inner points at radius 0.35; even k gives outer radii that grow with k, so
        // the star has no symmetry that could hide an error.
        const double a = 2 * 3.14159265358979323846 * k / 14, r = k % 2 ? 0.35 : 1.0 + 0.05 * k;
        star.push_back({r * std::cos(a), r * std::sin(a)});
        ring.addVertex(CVertex<double, 3>(star.back().first, star.back().second, 0));
        byValue.append(CVertex<double, 3>(star.back().first, star.back().second, 0));
    }
    // The fixed seed makes the 1000 sample points the same on every run.
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> coord(-1.8, 1.8);
    int inside = 0;
    for (int i = 0; i < 1000; ++i) {
        const double x = coord(gen), y = coord(gen);
        const bool expected = windingNumber(star, x, y) != 0;
        const CVertex<double, 3> p(x, y, 0);
        EXPECT_EQ(ring.containsPoint(p), expected) << x << " " << y;
        // `pointInPolygon` works on a list of vertices held by value and must agree with the same
        // reference.
        EXPECT_EQ(pointInPolygon(p, byValue), expected) << x << " " << y;
        inside += expected;
    }
    // The bounds check that the sample falls on both sides of the outline, so agreement is not
    // trivial.
    EXPECT_GT(inside, 100);
    EXPECT_LT(inside, 900);
}
