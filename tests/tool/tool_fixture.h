#pragma once
// The tool window on the recording host: a temporary folder for files, the cube STL of 12
// facets, and a window on the saddle mesh with a small grid.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "../net/saddle_fixture.h"
#include "platform/key_state.h"
#include "platform/language.h"
#include "support/recording_host.h"
#include "tool/velmora_dlg.h"

namespace tooltest {

class TempFolder {
public:
    TempFolder()
    {
        char name[] = "/tmp/velmora_tool_XXXXXX";
        const char *made = mkdtemp(name);
        path = made ? made : "/tmp";
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (path != "/tmp")
            std::filesystem::remove_all(path, ignored);
    }
    std::string file(const std::string &name) const { return path + "/" + name; }
    std::string path;
};

// An ascii STL of the unit cube (12 facets), or of no facet at all.
inline void writeCubeStl(const std::string &path, bool empty = false)
{
    std::ofstream out(path);
    out << "solid cube\n";
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    auto corner = [](int k, int axis) { return (k >> (2 - axis)) & 1; };
    for (int f = 0; !empty && f < 6; ++f)
        for (int t = 0; t < 2; ++t) {
            const int tri[3] = {quads[f][0], quads[f][1 + t], quads[f][2 + t]};
            out << " facet normal 0 0 0\n  outer loop\n";
            for (int k : tri)
                out << "   vertex " << corner(k, 0) << " " << corner(k, 1) << " " << corner(k, 2) << "\n";
            out << "  endloop\n endfacet\n";
        }
    out << "endsolid cube\n";
}

// The pixel of the recording view above the world point (x, y).
inline int px(double x) { return int(std::lround((x + 50.0) * 10.0)); }
inline int py(double y) { return int(std::lround((50.0 - y) * 10.0)); }

// The points of every poly-line of the net.
inline int totalPoints(const TD::CSurfaceNet &net)
{
    int n = 0;
    for (int i = 0; i < net.getPointListCount(); ++i)
        n += net.getPointList(i)->getPointCount();
    return n;
}

// The English user, released keys, the recording host and an opened tool window.
class ToolWindow : public testing::Test {
protected:
    ToolWindow() : host(2)
    {
        Platform::setLanguageProvider([] { return Platform::LANG_ENGLISH; });
        Platform::releaseAllKeys();
        window.reset(new CVelmoraDlg(host));
        window->OnInitDialog();
        window->OnShowWindow(true);
    }
    ~ToolWindow() override
    {
        window.reset();
        Platform::setLanguageProvider(nullptr);
        Platform::releaseAllKeys();
    }

    // The saddle mesh (the window owns it) with a grid of lines x lines poly-lines.
    void loadSaddle(int lines, int between = 0)
    {
        auto *mesh = new saddletest::SaddleMesh();
        window->mesh = mesh;
        window->net.setMesh(mesh);
        saddletest::addSaddleGrid(window->net, lines, 9.0, between);
        window->updateControls();
    }

    // Pumps the GUI thread until the window's run has ended; a failure with a message when it
    // goes on past the host's bound.
    ::testing::AssertionResult runEnded()
    {
        if (host.pumpUntil([this] { return !window->workerRunning(); }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the window's run did not end within the bound of pumpUntil";
    }

    // Finish, then pumps the GUI thread until the run has ended.
    void finishAndWait()
    {
        window->onFinish();
        ASSERT_TRUE(runEnded());
    }

    rechost::CRecordingHost host;
    std::unique_ptr<CVelmoraDlg> window;
};

}  // namespace tooltest
