#pragma once
// velmora --window driven the way a user drives it, for the window tests: synthesised key and
// mouse events (they pass the host's event dispatch as the display's own would), scripts that
// work in the file chooser when it shows, a temporary folder, and the session run with English
// texts on the sample mesh and grids of data/.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Gl_Window.H>
#include <FL/Fl_Input.H>
#include <FL/gl.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/window_session.h"
#include "net/surface_net.h"
#include "platform/fltk/fltk_host.h"
#include "platform/key_state.h"
#include "platform/language.h"
#include "support/test_environment.h"
#include "tool/plugin_objects.h"
#include "tool/velmora_dlg.h"
#include "window_watch.h"

namespace windowtest {

// --- synthesised events ---------------------------------------------------------------------

inline void keyEvent(Fl_Window *window, int event, int key, const std::string &text, int state = 0)
{
    // FLTK keeps the pointer: the text lives until the next event.
    static std::string held;
    held = text;
    Fl::e_keysym = key;
    Fl::e_text = &held[0];
    Fl::e_length = int(text.size());
    Fl::e_state = state;
    Fl::handle(event, window);
}

inline void pressKey(Fl_Window *window, int key, const std::string &text = std::string())
{
    keyEvent(window, FL_KEYDOWN, key, text);
    keyEvent(window, FL_KEYUP, key, text);
}

inline void typeText(Fl_Window *window, const std::string &text)
{
    for (char c : text)
        pressKey(window, static_cast<unsigned char>(c), std::string(1, c));
}

// A press, drag or release of a mouse button at (x, y) of the window.  On its way to the window
// FLTK moves the event's position by the window's own position less those of the windows it
// lies in, as it does for the display's events; the position given here is the window's own.
inline void mouseEvent(Fl_Window *window, int event, int button, int x, int y)
{
    int dx = window->x(), dy = window->y();
    for (Fl_Widget *w = window; w; w = w->parent())
        if (w->as_window()) {
            dx -= w->x();
            dy -= w->y();
        }
    Fl::e_x = x - dx;
    Fl::e_y = y - dy;
    Fl::e_x_root = window->x_root() + x;
    Fl::e_y_root = window->y_root() + y;
    Fl::e_keysym = FL_Button + button;
    const int held = button == FL_LEFT_MOUSE ? FL_BUTTON1 : button == FL_MIDDLE_MOUSE ? FL_BUTTON2 : FL_BUTTON3;
    Fl::e_state = event == FL_RELEASE ? 0 : held;
    Fl::handle(event, window);
}

// A drag from (x, y) by (dx, dy) in six steps.
inline void dragInView(Fl_Widget *view, int button, int x, int y, int dx, int dy)
{
    Fl_Window *window = view->as_window();
    mouseEvent(window, FL_PUSH, button, x, y);
    for (int step = 1; step <= 6; ++step)
        mouseEvent(window, FL_DRAG, button, x + dx * step / 6, y + dy * step / 6);
    mouseEvent(window, FL_RELEASE, button, x + dx, y + dy);
}

inline void click(Fl_Window *window, int button, int x, int y)
{
    mouseEvent(window, FL_PUSH, button, x, y);
    mouseEvent(window, FL_RELEASE, button, x, y);
}

// --- the file chooser -----------------------------------------------------------------------

// The first widget of the window (itself included, depth first) that passes the test, null when
// none.
inline Fl_Widget *findWidget(Fl_Widget *w, const std::function<bool(Fl_Widget *)> &test)
{
    if (test(w))
        return w;
    if (Fl_Group *g = w->as_group())
        for (int i = 0; i < g->children(); ++i)
            if (Fl_Widget *found = findWidget(g->child(i), test))
                return found;
    return nullptr;
}

// The name field of a file chooser, null for any other window.
inline Fl_Input *fileNameField(Fl_Window *w) { return FltkHost::fileChooserField(w); }

// The name field of the chooser when the window is one that has been shown whole: its last step
// gives the field the focus, and a chooser put away before then would show itself again (without
// a window manager, taking the focus shows a window).  Null otherwise.
inline Fl_Input *shownChooserField(Fl_Window *w)
{
    Fl_Input *field = w->shown() && w->visible() ? fileNameField(w) : nullptr;
    return field != nullptr && Fl::focus() == field ? field : nullptr;
}

inline void lookForChooser(void *data);

// What to do in the chooser the next file dialog shows: `act` runs inside the chooser's own
// event loop as soon as the chooser is on the screen, with its window and its name field focused.
// The look-out ends with the script (a loaded machine may take long to show the chooser; a
// chooser left waiting is the window watch's to report).
struct ChooserScript {
    std::function<void(Fl_Window *chooser, Fl_Input *field)> act;
    bool ran = false;
    ~ChooserScript() { Fl::remove_timeout(lookForChooser, this); }
};

inline void lookForChooser(void *data)
{
    ChooserScript &script = *static_cast<ChooserScript *>(data);
    for (Fl_Window *w = Fl::first_window(); w; w = Fl::next_window(w))
        if (Fl_Input *field = shownChooserField(w)) {
            script.ran = true;
            CWindowWatch::Scripted scripted;
            script.act(w, field);
            return;
        }
    Fl::repeat_timeout(0.05, lookForChooser, data);
}

inline void whenChooserShows(ChooserScript &script) { Fl::add_timeout(0.05, lookForChooser, &script); }

// Types the name into the chooser's name field as a user does, then presses Enter: into the field
// emptied first (End, then BackSpace until nothing is left), or over its whole text selected
// (Home, Shift + End).  Paced, the event loop runs between the keys, as it does for a slow typist;
// otherwise every key follows the one before at once.  What the field held before the Enter.
inline std::string typeName(Fl_Window *chooser, Fl_Input *field, const std::string &name, bool emptied, bool paced)
{
    if (emptied) {
        pressKey(chooser, FL_End);
        for (int guard = 0; guard < 4096 && field->size() > 0; ++guard)
            pressKey(chooser, FL_BackSpace, "\b");
    } else {
        pressKey(chooser, FL_Home);
        keyEvent(chooser, FL_KEYDOWN, FL_End, std::string(), FL_SHIFT);
        keyEvent(chooser, FL_KEYUP, FL_End, std::string(), FL_SHIFT);
    }
    for (char c : name) {
        pressKey(chooser, static_cast<unsigned char>(c), std::string(1, c));
        if (paced)
            Fl::check();
    }
    const std::string typed = field->value();
    pressKey(chooser, FL_Enter, "\r");
    return typed;
}

inline void cancelChooser(Fl_Window *chooser, Fl_Input *field)
{
    field->value("");
    chooser->hide();
}

inline bool endsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// --- boxes and choosers answered as the user answers them ----------------------------------

// What the user does in the next box or chooser that shows.  `shows` is a part of the box's text
// (the box's own text is checked against it through the host's record), empty for a chooser.  A
// name chosen in a chooser is the host's scripted answer: the chooser does not show for it, and
// the folder the next chooser shows stays as it was.
struct Reply {
    enum Action { Click, Escape, Enter, CloseButton, Name };
    std::string shows;
    Action action;
    // The button's label for Click, the file name chosen for Name.
    std::string text;
};

// The button of the window with this label, null when none.
inline Fl_Widget *buttonLabelled(Fl_Widget *w, const std::string &label)
{
    return findWidget(
        w, [&label](Fl_Widget *x) { return x->label() && label == x->label() && dynamic_cast<Fl_Button *>(x); });
}

// Answers the boxes and choosers that show from now on, one reply each in the order given, with
// synthesised clicks and keys in the windows themselves (or their close button, as the display
// reports it); the names go to the host's scripted answers at once, in their order.  A window that
// shows with no reply left, or that a reply leaves on the screen, fails the test and is put away.
class CModalReplies {
public:
    CModalReplies(FltkHost::CHost &host, const std::vector<Reply> &all)
    {
        for (const Reply &r : all)
            if (r.action == Reply::Name)
                host.fileAnswers.push_back(r.text);
            else
                replies.push_back(r);
        Fl::add_timeout(0.02, &CModalReplies::look, this);
    }
    ~CModalReplies() { Fl::remove_timeout(&CModalReplies::look, this); }
    CModalReplies(const CModalReplies &) = delete;
    CModalReplies &operator=(const CModalReplies &) = delete;

    // Whether every reply but the names was given.
    bool allGiven() const { return used == replies.size(); }
    // Per reply given: whether it went to a chooser.
    std::vector<bool> choosers;

private:
    static void look(void *data)
    {
        CModalReplies &r = *static_cast<CModalReplies *>(data);
        Fl_Window *up = nullptr;
        for (Fl_Window *w = Fl::first_window(); w && up == nullptr; w = Fl::next_window(w))
            if (w->shown() && w->visible() && (w == Fl::modal() || fileNameField(w) != nullptr))
                up = w;
        // A window is answered on the second look that finds it, a chooser once it is shown whole.
        const bool settled = up != nullptr && up == r.seen && (fileNameField(up) == nullptr || shownChooserField(up));
        r.seen = settled ? nullptr : up;
        if (settled) {
            CWindowWatch::Scripted scripted;
            if (r.used < r.replies.size())
                r.answer(up, r.replies[r.used++]);
            else
                ADD_FAILURE() << "a window showed that no reply was left for:" << CWindowWatch::shownTexts(up);
            if (up->shown()) {
                ADD_FAILURE() << "the reply left the window on the screen:" << CWindowWatch::shownTexts(up);
                up->hide();
            }
        }
        Fl::repeat_timeout(0.02, &CModalReplies::look, data);
    }

    void answer(Fl_Window *up, const Reply &reply)
    {
        choosers.push_back(fileNameField(up) != nullptr);
        switch (reply.action) {
        case Reply::Click:
            if (Fl_Widget *b = buttonLabelled(up, reply.text)) {
                mouseEvent(up, FL_PUSH, FL_LEFT_MOUSE, b->x() + b->w() / 2, b->y() + b->h() / 2);
                mouseEvent(up, FL_RELEASE, FL_LEFT_MOUSE, b->x() + b->w() / 2, b->y() + b->h() / 2);
            } else
                ADD_FAILURE() << "no button \"" << reply.text << "\" in:" << CWindowWatch::shownTexts(up);
            break;
        case Reply::Escape:
            pressKey(up, FL_Escape, "\033");
            break;
        case Reply::Enter:
            pressKey(up, FL_Enter, "\r");
            break;
        case Reply::CloseButton:
            Fl::handle(FL_CLOSE, up);
            break;
        case Reply::Name:
            break;
        }
    }

    std::vector<Reply> replies;
    std::size_t used = 0;
    Fl_Window *seen = nullptr;
};

// --- the session ----------------------------------------------------------------------------

inline std::string dataFile(const std::string &name) { return std::string(testDataDir()) + "/" + name; }

// The bytes of a file; "(none)" when it cannot be read.
inline std::string fileText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        return "(none)";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct TempFolder {
    TempFolder()
    {
        char name[] = "/tmp/velmora_road_XXXXXX";
        path = mkdtemp(name) ? name : "";
    }
    ~TempFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string file(const std::string &name) const { return path + "/" + name; }
    std::string path;
};

// Runs the window with English texts; the script gets the session and the tool window.  A box or
// chooser left waiting, or a session that does not end, fails the test instead of hanging it.
inline int runSession(const std::function<void(CWindowSession &, CVelmoraDlg &)> &script)
{
    Platform::setLanguageProvider([] { return Platform::LANG_ENGLISH; });
    CWindowWatch watch;
    bool ran = false;
    const int code = runWindowSession([&](CWindowSession &s) {
        ran = true;
        CVelmoraDlg *window = s.command->openWindow();
        if (window == nullptr) {
            ADD_FAILURE() << "no tool window";
            s.host->mainWindow()->hide();
            return;
        }
        script(s, *window);
    });
    EXPECT_TRUE(ran);
    Platform::setLanguageProvider(nullptr);
    Platform::releaseAllKeys();
    return code;
}

// Opens the sample mesh and the grid of its one face through the buttons, with the answers of
// the file dialogs given.
inline void openSample(CWindowSession &s, const std::string &grid)
{
    s.host->fileAnswers.push_back(dataFile("half_cylinder.stl"));
    s.toolWindow->widget(idOpenMesh)->do_callback();
    s.host->fileAnswers.push_back(dataFile(grid));
    s.toolWindow->widget(idOpenGrid)->do_callback();
}

// Opens the sample mesh and its grid of six poly-lines, one of them active (the first when the
// grid left none active); the active one.
inline COffset_PointList *openSampleWithActiveList(CWindowSession &s, TD::CSurfaceNet &net)
{
    openSample(s, "half_cylinder.grid");
    if (net.activeList == nullptr && net.getPointListCount() > 0)
        net.activeList = net.pointLists[0];
    return net.activeList;
}

// Lets the queued work of the event loop run (the tool window follows the command this way).
inline void settle()
{
    for (int i = 0; i < 5; ++i)
        Fl::wait(0.01);
}

// Save & Close in the tool window, the grid saved as `grid` when the window asks for a name.
inline void saveAndClose(CWindowSession &s, const std::string &grid)
{
    s.host->fileAnswers.push_back(grid);
    s.toolWindow->widget(idSaveClose)->do_callback();
    settle();
}

// The pixels of a view, read back while it draws.
inline std::vector<unsigned char> viewPixels(FltkHost::CHost &host, int index, int &width, int &height)
{
    Fl_Gl_Window *view = static_cast<Fl_Gl_Window *>(host.glWindow(index));
    std::vector<unsigned char> pixels;
    width = view->pixel_w();
    height = view->pixel_h();
    host.afterDraw = [&](int drawn) {
        if (drawn != index)
            return;
        pixels.resize(std::size_t(width) * std::size_t(height) * 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    };
    view->redraw();
    Fl::flush();
    host.afterDraw = nullptr;
    return pixels;
}

// Pixels in the colour of a shaded surface (yellow: red and green well above blue).
inline int yellowPixels(const std::vector<unsigned char> &pixels)
{
    int count = 0;
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
        if (pixels[i] > pixels[i + 2] + 60 && pixels[i + 1] > pixels[i + 2] + 60)
            ++count;
    return count;
}

inline double distanceToLine(const ON_3dPoint &p, const ON_Line &line)
{
    const ON_3dVector d = line.Direction();
    const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const double ax = p.x - line.from.x, ay = p.y - line.from.y, az = p.z - line.from.z;
    const double cx = ay * d.z - az * d.y, cy = az * d.x - ax * d.z, cz = ax * d.y - ay * d.x;
    return std::sqrt(cx * cx + cy * cy + cz * cz) / length;
}

// Whether the line meets the sample's half cylinder (radius 10 about the z axis, y >= 0, z from
// 0 to 30) well inside its edges.
inline bool meetsHalfCylinder(const ON_Line &line)
{
    const ON_3dVector d = line.Direction();
    const double a = d.x * d.x + d.y * d.y, b = 2 * (line.from.x * d.x + line.from.y * d.y);
    const double c = line.from.x * line.from.x + line.from.y * line.from.y - 100;
    if (a < 1e-12 || b * b - 4 * a * c < 0)
        return false;
    for (double sign : {-1.0, 1.0}) {
        const double t = (-b + sign * std::sqrt(b * b - 4 * a * c)) / (2 * a);
        const double y = line.from.y + t * d.y, z = line.from.z + t * d.z;
        if (y > 1 && z > 1 && z < 29)
            return true;
    }
    return false;
}

}  // namespace windowtest
