/*
 * Constructing the host builds the document's views and installs the host as the process-wide Host
 * app, and destroying it puts the previous app back, so code under test that calls Host::app()
 * reaches it. Each view owns a recording viewport and an OSMesa context that renders into the
 * view's own RGBA buffer, and drawView makes that context current before running the draw
 * callbacks. Scripted answers sit in deques and are taken from the front; when a deque is empty, a
 * fixed default is returned. Only the work queue and the printed lines are guarded by the mutex;
 * every other record is plain data for the GUI thread.
 */
#pragma once
// A host for the tests of the tool window: views with an off-screen OpenGL context each (OSMesa,
// created on first use; a view may share the lists of another), one document, scripted answers
// (file dialogs, message boxes, display engines, list sharing) and a record of the calls
// (printed lines, boxes, redraws, scripts, callbacks, added and deleted objects, Breps).
//
// The thread that made the host is its GUI thread; work for it queues until pump() runs it.
//
//   rechost::CRecordingHost host(2);            // two views
//   host.fileAnswers.push_back(path);
//   window.onOpenMesh();
//   host.drawAll();                             // the draw callbacks in every view

#include <GL/osmesa.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/host.h"
#include "platform/message_box.h"

namespace rechost {

class CRecordingHost;

class CRecordingViewport : public Host::CViewport {
public:
    // Keeps a non-owning pointer back to the view that contains this viewport.
    CRecordingViewport(Host::CView *view) : view(view) {}
    Host::CView *ParentView() override { return view; }
    int DisplayEngine() const override { return engine; }
    // Every request is counted, refused or not, so a test can tell a refusal from no attempt;
    // while refuseEngine is set, the engine keeps its old value.
    bool SetDisplayEngine(int e) override
    {
        ++engineRequests;
        if (refuseEngine)
            return false;
        engine = e;
        return true;
    }
    double GetWorldToScreenScale(double scale) const override { return scale * worldToScreen; }
    ON_3dPoint Target() const override { return target; }
    void SetTarget(const ON_3dPoint &t, bool) override { target = t; ++targetsSet; }
    // A view looking down the z axis: pixel (x, y) is the world point (x / 10 - 50, 50 - y / 10);
    // the line runs from z = 300 down to z = 100.
    ON_Line GetScreenPoint3dLine(int x, int y) const override
    {
        // A scripted lineAnswer replaces the default projection. Example: pixel (600, 200) gives
        // wx = 10 and wy = 30, so the line runs from (10, 30, 300) to (10, 30, 100).
        if (lineAnswer)
            return lineAnswer(x, y);
        const double wx = x / 10.0 - 50.0, wy = 50.0 - y / 10.0;
        ON_Line line;
        line.from = ON_3dPoint(wx, wy, 300.0);
        line.to = ON_3dPoint(wx, wy, 100.0);
        return line;
    }
    void DrawNurbsCurve(const ON_NurbsCurve &) override { ++curvesDrawn; }
    void DrawPolyline(const ON_PolylineCurve &) override
    {
        ++polylinesDrawn;
        // Stores the colour set at the time of the draw, so a test can check which colour each
        // poly-line used.
        polylineColours.push_back(colour);
    }
    void DrawPoint(const ON_3dPoint &) override { ++pointsDrawn; }
    unsigned DrawColor() const override { return colour; }
    void SetDrawColor(unsigned c) override { colour = c; }
    int DrawThickness() const override { return thickness; }
    void SetDrawThickness(int t) override { thickness = t; }

    Host::CView *view;
    int engine = 0;
    bool refuseEngine = false;
    int engineRequests = 0;
    double worldToScreen = 1.0;
    ON_3dPoint target;
    int targetsSet = 0;
    std::function<ON_Line(int, int)> lineAnswer;
    int curvesDrawn = 0, polylinesDrawn = 0, pointsDrawn = 0;
    std::vector<unsigned> polylineColours;  // the draw colour of every poly-line drawn, in order
    unsigned colour = 0;
    int thickness = 1;
};

class CRecordingView : public Host::CView {
public:
    // The buffer holds size * size pixels at 4 bytes each; the default size of 64 gives 16384
    // bytes. The viewport receives this view as its parent.
    CRecordingView(Host::CDocument *doc, int size) : viewport(this), doc(doc), size(size), buffer(std::size_t(size) * size * 4) {}
    ~CRecordingView() override
    {
        // Destroys only the context the view currently holds, if one was ever created.
        if (context)
            OSMesaDestroyContext(context);
    }
    Host::CViewport &Viewport() override { return viewport; }
    Host::CDocument *Document() override { return doc; }
    void Redraw() override { ++redraws; }
    // Makes the view's context current (created first, sharing the lists of `shareWith`).
    bool makeCurrent(CRecordingView *shareWith = nullptr)
    {
        // The context is created once only, so shareWith counts only on the first call after
        // construction or replaceContext. The context uses RGBA with a 24-bit depth buffer. The
        // call returns false if creation or binding fails.
        if (!context)
            context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, shareWith ? shareWith->context : nullptr);
        return context && OSMesaMakeCurrent(context, buffer.data(), 0x1401 /* GL_UNSIGNED_BYTE */, size, size);
    }
    // A new context for the view (the old one is kept alive until the view goes).
    void replaceContext()
    {
        // After this, the next makeCurrent creates a fresh context.
        if (context)
            retired.push_back(context);
        context = nullptr;
    }

    CRecordingViewport viewport;
    Host::CDocument *doc;
    int size;
    std::vector<unsigned char> buffer;
    OSMesaContext context = nullptr;
    std::vector<OSMesaContext> retired;
    int redraws = 0;
};

class CRecordingDocument : public Host::CDocument {
public:
    // Closed views are left out of the list, but they stay in views, so indices into views still
    // count them.
    std::vector<Host::CView *> GetViewList() override
    {
        std::vector<Host::CView *> list;
        for (auto &v : views)
            if (!v->closed)
                list.push_back(v.get());
        return list;
    }
    // Ownership passes to the document in both cases: a refused object is deleted at once, so
    // callers must not use the pointer after a false return.
    bool AddObject(Host::CObject *object) override
    {
        if (refuseObjects) {
            delete object;
            return false;
        }
        objects.emplace_back(object);
        return true;
    }
    bool DeleteObject(Host::CObject *object) override
    {
        // Erasing the unique_ptr destroys the object. An unknown pointer returns false and leaves
        // objectsDeleted unchanged.
        for (std::size_t i = 0; i < objects.size(); ++i)
            if (objects[i].get() == object) {
                objects.erase(objects.begin() + long(i));
                ++objectsDeleted;
                return true;
            }
        return false;
    }
    bool AddBrepObject(const ON_Brep &brep) override { return ReplaceBrepObject(std::string(), brep); }
    // An empty key always appends, so AddBrepObject never replaces anything. A non-empty key
    // overwrites the first Brep stored under that key and otherwise appends it. brepKeys stays
    // parallel to breps.
    bool ReplaceBrepObject(const std::string &key, const ON_Brep &brep) override
    {
        if (refuseBreps)
            return false;
        for (std::size_t i = 0; !key.empty() && i < breps.size(); ++i)
            if (brepKeys[i] == key) {
                breps[i] = brep;
                return true;
            }
        breps.push_back(brep);
        brepKeys.push_back(key);
        return true;
    }

    struct View : CRecordingView {
        View(Host::CDocument *d, int size) : CRecordingView(d, size) {}
        bool closed = false;
    };
    std::vector<std::unique_ptr<View>> views;
    std::vector<std::unique_ptr<Host::CObject>> objects;
    std::vector<ON_Brep> breps;
    std::vector<std::string> brepKeys;  // of each Brep, empty when added without one
    int objectsDeleted = 0;
    bool refuseObjects = false, refuseBreps = false;
};

class CRecordingHost : public Host::CApp {
public:
    explicit CRecordingHost(int views = 1, int size = 64) : guiThread(std::this_thread::get_id())
    {
        for (int i = 0; i < views; ++i)
            doc.views.emplace_back(new CRecordingDocument::View(&doc, size));
        // Keeps the host that was installed before, so the destructor can restore it; nested hosts
        // must therefore be destroyed in reverse order.
        previousHost = Host::app();
        Host::setApp(this);
    }
    ~CRecordingHost() override { Host::setApp(previousHost); }

    // An out-of-range activeView gives nullptr. A closed view is still returned here.
    Host::CView *ActiveView() override { return activeView < int(doc.views.size()) ? doc.views[activeView].get() : nullptr; }
    Host::CDocument *ActiveDoc() override { return hasDocument ? &doc : nullptr; }
    void Print(const std::string &text) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        printed.push_back(text);
    }
    int MessageBox(const std::string &text, const std::string &caption, unsigned type) override
    {
        // Every box is recorded, including those answered by the default. Scripted answers are
        // used in order, and Platform::dismissedAnswer(type) is the fallback.
        boxes.push_back({text, caption});
        if (!boxAnswers.empty()) {
            const int a = boxAnswers.front();
            boxAnswers.pop_front();
            return a;
        }
        return Platform::dismissedAnswer(type);
    }
    void AddDrawCallback(Host::CDrawCallback *c) override { drawCallbacks.push_back(c); }
    void RemoveDrawCallback(Host::CDrawCallback *c) override
    {
        drawCallbacks.erase(std::remove(drawCallbacks.begin(), drawCallbacks.end(), c), drawCallbacks.end());
    }
    void AddMouseCallback(Host::CMouseCallback *c) override { mouseCallbacks.push_back(c); }
    void RemoveMouseCallback(Host::CMouseCallback *c) override
    {
        mouseCallbacks.erase(std::remove(mouseCallbacks.begin(), mouseCallbacks.end(), c), mouseCallbacks.end());
    }
    void SetKeyboardHook(Host::KeyboardHook hook) override { keyboardHook = std::move(hook); }
    void RunScript(const std::string &script) override { scripts.push_back(script); }
    std::string FileDialog(bool save, const std::string &, const std::string &) override
    {
        // Records true for each save dialog and false for each open dialog. With no scripted
        // answer, the dialog returns an empty path.
        fileDialogs.push_back(save);
        if (fileAnswers.empty())
            return std::string();
        const std::string a = fileAnswers.front();
        fileAnswers.pop_front();
        return a;
    }
    // Records the dialog's captions and plays the scripted clicks (then closes it).
    void RunModalDialog(Platform::CDialogModel &model, const std::string &caption, int, int,
                        const std::function<bool(int)> &clicked) override
    {
        // Clicks are replayed until the callback returns true or the queue runs out; any clicks
        // left stay queued for the next dialog. modalCaptions keeps the latest caption for each id
        // across dialogs.
        modalDialogs.push_back(caption);
        for (int id : model.ids())
            modalCaptions[id] = model.caption(id);
        while (!modalClicks.empty()) {
            const int id = modalClicks.front();
            modalClicks.pop_front();
            if (clicked(id))
                break;
        }
    }
    void *CurrentGLContext() override { return OSMesaGetCurrentContext(); }
    // Only records the pair and returns shareAnswer; no lists are actually shared.
    bool ShareLists(void *from, void *to) override
    {
        shareRequests.push_back({from, to});
        return shareAnswer;
    }
    // May be called from any thread; the work runs only inside pump on the thread that calls it.
    void RunOnGuiThread(std::function<void()> work) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        queue.push_back(std::move(work));
    }
    bool OnGuiThread() const override { return std::this_thread::get_id() == guiThread; }

    // Runs the queued work; the number of items run.
    int pump()
    {
        int n = 0;
        for (;;) {
            std::function<void()> work;
            {
                // The lock is held only while taking one item. Work then runs unlocked, so it can
                // queue more work, and such items run in the same pump call and are counted in n.
                std::lock_guard<std::mutex> lock(mutex);
                if (queue.empty())
                    return n;
                work = std::move(queue.front());
                queue.pop_front();
            }
            work();
            ++n;
        }
    }
    // Pumps until the condition holds (false after the time-out of seconds).
    bool pumpUntil(const std::function<bool()> &done, double seconds = 120.0)
    {
        // The time-out is checked only between pumps, so one long work item can overrun it. A 2 ms
        // sleep when nothing ran avoids a busy spin.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            if (pump() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Runs the work that was queued at the moment the condition became true.
        pump();
        return true;
    }

    // Draws every open view whose engine is OpenGL: its context current, the draw callbacks'
    // middle passes, then the after-foreground passes.
    void drawView(int i)
    {
        CRecordingDocument::View &v = *doc.views[i];
        // With shareContexts, every later view shares the lists of view 0. That only takes effect
        // when the context is created, and view 0 must already have its context, which drawAll's
        // ascending order gives whenever view 0 is open.
        v.makeCurrent(shareContexts && i > 0 ? doc.views[0].get() : nullptr);
        // A copy, so callbacks can add or remove draw callbacks during the passes without breaking
        // the loops.
        const std::vector<Host::CDrawCallback *> callbacks = drawCallbacks;
        for (Host::CDrawCallback *c : callbacks)
            c->MiddlePass(v.viewport);
        for (Host::CDrawCallback *c : callbacks)
            c->AfterForegroundPass(v.viewport);
    }
    void drawAll()
    {
        for (int i = 0; i < int(doc.views.size()); ++i)
            if (!doc.views[i]->closed)
                drawView(i);
    }
    CRecordingDocument::View &view(int i) { return *doc.views[i]; }
    // Every printed text joined.
    std::string printedText()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::string all;
        for (const std::string &p : printed)
            all += p;
        return all;
    }
    // Counts the redraws of every view, closed ones included.
    int redraws() const
    {
        int n = 0;
        for (const auto &v : doc.views)
            n += v->redraws;
        return n;
    }

    struct Box {
        std::string text, caption;
    };
    CRecordingDocument doc;
    int activeView = 0;
    // When false, ActiveDoc returns nullptr, so code sees no open document.
    bool hasDocument = true;
    bool shareAnswer = true;
    // When false, every view creates an unshared context on first draw.
    bool shareContexts = true;
    std::vector<std::string> printed;
    std::vector<Box> boxes;
    std::deque<int> boxAnswers;
    std::deque<std::string> fileAnswers;
    std::vector<bool> fileDialogs;
    std::vector<std::string> scripts;
    std::vector<Host::CDrawCallback *> drawCallbacks;
    std::vector<Host::CMouseCallback *> mouseCallbacks;
    std::vector<std::pair<void *, void *>> shareRequests;
    Host::KeyboardHook keyboardHook;
    std::vector<std::string> modalDialogs;
    std::map<int, std::string> modalCaptions;
    std::deque<int> modalClicks;

private:
    // The thread that constructed the host; OnGuiThread compares against it.
    std::thread::id guiThread;
    std::mutex mutex;
    std::deque<std::function<void()>> queue;
    Host::CApp *previousHost;
};

}  // namespace rechost
