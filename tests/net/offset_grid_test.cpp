// The poly-line grid: its settings after construction, the list operations and the grid points.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "grid_fixture.h"
#include "net/polyline_entity.h"
#include "platform/message_box.h"
#include "plugin/gl_entities.h"

using gridtest::addList;
using gridtest::at;
using gridtest::gridPoint;
using gridtest::RecordingWindow;
using gridtest::TestGrid;

namespace {

// Answers every Yes/No question with `answer` and counts the questions.
class Questions {
public:
    // Installs a message-box handler that records each question's text and box type and returns
    // `answer`; the handler it replaces is kept so the destructor can put it back.
    explicit Questions(int answer)
    {
        // The lambda captures `this`, so this object must outlive the handler; the destructor
        // swaps the previous handler back in before the members are destroyed.
        previous = Platform::setMessageBoxHandler([this, answer](const char *text, const char *, unsigned type) {
            asked.push_back(text);
            types.push_back(type);
            return answer;
        });
    }
    // Restoring here lets each scope of DeletingAllLists install its own answer without a later
    // scope seeing an earlier one.
    ~Questions() { Platform::setMessageBoxHandler(previous); }

    // Question texts and box types in the order asked, one entry per question.
    std::vector<std::string> asked;
    std::vector<unsigned> types;

private:
    Platform::MessageBoxHandler previous;
};

}  // namespace

// Settings of a freshly built grid, with no list, owner window or progress attached.
TEST(OffsetGrid, Defaults)
{
    TestGrid grid;
    // Integer, enum and floating members are all widened to double so one table can hold them; the
    // name labels a failing row.
    struct Setting {
        const char *name;
        double value;
        double expected;
    };
    const Setting settings[] = {
        {"lists", double(grid.getPointListCount()), 0},
        {"mode", double(grid.mode), 0},
        {"point size", double(grid.getPointSize()), 4},
        {"point display size", double(grid.getPointDisplaySize()), 8},
        {"pick radius", grid.getPickRadius(), 1.0},
        {"draw factor", grid.getDrawFactor(), 0.5},
        {"gap tolerance", grid.getGapTolerance(), 0.01},
        {"simplify tolerance", grid.getSimplifyTolerance(), 0.05},
        {"angle tolerance", grid.getAngleTolerance(), 0.5},
        {"fit radius", grid.fitRadius, 1.0},
        {"fixed tolerance", grid.fixedTolerance, 0.1},
        {"bezDeg", double(grid.bezDeg), 5},
        {"nPercent", double(grid.nPercent), 100},
        {"face display mode", double(grid.faceDisplayMode), 1},
        {"colour coding mode", double(grid.colourCoding.mode), 3},
        {"colour coding min", grid.colourCoding.min, -0.15},
        {"colour coding max", grid.colourCoding.max, 0.15},
        {"owner message", double(grid.ownerMessage), 0},
    };
    for (const Setting &s : settings)
        EXPECT_EQ(s.value, s.expected) << s.name;
    struct Flag {
        const char *name;
        bool value;
        bool expected;
    };
    // Flags get their own table because they compare as bool.
    const Flag flags[] = {
        {"draft approximation", grid.draftApproximation, true}, {"tangent matching", grid.tangentMatching, true},
        {"busy", grid.busy, false},                             {"online topology", grid.onlineTopology, true},
        {"modified", grid.modified, false},                     {"face display flag", grid.faceDisplayFlag, true},
        {"faces switch", grid.facesSwitch, true},               {"distances switch", grid.distancesSwitch, true},
        {"curve colour switch", grid.curveColourSwitch, true},  {"depth display", grid.depthDisplay, false},
        {"points editable", grid.pointsEditable, true},         {"mode switch 1", grid.modeSwitch1, false},
        {"refit requested", grid.refitRequested, false},        {"mode switch 2", grid.modeSwitch2, false},
    };
    for (const Flag &f : flags)
        EXPECT_EQ(f.value, f.expected) << f.name;
    EXPECT_EQ(grid.activeList, nullptr);
    EXPECT_EQ(grid.ownerWindow, nullptr);
    EXPECT_EQ(grid.progress, nullptr);
    EXPECT_STREQ(grid.nodeListName.text, "VertexList");
    // With no list, the largest list id is 0.
    EXPECT_EQ(grid.getMaxListId(), 0);
    // No owner window is attached, so no notice can be sent.
    EXPECT_FALSE(grid.notifyOwner());
    ZQ::List<NurbsSurf *> surfaces;
    EXPECT_EQ(grid.collectFaceSurfaces(surfaces), 0);
    EXPECT_FALSE(grid.hasSurfaces());
    // A grid file that cannot be opened is reported as false.
    EXPECT_FALSE(grid.readGrid("/nonexistent.grid"));
}

TEST(OffsetGrid, ModeSwitches)
{
    TestGrid grid;
    RecordingWindow window(grid);
    // Mode 0 sends the window no notice.
    grid.setMode(0);
    EXPECT_EQ(window.count(), 0);
    grid.curveColourSwitch = false;
    // Mode 1 sets the first switch, clears the second and turns the curve colour switch back on.
    grid.setMode(1);
    EXPECT_TRUE(grid.modeSwitch1);
    EXPECT_FALSE(grid.modeSwitch2);
    EXPECT_TRUE(grid.curveColourSwitch);
    // Mode 2 swaps the two switches.
    grid.setMode(2);
    EXPECT_FALSE(grid.modeSwitch1);
    EXPECT_TRUE(grid.modeSwitch2);
    // Another value is only stored.
    grid.setMode(7);
    EXPECT_EQ(grid.mode, 7);
    // Mode 7 leaves the switches as mode 2 set them.
    EXPECT_TRUE(grid.modeSwitch2);
    EXPECT_EQ(window.count(), 3);  // modes 1 and 2, and the curve colour switched on
}

TEST(OffsetGrid, ActivatingLists)
{
    TestGrid grid;
    RecordingWindow window(grid);
    // With no lists, neither direction can activate anything, and no notice goes out.
    EXPECT_FALSE(grid.activateNextPointList());
    EXPECT_FALSE(grid.activatePreviousPointList());
    EXPECT_EQ(window.count(), 0);

    COffset_PointList *a = addList(grid, {gridPoint(0, 0), gridPoint(1, 0)});
    COffset_PointList *b = addList(grid, {gridPoint(0, 5), gridPoint(1, 5)});
    COffset_PointList *c = addList(grid, {gridPoint(0, 9), gridPoint(1, 9)});
    EXPECT_EQ(c->id, 3);
    // getPointList takes an index: -1 and 3 fall outside the three lists, and index 1 is b.
    EXPECT_EQ(grid.getPointList(-1), nullptr);
    EXPECT_EQ(grid.getPointList(3), nullptr);
    EXPECT_EQ(grid.getPointList(1), b);

    // Steps run in order, each starting from the list the previous step left active; `answer` is
    // the call's return and `active` the list active after it.
    struct Step {
        const char *name;
        std::function<bool()> act;
        bool answer;
        COffset_PointList *active;
    };
    // From a, previous wraps to c, and next from c wraps back to a. Near (1.2, 5) the closest
    // point is b's (1, 5), 0.2 away; (5, 5) is 4 from it, so nothing is picked.
    const Step steps[] = {
        {"next without active: the first", [&] { return grid.activateNextPointList(); }, true, a},
        {"next", [&] { return grid.activateNextPointList(); }, true, b},
        {"previous", [&] { return grid.activatePreviousPointList(); }, true, a},
        {"previous wraps", [&] { return grid.activatePreviousPointList(); }, true, c},
        {"next wraps", [&] { return grid.activateNextPointList(); }, true, a},
        {"the active one again", [&] { return grid.activatePointList(a); }, false, a},
        {"by index", [&] { return grid.activatePointListByIndex(2); }, true, c},
        {"by index out of range", [&] { return grid.activatePointListByIndex(3); }, false, c},
        {"near a point", [&] { return grid.activatePointListNear(at(1.2f, 5)); }, true, b},
        {"near nothing", [&] { return grid.activatePointListNear(at(5, 5)); }, false, b},
    };
    for (const Step &s : steps) {
        EXPECT_EQ(s.act(), s.answer) << s.name;
        EXPECT_EQ(grid.activeList, s.active) << s.name;
    }
    // An active list the grid does not hold.
    COffset_PointList stranger(&grid);
    grid.activeList = &stranger;
    EXPECT_FALSE(grid.activateNextPointList());
    EXPECT_FALSE(grid.activatePreviousPointList());
    // Cleared before `stranger` goes out of scope so the grid keeps no pointer to it.
    grid.activeList = nullptr;

    // Activating the active list again redraws nothing and sends nothing.
    grid.activatePointList(a);
    const int notices = window.count();
    // Entities are counted too, since a redraw would change the container.
    const int entities = grid.container.getCount();
    EXPECT_FALSE(grid.activatePointList(a));
    EXPECT_EQ(window.count(), notices);
    EXPECT_EQ(grid.container.getCount(), entities);
}

TEST(OffsetGrid, DeletingTheActiveList)
{
    TestGrid grid;
    // Nothing is active, so nothing is deleted.
    EXPECT_FALSE(grid.deleteActivePointList());

    Tamsid::CGridPoint *shared = gridPoint(1, 0);
    COffset_PointList *a = addList(grid, {gridPoint(0, 0), shared});
    COffset_PointList *b = addList(grid, {shared, gridPoint(2, 0)});
    grid.activatePointList(a);
    // One use per list holding the point.
    EXPECT_EQ(shared->useCount, 2);
    EXPECT_TRUE(grid.deleteActivePointList());
    EXPECT_EQ(grid.getPointListCount(), 1);
    // The remaining list becomes active.
    EXPECT_EQ(grid.activeList, b);
    // The deleted list's use of the shared point is dropped.
    EXPECT_EQ(shared->useCount, 1);
    EXPECT_TRUE(grid.modified);
    EXPECT_TRUE(grid.deleteActivePointList());
    EXPECT_EQ(grid.getPointListCount(), 0);
    EXPECT_EQ(grid.activeList, nullptr);
    // The points the lists let go stay with the grid until it ends (the sanitiser checks).
}

TEST(OffsetGrid, DeletingTheActiveListClearsASelectionNoListHolds)
{
    struct Case {
        const char *name;
        int selected;  // index into the points below
        bool kept;
    };
    const Case cases[] = {
        {"a point only the deleted list held", 0, false},
        {"the node the lists shared", 1, true},
        {"a point of the remaining list", 2, true},
    };
    // Each case builds a fresh grid: list a holds points 0 and 1, the other list holds points 1
    // and 2, and a is deleted while one point is selected.
    for (const Case &c : cases) {
        TestGrid grid;
        Tamsid::CGridPoint *points[3] = {gridPoint(0, 0), gridPoint(1, 0), gridPoint(2, 0)};
        COffset_PointList *a = addList(grid, {points[0], points[1]});
        addList(grid, {points[1], points[2]});
        grid.activatePointList(a);
        grid.setSelectedPoint(points[c.selected]);
        EXPECT_TRUE(grid.deleteActivePointList()) << c.name;
        // Only point 0 is held by no remaining list, so only that selection is cleared.
        EXPECT_EQ(grid.selectedPoint, c.kept ? points[c.selected] : nullptr) << c.name;
    }
}

TEST(OffsetGrid, RemovingAListHeldTwiceKeepsIt)
{
    TestGrid grid;
    COffset_PointList *a = addList(grid, {gridPoint(0, 0), gridPoint(1, 0)});
    // The same list now appears twice in the grid.
    grid.pointLists.append(a);
    EXPECT_FALSE(grid.removePointList(nullptr, true));
    // The call reports false, yet both entries are gone and the grid stays unmodified.
    EXPECT_FALSE(grid.removePointList(a, true));
    EXPECT_EQ(grid.getPointListCount(), 0);
    EXPECT_FALSE(grid.modified);
    grid.pointLists.append(a);  // handed back, so that the grid ends it
}

// Three scopes, each with its own grid, answer and window: an empty grid, a refusal and a
// confirmation.
TEST(OffsetGrid, DeletingAllLists)
{
    {
        TestGrid grid;
        Questions questions(Platform::IDYES);
        RecordingWindow window(grid);
        // An empty grid is not asked about, and nothing is sent.
        EXPECT_EQ(grid.deleteAllPointLists(true), 0);
        EXPECT_TRUE(questions.asked.empty());
        EXPECT_EQ(window.count(), 0);
    }
    {
        TestGrid grid;
        Questions questions(Platform::IDNO);
        addList(grid, {gridPoint(0, 0), gridPoint(1, 0)});
        grid.activatePointListByIndex(0);
        // Answering No deletes nothing, keeps the active list and returns 0.
        EXPECT_EQ(grid.deleteAllPointLists(true), 0);
        ASSERT_EQ(questions.asked.size(), 1u);
        EXPECT_EQ(questions.asked[0], "delete all point lists ?");
        EXPECT_EQ(questions.types[0], Platform::MB_YESNO | Platform::MB_ICONQUESTION);
        EXPECT_EQ(grid.getPointListCount(), 1);
        EXPECT_NE(grid.activeList, nullptr);
    }
    {
        TestGrid grid;
        Questions questions(Platform::IDYES);
        RecordingWindow window(grid);
        Tamsid::CGridPoint *shared = gridPoint(1, 0);
        addList(grid, {gridPoint(0, 0), shared});
        addList(grid, {shared, gridPoint(2, 0)});
        grid.activatePointListByIndex(0);
        const int before = window.count();
        // The return is the number of lists deleted; one notice is sent for the whole deletion.
        EXPECT_EQ(grid.deleteAllPointLists(true), 2);
        EXPECT_EQ(grid.getPointListCount(), 0);
        EXPECT_EQ(grid.activeList, nullptr);
        EXPECT_EQ(window.count(), before + 1);
        // No poly-line entity is left.
        for (int i = 0; i < grid.container.getCount(); ++i)
            EXPECT_EQ(dynamic_cast<COpenGLPointList *>(grid.container.getAt(i)), nullptr);
        // Without a question.
        addList(grid, {gridPoint(0, 0), gridPoint(1, 0)});
        // Passing false deletes without asking, so the count of questions stays at the one asked
        // earlier.
        EXPECT_EQ(grid.deleteAllPointLists(false), 1);
        EXPECT_EQ(questions.asked.size(), 1u);
    }
}

TEST(OffsetGrid, RemovingSingleIsolatedAndDanglingLists)
{
    TestGrid grid;
    RecordingWindow window(grid);
    // The first three lists form a chain joined at n1 and n2, so none of them has a single point.
    Tamsid::CGridPoint *n1 = gridPoint(1, 0), *n2 = gridPoint(2, 0);
    addList(grid, {gridPoint(0, 0), n1});
    addList(grid, {n1, n2});
    addList(grid, {n2, gridPoint(3, 0)});
    EXPECT_EQ(grid.countSinglePointLists(), 0);
    EXPECT_EQ(grid.removeSinglePointLists(), 0);
    EXPECT_EQ(window.count(), 0);

    // Two one-point lists follow, then a two-point list sharing no point with the others: six
    // lists in all.
    COffset_PointList *single = addList(grid, {gridPoint(5, 5)});
    addList(grid, {gridPoint(7, 7)});
    COffset_PointList *isolated = addList(grid, {gridPoint(8, 0), gridPoint(9, 0)});
    grid.activatePointList(single);
    // The highlight sits on a point of a list about to be removed.
    grid.setHighlightedPoint(single->getPoint(0));
    EXPECT_EQ(grid.countSinglePointLists(), 2);
    EXPECT_EQ(grid.removeSinglePointLists(), 2);
    // Six lists less the two singles leaves four, and the highlight on a removed point is cleared.
    EXPECT_EQ(grid.getPointListCount(), 4);
    EXPECT_EQ(grid.highlightedPoint, nullptr);
    EXPECT_GT(window.count(), 0);

    // Only the list sharing no point counts as isolated.
    EXPECT_EQ(grid.removeIsolatedPointLists(), 1);
    EXPECT_EQ(grid.indexOfPointList(isolated), -1);
    // The chain of three: its first list dangles; without it the middle one dangles, and the
    // last one is then left without a node.
    COffset_PointList *last = grid.getPointList(2);
    EXPECT_EQ(grid.removeDanglingPointLists(), 2);
    ASSERT_EQ(grid.getPointListCount(), 1);
    EXPECT_EQ(grid.getPointList(0), last);
    // Both lists holding n1 are gone; only the last list still holds n2.
    EXPECT_EQ(n1->useCount, 0);
    EXPECT_EQ(n2->useCount, 1);
}

TEST(OffsetGrid, GridPoints)
{
    TestGrid grid;
    CVertex<float, 3> lo(7.0f, 7.0f, 7.0f), hi(7.0f, 7.0f, 7.0f);
    // An empty grid reports no box and leaves the bounds as passed in.
    EXPECT_FALSE(grid.getBoundingBox(lo, hi));
    EXPECT_EQ(lo[0], 7.0f);
    EXPECT_FALSE(grid.hasGridPoints());
    // A null point has no use count under either flag.
    EXPECT_EQ(grid.getUseCount(nullptr, false), -1);
    EXPECT_EQ(grid.getUseCount(nullptr, true), -1);

    Tamsid::CGridPoint *shared = gridPoint(1, 0);
    Tamsid::CGridPoint *a = gridPoint(0, 1), *b = gridPoint(0, -1);
    // There are five distinct points: (0,0,0), shared, (2,0,3), a and b, with shared held by two
    // lists.
    COffset_PointList *first = addList(grid, {gridPoint(0, 0), shared});
    COffset_PointList *second = addList(grid, {shared, gridPoint(2, 0, 3)});
    COffset_PointList *third = addList(grid, {a, b});

    ZQ::SubSet<CVertex<float, 3>> points;
    // Each point is collected once, and the result comes out ordered by vertexLess.
    EXPECT_EQ(grid.collectGridPoints(points, true).count, 5);
    for (int i = 1; i < points.count; ++i)
        EXPECT_TRUE(vertexLess(*points.items[i - 1], *points.items[i]));
    second->setRibbonFlag(true);
    EXPECT_EQ(grid.collectGridPoints(points, true).count, 5);
    // With false, points held only by ribbon lists are left out. Marking second drops (2,0,3) but
    // not shared, which first still holds; marking first as well leaves only a and b.
    EXPECT_EQ(grid.collectGridPoints(points, false).count, 4);
    first->setRibbonFlag(true);
    EXPECT_EQ(grid.collectGridPoints(points, false).count, 2);
    first->setRibbonFlag(false);
    second->setRibbonFlag(false);

    EXPECT_EQ(grid.getUseCount(shared, false), 2);
    shared->useCount = 9;
    // With true the answer is the number of lists holding the point, not the stored 9.
    EXPECT_EQ(grid.getUseCount(shared, true), 2);
    grid.countVertexUses();
    // Recounting writes the number of holding lists back into the point.
    EXPECT_EQ(shared->useCount, 2);
    // A plain vertex: the lists holding a point within 0.001 of it.
    CVertex<float, 3> nearShared(1.0005f, 0.0f, 0.0f);
    EXPECT_EQ(grid.getUseCount(&nearShared, false), 2);

    // Tolerance 0 finds nothing; on equal distances the earlier list wins.
    COffset_PointList *found = nullptr;
    EXPECT_EQ(grid.findNearestPoint(at(0, 0), 0.0, &found, false), nullptr);
    EXPECT_EQ(found, nullptr);
    // (0.1, 0.5) is about 0.51 from both (0,0) and a; the tie goes to first, the earlier list.
    EXPECT_EQ(grid.findNearestPoint(at(0.1f, 0.5f), 1.0, &found, false), first->getPoint(0));
    EXPECT_EQ(found, first);
    // (0,0) is 0.5 away, while a is about 1.12 away, beyond the tolerance.
    EXPECT_EQ(grid.findNearestPoint(at(-0.5f, 0), 1.0, &found, false), first->getPoint(0));
    // a is 0.1 away, against 0.9 for (0,0).
    EXPECT_EQ(grid.findNearestPoint(at(0, 0.9f), 1.0, &found, false), a);
    EXPECT_EQ(found, third);
    grid.activatePointList(first);
    // With true and first active, the same 0.51 tie now goes to a, the point of the third list.
    EXPECT_EQ(grid.findNearestPoint(at(0.1f, 0.5f), 1.0, &found, true), a);

    // x runs from (0,0) to (2,0,3), y from b to a, and z up to 3.
    EXPECT_TRUE(grid.getBoundingBox(lo, hi));
    EXPECT_EQ(lo[0], 0.0f);
    EXPECT_EQ(lo[1], -1.0f);
    EXPECT_EQ(lo[2], 0.0f);
    EXPECT_EQ(hi[0], 2.0f);
    EXPECT_EQ(hi[1], 1.0f);
    EXPECT_EQ(hi[2], 3.0f);
    EXPECT_TRUE(grid.hasGridPoints());
}

TEST(OffsetGrid, OwnerNotices)
{
    TestGrid grid;
    // Without an owner window no notice is sent.
    EXPECT_FALSE(grid.notifyOwner());
    RecordingWindow window(grid);
    EXPECT_TRUE(grid.notifyOwner());
    ASSERT_EQ(window.count(), 1);
    // The notice is the one message the window records.
    EXPECT_EQ(window.messages[0], Platform::WM_USER + 16);
    // A zero message id turns notices off even with the window attached.
    grid.ownerMessage = 0;
    EXPECT_FALSE(grid.notifyOwner());
    EXPECT_EQ(window.count(), 1);

    grid.progress = new CSimpleProgress();
    // Deleting the progress object also clears the pointer.
    grid.deleteProgress();
    EXPECT_EQ(grid.progress, nullptr);
}
