// The conversion to the host's NURBS and Save & Close.
#include <gtest/gtest.h>

#include <cmath>

#include "net/face.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "plugin/host_nurbs.h"
#include "tool_fixture.h"

using tooltest::ToolWindow;

namespace {

// A bicubic patch of 4 x 4 control points on [0, 1]^2, bent in z, one weight 2.
std::unique_ptr<NurbsSurf> bentPatch(int endCondition = 0)
{
    knots u(3, 3, 0.0, 1.0, endCondition, 0);
    knots v(3, 3, 0.0, 1.0, 0, 0);
    auto s = std::make_unique<NurbsSurf>(&u, &v);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            s->setControlPointWeighted(i, j, Vector(i / 3.0, j / 3.0, std::sin(i + 2.0 * j)), i == 1 && j == 2 ? 2.0 : 1.0);
    s->rational = true;
    return s;
}

// Our surface again from the host's: the end knots the conversion left out put back (clamped:
// the first and the last once more), the control points with their weights.
std::unique_ptr<NurbsSurf> restored(const ON_NurbsSurface &h)
{
    auto fullKnots = [&](int dir) {
        const int count = h.KnotCount(dir);
        Vector k(count + 2);
        k[0] = h.Knot(dir, 0);
        for (int i = 0; i < count; ++i)
            k[i + 1] = h.Knot(dir, i);
        k[count + 1] = h.Knot(dir, count - 1);
        return knots(k, h.CVCount(dir) - 1, h.Order(dir) - 1);
    };
    knots u = fullKnots(0), v = fullKnots(1);
    auto s = std::make_unique<NurbsSurf>(&u, &v);
    for (int i = 0; i < h.CVCount(0); ++i)
        for (int j = 0; j < h.CVCount(1); ++j) {
            const ON_4dPoint cv = h.CV(i, j);
            s->controlNet[i + j * h.CVCount(0)] = Vector(&cv.x, 4);
        }
    s->rational = h.IsRational();
    return s;
}

}  // namespace

TEST(HostNurbs, KnotsAndCountsOfTheConversion)
{
    std::unique_ptr<NurbsSurf> s = bentPatch();
    std::unique_ptr<ON_NurbsSurface> h(toONNurbsSurface(s.get()));
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->IsValid());
    EXPECT_TRUE(h->IsRational());
    for (int dir = 0; dir < 2; ++dir) {
        EXPECT_EQ(h->Order(dir), 4);
        EXPECT_EQ(h->CVCount(dir), 4);
        ASSERT_EQ(h->KnotCount(dir), 6);  // the input's knots 1 to 6 of 0 to 7
        knots *k = dir == 0 ? s->uKnots : s->vKnots;
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(h->Knot(dir, i), k->value(i + 1));
    }
    // A cyclic u vector of degree p and count n: n + 1 - p control points, p + nu - 1 knots.
    knots open(6, 3, 0.0, 1.0, 0, 0);
    knots v(3, 3, 0.0, 1.0, 0, 0);
    NurbsSurf periodic(&open, &v);
    periodic.uKnots->endCondition = knots::CyclicEnd;
    std::unique_ptr<ON_NurbsSurface> c(toONNurbsSurface(&periodic));
    EXPECT_EQ(c->CVCount(0), 6 + 1 - 3);
    EXPECT_EQ(c->KnotCount(0), 3 + 4 - 1);
    // A curve takes the last row of a surface.
    std::unique_ptr<ON_NurbsCurve> curve(toONNurbsCurve(s.get()));
    EXPECT_EQ(curve->CVCount(), 4);
    EXPECT_EQ(curve->CV(2).z, h->CV(2, 3).z);
    EXPECT_EQ(toONNurbsSurface(nullptr), nullptr);
}

TEST(HostNurbs, TheConvertedSurfaceIsTheInput)
{
    std::unique_ptr<NurbsSurf> s = bentPatch();
    std::unique_ptr<ON_NurbsSurface> h(toONNurbsSurface(s.get()));
    std::unique_ptr<NurbsSurf> back = restored(*h);
    for (int a = 0; a < 10; ++a)
        for (int b = 0; b < 10; ++b) {
            const double u = a / 9.0, v = b / 9.0;
            const Vector p = s->pointAt(u, v), q = back->pointAt(u, v);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(q[k], p[k], 1e-12) << u << " " << v;
        }
}

TEST_F(ToolWindow, SaveAndCloseWithoutFacesAddsNothingAndCloses)
{
    window->OnOK();
    EXPECT_TRUE(window->isDestroyed());
    EXPECT_TRUE(host.fileDialogs.empty());
    EXPECT_TRUE(host.doc.breps.empty());
}

TEST_F(ToolWindow, SaveAndCloseAsksForTheGridAndHandsTheFacesOver)
{
    tooltest::TempFolder folder;
    loadSaddle(3);
    window->onBuildTopology();
    // Cancel keeps the window.
    window->OnOK();
    EXPECT_FALSE(window->isDestroyed());
    EXPECT_EQ(host.fileDialogs, std::vector<bool>{true});
    // A Ribbon face stays out.
    TD::Face *ribbon = window->net.faces;
    const int state = ribbon->state;
    ribbon->state = TD::Ribbon;
    int faces = 0;
    for (TD::Face *f = window->net.faces; f; f = f->getNext())
        faces += f->getSurface() != nullptr && f->getState() != TD::Ribbon;
    // A refused Brep keeps the window and its faces.
    host.doc.refuseBreps = true;
    host.fileAnswers.push_back(folder.file("net.grid"));
    window->OnOK();
    EXPECT_FALSE(window->isDestroyed());
    EXPECT_EQ(host.boxes.back().caption, "Velmora");
    host.doc.refuseBreps = false;
    window->OnOK();  // saved now: no second dialog
    EXPECT_EQ(host.fileDialogs.size(), 2u);
    ASSERT_TRUE(window->isDestroyed());
    ASSERT_EQ(host.doc.breps.size(), 1u);
    EXPECT_EQ(host.doc.breps[0].FaceCount(), faces);
    ribbon->state = state;  // the net deletes the surface of a face that is no ribbon
    // Teardown leaves nothing behind.
    EXPECT_TRUE(host.drawCallbacks.empty());
    EXPECT_TRUE(host.mouseCallbacks.empty());
    EXPECT_FALSE(host.keyboardHook);
    EXPECT_TRUE(host.doc.objects.empty());
    EXPECT_EQ(window->net.container.getCount(), 0);
}

TEST_F(ToolWindow, ClosingWithFacesAsks)
{
    loadSaddle(3);
    window->onBuildTopology();
    host.boxAnswers.push_back(Platform::IDNO);
    window->OnCancel();
    EXPECT_FALSE(window->isDestroyed());
    EXPECT_EQ(host.boxes.back().text, "Quit and loose data ?");
    EXPECT_GT(window->net.getPointListCount(), 0);
    host.boxAnswers.push_back(Platform::IDYES);
    window->OnClose();
    EXPECT_TRUE(window->isDestroyed());
}

// Poly-lines laid and not saved are the user's work although no face is fitted yet: closing asks
// about them, and Save & Close saves them in a grid file first (a cancelled chooser keeps the
// window); once saved, closing asks nothing.
TEST_F(ToolWindow, PolyLinesNotSavedAreAskedAboutAndSavedBySaveAndClose)
{
    tooltest::TempFolder folder;
    loadSaddle(3);
    ASSERT_EQ(window->net.faces, nullptr);
    ASSERT_FALSE(window->net.saved);
    window->OnCancel();
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes.back().text, "Quit and loose data ?");
    EXPECT_FALSE(window->isDestroyed());
    window->OnOK();
    EXPECT_EQ(host.fileDialogs, std::vector<bool>{true});
    EXPECT_FALSE(window->isDestroyed());
    host.fileAnswers.push_back(folder.file("lines.grid"));
    window->OnOK();
    EXPECT_TRUE(window->isDestroyed());
    EXPECT_TRUE(host.doc.breps.empty());
    TD::CSurfaceNet read;
    EXPECT_TRUE(read.readGrid(folder.file("lines.grid").c_str()));
    EXPECT_EQ(read.getPointListCount(), 6);
}

TEST_F(ToolWindow, PolyLinesSavedCloseWithoutAQuestion)
{
    tooltest::TempFolder folder;
    loadSaddle(3);
    host.fileAnswers.push_back(folder.file("lines.grid"));
    window->onSaveGrid();
    ASSERT_EQ(window->saveResult, 1);
    window->OnCancel();
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_TRUE(window->isDestroyed());
}

TEST_F(ToolWindow, OpenGridReadsIntoAScratchNetFirst)
{
    tooltest::TempFolder folder;
    loadSaddle(3);
    const int lists = window->net.getPointListCount();
    host.boxAnswers = {Platform::IDYES};
    host.fileAnswers.push_back(folder.file("missing.grid"));
    window->onOpenGrid();
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_EQ(host.boxes.back().text, "failed to read the grid.\n" + folder.file("missing.grid") + ": no such file");
    EXPECT_EQ(window->net.getPointListCount(), lists);
    host.fileAnswers.push_back(folder.file("good.grid"));
    window->onSaveGrid();
    EXPECT_EQ(window->saveResult, 1);
    host.fileAnswers.push_back(folder.file("good.grid"));
    window->onOpenGrid();
    EXPECT_EQ(window->net.getPointListCount(), lists);
    EXPECT_EQ(window->model.at(idMaxGap).text, "0.01");
}
