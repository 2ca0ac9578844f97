// Open Grid on files read only in part, on a grid without faces, and on a commented file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "net/face.h"
#include "support/test_environment.h"
#include "tool_fixture.h"

using tooltest::ToolWindow;

namespace {

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The saddle's 3 x 3 poly-lines with their four fitted faces, and the grid file of that net.
class FittedWindow : public ToolWindow {
protected:
    FittedWindow()
    {
        loadSaddle(3);
        window->onBuildTopology();
        window->updateControls();
        host.fileAnswers.push_back(folder.file("net.grid"));
        window->onSaveGrid();
        grid = readFile(folder.file("net.grid"));
    }

    // What Open Grid may not change: the lists, the faces and their surfaces, the entities.
    struct State {
        int lists, faces, surfaces, entities;
        TD::Face *first;
        bool operator==(const State &o) const
        {
            return lists == o.lists && faces == o.faces && surfaces == o.surfaces && entities == o.entities &&
                   first == o.first;
        }
    };
    State state()
    {
        State s{window->net.getPointListCount(), 0, 0, window->net.container.getCount(), window->net.faces};
        for (TD::Face *f = window->net.faces; f; f = f->getNext()) {
            ++s.faces;
            s.surfaces += f->getSurface() != nullptr;
        }
        return s;
    }

    tooltest::TempFolder folder;
    std::string grid;
};

// The file cut inside the record of a poly-line: the last number of a line after `from` goes.
std::string cutInsideARecord(const std::string &text, std::size_t from)
{
    for (std::size_t end = text.find('\n', from); end != std::string::npos; end = text.find('\n', end + 1)) {
        const std::size_t space = text.find_last_of(" \t", end);
        if (space != std::string::npos && space > text.rfind('\n', end - 1))
            return text.substr(0, space);
    }
    return text;
}

}  // namespace

TEST_F(FittedWindow, OpenGridRefusesAFileReadOnlyInPart)
{
    ASSERT_EQ(window->saveResult, 1);
    const State fitted = state();
    ASSERT_EQ(fitted.lists, 6);
    ASSERT_EQ(fitted.faces, 4);
    ASSERT_EQ(fitted.surfaces, 4);
    const std::size_t polylines = grid.find("Polylines"), topology = grid.find("Topology");
    ASSERT_NE(polylines, std::string::npos);
    ASSERT_NE(topology, std::string::npos);
    std::string garbage;
    for (unsigned x = 12345, i = 0; i < 2000; ++i) {
        x = x * 1103515245u + 12345u;
        garbage += char(x >> 24);
    }
    // A node number outside the node list in the first poly-line.
    std::string dropped = grid;
    const std::size_t numbers = grid.find('\n', grid.find('\n', polylines) + 1) + 1;
    dropped.replace(numbers, grid.find_first_of(" \t\n", numbers) - numbers, "9999");
    struct Case {
        const char *what;
        std::string text;
        const char *expected;  // part of the reason line
    };
    const Case cases[] = {
        {"cut inside the nodes", cutInsideARecord(grid, polylines / 2), "expected a "},
        {"cut inside the poly-lines", cutInsideARecord(grid, (polylines + topology) / 2), "expected the "},
        {"garbage", garbage, "expected a "},
        {"a node number outside the list", dropped, "found 9999"},
    };
    // The fitted faces are dropped only on Yes to the question, which comes first.
    for (const Case &c : cases) {
        writeFile(folder.file("broken.grid"), c.text);
        const int redraws = host.redraws();
        host.boxes.clear();
        host.boxAnswers = {Platform::IDYES};
        host.fileAnswers.push_back(folder.file("broken.grid"));
        testing::internal::CaptureStdout();
        window->onOpenGrid();
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(host.boxes.size(), 2u) << c.what;
        EXPECT_EQ(host.boxes[0].text, "Quit and loose data ?") << c.what;
        EXPECT_EQ(host.boxes[1].text.rfind("failed to read the grid. At line ", 0), 0u) << c.what << ": " << host.boxes[1].text;
        EXPECT_NE(host.boxes[1].text.find(c.expected), std::string::npos) << c.what << ": " << host.boxes[1].text;
        EXPECT_TRUE(state() == fitted) << c.what;
        EXPECT_EQ(host.redraws(), redraws) << c.what;
        EXPECT_TRUE(window->model.isEnabled(idFinish)) << c.what;
    }
    // The whole file is taken.
    host.boxes.clear();
    host.boxAnswers = {Platform::IDYES};
    host.fileAnswers.push_back(folder.file("net.grid"));
    window->onOpenGrid();
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "Quit and loose data ?");
    EXPECT_EQ(state().surfaces, 4);
}

// A grid that can be read once only (a named pipe, as a shell's process substitution gives): Open
// Grid reads it once and takes it whole; it never clears the net for a second read that finds
// nothing there.
TEST_F(FittedWindow, OpenGridReadsTheFileOnce)
{
    const std::string pipe = folder.file("net.pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        std::ofstream(pipe, std::ios::binary) << grid;
        // Every later reader finds the end of the pipe at once.
        while (!done) {
            const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    host.boxAnswers = {Platform::IDYES};
    host.fileAnswers.push_back(pipe);
    testing::internal::CaptureStdout();
    window->onOpenGrid();
    testing::internal::GetCapturedStdout();
    done = true;
    writer.join();
    ASSERT_EQ(host.boxes.size(), 1u) << host.boxes.back().text;
    EXPECT_EQ(host.boxes[0].text, "Quit and loose data ?");
    const State opened = state();
    EXPECT_EQ(opened.lists, 6);
    EXPECT_EQ(opened.faces, 4);
    EXPECT_EQ(opened.surfaces, 4);
}

TEST_F(FittedWindow, AGridWithoutFacesSaysHowToBuildThem)
{
    // The same net without its Topology section.
    std::string plain = grid.substr(0, grid.find("Topology"));
    ASSERT_EQ(plain.rfind("Version 4", 0), 0u);
    plain.replace(0, 9, "Version 2");
    writeFile(folder.file("plain.grid"), plain);
    host.printed.clear();
    host.boxAnswers = {Platform::IDYES};
    host.fileAnswers.push_back(folder.file("plain.grid"));
    window->onOpenGrid();
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "Quit and loose data ?");
    EXPECT_EQ(window->net.getPointListCount(), 6);
    EXPECT_EQ(window->net.faces, nullptr);
    EXPECT_FALSE(window->model.isEnabled(idFinish));
    EXPECT_EQ(host.printedText(), noFacesYetText());
    // What the line says: Alt + left click on a poly-line builds the faces.
    Host::CView &view = host.view(0);
    window->lastMouseView = &view;
    Platform::setKeyDown(Platform::VK_MENU, true);
    EXPECT_TRUE(window->mouseCallback.MouseDown(view, 1, tooltest::px(0), tooltest::py(-9)));
    EXPECT_TRUE(window->mouseCallback.MouseUp(view, 1, tooltest::px(0), tooltest::py(-9)));
    Platform::setKeyDown(Platform::VK_MENU, false);
    EXPECT_EQ(window->net.getPointListCount(), 6);
    EXPECT_NE(window->net.faces, nullptr);
    EXPECT_TRUE(window->model.isEnabled(idFinish));
    // A grid with faces says nothing.
    host.printed.clear();
    host.boxAnswers = {Platform::IDYES};
    host.fileAnswers.push_back(folder.file("net.grid"));
    window->onOpenGrid();
    EXPECT_EQ(host.printedText(), "");
}

TEST_F(ToolWindow, OpenGridTakesACommentedFile)
{
    // Comment lines are passed over, which is no reason to refuse the file.
    loadSaddle(3);
    host.boxAnswers = {Platform::IDYES};
    host.fileAnswers.push_back(std::string(testDataDir()) + "/half_cylinder_one_face.grid");
    window->onOpenGrid();
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "Quit and loose data ?");
    EXPECT_EQ(window->net.getPointListCount(), 4);
}
