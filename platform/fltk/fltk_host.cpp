// The FLTK host itself: its main window with the views and the command line, the event dispatch
// that feeds the key table and offers keys to the keyboard hook, boxes and file dialogs (scripted
// answers first), modal dialogs, the queue of work for the GUI thread, and the command line with
// the host's own word that writes the document's surfaces.
#include "platform/fltk/fltk_host.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Text_Display.H>

#include <algorithm>
#include <cctype>
#include <future>
#include <strings.h>
#include <sys/stat.h>
#include <thread>

#include "platform/fltk/fltk_view.h"
#include "platform/key_state.h"
#include "platform/message_box.h"
#include "platform/wait_cursor.h"

namespace FltkHost {

namespace {

std::thread::id guiThread;
CHost *theHost = nullptr;

// The key table follows the modifier state of every event.
void feedModifiers()
{
    const int state = Fl::event_state();
    Platform::setKeyDown(Platform::VK_SHIFT, (state & FL_SHIFT) != 0);
    Platform::setKeyDown(Platform::VK_CONTROL, (state & FL_CTRL) != 0);
    Platform::setKeyDown(Platform::VK_MENU, (state & FL_ALT) != 0);
}

// The virtual key of an FLTK key, 0 for keys the table does not hold.
int virtualKey(int key)
{
    if (key >= 'a' && key <= 'z')
        return key - 'a' + 'A';
    if ((key >= '0' && key <= '9') || key == ' ')
        return key;
    switch (key) {
    case FL_Delete: return Platform::VK_DELETE;
    case FL_Tab: return Platform::VK_TAB;
    case FL_Left: return Platform::VK_LEFT;
    case FL_Right: return Platform::VK_RIGHT;
    case FL_Up: return Platform::VK_UP;
    case FL_Down: return Platform::VK_DOWN;
    default: return 0;
    }
}

// Every event passes here first: the modifiers go into the key table, and the key events of the
// main window and the tool window are offered to the keyboard hook, which may swallow them.
int dispatch(int event, Fl_Window *window)
{
    feedModifiers();
    if ((event == FL_KEYDOWN || event == FL_KEYUP) && theHost && theHost->keyboardHook && theHost->hookSees(window)) {
        const int key = virtualKey(Fl::event_key());
        if (key != 0 && theHost->keyboardHook(key, event == FL_KEYDOWN))
            return 1;
    }
    return Fl::handle_(event, window);
}

}  // namespace

CHost::CHost()
{
    guiThread = std::this_thread::get_id();
    theHost = this;
    Fl::lock();  // Fl::awake from other threads
    Fl::visual(FL_DOUBLE | FL_RGB);
    main = new Fl_Double_Window(980, 640, "Velmora");
    const int viewW = 480, viewH = 440;
    for (int i = 0; i < 2; ++i) {
        CGlView *v = new CGlView(*this, 6 + i * (viewW + 8), 6, viewW, viewH);
        views.push_back(v);
        document.views.push_back(v);
    }
    // The first view looks from the front, the right and above, so that a mesh shows in depth;
    // the second looks down the z axis.
    views[0]->setDirection({1, -1, 1}, {0, 0, 1});
    history = new Fl_Text_Buffer();
    historyDisplay = new Fl_Text_Display(6, 452, 968, 150);
    historyDisplay->buffer(history);
    commandLine = new Fl_Input(80, 608, 894, 26, "Command:");
    commandLine->when(FL_WHEN_ENTER_KEY_ALWAYS);
    commandLine->callback(&CHost::commandEntered, this);
    main->end();
    main->resizable(views[0]);
    Fl::event_dispatch(&dispatch);
    Platform::setMessageBoxHandler([this](const char *text, const char *caption, unsigned type) {
        return MessageBox(text, caption ? caption : "", type);
    });
    Platform::setWaitCursorHooks([this] { main->cursor(FL_CURSOR_WAIT); Fl::flush(); },
                                 [this] { main->cursor(FL_CURSOR_DEFAULT); });
    Host::setApp(this);
}

CHost::~CHost()
{
    Host::setApp(nullptr);
    Platform::setWaitCursorHooks(nullptr, nullptr);
    Platform::setMessageBoxHandler(nullptr);
    Fl::event_dispatch(nullptr);
    delete main;
    delete history;
    theHost = nullptr;
    Fl::unlock();
}

int CHost::indexOf(const CGlView *v) const
{
    for (std::size_t i = 0; i < views.size(); ++i)
        if (views[i] == v)
            return int(i);
    return 0;
}

Fl_Widget *CHost::glWindow(int i) { return views[i]; }

bool CHost::viewsDrawn() const
{
    for (const CGlView *v : views)
        if (v->draws == 0)
            return false;
    return true;
}

Host::CView *CHost::ActiveView() { return views.empty() ? nullptr : views[activeView]; }

void CHost::Print(const std::string &text)
{
    if (!OnGuiThread()) {
        RunOnGuiThread([this, text] { Print(text); });
        return;
    }
    printed.push_back(text);
    history->append(text.c_str());
    historyDisplay->scroll(history->count_lines(0, history->length()), 0);
}

int CHost::MessageBox(const std::string &text, const std::string &caption, unsigned type)
{
    if (!OnGuiThread()) {
        // A box asked for by a worker shows on the GUI thread; the worker waits for the answer.
        auto answer = std::make_shared<std::promise<int>>();
        std::future<int> result = answer->get_future();
        RunOnGuiThread([this, answer, text, caption, type] { answer->set_value(MessageBox(text, caption, type)); });
        return result.get();
    }
    boxes.push_back(text);
    if (!boxAnswers.empty()) {
        const int a = boxAnswers.front();
        boxAnswers.pop_front();
        return a;
    }
    return showMessageBox(text, caption, type);
}

void CHost::AddDrawCallback(Host::CDrawCallback *c) { drawCallbacks.push_back(c); }
void CHost::RemoveDrawCallback(Host::CDrawCallback *c)
{
    drawCallbacks.erase(std::remove(drawCallbacks.begin(), drawCallbacks.end(), c), drawCallbacks.end());
}
void CHost::AddMouseCallback(Host::CMouseCallback *c) { mouseCallbacks.push_back(c); }
void CHost::RemoveMouseCallback(Host::CMouseCallback *c)
{
    mouseCallbacks.erase(std::remove(mouseCallbacks.begin(), mouseCallbacks.end(), c), mouseCallbacks.end());
}
void CHost::SetKeyboardHook(Host::KeyboardHook hook) { keyboardHook = std::move(hook); }

void CHost::RunScript(const std::string &script)
{
    if (script == "Zoom A E")
        for (CGlView *v : views)
            v->zoomExtents();
}

std::string CHost::FileDialog(bool save, const std::string &, const std::string &filter)
{
    // A file that exists is replaced only when the user says so; No chooses again.  A folder is no
    // file to write: nothing was chosen.
    for (;;) {
        const std::string path = chooseFile(save, filter);
        struct stat status;
        if (!save || path.empty() || stat(path.c_str(), &status) != 0)
            return path;
        if (S_ISDIR(status.st_mode))
            return std::string();
        if (MessageBox(path + " already exists.\nDo you want to replace it?", "Velmora",
                       Platform::MB_YESNO | Platform::MB_ICONQUESTION | Platform::MB_DEFBUTTON2) == Platform::IDYES)
            return path;
    }
}

std::string CHost::chooseFile(bool save, const std::string &filter)
{
    if (!fileAnswers.empty()) {
        const std::string a = fileAnswers.front();
        fileAnswers.pop_front();
        return a;
    }
    return showFileChooser(save ? "Save" : "Open", filter, chooserFolder);
}

void CHost::RunModalDialog(Platform::CDialogModel &model, const std::string &caption, int width, int height,
                           const std::function<bool(int)> &clicked)
{
    bool done = false;
    CDialogWindow box(model, caption, width, height, [&](int id) { done = clicked(id); }, [&] { done = true; });
    box.window()->set_modal();
    box.show();
    while (!done && box.shown() && main->shown())
        Fl::wait(0.1);
}

void *CHost::CurrentGLContext() { return drawingView ? drawingView->context() : nullptr; }

// FLTK makes every OpenGL context share the display lists of the first one.
bool CHost::ShareLists(void *, void *) { return true; }

void CHost::RunOnGuiThread(std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        queue.push_back(std::move(work));
    }
    Fl::awake(&CHost::drainQueue, this);
}

bool CHost::OnGuiThread() const { return std::this_thread::get_id() == guiThread; }

// The host of now: a wake-up still pending when its host went reaches the next one (or none).
void CHost::drainQueue(void *)
{
    if (theHost)
        theHost->runQueued();
}

void CHost::runQueued()
{
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard<std::mutex> lock(queueMutex);
            if (queue.empty())
                return;
            work = std::move(queue.front());
            queue.pop_front();
        }
        work();
    }
}

void CHost::commandEntered(Fl_Widget *, void *self)
{
    CHost &host = *static_cast<CHost *>(self);
    const std::string text = host.commandLine->value();
    host.commandLine->value("");
    host.enterCommand(text);
}

const char *const CHost::writeCommandWord = "Iges";

void CHost::enterCommand(const std::string &line)
{
    std::string text = line;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    if (text.empty())
        return;
    Print("Command: " + text + "\n");
    if (strcasecmp(text.c_str(), writeCommandWord) == 0) {
        writeSurfaces();
        return;
    }
    if (!commandHandler || !commandHandler(text))
        Print("Unknown command: " + text + "\n");
}

bool CHost::writeSurfaces()
{
    const std::vector<const ON_Brep *> breps = document.brepList();
    int faces = 0;
    for (const ON_Brep *b : breps)
        faces += b->FaceCount();
    if (faces == 0) {
        Print("No surfaces to write.\n");
        return false;
    }
    if (!surfaceWriter) {
        Print("No writer for the surfaces.\n");
        return false;
    }
    const std::string path = FileDialog(true, surfaceExtension, surfaceFilter);
    if (path.empty()) {
        Print("Nothing written.\n");
        return false;
    }
    std::string cause;
    if (!surfaceWriter(breps, path, cause)) {
        MessageBox(path + ": " + cause, "Velmora", Platform::MB_OK);
        return false;
    }
    document.surfacesUnwritten = false;
    Print(std::to_string(faces) + (faces == 1 ? " surface" : " surfaces") + " written to " + path + "\n");
    return true;
}

bool CHost::confirmClose()
{
    if (!document.surfacesUnwritten || document.brepList().empty())
        return true;
    // Yes writes them (a cancelled chooser or a failed write keeps the program), No closes without
    // writing; Cancel, Escape and the box's close button keep the program.
    const int answer = MessageBox("The surfaces are not written yet. Write them before closing?", "Velmora",
                                  Platform::MB_YESNOCANCEL | Platform::MB_ICONQUESTION);
    if (answer == Platform::IDNO)
        return true;
    return answer == Platform::IDYES && writeSurfaces();
}

bool CHost::hookSees(Fl_Window *window) const
{
    // While a modal window is up (a file chooser, a box, a modal dialog) every key is its own:
    // the window a key arrives at is the one under the pointer when the focus follows it (no
    // window manager), which may well be a view.
    if (Fl::modal() != nullptr)
        return false;
    Fl_Window *top = window ? window->top_window() : nullptr;
    return top != nullptr && (top == main || top == hookedWindow);
}

void CHost::show() { main->show(); }

int CHost::run()
{
    runQueued();
    return Fl::run();
}

void CHost::drawNow()
{
    for (CGlView *v : views)
        if (v->shown()) {
            v->make_current();
            v->flush();
        }
}

}  // namespace FltkHost
