// The surface net object: its small operations, the mouse hooks that refuse or pass, the
// tools along the active poly-line, and the log stream.
#include <gtest/gtest.h>

#include <string>

#include "net_fixture.h"
#include "patch_fixture.h"
#include "platform/message_box.h"

using nettest::faceCount;
using nettest::LineGrid;
using nettest::Net;
using nettest::quietBuild;

namespace {

// Answers every message box with the given answer while it lives.
class Answer {
public:
    explicit Answer(int answer)
    {
        previous = Platform::setMessageBoxHandler([this, answer](const char *text, const char *, unsigned) {
            asked = text;
            return answer;
        });
    }
    ~Answer() { Platform::setMessageBoxHandler(previous); }
    std::string asked;

private:
    Platform::MessageBoxHandler previous;
};

int deleteQuietly(Net &net, bool ask)
{
    testing::internal::CaptureStdout();
    const int n = net.deleteAllPointLists(ask);
    testing::internal::GetCapturedStdout();
    return n;
}

}  // namespace

TEST(SurfaceNet, DeleteAllPointListsAsksAndClearsEverything)
{
    struct Case {
        int lines;  // 0: an empty net; else a 2 x 2 grid
        int answer;
        int result;
        bool cleared;
    } cases[] = {{0, Platform::IDYES, 0, true}, {2, Platform::IDNO, 0, false}, {2, Platform::IDYES, 4, true}};
    for (const Case &c : cases) {
        Net net;
        if (c.lines) {
            LineGrid grid(net, 2, 2);
        }
        quietBuild(net);
        net.vertexInfos.insert(CVertexSurfaceInfo(nullptr));
        const int lists = net.getPointListCount();
        Answer answer(c.answer);
        EXPECT_EQ(deleteQuietly(net, true), c.result);
        if (c.lines) {
            EXPECT_EQ(answer.asked, "There are 4 poly-lines defined. Do really you want to delete them?");
        }
        if (c.cleared) {
            EXPECT_EQ(net.getPointListCount(), 0);
            EXPECT_EQ(net.faces, nullptr);
            EXPECT_EQ(net.coEdges.count, 0);
            EXPECT_EQ(net.vertexInfos.count, c.lines ? 0 : 1);
        } else {
            EXPECT_EQ(net.getPointListCount(), lists);
            EXPECT_EQ(faceCount(net), 1);
            EXPECT_EQ(net.coEdges.count, 4);
        }
    }
}

// Mouse operations refuse while the grid is busy; the end of a drag with Y held does nothing.
TEST(SurfaceNet, MouseHooksRefuseWhileBusyAndPassWithY)
{
    Net net;
    LineGrid grid(net, 2, 2);
    quietBuild(net);
    net.saved = true;
    {
        gridtest::HeldKeys y({'Y'});
        EXPECT_TRUE(net.onLeftButtonUp(0, 0));
    }
    EXPECT_TRUE(net.saved);  // no rebuild ran
    net.busy = true;
    EXPECT_FALSE(net.onLeftButtonUp(0, 0));
    EXPECT_FALSE(net.onLeftButtonDown(gridtest::above(5, 5), gridtest::down(), 0));
    EXPECT_FALSE(net.onRightButtonDown(gridtest::above(5, 5), gridtest::down()));
    EXPECT_TRUE(net.saved);
    net.busy = false;
}

// Face surfaces leave out Ribbon faces and faces without a patch.
TEST(SurfaceNet, CollectFaceSurfacesSkipsRibbonsAndEmptyFaces)
{
    Net net;
    LineGrid grid(net, 5, 2);
    quietBuild(net);
    ASSERT_EQ(faceCount(net), 4);  // four squares in a row
    TD::Face *f[4];
    int k = 0;
    for (TD::Face *face = net.faces; face; face = face->getNext())
        f[k++] = face;
    f[0]->setSurface(patchtest::flatPatch(2, 2));
    f[1]->setSurface(patchtest::flatPatch(2, 2));
    f[2]->setSurface(patchtest::flatPatch(2, 2));
    f[2]->setState(TD::Ribbon);
    EXPECT_TRUE(net.hasSurfaces());
    ZQ::List<NurbsSurf *> surfaces;
    EXPECT_EQ(net.collectFaceSurfaces(surfaces), 2);
    EXPECT_EQ(surfaces.items[0], f[0]->getSurface());
    EXPECT_EQ(surfaces.items[1], f[1]->getSurface());
    ZQ::List<NurbsSurf *> *copy = net.getFaceSurfaces();
    EXPECT_EQ(copy->count, 2);
    delete copy;
    f[2]->setState(TD::ComplexApprox);
    TD::Face *none = nullptr;
    float u = 0, v = 0;
    EXPECT_FALSE(net.pickFace(10, 10, none, u, v));
}

// Removing a ribbon list deletes the face made from the ribbon; the ribbon itself goes with
// its list only.
TEST(SurfaceNet, RibbonRemovalTakesItsFace)
{
    Net net;
    LineGrid grid(net, 2, 2);
    COffset_PointList *ribbon = nettest::addLine(net, {gridtest::gridPoint(0, 20), gridtest::gridPoint(10, 20)});
    ribbon->setRibbonFlag(true);
    NurbsSurf *surface = patchtest::flatPatch(2, 2);
    ribbon->geometry = surface;
    quietBuild(net);
    TD::Face *face = new TD::Face(new TD::Loop());
    face->setState(TD::Ribbon);
    face->setSurface(surface);
    face->setNext(net.faces);
    net.faces = face;
    ASSERT_EQ(faceCount(net), 2);
    // A seam along the ribbon list: reported and deleted with it (none is left to leak).
    const int seams = net.coEdges.count;
    net.coEdges.insert(new CCoEdge(ribbon->points.items[0], ribbon->points.items[2], ribbon));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(net.removePointList(ribbon, false));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("******** unexpected: Silent coedge found !"), std::string::npos);
    EXPECT_EQ(net.coEdges.count, seams);
    EXPECT_EQ(faceCount(net), 1);
    EXPECT_NE(net.faces, face);
}

// recomputeAll without refit only sets the mode and marks every face for recomputation.
TEST(SurfaceNet, RecomputeAllWithoutRefit)
{
    Net net;
    LineGrid grid(net, 3, 3);
    quietBuild(net);
    for (TD::Face *f = net.faces; f; f = f->getNext())
        f->setSecondState(TD::ComplexApprox);
    net.recomputeAll(2, false);
    EXPECT_EQ(net.mode, 2);
    for (TD::Face *f = net.faces; f; f = f->getNext()) {
        EXPECT_EQ(f->getSecondState(), TD::Naked);
        EXPECT_EQ(f->getSurface(), nullptr);
    }
}

TEST(SurfaceNet, ToolsNeedAnActivePolyLine)
{
    Net net;
    LineGrid grid(net, 2, 2);
    EXPECT_FALSE(net.sectionMeshAlongActiveCurve());
    EXPECT_FALSE(net.fitCreaseAlongActiveCurve());
    double value = 0.0;
    EXPECT_TRUE(askValue("facet-Tol of Curve ?", value, 0.25));
    EXPECT_EQ(value, 0.25);
}

TEST(SurfaceNet, MeshToolsRunAlongTheActivePolyLine)
{
    Net net;
    gridtest::FlatMesh mesh;
    net.setMesh(&mesh);
    LineGrid grid(net, 2, 2, 8.0f);
    net.activeList = grid.rows[0];
    testing::internal::CaptureStdout();
    ASSERT_NE(grid.rows[0]->getCurve(), nullptr);
    // The section runs and answers true; the crease strip is a probe and answers false.
    EXPECT_TRUE(net.sectionMeshAlongActiveCurve());
    EXPECT_FALSE(net.fitCreaseAlongActiveCurve());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("kStat="), std::string::npos) << out;
    EXPECT_EQ(out.find("not available"), std::string::npos);
    net.activeList = nullptr;
    net.setMesh(nullptr);
}
