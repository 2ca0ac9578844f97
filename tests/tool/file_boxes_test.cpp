// The boxes of Open Mesh, Open Grid and Save Grid for a file that cannot be read or written: the
// box's own first line, then the file and the reason; the window keeps what it had.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tool_fixture.h"

using tooltest::ToolWindow;

namespace fileboxes {

// command is a member-function pointer to one of the dialog's handlers, called on the window; path
// is queued as the file dialog's answer before the call.
struct Case {
    const char *what;
    void (CVelmoraDlg::*command)();
    std::string path;
    const char *first;   // the box's own text, its first line
    const char *reason;  // after the path on the last line
};

}  // namespace fileboxes

TEST_F(ToolWindow, FailureBoxesNameTheFileAndWhy)
{
    using fileboxes::Case;
    tooltest::TempFolder folder;
    tooltest::writeCubeStl(folder.file("cube.stl"));
    // This folder is given where a mesh or a grid file is expected.
    ASSERT_EQ(mkdir(folder.file("sub").c_str(), 0755), 0);
    // Saving a real grid first lets the "a grid as the mesh" case read a file that exists;
    // saveResult 1 confirms the save worked.
    loadSaddle(3);
    host.fileAnswers.push_back(folder.file("net.grid"));
    window->onSaveGrid();
    ASSERT_EQ(window->saveResult, 1);
    const char *const readMesh = "No facets have been imported", *const readGrid = "failed to read the grid.",
                      *const writeGrid = "failed to write the grid.";
    // Paths like cube.stl/net.grid lie below a regular file, and they are expected to report "no
    // such folder" just as a missing folder does.
    std::vector<Case> cases = {
        {"a mesh that is not there", &CVelmoraDlg::onOpenMesh, folder.file("missing.stl"), readMesh, "no such file"},
        {"a mesh in a folder that is not there", &CVelmoraDlg::onOpenMesh, folder.file("gone/cube.stl"), readMesh,
         "no such folder"},
        {"a folder as the mesh", &CVelmoraDlg::onOpenMesh, folder.file("sub"), readMesh, "a folder, not a mesh file"},
        {"a grid as the mesh", &CVelmoraDlg::onOpenMesh, folder.file("net.grid"), readMesh, "not a mesh file"},
        {"a grid that is not there", &CVelmoraDlg::onOpenGrid, folder.file("missing.grid"), readGrid, "no such file"},
        {"a grid in a folder that is not there", &CVelmoraDlg::onOpenGrid, folder.file("gone/net.grid"), readGrid,
         "no such folder"},
        {"a grid below a file", &CVelmoraDlg::onOpenGrid, folder.file("cube.stl/net.grid"), readGrid, "no such folder"},
        {"a folder as the grid", &CVelmoraDlg::onOpenGrid, folder.file("sub"), readGrid, "a folder, not a grid file"},
        {"a mesh as the grid", &CVelmoraDlg::onOpenGrid, folder.file("cube.stl"), readGrid, "not a grid file"},
        {"a grid saved into a folder that is not there", &CVelmoraDlg::onSaveGrid, folder.file("gone/net.grid"),
         writeGrid, "no such folder"},
        {"a grid saved below a file", &CVelmoraDlg::onSaveGrid, folder.file("cube.stl/net.grid"), writeGrid,
         "no such folder"},
    };
    // The superuser may read and write whatever the permissions say.
    if (geteuid() != 0) {
        // The file is written and made unreadable before the folder goes read-only, because
        // creating the file needs write permission on the folder.
        ASSERT_EQ(mkdir(folder.file("closed").c_str(), 0755), 0);
        tooltest::writeCubeStl(folder.file("closed/cube.stl"));
        ASSERT_EQ(chmod(folder.file("closed/cube.stl").c_str(), 0), 0);
        ASSERT_EQ(chmod(folder.file("closed").c_str(), 0555), 0);
        cases.push_back({"a mesh not to be read", &CVelmoraDlg::onOpenMesh, folder.file("closed/cube.stl"), readMesh,
                         "no permission"});
        cases.push_back({"a grid saved into a folder not to be written", &CVelmoraDlg::onSaveGrid,
                         folder.file("closed/net.grid"), writeGrid, "no permission"});
    }
    // The mesh pointer and the list count taken here are compared after every failure: a refused
    // file must leave both as they were.
    const CFlatMesh *mesh = window->mesh;
    const int lists = window->net.getPointListCount();
    for (const Case &c : cases) {
        host.boxes.clear();
        host.fileAnswers.push_back(c.path);
        // The handler's console output is captured and dropped so it does not mix into the test
        // log.
        testing::internal::CaptureStdout();
        (window.get()->*c.command)();
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(host.boxes.size(), 1u) << c.what;
        const std::string &text = host.boxes[0].text;
        // The expected last line is, for example, "\n<folder>/missing.stl: no such file".
        const std::string last = "\n" + c.path + ": " + c.reason;
        // rfind with position 0 only matches at the start, so this checks that the text begins
        // with the box's own line.
        EXPECT_EQ(text.rfind(c.first, 0), 0u) << c.what << ": " << text;
        // Requiring the text to be longer than the tail makes sure the first line comes before it.
        EXPECT_TRUE(text.size() > last.size() && text.compare(text.size() - last.size(), last.size(), last) == 0)
            << c.what << ": " << text;
        EXPECT_EQ(window->mesh, mesh) << c.what;
        EXPECT_EQ(window->net.getPointListCount(), lists) << c.what;
    }
    // Write permission comes back so that the entries in closed can be deleted. When run as
    // superuser, closed does not exist and the failed call is ignored.
    chmod(folder.file("closed").c_str(), 0755);
}
