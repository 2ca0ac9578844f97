#include "app/window_session.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

#include <memory>
#include <strings.h>

#include "platform/fltk/fltk_host.h"
#include "tool/plugin_objects.h"
#include "tool/velmora_dlg.h"

namespace {

struct Session : CWindowSession {
    std::unique_ptr<FltkHost::CDialogWindow> dialog;
    CVelmoraDlg *dialogOf = nullptr;
    std::function<void(CWindowSession &)> script;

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
                        Fl::awake([](void *s) { static_cast<Session *>(s)->followToolWindow(); }, this);
                    },
                    [this] {
                        if (CVelmoraDlg *w = command->openWindow())
                            w->OnClose();
                        Fl::awake([](void *s) { static_cast<Session *>(s)->followToolWindow(); }, this);
                    }));
            }
        }
        if (dialog)
            dialog->show();
        toolWindow = dialog.get();
    }
};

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
        session.host = &host;
        session.command = command.get();
        session.script = script;
        session.closeAll = [&session, &host] {
            if (CVelmoraDlg *w = session.command->openWindow())
                w->OnClose();
            session.followToolWindow();
            if (session.command->openWindow() == nullptr)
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
            Fl::add_timeout(0.3, [](void *s) {
                Session &session = *static_cast<Session *>(s);
                session.script(session);
            }, &session);
        host.run();
        session.dialog.reset();
        // The tool window goes with the command, while the host is still there.
        command.reset();
    }
    application.reset();
    plugIn.reset();
    return 0;
}
