// The mouse callback and the keyboard hook by injected events.
#include <gtest/gtest.h>

#include "tool_fixture.h"

using tooltest::ToolWindow;

using tooltest::px;
using tooltest::py;
using tooltest::totalPoints;

TEST_F(ToolWindow, MouseEdgeCases)
{
    loadSaddle(3);
    Host::CView &view = host.view(0);
    CVEMouseCallback &mouse = window->mouseCallback;
    struct Case {
        const char *what;
        int key;          // held while clicking (0: none)
        bool otherView;   // the click comes from another view first
        int button;
        bool handled;
    };
    const Case cases[] = {
        {"first left click in a view only remembers it", 0, true, 1, false},
        {"Alt + left in a new view already acts", Platform::VK_MENU, true, 1, true},
        {"Shift + left leaves the grid alone", Platform::VK_SHIFT, false, 1, false},
        {"Ctrl + left leaves the grid alone", Platform::VK_CONTROL, false, 1, false},
        {"right without Alt is not handled", 0, false, 2, false},
    };
    for (const Case &c : cases) {
        const int before = totalPoints(window->net);
        window->lastMouseView = c.otherView ? &host.view(1) : &view;
        if (c.key)
            Platform::setKeyDown(c.key, true);
        EXPECT_EQ(mouse.MouseDown(view, c.button, px(0.5), py(0.3)), c.handled) << c.what;
        EXPECT_EQ(window->lastMouseView, &view) << c.what;
        EXPECT_FALSE(mouse.dragging) << c.what;
        if (c.key)
            Platform::setKeyDown(c.key, false);
        if (!c.handled) {
            EXPECT_EQ(totalPoints(window->net), before) << c.what;
        }
    }
    // The pick radius is 10 pixels in world units (of the active view), also for a press the
    // callback then leaves alone.
    host.view(0).viewport.worldToScreen = 4.0;
    window->lastMouseView = &host.view(1);
    Platform::setKeyDown(Platform::VK_SHIFT, true);
    EXPECT_FALSE(mouse.MouseDown(host.view(1), 1, px(0), py(0)));
    Platform::setKeyDown(Platform::VK_SHIFT, false);
    EXPECT_DOUBLE_EQ(window->net.pickRadius, 2.5);
    // Y + left sets the centre of rotation and starts no drag.
    window->lastMouseView = &view;
    Platform::setKeyDown('Y', true);
    EXPECT_TRUE(mouse.MouseDown(view, 1, px(2), py(1)));
    EXPECT_FALSE(mouse.dragging);
    EXPECT_EQ(host.view(0).viewport.targetsSet, 1);
    EXPECT_NEAR(host.view(0).viewport.target.z, saddletest::saddleZ(2, 1), 0.05);
    Platform::setKeyDown('Y', false);
    // A disabled callback answers 0.
    window->enableMouseCallback(false);
    EXPECT_FALSE(mouse.MouseDown(view, 1, px(0), py(0)));
    EXPECT_FALSE(mouse.MouseUp(view, 1, px(0), py(0)));
}

TEST_F(ToolWindow, DragMovesAPointAndAltRightDeletesOne)
{
    loadSaddle(3, 2);  // points 3 apart along the lines
    Host::CView &view = host.view(0);
    CVEMouseCallback &mouse = window->mouseCallback;
    window->lastMouseView = &view;
    host.view(0).viewport.worldToScreen = 10.0;  // pick radius 1: the nodes are 3 apart
    window->net.activatePointListByIndex(0);
    // A grid node at (0, 0): press on it, drag to (0.4, 0.3), release.
    const int before = totalPoints(window->net);
    Platform::setKeyDown(Platform::VK_LBUTTON, true);  // the host's button state, as a window feeds it
    ASSERT_TRUE(mouse.MouseDown(view, 1, px(0), py(0)));
    EXPECT_TRUE(mouse.dragging);
    CVertex<float, 3> *selected = window->net.selectedPoint;
    ASSERT_NE(selected, nullptr);
    EXPECT_TRUE(mouse.MouseMove(view, px(0.4), py(0.3)));
    EXPECT_NEAR((*selected)[0], 0.4, 0.05);
    EXPECT_NEAR((*selected)[1], 0.3, 0.05);
    Platform::setKeyDown(Platform::VK_LBUTTON, false);
    EXPECT_TRUE(mouse.MouseUp(view, 1, px(0.4), py(0.3)));
    EXPECT_FALSE(mouse.dragging);
    EXPECT_FALSE(mouse.MouseMove(view, px(1), py(1)));  // no drag any more
    EXPECT_EQ(totalPoints(window->net), before);
    EXPECT_NE(window->net.faces, nullptr);  // the release rebuilt the faces (online topology)
    // Alt + right deletes the picked point of a poly-line.
    Platform::setKeyDown(Platform::VK_MENU, true);
    const int points = totalPoints(window->net);
    EXPECT_TRUE(mouse.MouseDown(view, 2, px(3.0), py(-9.0)));
    Platform::setKeyDown(Platform::VK_MENU, false);
    EXPECT_EQ(totalPoints(window->net), points - 1);
}

TEST_F(ToolWindow, KeyboardHookSwallowsTheQualifiersAndDeletes)
{
    loadSaddle(3);
    ASSERT_TRUE(host.keyboardHook);
    for (char key : std::string("ABCDLTVXY")) {
        EXPECT_TRUE(host.keyboardHook(key, true)) << key;
        EXPECT_TRUE(Platform::isKeyDown(key)) << key;  // the key table still sees it
        EXPECT_TRUE(host.keyboardHook(key, false)) << key;
        EXPECT_FALSE(Platform::isKeyDown(key)) << key;
    }
    for (char key : std::string("FI"))
        EXPECT_FALSE(host.keyboardHook(key, true)) << key;
    window->net.activatePointListByIndex(0);
    const int lists = window->net.getPointListCount();
    EXPECT_TRUE(host.keyboardHook(Platform::VK_DELETE, true));
    EXPECT_TRUE(host.keyboardHook(Platform::VK_DELETE, true));  // auto-repeat deletes again
    EXPECT_EQ(window->net.getPointListCount(), lists - 2);
    host.boxAnswers.push_back(Platform::IDYES);
    window->OnCancel();
    EXPECT_FALSE(host.keyboardHook);
}
