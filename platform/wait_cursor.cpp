/*
 * Counts the wait cursors alive under one mutex; the show hook runs when the count leaves zero and
 * the hide hook when it returns to zero, so nested cursors show and hide once.
 */
#include "platform/wait_cursor.h"

#include <mutex>

namespace Platform {

namespace {
std::mutex &hookMutex()
{
    static std::mutex m;
    return m;
}
WaitCursorHook &showHook()
{
    static WaitCursorHook h;
    return h;
}
WaitCursorHook &hideHook()
{
    static WaitCursorHook h;
    return h;
}
int depth = 0;
}  // namespace

void setWaitCursorHooks(WaitCursorHook show, WaitCursorHook hide)
{
    std::lock_guard<std::mutex> guard(hookMutex());
    showHook() = std::move(show);
    hideHook() = std::move(hide);
}

int waitCursorDepth()
{
    std::lock_guard<std::mutex> guard(hookMutex());
    return depth;
}

CWaitCursor::CWaitCursor()
{
    // The hook is copied under the lock and called after the lock is released, so a hook may
    // itself create a wait cursor or install hooks without deadlocking on the mutex.
    WaitCursorHook show;
    {
        std::lock_guard<std::mutex> guard(hookMutex());
        if (depth++ == 0)
            show = showHook();
    }
    if (show)
        show();
}

CWaitCursor::~CWaitCursor()
{
    WaitCursorHook hide;
    {
        std::lock_guard<std::mutex> guard(hookMutex());
        // The hide hook is the one installed when the outermost cursor ends, not the one that
        // showed it.
        if (--depth == 0)
            hide = hideHook();
    }
    if (hide)
        hide();
}

}  // namespace Platform
