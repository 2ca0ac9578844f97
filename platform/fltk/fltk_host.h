#pragma once
// The host of the program's window, on FLTK: a main window with two OpenGL views side by side
// and a command line with its history below them, one document, modal boxes and file dialogs,
// and a tool window built from a dialog model.  Work for the GUI thread from other threads goes
// through a queue that Fl::awake wakes.
//
// Not part of the core library: the program and the window tests link it with the desktop
// OpenGL, never with the off-screen one.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dialog_model.h"
#include "platform/host/host.h"

class Fl_Double_Window;
class Fl_Text_Buffer;
class Fl_Text_Display;
class Fl_Input;
class Fl_Widget;
class Fl_Window;

namespace FltkHost {

class CGlView;

// Writes the Breps to the file; false with the cause in one line when nothing was written.
typedef std::function<bool(const std::vector<const ON_Brep *> &breps, const std::string &path, std::string &cause)>
    SurfaceWriter;

// The points of a surface on a grid of columns x rows evenly spaced over its domain, row by row
// (u along a row); false when the surface cannot be evaluated.
typedef std::function<bool(const ON_NurbsSurface &surface, int columns, int rows, std::vector<ON_3dPoint> &points)>
    SurfaceSampler;

// The document: the objects a command hands it, drawn in every view until they are deleted.  An
// added Brep becomes an object of its own, shown shaded (one put there under a key takes the place
// of the one before under that key); the document remembers whether Breps were added since its
// surfaces were last written.
class CDocument : public Host::CDocument {
public:
    std::vector<Host::CView *> GetViewList() override { return views; }
    bool AddObject(Host::CObject *object) override;
    bool DeleteObject(Host::CObject *object) override;
    bool AddBrepObject(const ON_Brep &brep) override;
    bool ReplaceBrepObject(const std::string &key, const ON_Brep &brep) override;
    // The box of every object (empty without objects).
    ON_BoundingBox objectsBox() const;
    // The Breps the document holds, in the order they were added.
    std::vector<const ON_Brep *> brepList() const;

    std::vector<Host::CView *> views;
    std::vector<std::unique_ptr<Host::CObject>> objects;
    // Breps were added that no write has taken since.
    bool surfacesUnwritten = false;
    // Evaluates the faces of an added Brep for drawing; without it a Brep is held but not drawn.
    SurfaceSampler surfaceSampler;
};


class CHost : public Host::CApp {
public:
    // Builds the main window (not yet shown).
    CHost();
    ~CHost() override;

    Host::CView *ActiveView() override;
    Host::CDocument *ActiveDoc() override { return &document; }
    void Print(const std::string &text) override;
    int MessageBox(const std::string &text, const std::string &caption, unsigned type) override;
    void AddDrawCallback(Host::CDrawCallback *c) override;
    void RemoveDrawCallback(Host::CDrawCallback *c) override;
    void AddMouseCallback(Host::CMouseCallback *c) override;
    void RemoveMouseCallback(Host::CMouseCallback *c) override;
    void SetKeyboardHook(Host::KeyboardHook hook) override;
    void RunScript(const std::string &script) override;
    std::string FileDialog(bool save, const std::string &defaultExtension, const std::string &filter) override;
    void RunModalDialog(Platform::CDialogModel &model, const std::string &caption, int width, int height,
                        const std::function<bool(int id)> &clicked) override;
    void *CurrentGLContext() override;
    bool ShareLists(void *from, void *to) override;
    void RunOnGuiThread(std::function<void()> work) override;
    bool OnGuiThread() const override;

    // Shows the main window.
    void show();
    // Runs the event loop until every window is closed; 0.
    int run();
    // Redraws every view now (inside the loop: at once, in order).
    void drawNow();
    // Whether every view has drawn at least once (the display has shown the windows).
    bool viewsDrawn() const;
    // The command line runs this on every entered line but the host's own words; it answers
    // whether it knew the command.
    std::function<bool(const std::string &command)> commandHandler;
    // Runs one line as if it had been entered on the command line.
    void enterCommand(const std::string &text);

    // The host's word on the command line that writes the document's surfaces.
    static const char *const writeCommandWord;
    // The format the surfaces are written in, with its chooser filter and extension (the program
    // plugs its IGES writer in here).
    SurfaceWriter surfaceWriter;
    std::string surfaceFilter = "IGES Files (*.igs)|*.igs;*.iges|All Files (*.*)|*.*||";
    std::string surfaceExtension = "igs";
    // Asks for a file with the chooser and writes the document's Breps there; whether it wrote.
    bool writeSurfaces();
    // Before the program closes: with surfaces not yet written, asks once whether to write them
    // (Yes, No, Cancel).  False when the program should stay open: Cancel, or the write was wanted
    // but did not happen.  It asks and writes only; closing is the caller's.
    bool confirmClose();
    // The window besides the main one whose keys the keyboard hook sees (the tool window), or
    // null.  The keys of every other window (file choosers, boxes, dialogs), and every key while
    // one of those is modal, reach it unchanged.
    Fl_Window *hookedWindow = nullptr;
    // Called at the end of every view's drawing, its context current (tests read pixels back).
    std::function<void(int view)> afterDraw;
    // Scripted answers, taken before a box or chooser would show (tests); a scripted file name
    // is asked about as a chosen one.
    std::deque<int> boxAnswers;
    std::deque<std::string> fileAnswers;
    // The folder the next chooser shows (the current folder when it is none); a chooser leaves
    // it in the folder of the name it chose, or in the folder it showed last.
    std::string chooserFolder;
    // Every text printed and every box shown, in order.
    std::vector<std::string> printed;
    std::vector<std::string> boxes;

    CGlView *view(int i) { return views[i]; }
    // The view as its FLTK window.
    Fl_Widget *glWindow(int i);
    Fl_Double_Window *mainWindow() { return main; }
    Fl_Input *commandInput() { return commandLine; }
    // Whether the keyboard hook sees the keys of the window (its top-level window counts); none
    // while a modal window is shown.
    bool hookSees(Fl_Window *window) const;
    std::vector<Host::CDrawCallback *> drawCallbacks;
    std::vector<Host::CMouseCallback *> mouseCallbacks;
    Host::KeyboardHook keyboardHook;
    int activeView = 0;

private:
    friend class CGlView;
    int indexOf(const CGlView *v) const;
    // The chooser's answer (a scripted one first), empty when it was cancelled.
    std::string chooseFile(bool save, const std::string &filter);
    static void drainQueue(void *);
    static void commandEntered(Fl_Widget *, void *host);
    void runQueued();

    CDocument document;
    Fl_Double_Window *main = nullptr;
    Fl_Text_Buffer *history = nullptr;
    Fl_Text_Display *historyDisplay = nullptr;
    Fl_Input *commandLine = nullptr;
    std::vector<CGlView *> views;
    CGlView *drawingView = nullptr;
    std::mutex queueMutex;
    std::deque<std::function<void()>> queue;
};

// The label that makes FLTK show the text as written: FLTK takes '@' as the start of a symbol
// ("@@" shows one '@') and, with shortcutMarks (buttons), '&' as a shortcut mark ("&&" shows one).
std::string labelAsWritten(const std::string &text, bool shortcutMarks);

// A modal message box with the buttons of the type (OK; Yes, No; Yes, No, Cancel), the default
// one (MB_DEFBUTTON2, MB_DEFBUTTON3) taking Enter; Escape and the window's close button answer
// Platform::dismissedAnswer(type).  The text shows as written.  The caption defaults to
// "Velmora".
int showMessageBox(const std::string &text, const std::string &caption, unsigned type);

// A modal file chooser titled `title` that lists the folder's entries under the filter ("Name|*.a;*.b|
// Name|*.*||") and takes a name exactly as it is typed: an absolute name as it stands, any other
// in the folder shown; the name of a folder opens that folder.  It starts in `folder` and leaves
// there the folder it ends in.  The name chosen, empty when the chooser was cancelled (Cancel,
// Escape, its close button, or put away without its buttons).
std::string showFileChooser(const std::string &title, const std::string &filter, std::string &folder);
// The name field of a chooser that showFileChooser shows, null for any other window.
Fl_Input *fileChooserField(Fl_Window *window);

// A window built from a dialog model: one widget per control, kept in step with the model.
// A click writes the widget's state into the model, then calls `clicked` with the id; closing
// the window calls `closing` (which decides whether it closes).
class CDialogWindow {
public:
    // The window is width x height dialog units.
    CDialogWindow(Platform::CDialogModel &model, const std::string &caption, int width, int height,
                  std::function<void(int id)> clicked, std::function<void()> closing);
    ~CDialogWindow();
    void show();
    void hide();
    bool shown() const;
    // The widget of a control id, null when none.
    Fl_Widget *widget(int id);
    Fl_Double_Window *window() { return win; }

private:
    static void widgetCallback(Fl_Widget *w, void *self);
    static void closeCallback(Fl_Widget *w, void *self);
    void refresh(int id);

    Platform::CDialogModel &model;
    std::function<void(int)> clicked;
    std::function<void()> closing;
    Fl_Double_Window *win = nullptr;
    std::vector<std::pair<int, Fl_Widget *>> widgets;
};

}  // namespace FltkHost
