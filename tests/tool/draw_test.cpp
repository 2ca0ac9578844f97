// The draw callback in two OpenGL views: the context table, shared and rebuilt lists, and the
// display switches.
#include <gtest/gtest.h>

#include "plugin/gl_entities.h"
#include "tool_fixture.h"

using tooltest::ToolWindow;

namespace {

// Each test here starts with both views drawing through the OpenGL engine and the cube already
// opened as the mesh, so the mesh entity exists before any draw.
class DrawnWindow : public ToolWindow {
protected:
    DrawnWindow()
    {
        for (int i = 0; i < 2; ++i)
            host.view(i).viewport.engine = Host::openGLEngine;
        folder.reset(new tooltest::TempFolder());
        tooltest::writeCubeStl(folder->file("cube.stl"));
        // The queued answer is what the file dialog returns to onOpenMesh, so the cube must be
        // written first.
        host.fileAnswers.push_back(folder->file("cube.stl"));
        window->onOpenMesh();
    }
    // The entity is looked up again on every call, keyed by the mesh pointer, rather than kept
    // between draws.
    COpenGLEntity *meshEntity() { return window->net.container.findByOwnerKey(window->mesh); }
    std::unique_ptr<tooltest::TempFolder> folder;
};

}  // namespace

TEST_F(DrawnWindow, ContextsOfTheViews)
{
    struct Step {
        const char *what;
        std::function<void()> before;
        int view;
        bool recompiled;
        int shareRequests;
    };
    // The steps run in order and each depends on what the previous left. Step 3 draws view 1 in
    // the context it already shared, so the share count stays at 1. Step 6 brings view 0 back into
    // the context it had before, which adds a second share request.
    const Step steps[] = {
        {"the first view compiles", [] {}, 0, true, 0},
        {"the second view shares the lists of the first", [] {}, 1, false, 1},
        {"the same context again: nothing new", [] {}, 1, false, 1},
        {"a new context in a view recompiles", [this] { host.view(1).replaceContext(); }, 1, true, 1},
        {"another engine drops the entry",
         [this] { host.view(0).viewport.engine = 0; }, 0, false, 1},
        {"back to OpenGL in the same context: shares", [this] { host.view(0).viewport.engine = Host::openGLEngine; },
         0, false, 2},
    };
    for (const Step &s : steps) {
        s.before();
        const unsigned listBefore = meshEntity()->listId;
        host.drawView(s.view);
        // A recompile is judged by a changed list id only when a list existed before. For the
        // first step listBefore is 0, so both sides are false and only the dirty check below
        // applies.
        EXPECT_EQ(meshEntity()->listId != listBefore && listBefore != 0, s.recompiled && listBefore != 0) << s.what;
        // The share requests add up over all the steps; they are not reset per step.
        EXPECT_EQ(int(host.shareRequests.size()), s.shareRequests) << s.what;
        EXPECT_FALSE(meshEntity()->isDirty()) << s.what;
    }
    // Switching an engine does not remove a view's entry: both views are still counted.
    EXPECT_EQ(window->viewContextCount(), 2);
    // A refused share is printed.
    host.shareAnswer = false;
    host.view(0).viewport.engine = 0;
    host.drawView(0);
    // A draw under another engine keeps the view's entry but leaves it without a context.
    EXPECT_EQ(window->findViewContext(&host.view(0))->second, nullptr);
    host.view(0).viewport.engine = Host::openGLEngine;
    host.drawView(0);
    EXPECT_NE(host.printedText().find("failed to share lists expect display problems\n"), std::string::npos);
    // A closed view loses its entry at the next draw.
    host.doc.views[1]->closed = true;
    // Drawing view 0 alone is enough to drop the entry of the closed view 1.
    host.drawView(0);
    EXPECT_EQ(window->viewContextCount(), 1);
    EXPECT_EQ(window->findViewContext(&host.view(1)), nullptr);
}

// Two hides print the message twice: the second draw within the same hide adds nothing, and
// showing the object again re-arms it.
TEST_F(DrawnWindow, AHiddenHostObjectIsReportedOncePerHide)
{
    testing::internal::CaptureStdout();
    host.doc.objects[0]->SetVisible(false);
    host.drawAll();
    host.drawAll();
    host.doc.objects[0]->SetVisible(true);
    host.drawAll();
    host.doc.objects[0]->SetVisible(false);
    host.drawAll();
    const std::string out = testing::internal::GetCapturedStdout();
    std::size_t n = 0;
    // Searching again from at + 1 counts each occurrence once.
    for (std::size_t at = out.find("noVisible object."); at != std::string::npos; at = out.find("noVisible object.", at + 1))
        ++n;
    EXPECT_EQ(n, 2u);
}

TEST_F(DrawnWindow, DisplaySwitches)
{
    host.drawAll();
    struct Case {
        int id;
        int value;
        bool meshHidden;
    };
    // Only idMesh hides the mesh. Switching off the faces or the poly-lines leaves it shown.
    const Case cases[] = {{idMesh, 0, true}, {idMesh, 1, false}, {idFaces, 0, false}, {idPolyLines, 0, false}};
    for (const Case &c : cases) {
        const int redraws = host.redraws();
        window->model.setValue(c.id, c.value);
        window->click(c.id);
        EXPECT_EQ(meshEntity()->isHidden(), c.meshHidden) << c.id;
        EXPECT_FALSE(meshEntity()->isDirty()) << c.id;  // shown again from its list
        // Each click redraws both views, so the count grows by exactly 2.
        EXPECT_EQ(host.redraws(), redraws + 2) << c.id;  // every view
    }
    EXPECT_FALSE(window->net.facesSwitch);
    window->model.setValue(idDepth, 1);
    window->click(idDepth);
    EXPECT_TRUE(window->net.depthDisplay);
}
