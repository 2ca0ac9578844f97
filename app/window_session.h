#pragma once
// velmora --window: the views and the command line on the FLTK host, with the plug-in loaded.
// The plug-in, command and application objects are built in this order, the command runs
// interactively (its tool window opens), the command line accepts "Velmora" again, and when the
// main window closes the objects go in reverse order.  The surfaces Save & Close hands to the
// document are written as IGES with the host's write command ("Iges" on the command line).

#include <functional>

namespace FltkHost {
class CHost;
class CDialogWindow;
}
class CCommandVelmora;

struct CWindowSession {
    FltkHost::CHost *host = nullptr;
    CCommandVelmora *command = nullptr;
    // The window of the open tool window, null when none.
    FltkHost::CDialogWindow *toolWindow = nullptr;
    // Closes the tool window and the main window: the event loop then ends.  First the tool window
    // asks about its net (fitted faces, unsaved poly-lines), then the document about surfaces not
    // yet written; any answer that keeps something keeps the program with every window as it was.
    // Nothing is closed before the last answer.
    std::function<void()> closeAll;
};

// Runs the session; `script`, when given, runs once inside the event loop after the windows have
// been shown and every view has drawn once (a test drives the session with it).  The exit code: 0.
int runWindowSession(const std::function<void(CWindowSession &)> &script = {});
