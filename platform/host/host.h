#pragma once
// The host the plug-in lives in: its application, documents, views and viewports, the objects a
// document holds, the draw and mouse callbacks it calls, and the GUI thread everything runs on.
// Two hosts implement it: the FLTK host of the program's window (platform/fltk/) and the
// recording host of the tests.  Every call is made on the host's GUI thread unless it says
// otherwise.

#include <functional>
#include <string>
#include <vector>

#include "platform/dialog_model.h"
#include "platform/host/on_types.h"

namespace Host {

class CView;
class CDocument;

// The OpenGL display engine, the only one the plug-in uses.
constexpr int openGLEngine = 3;

class CViewport {
public:
    virtual ~CViewport() = default;
    virtual CView *ParentView() = 0;
    virtual int DisplayEngine() const = 0;
    // True when the engine was set.
    virtual bool SetDisplayEngine(int engine) = 0;
    // World units per pixel at the target, scaled onto `scale`.
    virtual double GetWorldToScreenScale(double scale) const = 0;
    virtual ON_3dPoint Target() const = 0;
    virtual void SetTarget(const ON_3dPoint &target, bool redraw) = 0;
    // The pick line through the screen point (pixels from the left and the top).
    virtual ON_Line GetScreenPoint3dLine(int x, int y) const = 0;
    // Drawing through the viewport, in its colour and thickness.
    virtual void DrawNurbsCurve(const ON_NurbsCurve &curve) = 0;
    virtual void DrawPolyline(const ON_PolylineCurve &polyline) = 0;
    virtual void DrawPoint(const ON_3dPoint &point) = 0;
    virtual unsigned DrawColor() const = 0;  // red | green << 8 | blue << 16
    virtual void SetDrawColor(unsigned colour) = 0;
    virtual int DrawThickness() const = 0;
    virtual void SetDrawThickness(int thickness) = 0;
};

class CView {
public:
    virtual ~CView() = default;
    virtual CViewport &Viewport() = 0;
    virtual CDocument *Document() = 0;
    // Asks for a redraw, which happens later on the GUI thread.
    virtual void Redraw() = 0;
};

// An object of a document.  The document owns what it is given.
class CObject {
public:
    virtual ~CObject() = default;
    virtual void Draw(CViewport &viewport) = 0;
    virtual ON_BoundingBox BoundingBox() const = 0;
    // Whether the document shows the object.
    virtual bool IsVisible() const { return visible; }
    void SetVisible(bool v) { visible = v; }

private:
    bool visible = true;
};

class CDocument {
public:
    virtual ~CDocument() = default;
    virtual std::vector<CView *> GetViewList() = 0;
    // The document takes the object over; false (object deleted) when it refuses.
    virtual bool AddObject(CObject *object) = 0;
    // Removes and deletes the object; false when the document does not hold it.
    virtual bool DeleteObject(CObject *object) = 0;
    // Copies the Brep into the document as a new object; false when the document refuses it.
    virtual bool AddBrepObject(const ON_Brep &brep) = 0;
    // Copies the Brep into the document in place of the Brep last put there under the same key,
    // or as a new object when the document holds none; false when the document refuses it.
    virtual bool ReplaceBrepObject(const std::string &key, const ON_Brep &brep) = 0;
};

// Called by the host in every view it redraws while registered.
class CDrawCallback {
public:
    virtual ~CDrawCallback() = default;
    virtual void MiddlePass(CViewport &viewport) = 0;
    virtual void AfterForegroundPass(CViewport &viewport) = 0;
};

// Mouse events of the host's views; each answers whether it handled the event.  Buttons: 1 left,
// 2 right.  The host calls an enabled callback only.
class CMouseCallback {
public:
    virtual ~CMouseCallback() = default;
    virtual bool MouseDown(CView &view, int button, int x, int y) = 0;
    virtual bool MouseMove(CView &view, int x, int y) = 0;
    virtual bool MouseUp(CView &view, int button, int x, int y) = 0;
    void Enable(bool on) { enabled = on; }
    bool IsEnabled() const { return enabled; }

private:
    bool enabled = false;
};

// A key of the host's keyboard hook: the key code (a letter has its upper-case character, Delete
// 0x2E), down or up; the hook answers true to swallow it.
typedef std::function<bool(int key, bool down)> KeyboardHook;

class CApp {
public:
    virtual ~CApp() = default;
    virtual CView *ActiveView() = 0;
    virtual CDocument *ActiveDoc() = 0;
    // Appends the text to the command-line history.
    virtual void Print(const std::string &text) = 0;
    // A modal box; the answer (Platform::IDOK, IDYES, IDNO, IDCANCEL).  A box put away without a
    // button answers Platform::dismissedAnswer(type).
    virtual int MessageBox(const std::string &text, const std::string &caption, unsigned type) = 0;
    virtual void AddDrawCallback(CDrawCallback *callback) = 0;
    virtual void RemoveDrawCallback(CDrawCallback *callback) = 0;
    virtual void AddMouseCallback(CMouseCallback *callback) = 0;
    virtual void RemoveMouseCallback(CMouseCallback *callback) = 0;
    // Installs the hook (one at a time; an empty one removes it).
    virtual void SetKeyboardHook(KeyboardHook hook) = 0;
    virtual void RunScript(const std::string &script) = 0;
    // A file dialog; the chosen path, empty on cancel.  The filter as "Name|*.a;*.b|...".  The FLTK
    // host's save dialog asks before it gives the path of a file that exists (No: the choice
    // again); the recording host takes its scripted answers as they are.
    virtual std::string FileDialog(bool save, const std::string &defaultExtension, const std::string &filter) = 0;
    // Shows the dialog modally (width and height in dialog units) until `clicked` answers true
    // for a click, which closes it; closing the window itself ends it too.
    virtual void RunModalDialog(Platform::CDialogModel &model, const std::string &caption, int width, int height,
                                const std::function<bool(int id)> &clicked) = 0;
    // The calling thread's current OpenGL context, null for none.
    virtual void *CurrentGLContext() = 0;
    // Shares the display lists of `from` with `to`; whether it shared.
    virtual bool ShareLists(void *from, void *to) = 0;
    // Runs the function on the GUI thread later (safe to call from any thread).
    virtual void RunOnGuiThread(std::function<void()> work) = 0;
    // Whether the calling thread is the GUI thread.
    virtual bool OnGuiThread() const = 0;
};

// The host of the process; null when none was set.
CApp *app();
void setApp(CApp *host);

}  // namespace Host
