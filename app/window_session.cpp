#include "app/window_session.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

#include <memory>
#include <strings.h>

#include "app/iges_output.h"
#include "nurbs/nurbs_surf.h"
#include "platform/fltk/fltk_host.h"
#include "plugin/host_nurbs.h"
#include "tool/plugin_objects.h"
#include "tool/velmora_dlg.h"

namespace {

struct Session;
// The session running now, null between sessions.  A follow-up queued with Fl::awake that is
// still pending when its session ends runs in the next event loop: it goes to the session of
// that loop, never to the one that ended.
Session *liveSession = nullptr;
void followLiveSession(void *);

struct Session : CWindowSession {
    std::unique_ptr<FltkHost::CDialogWindow> dialog;
    CVelmoraDlg *dialogOf = nullptr;
    std::function<void(CWindowSession &)> script;
    int scriptWaits = 0;

    // The tool window's FLTK window follows the command's tool window.
    void followToolWindow()
    {
        // The FLTK window goes before the tool window whose model it shows.
        if (dialogOf && dialogOf->isDestroyed()) {
            dialog->hide();
            dialog.reset();
            dialogOf = nullptr;
        }
        CVelmoraDlg *open = command->openWindow();
        if (open != dialogOf) {
            if (dialog)
                dialog->hide();
            dialog.reset();
            dialogOf = open;
            if (open) {
                dialog.reset(new FltkHost::CDialogWindow(
                    open->model, "Velmora", 107, 292,
                    [this](int id) {
                        if (CVelmoraDlg *w = command->openWindow())
                            w->click(id);
                        Fl::awake(followLiveSession, nullptr);
                    },
                    [this] {
                        if (CVelmoraDlg *w = command->openWindow())
                            w->OnClose();
                        Fl::awake(followLiveSession, nullptr);
                    }));
            }
        }
        if (dialog)
            dialog->show();
        toolWindow = dialog.get();
        // The keyboard hook serves the tool window besides the main window.
        host->hookedWindow = dialog ? dialog->window() : nullptr;
    }
};

void followLiveSession(void *)
{
    if (liveSession)
        liveSession->followToolWindow();
}

// The script starts once the display has shown the views (at most ten seconds on).
void runScript(void *s)
{
    Session &session = *static_cast<Session *>(s);
    if (!session.host->viewsDrawn() && ++session.scriptWaits < 200) {
        Fl::repeat_timeout(0.05, runScript, s);
        return;
    }
    session.script(session);
}

// The document's surfaces, evaluated as ours for drawing.
bool sampleHostSurface(const ON_NurbsSurface &surface, int columns, int rows, std::vector<ON_3dPoint> &points)
{
    std::unique_ptr<NurbsSurf> s(fromONNurbsSurface(surface));
    if (!s || columns < 2 || rows < 2)
        return false;
    points.clear();
    Vector p;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            s->pointAtNormalized(p, double(i) / (columns - 1), double(j) / (rows - 1));
            points.emplace_back(p[0], p[1], p[2]);
        }
    return true;
}

}  // namespace

int runWindowSession(const std::function<void(CWindowSession &)> &script)
{
    // The plug-in's objects, in the order the host loads them.
    std::unique_ptr<CVelmoraPlugIn> plugIn(new CVelmoraPlugIn());
    std::unique_ptr<CCommandVelmora> command(new CCommandVelmora());
    std::unique_ptr<CVelmoraApp> application(new CVelmoraApp());
    {
        FltkHost::CHost host;
        Session session;
        liveSession = &session;
        session.host = &host;
        session.command = command.get();
        session.script = script;
        // The document's surfaces are written as IGES, through the same writer as the job's.
        host.surfaceWriter = writeBrepsAsIges;
        static_cast<FltkHost::CDocument *>(host.ActiveDoc())->surfaceSampler = sampleHostSurface;
        session.closeAll = [&session, &host] {
            // Every question is asked before anything goes: the tool window's about its net, then
            // the document's about its surfaces.  An answer that keeps anything (No, Cancel,
            // Escape, a cancelled chooser, a failed write) keeps everything as it was.
            if (CVelmoraDlg *w = session.command->openWindow())
                if (!w->confirmClose())
                    return;
            if (!host.confirmClose())
                return;
            if (CVelmoraDlg *w = session.command->openWindow())
                w->destroyWindow();
            session.followToolWindow();
            host.mainWindow()->hide();
        };
        host.commandHandler = [&session, &host](const std::string &text) {
            if (strcasecmp(text.c_str(), "Velmora") != 0)
                return false;
            session.command->Execute(host, true);
            session.followToolWindow();
            return true;
        };
        host.mainWindow()->callback([](Fl_Widget *, void *s) { static_cast<Session *>(s)->closeAll(); }, &session);
        host.show();
        plugIn->OnLoadPlugIn(host);
        host.commandHandler("Velmora");
        if (session.script)
            Fl::add_timeout(0.3, runScript, &session);
        host.run();
        Fl::remove_timeout(runScript, &session);
        host.hookedWindow = nullptr;
        liveSession = nullptr;
        session.dialog.reset();
        // The tool window goes with the command, while the host is still there.
        command.reset();
    }
    application.reset();
    plugIn.reset();
    return 0;
}
