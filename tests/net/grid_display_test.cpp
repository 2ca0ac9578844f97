// What the grid sets on its display entities, and a poly-line entity drawn off-screen.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "grid_fixture.h"
#include "net/polyline_entity.h"
#include "plugin/gl_entities.h"
#include "support/gl_offscreen.h"
#include "tests/plugin/plugin_fixtures.h"

using gridtest::addList;
using gridtest::gridPoint;
using gridtest::RecordingWindow;
using gridtest::TestGrid;

namespace {

// Null when no entity is registered under the list or the entity has another type.
COpenGLPointList *entityOf(TestGrid &grid, COffset_PointList *list)
{
    return dynamic_cast<COpenGLPointList *>(grid.container.findByOwnerKey(list));
}

COpenGLVertexList *nodeEntity(TestGrid &grid)
{
    return dynamic_cast<COpenGLVertexList *>(grid.container.findByName(grid.nodeListName));
}

// Compares red, green and blue only; alpha is not checked.
void expectColour(const CColorRGBA &c, float r, float g, float b, const std::string &what)
{
    EXPECT_FLOAT_EQ(c.red, r) << what;
    EXPECT_FLOAT_EQ(c.green, g) << what;
    EXPECT_FLOAT_EQ(c.blue, b) << what;
}

}  // namespace

TEST(GridDisplay, OnlyNumberedListsWithPointsAreShown)
{
    TestGrid grid;
    COffset_PointList *unnumbered = addList(grid, {gridPoint(0, 0), gridPoint(1, 0)});
    unnumbered->id = -1;
    COffset_PointList *empty = addList(grid, {});
    // A list with id -1, an empty list and a null list each answer 0 and create no entity.
    EXPECT_EQ(grid.updatePointListDisplay(unnumbered, true), 0);
    EXPECT_EQ(grid.updatePointListDisplay(empty, true), 0);
    EXPECT_EQ(grid.updatePointListDisplay(nullptr, true), 0);
    EXPECT_EQ(grid.container.getCount(), 0);
}

TEST(GridDisplay, PolylineEntities)
{
    TestGrid grid;
    // Depth display is on, so any entity drawn without a depth test shows a rule that overrides
    // it.
    grid.depthDisplay = true;
    COffset_PointList *plain = addList(grid, {gridPoint(0, 0), gridPoint(1, 0), gridPoint(2, 0)});
    COffset_PointList *ribbon = addList(grid, {gridPoint(0, 3), gridPoint(1, 3)});
    ribbon->setRibbonFlag(true);
    COffset_PointList *active = addList(grid, {gridPoint(0, 6), gridPoint(1, 6)});
    grid.activeList = active;

    struct Case {
        const char *name;
        COffset_PointList *list;
        int answer;
        float r, g, b;
        double width;
        bool depth;
    };
    // The answer is the list's point count. Plain lines are grey and ribbons white, both 4 wide.
    // The active list is orange, 8 wide, and drawn without the depth test. Points, curve colour,
    // point size 8 and the last draw order are shared by all three.
    const Case cases[] = {
        {"plain", plain, 3, 0.5f, 0.5f, 0.5f, 4.0, true},
        {"ribbon", ribbon, 2, 1.0f, 1.0f, 1.0f, 4.0, true},
        {"active: wider, in front", active, 2, 1.0f, 0.5f, 0.0f, 8.0, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(grid.updatePointListDisplay(c.list, true), c.answer) << c.name;
        COpenGLPointList *e = entityOf(grid, c.list);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->pointList, c.list) << c.name;
        EXPECT_TRUE(e->isDirty()) << c.name;
        EXPECT_EQ(e->drawOrder, INT_MAX) << c.name;
        expectColour(e->lineColor, c.r, c.g, c.b, c.name);
        expectColour(e->pointColor, 0.0f, 1.0f, 1.0f, c.name);
        expectColour(e->curveColor, 0.69f, 0.24f, 0.53f, c.name);
        EXPECT_EQ(e->lineWidth, c.width) << c.name;
        EXPECT_EQ(e->pointSize, 8.0) << c.name;
        EXPECT_EQ(e->useDepthTest, c.depth) << c.name;
    }
    // The entity is kept and reused, and goes when the list is hidden.
    COpenGLPointList *e = entityOf(grid, plain);
    // An update on an existing entity resets the width altered by hand back to 4, and the entity
    // stays the same object.
    e->lineWidth = 99.0;
    grid.updatePointListDisplay(plain, true);
    EXPECT_EQ(entityOf(grid, plain), e);
    EXPECT_EQ(e->lineWidth, 4.0);
    EXPECT_EQ(grid.updatePointListDisplay(plain, false), 0);
    EXPECT_EQ(entityOf(grid, plain), nullptr);

    // With points not editable the line is set up but its points are not, nor the nodes.
    grid.pointsEditable = false;
    grid.activeList = nullptr;
    // Not editable answers 0. The line keeps its grey colour and width, but the point size falls
    // to 1 and the depth test is off even though depth display is on.
    EXPECT_EQ(grid.updatePointListDisplay(plain, true), 0);
    e = entityOf(grid, plain);
    ASSERT_NE(e, nullptr);
    expectColour(e->lineColor, 0.5f, 0.5f, 0.5f, "not editable");
    EXPECT_EQ(e->lineWidth, 4.0);
    EXPECT_EQ(e->pointSize, 1.0);
    EXPECT_FALSE(e->useDepthTest);
}

TEST(GridDisplay, NodeMarkers)
{
    TestGrid grid;
    // two lies in two lists and three in three lists, which gives five markers.
    Tamsid::CGridPoint *two = gridPoint(1, 0), *three = gridPoint(3, 0);
    addList(grid, {gridPoint(0, 0), two, three});
    addList(grid, {two, gridPoint(1, 2)});
    addList(grid, {three, gridPoint(3, 2)});
    addList(grid, {gridPoint(3, -2), three});
    EXPECT_TRUE(grid.updateNodeDisplay(true));
    COpenGLVertexList *nodes = nodeEntity(grid);
    ASSERT_NE(nodes, nullptr);
    // One marker per list holding a node: 2 + 3.
    EXPECT_EQ(nodes->vertices.count, 5);
    EXPECT_EQ(nodes->drawOrder, INT_MAX);

    struct Case {
        int pointSize;
        double markerSize;
    };
    // Point sizes 2, 3, 4 and 5 map to marker sizes 2, 2, 2 and 3. Each change rebuilds the same
    // entity with five markers in orange.
    const Case cases[] = {{2, 2.0}, {3, 2.0}, {5, 3.0}, {4, 2.0}};
    for (const Case &c : cases) {
        grid.setPointSize(c.pointSize);
        EXPECT_EQ(nodeEntity(grid), nodes) << c.pointSize;
        EXPECT_EQ(nodes->markerSize, c.markerSize) << c.pointSize;
        EXPECT_EQ(nodes->vertices.count, 5) << c.pointSize;
        EXPECT_EQ(nodes->markerType, 2) << c.pointSize;
        expectColour(nodes->color, 1.0f, 0.5f, 0.0f, "node colour");
    }
    // A null point adds no marker.
    EXPECT_FALSE(grid.addNodeMarker(nullptr, nodes));

    // Hidden: the entity stays, empty; with points not editable no markers are made.
    EXPECT_TRUE(grid.updateNodeDisplay(false));
    EXPECT_EQ(nodes->vertices.count, 0);
    grid.pointsEditable = false;
    EXPECT_TRUE(grid.updateNodeDisplay(true));
    EXPECT_EQ(nodes->vertices.count, 0);
    grid.pointsEditable = true;

    // The lists through a point are redrawn and their nodes marked.
    EXPECT_EQ(grid.redrawPointListsThrough(true, nullptr), 0);
    // Point two lies in the first two lists. Redrawing them marks two and three in the first list
    // and two in the second: 3 markers.
    EXPECT_EQ(grid.redrawPointListsThrough(true, two), 2);
    EXPECT_EQ(nodes->vertices.count, 3);
}

TEST(GridDisplay, SettingsAndNotices)
{
    TestGrid grid;
    addList(grid, {gridPoint(0, 0), gridPoint(1, 0)});
    RecordingWindow window(grid);
    // Current values change nothing and send nothing.
    grid.setPointSize(4);
    EXPECT_FALSE(grid.setDepthDisplay(false));
    grid.setPointsEditable(true);
    grid.setCurveColourSwitch(true);
    grid.setFaceDisplayMode(1);
    EXPECT_EQ(window.count(), 0);
    EXPECT_EQ(grid.container.getCount(), 0);

    struct Change {
        const char *name;
        void (*apply)(TestGrid &);
        int notices;
    };
    // Each real change sends one notice. setFaceDisplayFlag sends one even without a change, and
    // setFaceDisplayMode never sends any.
    const Change changes[] = {
        {"point size", [](TestGrid &g) { g.setPointSize(3); }, 1},
        {"depth", [](TestGrid &g) { EXPECT_TRUE(g.setDepthDisplay(true)); }, 1},
        {"points editable", [](TestGrid &g) { g.setPointsEditable(false); }, 1},
        {"curve colour", [](TestGrid &g) { g.setCurveColourSwitch(false); }, 1},
        {"face display flag, always", [](TestGrid &g) { g.setFaceDisplayFlag(true); }, 1},
        {"face display mode, never", [](TestGrid &g) { g.setFaceDisplayMode(2); }, 0},
    };
    for (const Change &c : changes) {
        const int before = window.count();
        c.apply(grid);
        EXPECT_EQ(window.count() - before, c.notices) << c.name;
    }
    EXPECT_EQ(grid.pointSize, 3);
    EXPECT_TRUE(grid.depthDisplay);
    EXPECT_EQ(grid.faceDisplayMode, 2);

    // Shift held over a mesh shows the nodes; the answer is false either way.
    int before = window.count();
    // Only a mesh together with a held Shift key sends a notice; without the mesh or the key
    // nothing is sent.
    EXPECT_FALSE(grid.showNodesWhileShift());
    EXPECT_EQ(window.count(), before);
    gridtest::FlatMesh mesh;
    grid.setMesh(&mesh);
    EXPECT_FALSE(grid.showNodesWhileShift());
    EXPECT_EQ(window.count(), before);
    gridtest::HeldKeys shift{Platform::VK_SHIFT};
    EXPECT_FALSE(grid.showNodesWhileShift());
    EXPECT_EQ(window.count(), before + 1);
}

TEST(GridDisplay, HighlightOfTheActiveList)
{
    TestGrid grid;
    RecordingWindow window(grid);
    // With no active list the answer is 0.
    EXPECT_EQ(grid.highlightActivePointList(true), 0);
    COffset_PointList *one = addList(grid, {gridPoint(0, 0)});
    grid.activeList = one;
    EXPECT_EQ(grid.highlightActivePointList(true), 1);
    EXPECT_EQ(window.count(), 1);
    one->appendPoint(gridPoint(1, 0));
    // The answer follows the point count, but no second notice is sent.
    EXPECT_EQ(grid.highlightActivePointList(true), 2);
    EXPECT_EQ(window.count(), 1);
}

TEST(GridDisplay, SelectedAndHighlightedMarkers)
{
    TestGrid grid;
    Tamsid::CGridPoint *p = gridPoint(2, 3), *q = gridPoint(4, 5);
    addList(grid, {p, q});
    const CHollerithString selectedName("SelectedPoint"), highlightName("HighlightPoint");

    grid.setSelectedPoint(p);
    COpenGLPoint *marker = dynamic_cast<COpenGLPoint *>(grid.container.findByName(selectedName));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->position[0], 2.0f);
    EXPECT_EQ(marker->position[1], 3.0f);
    // A selected point is marked red at the point's coordinates with size 6.
    EXPECT_EQ(marker->pointSize, 6.0);
    expectColour(marker->pointColor, 1.0f, 0.0f, 0.0f, "selected");
    // Selecting nothing leaves the marker; clearing removes it.
    grid.setSelectedPoint(nullptr);
    EXPECT_NE(grid.container.findByName(selectedName), nullptr);
    // The answer is false although the marker is removed: it follows the selection, which was last
    // set to null, and not the marker.
    EXPECT_FALSE(grid.clearSelectedPoint());
    EXPECT_EQ(grid.container.findByName(selectedName), nullptr);
    grid.setSelectedPoint(q);
    EXPECT_TRUE(grid.clearSelectedPoint());

    grid.setHighlightedPoint(q);
    marker = dynamic_cast<COpenGLPoint *>(grid.container.findByName(highlightName));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->position[0], 4.0f);
    EXPECT_EQ(marker->pointSize, 10.0);
    EXPECT_TRUE(grid.clearHighlightedPoint());
    EXPECT_EQ(grid.container.findByName(highlightName), nullptr);
    // Once both markers are cleared the container is empty.
    EXPECT_EQ(grid.container.getCount(), 0);
}

TEST(GridDisplay, PolylineDrawnOffScreen)
{
    gltest::COffscreenContext gl(64, 64);
    ASSERT_TRUE(gl.valid());
    gltest::setOrthoView(0, 10, 0, 10, -10, 10);
    {
        TestGrid grid;
        COffset_PointList *list = addList(grid, {gridPoint(1, 1), gridPoint(5, 5), gridPoint(9, 1)});
        ASSERT_EQ(grid.updatePointListDisplay(list, true), 3);
        COpenGLEntity *e = grid.container.findByOwnerKey(list);
        ASSERT_NE(e, nullptr);

        gltest::CFeedbackCapture feedback(10000);
        feedback.begin();
        EXPECT_EQ(e->draw(), 0);
        ASSERT_GT(feedback.end(), 0);
        // The poly-line's two segments in its line colour, its curve (built for the drawing)
        // in the curve colour, and its three points.
        int segments = 0, curveSegments = 0, points = 0;
        for (const gltest::CFeedbackPrimitive &f : feedback.primitives()) {
            if (f.token == GL_LINE_TOKEN || f.token == GL_LINE_RESET_TOKEN) {
                // A red value of 0.5 is the grey line colour. Any other line belongs to the curve,
                // drawn in the curve colour 0.69, 0.24, 0.53.
                if (std::fabs(f.vertices[0].color[0] - 0.5f) < 1e-3)
                    ++segments;
                else
                    ++curveSegments;
            } else if (f.token == GL_POINT_TOKEN) {
                ++points;
                EXPECT_NEAR(f.vertices[0].color[1], 1.0f, 1e-3);
                EXPECT_NEAR(f.vertices[0].color[0], 0.0f, 1e-3);
            }
        }
        EXPECT_EQ(segments, 2);
        EXPECT_GT(curveSegments, 2);
        // Drawing built the list's curve geometry.
        EXPECT_NE(list->getGeometry(), nullptr);
        EXPECT_EQ(points, 3);
    }
    glFinish();
}

TEST(GridDisplay, PolylineEntityRecordsItsLineAndPoints)
{
    gltest::FinishedContext gl(512, 512);
    ASSERT_TRUE(gl.valid());
    glViewport(0, 0, 512, 512);
    gltest::setOrthoView(-10, 10, -10, 10, -100, 100);
    COpenGLPointList list;
    // No poly-line: an empty list.
    {
        gltest::CFeedbackCapture feedback(2000);
        feedback.begin();
        // Drawing an empty entity records nothing, yet it still makes a display list and clears
        // the dirty flag.
        list.draw();
        EXPECT_EQ(feedback.end(), 0);
    }
    EXPECT_NE(list.listId, 0u);
    EXPECT_FALSE(list.isDirty());

    CVertex<float, 3> a(0.0f, 0.0f, 0.0f), b(2.0f, 1.0f, 0.0f), c(4.0f, 0.0f, 0.0f);
    CVertex<float, 3> *points[3] = {&a, &b, &c};
    list.lineColor.set(0.5f, 0.5f, 0.5f, 1.0f);
    list.pointColor.set(0.0f, 1.0f, 1.0f, 1.0f);
    list.lineWidth = 3.0;
    list.pointSize = 6.0;

    // A ribbon's geometry is a surface: its draw operation only writes its notice.
    std::unique_ptr<NurbsSurf> ribbon = plugintest::gridSurface(2, 2, 1, 1);
    gltest::CFeedbackCapture feedback(10000);
    feedback.begin();
    testing::internal::CaptureStdout();
    // The surface notice is printed, but the two line segments in line colour and the three cyan
    // points are still drawn.
    list.recordPolyline(ribbon.get(), points, 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "render of base surfaces not supported\n");
    ASSERT_GT(feedback.end(), 0);
    int lines = 0, dots = 0;
    for (const gltest::CFeedbackPrimitive &p : feedback.primitives()) {
        if (p.token == GL_LINE_TOKEN || p.token == GL_LINE_RESET_TOKEN) {
            ++lines;
            EXPECT_NEAR(p.vertices[0].color[0], 0.5f, 1e-3);
        }
        if (p.token == GL_POINT_TOKEN) {
            ++dots;
            EXPECT_NEAR(p.vertices[0].color[1], 1.0f, 1e-3);
        }
    }
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(dots, 3);
    GLfloat size = 0;
    // The point size stays at 6 after recording.
    glGetFloatv(GL_POINT_SIZE, &size);
    EXPECT_EQ(size, 6.0f);
}
