#pragma once
// The wait cursor.  A long operation on the GUI thread shows it for its whole run
// by keeping one CWaitCursor alive.  A window layer installs the two hooks that
// show and hide the real cursor; without hooks (headless runs, tests) nothing is
// shown.  Nested wait cursors show once and hide when the outermost one ends.

#include <functional>

namespace Platform {

typedef std::function<void()> WaitCursorHook;

// Installs the hooks (empty ones: nothing is shown); the previous hooks are dropped.
void setWaitCursorHooks(WaitCursorHook show, WaitCursorHook hide);
// How many wait cursors are alive on any thread.
int waitCursorDepth();

class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor &) = delete;
    CWaitCursor &operator=(const CWaitCursor &) = delete;
};

}  // namespace Platform
