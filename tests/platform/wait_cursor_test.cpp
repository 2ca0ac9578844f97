// The wait cursor: the installed hooks run once per outermost cursor; headless nothing runs.
#include <gtest/gtest.h>

#include "platform/wait_cursor.h"

// Both hooks count into these locals by reference, so the hooks are replaced with null ones
// further down before the locals go out of scope.
TEST(WaitCursor, NestedCursorsShowOnceAndHideAtTheOutermostEnd)
{
    int shown = 0, hidden = 0;
    Platform::setWaitCursorHooks([&] { ++shown; }, [&] { ++hidden; });
    {
        Platform::CWaitCursor outer;
        EXPECT_EQ(Platform::waitCursorDepth(), 1);
        {
            Platform::CWaitCursor inner;
            EXPECT_EQ(Platform::waitCursorDepth(), 2);
        }
        // Ending the inner cursor only brings the depth back to 1, so the hide hook waits for the
        // outer cursor.
        EXPECT_EQ(hidden, 0);
    }
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(Platform::waitCursorDepth(), 0);

    Platform::setWaitCursorHooks(nullptr, nullptr);
    { Platform::CWaitCursor headless; }
    // With null hooks a cursor still opens and closes, but neither counter moves.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(hidden, 1);
}
