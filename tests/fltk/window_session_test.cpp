// velmora --window on a virtual display: the views, the command line and the tool window,
// driven by a script inside the event loop.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Gl_Window.H>
#include <FL/gl.h>

#include <cstdlib>
#include <utility>
#include <fstream>
#include <string>

#include "app/window_session.h"
#include "platform/fltk/fltk_host.h"
#include "platform/host/host.h"
#include "platform/language.h"
#include "tool/plugin_objects.h"
#include "tool/velmora_dlg.h"
#include "window_watch.h"

namespace {

// An ascii STL of the box [0, 4] x [0, 4] x [0, 1] (12 facets), wound outwards.
void writeBoxStl(const std::string &path)
{
    std::ofstream out(path);
    out << "solid box\n";
    const double size[3] = {4, 4, 1};
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            int corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            if (side == 0)
                std::swap(corners[1], corners[3]);
            auto vertex = [&](int k) {
                double p[3];
                p[axis] = side * size[axis];
                p[u] = corners[k][0] * size[u];
                p[v] = corners[k][1] * size[v];
                out << "   vertex " << p[0] << " " << p[1] << " " << p[2] << "\n";
            };
            for (int t = 0; t < 2; ++t) {
                out << " facet normal 0 0 0\n  outer loop\n";
                vertex(0);
                vertex(1 + t);
                vertex(2 + t);
                out << "  endloop\n endfacet\n";
            }
        }
    out << "endsolid box\n";
}

}  // namespace

TEST(WindowSession, OpensDrawsAPresetMeshAndClosesCleanly)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
    Platform::setLanguageProvider([] { return Platform::LANG_ENGLISH; });
    char folder[] = "/tmp/velmora_window_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string stl = std::string(folder) + "/box.stl";
    writeBoxStl(stl);

    windowtest::CWindowWatch watch;
    bool ran = false;
    unsigned char pixel[4] = {0, 0, 0, 0}, background[4] = {0, 0, 0, 0};
    const int code = runWindowSession([&](CWindowSession &s) {
        ran = true;
        EXPECT_TRUE(s.host->mainWindow()->shown());
        ASSERT_NE(s.toolWindow, nullptr);
        EXPECT_TRUE(s.toolWindow->shown());
        CVelmoraDlg *window = s.command->openWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(s.host->ActiveView()->Viewport().DisplayEngine(), Host::openGLEngine);
        // The widgets show the enabling of the model: a new window has Open Mesh, About and
        // Save & Close.
        for (int id : window->model.ids())
            if (Fl_Widget *w = s.toolWindow->widget(id)) {
                EXPECT_EQ(w->active() != 0, window->model.isEnabled(id)) << id;
            }
        EXPECT_TRUE(s.toolWindow->widget(idOpenMesh)->active());
        EXPECT_FALSE(s.toolWindow->widget(idOpenGrid)->active());
        // The command line knows the command: a second run brings the open window forward.
        EXPECT_TRUE(s.host->commandHandler("velmora"));
        EXPECT_EQ(s.command->openWindow(), window);

        // Open Mesh through its button with a preset answer to the file dialog.
        s.host->fileAnswers.push_back(stl);
        s.toolWindow->widget(idOpenMesh)->do_callback();
        EXPECT_TRUE(s.toolWindow->widget(idOpenGrid)->active());
        EXPECT_EQ(s.host->drawCallbacks.size(), 1u);
        // Draw and read the middle of the first view back: the mesh, not the background.
        Fl_Gl_Window *view = static_cast<Fl_Gl_Window *>(s.host->glWindow(0));
        bool read = false;
        s.host->afterDraw = [&](int index) {
            if (index != 0)
                return;
            glReadPixels(view->pixel_w() / 2, view->pixel_h() / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
            glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, background);
            read = true;
        };
        view->redraw();
        Fl::flush();
        s.host->afterDraw = nullptr;
        EXPECT_TRUE(read);
        s.closeAll();
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(ran);
    // The mesh's front colour (222, 184, 135) shaded: warm, and not the grey background.
    EXPECT_NE(std::vector<int>(pixel, pixel + 3), std::vector<int>(background, background + 3));
    EXPECT_GT(int(pixel[0]), int(pixel[2]) + 20) << int(pixel[0]) << " " << int(pixel[1]) << " " << int(pixel[2]);
    EXPECT_EQ(Host::app(), nullptr);
    EXPECT_EQ(CVelmoraDlg::toolWindow(), nullptr);
    std::system(("rm -rf '" + std::string(folder) + "'").c_str());
    Platform::setLanguageProvider(nullptr);
}
