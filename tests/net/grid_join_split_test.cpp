// Joining poly-lines at a node (key A) and splitting or detaching them (key X).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "grid_fixture.h"
#include "net/point_list.h"
#include "patch_fixture.h"
#include "support/capture_output.h"

using gridtest::above;
using gridtest::addList;
using gridtest::at;
using gridtest::down;
using gridtest::gridPoint;
using gridtest::HeldKeys;
using gridtest::RecordingWindow;
using gridtest::TestGrid;

namespace {

class JoinSplit : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Releasing every key first keeps a key left down by an earlier test from changing what a
        // click does here.
        Platform::releaseAllKeys();
        grid.pickRadius = 0.3;
        grid.setDrawFactor(1.0);
    }
    void TearDown() override { Platform::releaseAllKeys(); }

    // Answers the x and y of each point in list order; z is left out because every point lies on
    // the z = 0 plate.
    std::vector<std::pair<float, float>> positions(const COffset_PointList *l) const
    {
        std::vector<std::pair<float, float>> v;
        for (int i = 0; i < l->getPointCount(); ++i)
            v.push_back({l->getPoint(i)->coords[0], l->getPoint(i)->coords[1]});
        return v;
    }

    // The mesh must stay declared before the grid: members are built in declaration order, and the
    // grid is handed the mesh's address.
    gridtest::FlatMesh mesh;
    TestGrid grid{&mesh};
};

}  // namespace

TEST_F(JoinSplit, JoiningTwoPolylinesAtTheirCommonEnd)
{
    // The node (2, 2) at either end of either list: the join runs from the far end of the
    // first list through the node to the far end of the second.
    struct Case {
        bool nodeFirstInA, nodeFirstInB;
    };
    // The four cases cover each way the two lists can be stored, with the node first or last in
    // each.
    for (const Case &c : std::vector<Case>{{false, true}, {true, true}, {false, false}, {true, false}}) {
        // A fresh grid per case keeps the lists of earlier cases from piling up and shifting the
        // expected indices and ids.
        TestGrid g(&mesh);
        g.pickRadius = 0.3;
        Tamsid::CGridPoint *v = gridPoint(2, 2);
        Tamsid::CGridPoint *a0 = gridPoint(0, 2), *a1 = gridPoint(1, 2), *b1 = gridPoint(2, 3), *b2 = gridPoint(2, 4);
        COffset_PointList *a = c.nodeFirstInA ? addList(g, {v, a1, a0}) : addList(g, {a0, a1, v});
        COffset_PointList *b = c.nodeFirstInB ? addList(g, {v, b1, b2}) : addList(g, {b2, b1, v});
        COffset_PointList *other = addList(g, {gridPoint(8, 8), gridPoint(9, 8)});
        // Raising this list's id to 7 shows that the joined list takes one past the highest id
        // (8), not one past the ids of a or b.
        other->id = 7;
        (void)a;
        (void)b;
        RecordingWindow window(g);
        // The serial is read before the join so the copy of a1 can be compared with it afterwards.
        const int serial = a1->getSerial();
        EXPECT_TRUE(g.joinAtPoint(at(2.1f, 2)));
        // a and b are replaced by one list, which lands after the untouched list, at index 1.
        ASSERT_EQ(g.getPointListCount(), 2);
        COffset_PointList *joined = g.getPointList(1);
        EXPECT_EQ(joined->id, 8);
        EXPECT_EQ(g.activeList, joined);
        EXPECT_EQ(positions(joined), (std::vector<std::pair<float, float>>{{0, 2}, {1, 2}, {2, 2}, {2, 3}, {2, 4}}));
        // The node stays itself; the other points are copies counted once.
        EXPECT_EQ(joined->getPoint(2), v);
        EXPECT_EQ(v->useCount, 1);
        const Tamsid::CGridPoint *copy = Tamsid::asGridPoint(joined->getPoint(1));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->useCount, 1);
        // A copy taken backwards keeps the serial number, one taken forwards gets a new one.
        EXPECT_EQ(copy->getSerial() == serial, c.nodeFirstInA);
        EXPECT_GE(window.count(), 1);
    }
}

TEST_F(JoinSplit, OfThreePolylinesTheTwoInLineAreJoined)
{
    // Node (5, 5); a comes from the west, b leaves at the given angle, c leaves north.
    const double deg = 3.14159265358979323846 / 180;
    for (double angle : {10.0, 170.0, 0.0, 180.0, -10.0}) {
        TestGrid g(&mesh);
        g.pickRadius = 0.3;
        Tamsid::CGridPoint *v = gridPoint(5, 5);
        COffset_PointList *c = addList(g, {v, gridPoint(5, 6), gridPoint(5, 7)});
        COffset_PointList *a = addList(g, {gridPoint(3, 5), gridPoint(4, 5), v});
        // b's far end lies 2 from the node at the given angle; at 10° that is (6.97, 5.35).
        const float bx = static_cast<float>(5 + 2 * std::cos(angle * deg)), by = static_cast<float>(5 + 2 * std::sin(angle * deg));
        addList(g, {v, gridPoint(bx, by)});
        EXPECT_TRUE(g.joinAtPoint(at(5, 5))) << angle;
        ASSERT_EQ(g.getPointListCount(), 2) << angle;
        EXPECT_EQ(g.getPointList(0), c) << angle;
        // a's 3 points and b's 2, sharing the node, give 4; at every listed angle c stays in
        // front, and the node is used by c and the joined list.
        EXPECT_EQ(g.getPointList(1)->getPointCount(), 4) << angle;
        EXPECT_EQ(v->useCount, 2) << angle;
        (void)a;
    }
}

TEST_F(JoinSplit, JoinsThatChangeNothing)
{
    Tamsid::CGridPoint *v = gridPoint(2, 2), *w = gridPoint(5, 5);
    COffset_PointList *through = addList(grid, {gridPoint(2, 0), v, gridPoint(2, 4)});
    COffset_PointList *ending = addList(grid, {gridPoint(0, 2), v});
    addList(grid, {w, gridPoint(6, 5)});
    COffset_PointList *ribbonA = addList(grid, {gridPoint(0, 8), gridPoint(1, 8)});
    COffset_PointList *ribbonB = addList(grid, {gridPoint(1, 8), gridPoint(2, 8)});
    ribbonA->setRibbonFlag(true);
    struct Case {
        const char *name;
        CVertex<float, 3> at;
    };
    // A node where one poly-line passes through activates that one; a point of one list only,
    // and a spot with no point, join nothing.
    for (const Case &c : std::vector<Case>{{"passing through", at(2, 2)}, {"single use", at(5, 5)}, {"nothing", at(7, 1)}}) {
        // In each case nothing is joined and all 5 lists keep their points; only the pass-through
        // case changes the active list.
        EXPECT_FALSE(grid.joinAtPoint(c.at)) << c.name;
        EXPECT_EQ(grid.getPointListCount(), 5) << c.name;
        EXPECT_EQ(through->getPointCount(), 3) << c.name;
    }
    EXPECT_EQ(grid.activeList, through);
    EXPECT_EQ(ending->getPointCount(), 2);
    // Ribbon lists are never joined, nor is a list with itself.
    Tamsid::CGridPoint *shared = gridPoint(1, 8);
    // The two ribbons' ends at (1, 8) are separate points until both are replaced by one shared
    // point, so they truly meet there.
    ribbonA->replacePoint(ribbonA->getPoint(1), shared, true);
    ribbonB->replacePoint(ribbonB->getPoint(0), shared, true);
    EXPECT_FALSE(grid.joinPointLists(ribbonA, ribbonB, shared));
    EXPECT_FALSE(grid.joinPointLists(ribbonB, nullptr, shared));
    // Handing the same list as both partners must be refused.
    EXPECT_FALSE(grid.joinBestPair(ending, ending, through, v));
    EXPECT_EQ(grid.getPointListCount(), 5);
}

TEST_F(JoinSplit, SplittingInsideAPolyline)
{
    COffset_PointList *l = addList(grid, {gridPoint(0, 1), gridPoint(1, 1), gridPoint(2, 1), gridPoint(3, 1), gridPoint(4, 1)});
    addList(grid, {gridPoint(5, 5), gridPoint(6, 5)});
    CVertex<float, 3> *middle = l->getPoint(2);
    RecordingWindow window(grid);
    // The click lands 0.1 above the middle point (2, 1), inside the pick radius.
    EXPECT_TRUE(grid.splitAtPoint(at(2, 1.1f)));
    ASSERT_EQ(grid.getPointListCount(), 3);
    // The two halves land after the untouched list, at indices 1 and 2, and both keep the middle
    // point itself.
    COffset_PointList *first = grid.getPointList(1), *second = grid.getPointList(2);
    EXPECT_EQ(positions(first), (std::vector<std::pair<float, float>>{{0, 1}, {1, 1}, {2, 1}}));
    EXPECT_EQ(positions(second), (std::vector<std::pair<float, float>>{{2, 1}, {3, 1}, {4, 1}}));
    EXPECT_EQ(first->getPoint(2), middle);
    EXPECT_EQ(second->getPoint(0), middle);
    EXPECT_EQ(Tamsid::asGridPoint(middle)->useCount, 2);
    EXPECT_EQ(second->id, first->id + 1);
    EXPECT_EQ(grid.activeList, first);
    EXPECT_GE(window.count(), 1);
    // A spot with no point near it splits nothing.
    EXPECT_FALSE(grid.splitAtPoint(at(8, 8)));
}

TEST_F(JoinSplit, DetachingASharedEnd)
{
    Tamsid::CGridPoint *node = gridPoint(2, 2);
    COffset_PointList *a = addList(grid, {gridPoint(0, 2), gridPoint(1, 2), node});
    COffset_PointList *b = addList(grid, {node, gridPoint(2, 3)});
    // Only the active list gets a new end of its own; a keeps the shared node.
    grid.activatePointList(b);
    grid.setDrawFactor(0.5);
    EXPECT_TRUE(grid.splitAtPoint(at(2, 2)));
    EXPECT_EQ(grid.getPointListCount(), 2);
    // The active list b got its own end, moved 3 x 0.3 x 0.5 along itself.
    ASSERT_NE(b->getPoint(0), node);
    // The new end moves 0.45 from (2, 2) towards (2, 3), so y becomes 2.45.
    EXPECT_NEAR(b->getPoint(0)->coords[1], 2.45f, 1e-6);
    EXPECT_EQ(a->getPoint(2), node);
    EXPECT_EQ(node->useCount, 1);
    EXPECT_EQ(Tamsid::asGridPoint(b->getPoint(0))->useCount, 1);
}

TEST_F(JoinSplit, SplittingARibbon)
{
    COffset_PointList *l = addList(grid, {gridPoint(0, 1), gridPoint(8, 1)});
    // A straight degree-1 curve from (0, 1) to (8, 1) becomes the ribbon; with the arguments 0.1
    // and 4 the list then holds 5 points, the middle one at (4, 1) and parameter 0.5.
    l->setRibbon(nurbs_test::makeCurve({0, 0, 1, 1}, 1, {Vector(0, 1, 0), Vector(8, 1, 0)}), 0.1, 4);
    ASSERT_EQ(l->getPointCount(), 5);
    // The points a ribbon puts on itself are not counted until the grid counts its uses.
    EXPECT_FALSE(grid.splitAtPoint(at(4, 1)));
    grid.countVertexUses();
    EXPECT_TRUE(grid.splitAtPoint(at(4, 1)));
    ASSERT_EQ(grid.getPointListCount(), 2);
    COffset_PointList *first = grid.getPointList(0), *second = grid.getPointList(1);
    EXPECT_TRUE(first->hasRibbon());
    EXPECT_TRUE(second->hasRibbon());
    // Each half keeps 3 parameters and shares 0.5 at the cut, and each half's curve ends or starts
    // at (4, 1).
    ASSERT_EQ(first->parameters.count, 3);
    ASSERT_EQ(second->parameters.count, 3);
    EXPECT_EQ(first->parameters[2], 0.5);
    EXPECT_EQ(second->parameters[0], 0.5);
    EXPECT_LT(patchtest::distance(first->geometry->endPoint(), Vector(4, 1, 0)), 1e-9);
    EXPECT_LT(patchtest::distance(second->geometry->startPoint(), Vector(4, 1, 0)), 1e-9);
    // A ribbon end is never detached.
    Tamsid::CGridPoint *end = Tamsid::asGridPoint(second->getPoint(2));
    // A second list now shares the ribbon's end at (8, 1), so that end is shared and could
    // otherwise be detached.
    addList(grid, {end, gridPoint(9, 1)});
    grid.activatePointList(second);
    EXPECT_FALSE(grid.splitAtPoint(at(8, 1)));
}

TEST_F(JoinSplit, KeysAAndXOnTheMesh)
{
    Tamsid::CGridPoint *node = gridPoint(2, 2);
    addList(grid, {gridPoint(0, 2), gridPoint(1, 2), node});
    addList(grid, {node, gridPoint(2, 3), gridPoint(2, 4)});
    {
        // The key is held only inside this block, so it is released before the next click.
        HeldKeys held{'A'};
        // Picking straight down onto (2, 2) finds the shared node; with A held, the two lists are
        // joined into one of 5 points.
        EXPECT_TRUE(grid.onLeftClick(above(2, 2), down(), 0));
    }
    EXPECT_TRUE(grid.modified);
    ASSERT_EQ(grid.getPointListCount(), 1);
    EXPECT_EQ(grid.getPointList(0)->getPointCount(), 5);
    // Clearing the flag shows that the X click sets it again on its own.
    grid.modified = false;
    {
        HeldKeys held{'X'};
        EXPECT_TRUE(grid.onLeftClick(above(2, 2), down(), 0));
    }
    EXPECT_TRUE(grid.modified);
    EXPECT_EQ(grid.getPointListCount(), 2);
}
