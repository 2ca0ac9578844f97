// The network edge: insertion where a point fits, removal, replacement, the pick-line test,
// directions and moves along the poly-line, and the listing.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "grid_fixture.h"
#include "net/point_list.h"

using gridtest::captured;

namespace {

// Grid points owned by the test; the lists only hold them.
class Points {
public:
    // Creates a grid point that lives until the pool ends and returns a pointer the lists can
    // hold.
    Tamsid::CGridPoint *operator()(float x, float y, float z = 0.0f)
    {
        pool.emplace_back(gridtest::gridPoint(x, y, z));
        return pool.back().get();
    }

private:
    // Each test declares its Points before its lists, so the lists are destroyed first.
    std::vector<std::unique_ptr<Tamsid::CGridPoint>> pool;
};

// Compares each component within 1e-6 and labels failures with `what`.
void expectVector(const CVector<float, 3> &v, float x, float y, float z, const std::string &what)
{
    EXPECT_NEAR(v[0], x, 1e-6) << what;
    EXPECT_NEAR(v[1], y, 1e-6) << what;
    EXPECT_NEAR(v[2], z, 1e-6) << what;
}

}  // namespace

TEST(PointList, InsertWhereThePointFits)
{
    struct Case {
        const char *name;
        std::vector<std::vector<float>> existing;
        std::vector<float> point;
        int index;
    };
    // (3, 0.5) is 0.5 from segment (2,0)-(4,0) and about 1.12 from (0,0)-(2,0), so it goes between
    // them at index 2; (1.5, 0.5) is 0.5 from both of its segments.
    const Case cases[] = {
        {"into an empty list", {}, {1, 0, 0}, 0},
        {"into a one-point list it is appended", {{0, 0, 0}}, {-5, 0, 0}, 1},
        {"beyond the first point goes to the front", {{0, 0, 0}, {2, 0, 0}}, {-1, 0.1f, 0}, 0},
        {"beyond the last point goes to the end", {{0, 0, 0}, {2, 0, 0}}, {3, 0.1f, 0}, 2},
        {"next to the nearest segment", {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}}, {3, 0.5f, 0}, 2},
        {"equidistant segments: the earlier", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, {1.5f, 0.5f, 0}, 1},
        {"as far from the first point as from the segment: after it", {{0, 0, 0}, {2, 0, 0}}, {0, 1, 0}, 1},
    };
    for (const Case &c : cases) {
        Points make;
        COffset_PointList list(nullptr);
        for (const std::vector<float> &p : c.existing)
            list.appendPoint(make(p[0], p[1], p[2]));
        Tamsid::CGridPoint *p = make(c.point[0], c.point[1], c.point[2]);
        // Reset so the check below sees the insertion set it.
        list.changed = false;
        EXPECT_TRUE(list.insertPointNearest(p)) << c.name;
        EXPECT_EQ(list.indexOf(p), c.index) << c.name;
        EXPECT_EQ(list.getPointCount(), int(c.existing.size()) + 1) << c.name;
        // Each insertion counts one use of the point.
        EXPECT_EQ(p->useCount, 1) << c.name;
        EXPECT_TRUE(list.changed) << c.name;
    }
}

TEST(PointList, DuplicateInsertIsRefused)
{
    Points make;
    COffset_PointList list(nullptr);
    Tamsid::CGridPoint *a = make(0, 0), *b = make(1, 0);
    list.appendPoint(a);
    EXPECT_TRUE(list.addPoint(b, true));
    EXPECT_EQ(b->useCount, 1);
    bool answer = true;
    const std::string out = captured([&] { answer = list.addPoint(b, true); });
    EXPECT_FALSE(answer);
    // The refusal prints a line starting with this text.
    EXPECT_EQ(out.rfind("PointList::skipping the point-matching vertex ", 0), 0u) << out;
    EXPECT_NE(out.find("\n"), std::string::npos);
    EXPECT_EQ(b->useCount, 1);
    EXPECT_EQ(list.getPointCount(), 2);

    // Without nearest insertion the point is simply appended (and counted) again.
    list.changed = false;
    EXPECT_TRUE(list.addPoint(b, false));
    EXPECT_EQ(list.getPointCount(), 3);
    EXPECT_EQ(b->useCount, 2);
    EXPECT_TRUE(list.changed);
    // The return counts entries, so b's two appearances count twice; every use is dropped.
    EXPECT_EQ(list.releasePoints(), 3);
    EXPECT_EQ(b->useCount, 0);
    EXPECT_EQ(a->useCount, 0);
}

TEST(PointList, RemoveMarksTheFormerNeighbours)
{
    Points make;
    COffset_PointList list(nullptr);
    Tamsid::CGridPoint *p[4] = {make(0, 0), make(1, 0), make(2, 0), make(3, 0)};
    for (Tamsid::CGridPoint *q : p) {
        list.appendPoint(q);
        // Cleared after appending so only the marks from the removal remain.
        q->clearModified();
    }
    Tamsid::CGridPoint *absent = make(9, 9);
    // A point the list does not hold is not removed.
    EXPECT_FALSE(list.removePoint(absent));
    EXPECT_EQ(list.getPointCount(), 4);

    EXPECT_TRUE(list.removePoint(p[1]));
    EXPECT_EQ(list.getPointCount(), 3);
    EXPECT_EQ(p[1]->useCount, 0);
    EXPECT_TRUE(p[1]->modified);
    EXPECT_TRUE(p[0]->modified);
    EXPECT_TRUE(p[2]->modified);
    // Only the removed point and its two neighbours are marked; p[3] was not next to p[1].
    EXPECT_FALSE(p[3]->modified);

    // The last remaining point: no neighbour, and `changed` only with a dropped geometry.
    COffset_PointList single(nullptr);
    Tamsid::CGridPoint *q = make(5, 5);
    single.appendPoint(q);
    single.changed = false;
    EXPECT_TRUE(single.removePoint(q));
    EXPECT_EQ(single.getPointCount(), 0);
    EXPECT_FALSE(single.changed);
}

TEST(PointList, ReplaceMovesTheUse)
{
    Points make;
    COffset_PointList list(nullptr), other(nullptr);
    Tamsid::CGridPoint *a = make(0, 0), *b = make(1, 0), *n = make(5, 5);
    list.appendPoint(a);
    list.appendPoint(b);
    other.appendPoint(b);
    // b is held by both lists.
    ASSERT_EQ(b->useCount, 2);

    // Replacing a by itself, and replacing n, which the list does not hold, both leave a in place
    // with its one use.
    list.replacePoint(a, a, false);
    list.replacePoint(n, a, false);
    EXPECT_EQ(list.indexOf(a), 0);
    EXPECT_EQ(a->useCount, 1);

    list.changed = false;
    // The first argument is the point replaced and the second its replacement: n takes a's place,
    // and the use moves with it.
    list.replacePoint(a, n, false);
    EXPECT_EQ(list.indexOf(n), 0);
    EXPECT_EQ(a->useCount, 0);
    EXPECT_EQ(n->useCount, 1);
    EXPECT_TRUE(list.changed);

    // The old point deleted on request (the sanitiser sees a leak or a double free).
    Tamsid::CGridPoint *old = gridtest::gridPoint(7, 7);
    list.appendPoint(old);
    // The list is now n, b, old; old is replaced by a at index 2 and deleted.
    list.replacePoint(old, a, true);
    EXPECT_EQ(list.indexOf(a), 2);

    // A node end of `list` gets a point of its own: the node keeps the use of `other` only.
    EXPECT_TRUE(list.replaceByGridPoint(b));
    Tamsid::CGridPoint *copy = Tamsid::asGridPoint(list.getPoint(1));
    ASSERT_NE(copy, nullptr);
    // The new point is not in the pool, so the test takes ownership of it.
    std::unique_ptr<Tamsid::CGridPoint> owned(copy);
    EXPECT_NE(copy, b);
    EXPECT_EQ(b->useCount, 1);
    EXPECT_EQ(copy->useCount, 1);
    // The copy keeps b's position and has normal z = 1.
    EXPECT_EQ((*copy)[0], 1.0f);
    EXPECT_EQ(copy->getNormal()[2], 1.0f);
    EXPECT_FALSE(list.contains(b));

    // b is no longer in this list.
    EXPECT_FALSE(list.replaceByGridPoint(b));
    CVertex<float, 3> plain(3.0f, 3.0f, 0.0f);
    list.appendPoint(&plain);
    // A plain vertex is not a grid point and is not replaced.
    EXPECT_FALSE(list.replaceByGridPoint(&plain));
    // Drops the list's uses before the points it holds are freed.
    list.releasePoints();
}

TEST(PointList, Queries)
{
    Points make;
    COffset_PointList list(nullptr);
    Tamsid::CGridPoint *a = make(0, 0), *b = make(0.1f, 0), *c = make(3, 0);
    CVertex<float, 3> *found = nullptr;
    double d = -1.0;

    // On an empty list every point counts as an end.
    EXPECT_TRUE(list.isEndPoint(a));
    EXPECT_FALSE(list.findPointWithin(gridtest::at(0, 0), 1.0, found, d));

    list.appendPoint(a);
    list.appendPoint(b);
    list.appendPoint(c);
    EXPECT_TRUE(list.isEndPoint(a));
    EXPECT_TRUE(list.isEndPoint(c));
    // Neither an interior point nor a point the list does not hold counts as an end.
    EXPECT_FALSE(list.isEndPoint(b));
    EXPECT_FALSE(list.isEndPoint(make(8, 8)));
    EXPECT_TRUE(list.isInteriorPoint(b));
    EXPECT_FALSE(list.isInteriorPoint(a));

    // The first point in list order within the radius (strictly), not the nearest.
    EXPECT_FALSE(list.findPointWithin(gridtest::at(0, 0), 0.0, found, d));
    EXPECT_EQ(found, nullptr);
    // A failed search leaves `found` and the distance as passed.
    EXPECT_EQ(d, -1.0);
    // c is exactly 1 away, which is not strictly within the radius.
    EXPECT_FALSE(list.findPointWithin(gridtest::at(4, 0), 1.0, found, d));
    // b, at 0.1, is nearer than a, at 0.2, but a comes first in the list.
    EXPECT_TRUE(list.findPointWithin(gridtest::at(0.2f, 0), 1.0, found, d));
    EXPECT_EQ(found, a);
    EXPECT_NEAR(d, 0.2, 1e-6);
    // Returns the number of points marked.
    EXPECT_EQ(list.markPointsModified(), 3);
}

TEST(PointList, PickLineDistance)
{
    Points make;
    COffset_PointList list(nullptr);
    double minimum = 0.0;
    const CVertex<float, 3> origin(1.0f, 1.0f, 10.0f);
    const CVector<float, 3> down(0.0f, 0.0f, -1.0f);

    // Fewer than two points give no segment: the result is false and the minimum is FLT_MAX.
    EXPECT_FALSE(list.isNearLine(origin, down, 1e30, minimum));
    EXPECT_EQ(minimum, double(FLT_MAX));
    list.appendPoint(make(0, 0, 0));
    EXPECT_FALSE(list.isNearLine(origin, down, 1e30, minimum));
    // The same FLT_MAX, written out as a double.
    EXPECT_EQ(minimum, 3.4028234663852886e38);

    // The squared distance of the line from the segment seen along the line.
    list.appendPoint(make(2, 0, -3));
    // Seen along z, the segment (0,0,0)-(2,0,-3) is (0,0)-(2,0); the origin's (1,1) is 1 from it,
    // squared 1, and a limit of exactly 1 accepts it.
    EXPECT_TRUE(list.isNearLine(origin, down, 1.0, minimum));
    EXPECT_NEAR(minimum, 1.0, 1e-6);
    EXPECT_FALSE(list.isNearLine(origin, down, 0.99, minimum));
    // Beyond the end of the segment: the distance from its end.
    EXPECT_TRUE(list.isNearLine(CVertex<float, 3>(4.0f, 0.0f, 5.0f), down, 4.0, minimum));
    EXPECT_NEAR(minimum, 4.0, 1e-6);
}

TEST(PointList, DirectionsAndMovesAlong)
{
    Points make;
    COffset_PointList list(nullptr);
    Tamsid::CGridPoint *p0 = make(0, 0), *p1 = make(2, 0), *p2 = make(2, 2);
    list.appendPoint(p0);
    list.appendPoint(p1);
    list.appendPoint(p2);

    // At p1 the direction runs from p0 to p2, (2, 2) scaled to unit length, so r = sqrt(0.5).
    const float r = float(std::sqrt(0.5));
    struct Case {
        CVertex<float, 3> *point;
        int answer;
        float x, y;
    };
    const Case cases[] = {{p0, 0, 1, 0}, {p1, 1, r, r}, {p2, 2, 0, 1}};
    for (const Case &c : cases) {
        CVector<float, 3> d;
        // The return is the point's index in the list.
        EXPECT_EQ(list.localDirection(c.point, d), c.answer);
        expectVector(d, c.x, c.y, 0, "direction " + std::to_string(c.answer));
    }
    // Without neighbours the direction is kept (scaled to unit length).
    COffset_PointList single(nullptr);
    Tamsid::CGridPoint *q = make(5, 5);
    single.appendPoint(q);
    CVector<float, 3> kept(3.0f, 0.0f, 0.0f);
    // -1 signals a point without neighbours.
    EXPECT_EQ(single.localDirection(q, kept), -1);
    expectVector(kept, 1, 0, 0, "kept");

    // A zero distance or a null point moves nothing.
    EXPECT_FALSE(list.movePointAlong(p0, 0.0));
    EXPECT_FALSE(list.movePointAlong(nullptr, 1.0));
    // A lone point reports success but neither moves nor has its normal changed.
    EXPECT_TRUE(single.movePointAlong(q, 1.0));
    expectVector(q->normal, 0, 0, 1, "normal untouched");
    EXPECT_EQ((*q)[0], 5.0f);
    EXPECT_EQ((*q)[1], 5.0f);

    // The first point towards the second, the last towards the one before it, an interior
    // point towards its predecessor.
    EXPECT_TRUE(list.movePointAlong(p0, 0.5));
    EXPECT_NEAR((*p0)[0], 0.5, 1e-6);
    EXPECT_TRUE(list.movePointAlong(p2, 0.5));
    EXPECT_NEAR((*p2)[1], 1.5, 1e-6);
    // p1's neighbours are now (0.5, 0) and (2, 1.5); the checks only require both of its
    // coordinates to fall below (2, 0).
    EXPECT_TRUE(list.movePointAlong(p1, 1.0));
    EXPECT_LT((*p1)[0], 2.0f);
    EXPECT_LT((*p1)[1], 0.0f);
    EXPECT_EQ(list.testSpan(0, 2, CVector<float, 3>(0.0f, 0.0f, 1.0f)), 0);
}

TEST(PointList, DumpText)
{
    gridtest::TestGrid grid;
    Tamsid::CGridPoint *node = gridtest::gridPoint(1, 2, 3);
    Tamsid::CGridPoint *loose = gridtest::gridPoint(0.5f, -0.25f, 0);
    COffset_PointList *first = gridtest::addList(grid, {node, loose});
    // The second list also holds `node`, so its use count is 2.
    gridtest::addList(grid, {node});
    // Each point prints with its index and kind, the node with its use count, then its coordinates
    // to three decimals.
    const std::string out = captured([&] { EXPECT_TRUE(first->dump()); });
    EXPECT_EQ(out,
              "   0:  Vertex, Usecount: 2\n"
              "      1.000 2.000  3.000\n"
              "   1:  Point\n"
              "      0.500 -0.250  0.000\n");
}
