// What the window draws through the host, read from the recording viewport: the host mesh
// object's section curves and poly-lines, the poly-line Alt + left activates, the samples of the
// after-foreground pass, and the surfaces the Distances switch records anew.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "net/coedge.h"
#include "net/face.h"
#include "plugin/gl_entities.h"
#include "tool_fixture.h"

using tooltest::ToolWindow;
using tooltest::px;
using tooltest::py;
using tooltest::totalPoints;

namespace {

// The window's draw callback in OpenGL views, as Open Mesh registers it.
class CallbackWindow : public ToolWindow {
protected:
    void registerDrawCallback()
    {
        for (int i = 0; i < 2; ++i)
            host.view(i).viewport.engine = Host::openGLEngine;
        window->drawCallback = new CVEDrawCallBack(&host.view(0), window.get());
        host.AddDrawCallback(window->drawCallback);
    }
};

// A poly-line through the saddle points above (x, y) of the list, nodes shared by place.
void addPolyline(COffset_Grid &grid, std::map<std::pair<int, int>, Tamsid::CGridPoint *> &nodes,
                 const std::vector<std::pair<int, int>> &places)
{
    COffset_PointList *list = new COffset_PointList(&grid);
    list->id = grid.getMaxListId() + 1;
    for (const auto &p : places) {
        Tamsid::CGridPoint *&node = nodes[p];
        if (node == nullptr)
            node = saddletest::saddlePoint(*grid.mesh, p.first, p.second);
        list->appendPoint(node);
    }
    grid.pointLists.append(list);
}

}  // namespace

TEST_F(ToolWindow, TheHostMeshObjectDrawsItsSectionsAndThePolyLines)
{
    loadSaddle(3, 2);
    CVEMeshObject object(window.get());
    object.setMesh(window->mesh);
    struct Case {
        int mesh, polyLines;
    };
    for (const Case c : {Case{1, 1}, Case{0, 1}, Case{1, 0}}) {
        window->model.setValue(idMesh, c.mesh);
        window->model.setValue(idPolyLines, c.polyLines);
        rechost::CRecordingViewport viewport(&host.view(0));
        object.Draw(viewport);
        // Ten sections across each principal direction and the boundary.
        EXPECT_EQ(viewport.curvesDrawn, c.mesh ? object.outlineCount() : 0) << c.mesh << c.polyLines;
        EXPECT_GE(viewport.curvesDrawn, c.mesh ? 20 : 0) << c.mesh << c.polyLines;
        EXPECT_EQ(viewport.polylinesDrawn, c.polyLines ? 6 : 0) << c.mesh << c.polyLines;
        EXPECT_EQ(viewport.pointsDrawn, c.polyLines ? totalPoints(window->net) : 0) << c.mesh << c.polyLines;
        EXPECT_EQ(viewport.thickness, 1);  // given back
    }
    // No mesh: nothing.
    object.setMesh(nullptr);
    rechost::CRecordingViewport viewport(&host.view(0));
    window->model.setValue(idMesh, 1);
    window->model.setValue(idPolyLines, 1);
    object.Draw(viewport);
    EXPECT_EQ(viewport.curvesDrawn + viewport.polylinesDrawn + viewport.pointsDrawn, 0);
}

TEST_F(ToolWindow, AltLeftActivatesThePolyLineNearestToTheRay)
{
    loadSaddle(3, 2);
    CVEMeshObject object(window.get());
    object.setMesh(window->mesh);
    auto colours = [&] {
        rechost::CRecordingViewport viewport(&host.view(0));
        object.Draw(viewport);
        return viewport.polylineColours;
    };
    window->net.activatePointListByIndex(0);
    const std::vector<unsigned> before = colours();
    ASSERT_EQ(before.size(), 6u);
    const unsigned active = before[0], plain = before[1];
    ASSERT_NE(active, plain);
    // Above (9, 4.5): on the line along y at x = 9, the last list, 4.5 from the others.
    Host::CView &view = host.view(0);
    window->lastMouseView = &view;
    Platform::setKeyDown(Platform::VK_MENU, true);
    EXPECT_TRUE(window->mouseCallback.MouseDown(view, 1, px(9), py(4.5)));
    Platform::setKeyDown(Platform::VK_MENU, false);
    const std::vector<unsigned> after = colours();
    ASSERT_EQ(after.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(after[i], i == 5 ? active : plain) << i;
}

TEST_F(CallbackWindow, TheAfterForegroundPassDrawsTheSamplesOfParquetteSeams)
{
    // Bricks: the middle line along x meets the lower half-line at x = -3 and the upper one at
    // x = 3, so that its piece between them covers a whole side of neither face.
    auto *mesh = new saddletest::SaddleMesh();
    window->mesh = mesh;
    window->net.setMesh(mesh);
    std::map<std::pair<int, int>, Tamsid::CGridPoint *> nodes;
    TD::CSurfaceNet &net = window->net;
    addPolyline(net, nodes, {{-9, -9}, {-3, -9}, {9, -9}});
    addPolyline(net, nodes, {{-9, 0}, {-3, 0}, {3, 0}, {9, 0}});
    addPolyline(net, nodes, {{-9, 9}, {3, 9}, {9, 9}});
    addPolyline(net, nodes, {{-9, -9}, {-9, 0}, {-9, 9}});
    addPolyline(net, nodes, {{9, -9}, {9, 0}, {9, 9}});
    addPolyline(net, nodes, {{-3, -9}, {-3, 0}});
    addPolyline(net, nodes, {{3, 0}, {3, 9}});
    net.countVertexUses();
    registerDrawCallback();
    testing::internal::CaptureStdout();
    window->onBuildTopology();
    std::unique_ptr<ZQ::List<CCoEdge *>> parquette(net.getParquetteCoEdges());
    int samples = 0;
    for (int i = 0; i < parquette->size(); ++i) {
        (*parquette)[i]->computeSamples();
        samples += (*parquette)[i]->samples.size();
    }
    host.drawView(0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(parquette->size(), 1);
    EXPECT_GT(samples, 0);
    EXPECT_EQ(host.view(0).viewport.pointsDrawn, samples);
    // Another engine draws nothing.
    host.view(1).viewport.engine = 0;
    host.drawView(1);
    EXPECT_EQ(host.view(1).viewport.pointsDrawn, 0);
}

TEST_F(CallbackWindow, TheDistancesSwitchRecordsTheSurfacesWithDistancesAnew)
{
    loadSaddle(3);
    registerDrawCallback();
    window->onBuildTopology();
    window->updateControls();
    window->onSkinMode();
    finishAndWait();
    host.drawAll();
    std::vector<COpenGLSasSurf *> withDistances, without;
    for (int i = 0; i < window->net.container.getCount(); ++i)
        if (auto *s = dynamic_cast<COpenGLSasSurf *>(window->net.container.getAt(i))) {
            EXPECT_FALSE(s->isDirty());
            (s->distances.size() > 0 ? withDistances : without).push_back(s);
        }
    ASSERT_FALSE(withDistances.empty());
    for (int value : {0, 1}) {
        window->model.setValue(idDistances, value);
        window->click(idDistances);
        for (COpenGLSasSurf *s : withDistances) {
            EXPECT_TRUE(s->isDirty()) << value;
            EXPECT_EQ(s->showDistances, value != 0);
        }
        for (COpenGLSasSurf *s : without)
            EXPECT_FALSE(s->isDirty()) << value;
        host.drawAll();
        for (COpenGLSasSurf *s : withDistances)
            EXPECT_FALSE(s->isDirty()) << value;
    }
}
