// The mouse edits of the poly-line grid on a generated flat mesh, picked straight down.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "grid_fixture.h"

using gridtest::above;
using gridtest::addList;
using gridtest::at;
using gridtest::captured;
using gridtest::down;
using gridtest::gridPoint;
using gridtest::HeldKeys;
using gridtest::RecordingWindow;
using gridtest::TestGrid;

namespace {

typedef Mesh::CBaseMesh::CBaseHitInfo Hit;

class GridEditing : public ::testing::Test {
protected:
    void SetUp() override { Platform::releaseAllKeys(); }
    void TearDown() override { Platform::releaseAllKeys(); }

    bool click(float x, float y) { return grid.onLeftClick(above(x, y), down(), 0); }
    bool clickWith(int key, float x, float y)
    {
        HeldKeys held{key};
        return click(x, y);
    }
    bool drag(float x, float y) { return grid.dragPoint(above(x, y), down(), true); }

    gridtest::FlatMesh mesh;
    TestGrid grid{&mesh};
};

}  // namespace

TEST_F(GridEditing, PicksOnGridPointsAndMesh)
{
    Tamsid::CGridPoint *a = gridPoint(2, 2), *b = gridPoint(4, 2);
    addList(grid, {a, b});
    Hit hit;

    // The line runs both ways: a point behind the origin is picked as well.
    EXPECT_TRUE(grid.pickPoint(at(2.5f, 2, -5), down(), hit, false, false, false));
    EXPECT_EQ(hit[0], 2.0f);
    EXPECT_EQ(grid.lastPick[0], 2.0f);
    // Of equal distances the first point.
    EXPECT_TRUE(grid.pickPoint(above(3, 2), down(), hit, false, false, false));
    EXPECT_EQ(hit[0], 2.0f);
    // Only within the pick radius; then the mesh when allowed.
    EXPECT_FALSE(grid.pickPoint(above(6, 6), down(), hit, false, false, false));
    EXPECT_TRUE(grid.pickPoint(above(6, 6), down(), hit, true, false, false));
    EXPECT_EQ(hit[0], 6.0f);
    EXPECT_EQ(hit[2], 0.0f);
    EXPECT_EQ(hit.normal[2], 1.0f);
    EXPECT_EQ(grid.lastPick[1], 6.0f);
    // Mesh only: the grid point under the cursor is passed over.
    EXPECT_TRUE(grid.pickPoint(above(2.2f, 2), down(), hit, false, true, false));
    EXPECT_NEAR(hit[0], 2.2f, 1e-6);
    // A line beside a closed mesh misses everything; beside the plate its boundary stands in.
    EXPECT_TRUE(grid.pickPoint(above(12, 5), down(), hit, true, false, false));
    gridtest::ClosedMesh sphere;
    grid.setMesh(&sphere);
    EXPECT_FALSE(grid.pickPoint(above(12, 5), down(), hit, true, false, false));
    EXPECT_TRUE(grid.pickPoint(above(0.1f, 0.1f), down(), hit, true, false, false));
    EXPECT_NEAR(hit[2], 1.0f, 0.25f);
    EXPECT_EQ(grid.lastPick[2], hit[2]);
    grid.setMesh(nullptr);
    EXPECT_FALSE(grid.pickPoint(above(6, 6), down(), hit, true, false, false));
}

TEST_F(GridEditing, MeshHitsAlongTheLine)
{
    Hit hit;
    // From below, the nearest hit in both directions.
    EXPECT_TRUE(hitMeshAlongLine(mesh, at(3, 4, -2), down(), hit, true, true, false));
    EXPECT_EQ(hit[1], 4.0f);
    EXPECT_EQ(hit[2], 0.0f);
    // A line beside the plate: the nearest boundary stands in.
    EXPECT_TRUE(hitMeshAlongLine(mesh, at(12, 5, 3), down(), hit, true, false, true));
    EXPECT_EQ(hit[2], 0.0f);
    EXPECT_FALSE(hitMeshAlongLine(mesh, at(12, 5, 3), down(), hit, true, false, false));
}

TEST_F(GridEditing, DrawingPolylines)
{
    RecordingWindow window(grid);
    // A plain click with no poly-line: handled, nothing added.
    EXPECT_TRUE(click(5, 5));
    EXPECT_EQ(grid.getPointListCount(), 0);
    EXPECT_EQ(window.count(), 1);

    // C starts a poly-line, a click adds to it, C near its first point starts one sharing it.
    EXPECT_TRUE(clickWith('C', 2, 2));
    ASSERT_EQ(grid.getPointListCount(), 1);
    COffset_PointList *first = grid.getPointList(0);
    EXPECT_EQ(first->id, 1);
    EXPECT_EQ(grid.activeList, first);
    EXPECT_TRUE(click(5, 2));
    ASSERT_EQ(first->getPointCount(), 2);
    EXPECT_NEAR((*first->getPoint(1))[0], 5.0f, 1e-6);
    CVertex<float, 3> *node = first->getPoint(0);
    EXPECT_TRUE(clickWith('C', 2.3f, 2.1f));
    ASSERT_EQ(grid.getPointListCount(), 2);
    COffset_PointList *second = grid.getPointList(1);
    EXPECT_EQ(second->id, 2);
    EXPECT_EQ(grid.activeList, second);
    EXPECT_EQ(second->getPoint(0), node);
    EXPECT_EQ(grid.getUseCount(node, false), 2);
    EXPECT_EQ(grid.getUseCount(node, true), 2);
    EXPECT_FALSE(grid.modified);

    // A click near a point of another poly-line selects it and activates that poly-line.
    CVertex<float, 3> *end = first->getPoint(1);
    EXPECT_TRUE(click(5.2f, 2.3f));
    EXPECT_EQ(grid.activeList, first);
    EXPECT_EQ(grid.selectedPoint, end);
    EXPECT_EQ(first->getPointCount(), 2);
    EXPECT_TRUE(grid.onLeftButtonUp(0, 0));
    EXPECT_EQ(grid.selectedPoint, nullptr);
    EXPECT_FALSE(grid.onLeftButtonUp(0, 0));

    // A click elsewhere goes in next to the nearest segment.
    EXPECT_TRUE(click(3.5f, 3.5f));
    ASSERT_EQ(first->getPointCount(), 3);
    EXPECT_NEAR((*first->getPoint(1))[1], 3.5f, 1e-6);
    EXPECT_EQ(first->getPoint(2), end);

    // D adds to the active poly-line without selecting; F alone does nothing.
    EXPECT_TRUE(clickWith('D', 7, 2));
    EXPECT_EQ(first->getPointCount(), 4);
    EXPECT_FALSE(clickWith('F', 8, 8));
    EXPECT_EQ(first->getPointCount(), 4);
}

TEST_F(GridEditing, StartingAPolylineWithV)
{
    Tamsid::CGridPoint *node = gridPoint(4, 4);
    COffset_PointList *a = addList(grid, {gridPoint(2, 4), node});
    addList(grid, {node, gridPoint(4, 7)});
    grid.activatePointList(a);

    // At a node of two poly-lines nothing is started.
    EXPECT_FALSE(clickWith('V', 4, 4));
    EXPECT_EQ(grid.getPointListCount(), 2);

    // Elsewhere a new poly-line starts there.
    grid.modified = true;
    EXPECT_TRUE(clickWith('V', 8, 8));
    ASSERT_EQ(grid.getPointListCount(), 3);
    EXPECT_EQ(grid.activeList, grid.getPointList(2));
    EXPECT_EQ(grid.activeList->getPointCount(), 1);
    EXPECT_FALSE(grid.modified);
}

TEST_F(GridEditing, InsertingIntoTwoPolylinesWithT)
{
    COffset_PointList *a = addList(grid, {gridPoint(1, 1), gridPoint(1, 9)});
    COffset_PointList *b = addList(grid, {gridPoint(0, 5), gridPoint(9, 5)});
    grid.activatePointList(a);
    // Near both lines: the point goes into the active one and into the other, which share it.
    EXPECT_TRUE(clickWith('T', 1.5f, 5.0f));
    EXPECT_EQ(grid.activeList, a);
    ASSERT_EQ(a->getPointCount(), 3);
    EXPECT_EQ(b->getPointCount(), 3);
    EXPECT_TRUE(b->contains(a->getPoint(1)));
    EXPECT_EQ(grid.getUseCount(a->getPoint(1), false), 2);
}

TEST_F(GridEditing, PrintingAndStraightening)
{
    Tamsid::CGridPoint *p = gridPoint(2, 2), *q = gridPoint(6, 2);
    COffset_PointList *a = addList(grid, {p, gridPoint(4, 3), q});
    grid.activatePointList(a);
    HeldKeys printing{'I'};
    const std::string out = captured([&] { EXPECT_TRUE(click(9, 9)); });
    EXPECT_EQ(out.rfind("List number of poly-line: 0 (3 points)\n   0:  Point\n", 0), 0u) << out;
    Platform::setKeyDown('I', false);

    // Key L: the first click anchors, the second straightens nothing here and only lets go.
    EXPECT_TRUE(clickWith('L', 2.1f, 2));
    EXPECT_EQ(grid.lineariseAnchor, p);
    EXPECT_TRUE(clickWith('L', 6, 2.2f));
    EXPECT_EQ(grid.lineariseAnchor, nullptr);
    EXPECT_FALSE(grid.refitRequested);
    EXPECT_EQ(a->getPointCount(), 3);
    // A click away from every point clears the anchor.
    EXPECT_TRUE(clickWith('L', 2, 2));
    EXPECT_TRUE(clickWith('L', 9, 9));
    EXPECT_EQ(grid.lineariseAnchor, nullptr);
}

TEST_F(GridEditing, DraggingPoints)
{
    struct Case {
        const char *name;
        bool shift;
        bool ribbon;
        bool button;
        bool moved;
        bool merged;
    };
    const Case cases[] = {
        {"into another list's snap tolerance: merged", false, false, true, false, true},
        {"with Shift: only moved", true, false, true, true, false},
        {"on a ribbon: nothing", false, true, true, false, false},
        {"button released: nothing", false, false, false, false, false},
    };
    for (const Case &c : cases) {
        TestGrid g(&mesh);
        Tamsid::CGridPoint *dragged = gridPoint(4, 2), *target = gridPoint(4, 5);
        COffset_PointList *active = addList(g, {gridPoint(2, 2), dragged});
        COffset_PointList *other = addList(g, {target, gridPoint(6, 5)});
        active->setRibbonFlag(c.ribbon);
        g.activatePointList(active);
        g.setSelectedPoint(dragged);
        dragged->clearModified();
        HeldKeys held{c.button ? Platform::VK_LBUTTON : 0, c.shift ? Platform::VK_SHIFT : 0};

        EXPECT_EQ(g.dragPoint(above(4.2f, 4.8f), down(), true), c.moved) << c.name;
        if (c.merged) {
            EXPECT_EQ(active->getPoint(1), target) << c.name;
            EXPECT_EQ(target->useCount, 2) << c.name;
            EXPECT_TRUE(other->contains(target)) << c.name;
            EXPECT_EQ(g.selectedPoint, nullptr) << c.name;
            EXPECT_TRUE(g.modified) << c.name;
            // `dragged` is gone (the sanitiser watches the deletion).
        } else {
            EXPECT_EQ(active->getPoint(1), dragged) << c.name;
            EXPECT_EQ(target->useCount, 1) << c.name;
            EXPECT_EQ((*dragged)[1] == 2.0f, !c.moved) << c.name;
            EXPECT_EQ(dragged->modified, !c.ribbon) << c.name;
        }
        if (c.moved) {
            EXPECT_NEAR((*dragged)[0], 4.2f, 1e-6) << c.name;
            EXPECT_NEAR((*dragged)[1], 4.8f, 1e-6) << c.name;
            EXPECT_EQ(dragged->getNormal()[2], 1.0f) << c.name;
            EXPECT_EQ(g.selectedPoint, dragged) << c.name;
        }
    }
}

TEST_F(GridEditing, DraggingOntoANodeTheActiveListAlreadyHoldsOnlyMovesThePoint)
{
    // The active list runs a - s - ... - n, and n is also a node of another list: taking n in s's
    // place would put n into the active list twice.
    struct Case {
        const char *name;
        bool nodeAtTheEnd;
    };
    const Case cases[] = {{"onto the list's own end", true}, {"onto a node further along the list", false}};
    for (const Case &c : cases) {
        TestGrid g(&mesh);
        Tamsid::CGridPoint *a = gridPoint(2, 2), *s = gridPoint(4, 2), *n = gridPoint(4, 5), *m = gridPoint(6, 5);
        COffset_PointList *active =
            c.nodeAtTheEnd ? addList(g, {a, s, n}) : addList(g, {a, s, gridPoint(5, 3), n, gridPoint(2, 6)});
        COffset_PointList *other = addList(g, {n, m});
        g.activatePointList(active);
        g.setSelectedPoint(s);
        HeldKeys button{Platform::VK_LBUTTON};
        EXPECT_TRUE(g.dragPoint(above(4.2f, 4.8f), down(), true)) << c.name;
        EXPECT_EQ(active->getPointCount(), c.nodeAtTheEnd ? 3 : 5) << c.name;
        EXPECT_EQ(active->getPoint(1), s) << c.name;
        EXPECT_EQ(active->indexOf(n), c.nodeAtTheEnd ? 2 : 3) << c.name;
        EXPECT_EQ(n->useCount, 2) << c.name;
        EXPECT_EQ(s->useCount, 1) << c.name;
        EXPECT_NEAR((*s)[0], 4.2f, 1e-6) << c.name;
        EXPECT_NEAR((*s)[1], 4.8f, 1e-6) << c.name;
        EXPECT_EQ(g.selectedPoint, s) << c.name;
        EXPECT_EQ(other->getPoint(0), n) << c.name;
    }
}

TEST_F(GridEditing, DraggingAPointTheActiveListDoesNotHold)
{
    COffset_PointList *active = addList(grid, {gridPoint(2, 2), gridPoint(4, 2)});
    Tamsid::CGridPoint *s = gridPoint(8, 2), *target = gridPoint(8, 5);
    COffset_PointList *holder = addList(grid, {gridPoint(6, 2), s});
    addList(grid, {target, gridPoint(9, 5)});
    grid.activatePointList(active);
    grid.setSelectedPoint(s);
    HeldKeys button{Platform::VK_LBUTTON};
    EXPECT_FALSE(drag(8.2f, 4.8f));
    // Its own list keeps it, alive and in place (the sanitiser watches the access).
    EXPECT_EQ(holder->getPoint(1), s);
    EXPECT_EQ((*s)[1], 2.0f);
    EXPECT_EQ(s->useCount, 1);
    EXPECT_EQ(target->useCount, 1);
}

TEST_F(GridEditing, DeletingPointsWithTheRightButton)
{
    Tamsid::CGridPoint *node = gridPoint(4, 2);
    COffset_PointList *a = addList(grid, {gridPoint(2, 2), node, gridPoint(6, 2)});
    COffset_PointList *b = addList(grid, {node, gridPoint(4, 5)});
    grid.activatePointList(a);

    // A node leaves one poly-line only and stays.
    EXPECT_TRUE(grid.onRightButtonDown(above(4, 2), down()));
    EXPECT_FALSE(a->contains(node));
    EXPECT_TRUE(b->contains(node));
    EXPECT_EQ(node->useCount, 1);
    EXPECT_TRUE(grid.modified);
    EXPECT_EQ(a->getPointCount(), 2);

    // A point of another poly-line: deleted there, and that poly-line becomes active.
    EXPECT_TRUE(grid.onRightButtonDown(above(4, 5), down()));
    EXPECT_EQ(b->getPointCount(), 1);
    EXPECT_EQ(grid.activeList, b);
    grid.activatePointList(a);

    // A selected point that is deleted is no longer selected: its marker is not shown again.
    CVertex<float, 3> *last = a->getPoint(1);
    grid.setSelectedPoint(last);
    grid.setHighlightedPoint(last);
    EXPECT_TRUE(grid.onRightButtonDown(above(6, 2), down()));
    EXPECT_EQ(grid.selectedPoint, nullptr);
    EXPECT_EQ(grid.highlightedPoint, nullptr);
    grid.setPointSize(5);

    // No point near the pick, or a ribbon.
    EXPECT_FALSE(grid.onRightButtonDown(above(5, 5), CVector<float, 3>(1.0f, 0.0f, 0.0f)));
    b->setRibbonFlag(true);
    EXPECT_FALSE(grid.onRightButtonDown(above(4, 2), down()));
    EXPECT_EQ(b->getPointCount(), 1);
}

TEST_F(GridEditing, ActivatingTheNearestPolyline)
{
    COffset_PointList *a = addList(grid, {gridPoint(1, 1), gridPoint(9, 1)});
    COffset_PointList *b = addList(grid, {gridPoint(1, 6), gridPoint(9, 6)});
    EXPECT_TRUE(grid.activateNearestPointList(above(5, 5), down()));
    EXPECT_EQ(grid.activeList, b);
    EXPECT_TRUE(grid.activateNearestPointList(above(5, 2), down()));
    EXPECT_EQ(grid.activeList, a);
    // Within the pick radius only when asked; the measure is held against the radius itself.
    grid.pickRadius = 2.0;
    EXPECT_EQ(grid.findPointListNearLine(above(5, 2.3f), down(), true, false), a);
    EXPECT_EQ(grid.findPointListNearLine(above(5, 2.5f), down(), true, false), nullptr);
    EXPECT_EQ(grid.findPointListNearLine(above(5, 2.5f), down(), false, false), a);
    EXPECT_EQ(grid.findPointListNearLine(above(5, 2.3f), down(), true, true), nullptr);
}

TEST_F(GridEditing, CyclingNodeDirectionsWithB)
{
    // A free interior point: none, 1, 2, both, 1.
    Tamsid::CGridPoint *loose = gridPoint(4, 2);
    COffset_PointList *a = addList(grid, {gridPoint(2, 2), loose, gridPoint(6, 2)});
    grid.activatePointList(a);
    loose->direction1Set = loose->direction2Set = false;
    const int freeSteps[][3] = {{1, 1, 0}, {2, 0, 1}, {0, 1, 1}, {1, 1, 0}};
    for (const int *s : freeSteps) {
        loose->clearModified();
        EXPECT_TRUE(clickWith('B', 4, 2));
        EXPECT_EQ(bool(loose->direction1Set), bool(s[1])) << s[0];
        EXPECT_EQ(bool(loose->direction2Set), bool(s[2])) << s[0];
        EXPECT_TRUE(loose->modified);
    }
    CVertex<float, 3> nowhere(9.0f, 9.0f, 0.0f);
    EXPECT_EQ(grid.cycleNodeDirections(&nowhere), -1);

    // A T: the bar runs through the node, the stem ends there coming from +y; only the
    // direction away from the stem (-y) is toggled.
    TestGrid tee(&mesh);
    Tamsid::CGridPoint *node = gridPoint(4, 2);
    COffset_PointList *bar = addList(tee, {gridPoint(2, 2), node, gridPoint(6, 2)});
    addList(tee, {gridPoint(4, 5), node});
    tee.activatePointList(bar);
    CVector<float, 3> d;
    node->getDirection1(d);
    EXPECT_NEAR(d[1], -1.0f, 1e-6);
    CVector<float, 3> stem;
    ASSERT_TRUE(tee.getStemDirection(node, stem));
    EXPECT_NEAR(stem[1], -1.0f, 1e-6);
    node->direction1Set = node->direction2Set = true;
    const int teeSteps[] = {1, -1, 1, -1};
    for (int expected : teeSteps)
        EXPECT_EQ(tee.cycleNodeDirections(node), expected);

    // With the directions the other way round the far one is direction 2.
    node->setDirection1(CVector<float, 3>(0.0f, 1.0f, 0.0f), false);
    node->setDirection2(CVector<float, 3>(0.0f, -1.0f, 0.0f), false);
    EXPECT_EQ(tee.cycleNodeDirections(node), 2);
    EXPECT_EQ(tee.cycleNodeDirections(node), -1);
}

TEST_F(GridEditing, MissedPicksAndBusyGridChangeNothing)
{
    {
        // A, X and B where the pick finds neither a grid point nor the mesh.
        gridtest::ClosedMesh sphere;
        TestGrid g(&sphere);
        Tamsid::CGridPoint *top = gridPoint(0, 0, 1);
        COffset_PointList *a = addList(g, {gridPoint(0, -1, 0), top, gridPoint(0, 1, 0)});
        addList(g, {gridPoint(-1, 0, 0), top});
        addList(g, {gridPoint(1, 0, 0)});  // a single-point list, which a refused click keeps
        g.activatePointList(a);
        RecordingWindow window(g);
        for (int key : {'A', 'X', 'B'}) {
            HeldKeys held{key};
            const CVector<float, 3> d1 = top->direction1;
            EXPECT_FALSE(g.onLeftClick(above(5, 5), down(), 0)) << char(key);
            EXPECT_EQ(g.getPointListCount(), 3) << char(key);
            EXPECT_EQ(a->getPointCount(), 3) << char(key);
            EXPECT_EQ(top->useCount, 2) << char(key);
            EXPECT_EQ(top->direction1[0], d1[0]) << char(key);
            EXPECT_FALSE(g.modified) << char(key);
            EXPECT_EQ(window.count(), 0) << char(key);
        }
    }

    COffset_PointList *a = addList(grid, {gridPoint(2, 2), gridPoint(4, 2)});
    grid.activatePointList(a);
    RecordingWindow window(grid);

    grid.setSelectedPoint(a->getPoint(1));
    grid.busy = true;
    HeldKeys button{Platform::VK_LBUTTON};
    struct Edit {
        const char *name;
        std::function<bool()> run;
    };
    const Edit edits[] = {
        {"click", [&] { return click(6, 6); }},
        {"C-click", [&] { return clickWith('C', 6, 6); }},
        {"drag", [&] { return drag(6, 6); }},
        {"right button", [&] { return grid.onRightButtonDown(above(2, 2), down()); }},
        {"button up", [&] { return grid.onLeftButtonUp(0, 0); }},
        {"activate nearest", [&] { return grid.activateNearestPointList(above(2, 2), down()); }},
    };
    for (const Edit &e : edits) {
        EXPECT_FALSE(e.run()) << e.name;
        EXPECT_EQ(grid.getPointListCount(), 1) << e.name;
        EXPECT_EQ(a->getPointCount(), 2) << e.name;
        EXPECT_EQ((*a->getPoint(1))[0], 4.0f) << e.name;
    }
    EXPECT_EQ(window.count(), 0);
    grid.busy = false;
    grid.setMesh(nullptr);
    for (const Edit &e : edits)
        EXPECT_FALSE(e.run()) << e.name << " without mesh";
}

TEST(GridEditingHash, TheFirstClickBuildsTheCentroidHash)
{
    CFlatMesh plate;
    for (int j = 0; j <= 1; ++j)
        for (int i = 0; i <= 1; ++i)
            meshfixture::addPoint(plate, float(i), float(j), 0.0f);
    meshfixture::addFace(plate, {0, 1, 3, 2});
    plate.computeBoundingBox();
    TestGrid grid(&plate);
    Platform::releaseAllKeys();
    ASSERT_EQ(plate.centroidHash.cellCount(), 0);
    captured([&] { EXPECT_TRUE(grid.onLeftClick(above(0.5f, 0.5f), down(), 0)); });
    EXPECT_GT(plate.centroidHash.cellCount(), 0);
}
