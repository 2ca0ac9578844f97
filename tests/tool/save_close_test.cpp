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

// The host surface's point at (u, v) by de Boor's rule on the homogeneous points, with the end
// knots the conversion left out put back (clamped: the first and last again).
ON_3dPoint evaluate(const ON_NurbsSurface &s, double u, double v)
{
    auto fullKnots = [&](int dir) {
        std::vector<double> k{s.Knot(dir, 0)};
        for (int i = 0; i < s.KnotCount(dir); ++i)
            k.push_back(s.Knot(dir, i));
        k.push_back(s.Knot(dir, s.KnotCount(dir) - 1));
        return k;
    };
    auto basis = [](const std::vector<double> &k, int p, int n, double t) {
        std::vector<double> b(n, 0.0);
        int span = p;
        while (span < n - 1 && t >= k[span + 1])
            ++span;
        std::vector<double> N(p + 1, 0.0), left(p + 1), right(p + 1);
        N[0] = 1.0;
        for (int j = 1; j <= p; ++j) {
            left[j] = t - k[span + 1 - j];
            right[j] = k[span + j] - t;
            double saved = 0.0;
            for (int r = 0; r < j; ++r) {
                const double tmp = N[r] / (right[r + 1] + left[j - r]);
                N[r] = saved + right[r + 1] * tmp;
                saved = left[j - r] * tmp;
            }
            N[j] = saved;
        }
        for (int j = 0; j <= p; ++j)
            b[span - p + j] = N[j];
        return b;
    };
    const std::vector<double> bu = basis(fullKnots(0), s.Order(0) - 1, s.CVCount(0), u);
    const std::vector<double> bv = basis(fullKnots(1), s.Order(1) - 1, s.CVCount(1), v);
    double x = 0, y = 0, z = 0, w = 0;
    for (int i = 0; i < s.CVCount(0); ++i)
        for (int j = 0; j < s.CVCount(1); ++j) {
            const ON_4dPoint cv = s.CV(i, j);
            const double b = bu[i] * bv[j];
            x += b * cv.x;
            y += b * cv.y;
            z += b * cv.z;
            w += b * cv.w;
        }
    return ON_3dPoint(x / w, y / w, z / w);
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
    for (int a = 0; a < 10; ++a)
        for (int b = 0; b < 10; ++b) {
            const double u = a / 9.0, v = b / 9.0;
            const Vector p = s->pointAt(u, v);
            const ON_3dPoint q = evaluate(*h, u, v);
            EXPECT_NEAR(q.x, p[0], 1e-12);
            EXPECT_NEAR(q.y, p[1], 1e-12);
            EXPECT_NEAR(q.z, p[2], 1e-12);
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

TEST_F(ToolWindow, OpenGridReadsIntoAScratchNetFirst)
{
    tooltest::TempFolder folder;
    loadSaddle(3);
    const int lists = window->net.getPointListCount();
    host.fileAnswers.push_back(folder.file("missing.grid"));
    window->onOpenGrid();
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes.back().text, "failed to read the grid.");
    EXPECT_EQ(window->net.getPointListCount(), lists);
    host.fileAnswers.push_back(folder.file("good.grid"));
    window->onSaveGrid();
    EXPECT_EQ(window->saveResult, 1);
    host.fileAnswers.push_back(folder.file("good.grid"));
    window->onOpenGrid();
    EXPECT_EQ(window->net.getPointListCount(), lists);
    EXPECT_EQ(window->model.at(idMaxGap).text, "0.01");
}
