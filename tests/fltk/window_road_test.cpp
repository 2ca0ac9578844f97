// velmora --window driven the way a user drives it, on a virtual display: keys typed into the
// file choosers and the main window, presses and drags in the views, and the surfaces of Save &
// Close written as IGES and read back.  The events are synthesised FLTK events: they pass the
// host's event dispatch as the display's own would.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Gl_Window.H>
#include <FL/Fl_Input.H>
#include <FL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/iges_check.h"
#include "app/window_session.h"
#include "net/face.h"
#include "nurbs/nurbs_surf.h"
#include "platform/fltk/fltk_host.h"
#include "platform/host/host.h"
#include "platform/key_state.h"
#include "platform/language.h"
#include "platform/message_box.h"
#include "support/test_environment.h"
#include "window_watch.h"
#include "tool/plugin_objects.h"
#include "tool/velmora_dlg.h"

namespace {

// --- synthesised events ---------------------------------------------------------------------

void keyEvent(Fl_Window *window, int event, int key, const std::string &text, int state = 0)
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

void pressKey(Fl_Window *window, int key, const std::string &text = std::string())
{
    keyEvent(window, FL_KEYDOWN, key, text);
    keyEvent(window, FL_KEYUP, key, text);
}

void typeText(Fl_Window *window, const std::string &text)
{
    for (char c : text)
        pressKey(window, static_cast<unsigned char>(c), std::string(1, c));
}

// A press, drag or release of a mouse button at (x, y) of the window.  On its way to the window
// FLTK moves the event's position by the window's own position less those of the windows it
// lies in, as it does for the display's events; the position given here is the window's own.
void mouseEvent(Fl_Window *window, int event, int button, int x, int y)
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
void dragInView(Fl_Widget *view, int button, int x, int y, int dx, int dy)
{
    Fl_Window *window = view->as_window();
    mouseEvent(window, FL_PUSH, button, x, y);
    for (int step = 1; step <= 6; ++step)
        mouseEvent(window, FL_DRAG, button, x + dx * step / 6, y + dy * step / 6);
    mouseEvent(window, FL_RELEASE, button, x + dx, y + dy);
}

void click(Fl_Window *window, int button, int x, int y)
{
    mouseEvent(window, FL_PUSH, button, x, y);
    mouseEvent(window, FL_RELEASE, button, x, y);
}

// --- the file chooser -----------------------------------------------------------------------

Fl_Input *fileNameField(Fl_Widget *w)
{
    if (Fl_File_Input *field = dynamic_cast<Fl_File_Input *>(w))
        return field;
    if (Fl_Group *g = w->as_group())
        for (int i = 0; i < g->children(); ++i)
            if (Fl_Input *field = fileNameField(g->child(i)))
                return field;
    return nullptr;
}

void lookForChooser(void *data);

// What to do in the chooser the next file dialog shows: `act` runs inside the chooser's own
// event loop as soon as the chooser is on the screen, with its window and its name field focused.
// The look-out ends with the script (a loaded machine may take long to show the chooser; a
// chooser left waiting is the window watch's to report).
struct ChooserScript {
    std::function<void(Fl_Window *chooser, Fl_Input *field)> act;
    bool ran = false;
    ~ChooserScript() { Fl::remove_timeout(lookForChooser, this); }
};

void lookForChooser(void *data)
{
    ChooserScript &script = *static_cast<ChooserScript *>(data);
    for (Fl_Window *w = Fl::first_window(); w; w = Fl::next_window(w))
        if (w->shown() && w->visible())
            if (Fl_Input *field = fileNameField(w)) {
                script.ran = true;
                Fl::focus(field);
                windowtest::CWindowWatch::Scripted scripted;
                script.act(w, field);
                return;
            }
    Fl::repeat_timeout(0.05, lookForChooser, data);
}

void whenChooserShows(ChooserScript &script) { Fl::add_timeout(0.05, lookForChooser, &script); }

// Takes the name in the field as the user does (Enter) when it names an existing file; cancels
// the chooser otherwise (an Enter would ask about the missing file in a box of its own).
void takeOrCancel(Fl_Window *chooser, Fl_Input *field)
{
    if (access(field->value(), F_OK) == 0)
        pressKey(chooser, FL_Enter, "\r");
    else
        field->value("");
    if (chooser->shown())
        chooser->hide();
}

// Types a path relative to the folder into the name field the way a user does: End, BackSpace
// back to the folder the field shows (the chooser starts in the folder it was left in), then
// the keys of the path.
void typePath(Fl_Window *chooser, Fl_Input *field, const std::string &folder, const std::string &relative)
{
    pressKey(chooser, FL_End);
    const std::string start = folder + "/";
    for (int guard = 0; guard < 4096; ++guard) {
        const std::string now = field->value();
        if (now.empty() || now == start)
            break;
        pressKey(chooser, FL_BackSpace, "\b");
    }
    if (std::string(field->value()).empty())
        typeText(chooser, start);
    typeText(chooser, relative);
}

void cancelChooser(Fl_Window *chooser, Fl_Input *field)
{
    field->value("");
    chooser->hide();
}

bool endsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// --- the session ----------------------------------------------------------------------------

std::string dataFile(const std::string &name) { return std::string(testDataDir()) + "/" + name; }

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
int runSession(const std::function<void(CWindowSession &, CVelmoraDlg &)> &script)
{
    Platform::setLanguageProvider([] { return Platform::LANG_ENGLISH; });
    windowtest::CWindowWatch watch;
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
void openSample(CWindowSession &s, const std::string &grid)
{
    s.host->fileAnswers.push_back(dataFile("half_cylinder.stl"));
    s.toolWindow->widget(idOpenMesh)->do_callback();
    s.host->fileAnswers.push_back(dataFile(grid));
    s.toolWindow->widget(idOpenGrid)->do_callback();
}

// Opens the sample mesh and its grid of six poly-lines, one of them active (the first when the
// grid left none active); the active one.
COffset_PointList *openSampleWithActiveList(CWindowSession &s, TD::CSurfaceNet &net)
{
    openSample(s, "half_cylinder.grid");
    if (net.activeList == nullptr && net.getPointListCount() > 0)
        net.activeList = net.pointLists[0];
    return net.activeList;
}

// Lets the queued work of the event loop run (the tool window follows the command this way).
void settle()
{
    for (int i = 0; i < 5; ++i)
        Fl::wait(0.01);
}

// The pixels of a view, read back while it draws.
// Save & Close in the tool window, the grid saved as `grid` when the window asks for a name.
void saveAndClose(CWindowSession &s, const std::string &grid)
{
    s.host->fileAnswers.push_back(grid);
    s.toolWindow->widget(idSaveClose)->do_callback();
    settle();
}

std::vector<unsigned char> viewPixels(FltkHost::CHost &host, int index, int &width, int &height)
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
int yellowPixels(const std::vector<unsigned char> &pixels)
{
    int count = 0;
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
        if (pixels[i] > pixels[i + 2] + 60 && pixels[i + 1] > pixels[i + 2] + 60)
            ++count;
    return count;
}

double distanceToLine(const ON_3dPoint &p, const ON_Line &line)
{
    const ON_3dVector d = line.Direction();
    const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const double ax = p.x - line.from.x, ay = p.y - line.from.y, az = p.z - line.from.z;
    const double cx = ay * d.z - az * d.y, cy = az * d.x - ax * d.z, cz = ax * d.y - ay * d.x;
    return std::sqrt(cx * cx + cy * cy + cz * cz) / length;
}

// Whether the line meets the sample's half cylinder (radius 10 about the z axis, y >= 0, z from
// 0 to 30) well inside its edges.
bool meetsHalfCylinder(const ON_Line &line)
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

}  // namespace

TEST(WindowRoad, PathsTypedIntoTheChoosersArriveWhole)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
    // The paths are typed relative to the tree, as a user in its folder types them.
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    const std::string data = testDataDir();
    const std::string root = data.substr(0, data.rfind('/'));
    ASSERT_EQ(chdir(root.c_str()), 0);
    std::string typedMesh, typedGrid;
    int pointLists = -1;
    bool meshOpened = false;
    runSession([&](CWindowSession &s, CVelmoraDlg &window) {
        // The button's chooser gets the path typed; what its field then held.
        auto openTyped = [&](int button, const std::string &relative) {
            std::string typed;
            ChooserScript chooser{[&](Fl_Window *w, Fl_Input *field) {
                typePath(w, field, root, relative);
                typed = field->value();
                takeOrCancel(w, field);
            }};
            whenChooserShows(chooser);
            s.toolWindow->widget(button)->do_callback();
            EXPECT_TRUE(chooser.ran);
            return typed;
        };
        typedMesh = openTyped(idOpenMesh, "data/half_cylinder.stl");
        meshOpened = window.mesh != nullptr;
        typedGrid = openTyped(idOpenGrid, "data/half_cylinder.grid");
        pointLists = window.net.getPointListCount();
        EXPECT_TRUE(s.host->boxes.empty()) << s.host->boxes.front();
        s.closeAll();
    });
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_TRUE(endsWith(typedMesh, "data/half_cylinder.stl")) << typedMesh;
    EXPECT_TRUE(endsWith(typedGrid, "data/half_cylinder.grid")) << typedGrid;
    EXPECT_TRUE(meshOpened);
    EXPECT_EQ(pointLists, 6);  // three lines along the axis, three arcs
}

TEST(WindowRoad, KeysReachTheHookInTheMainWindowOnly)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
    TempFolder folder;
    std::string edited;
    runSession([&](CWindowSession &s, CVelmoraDlg &window) {
        TD::CSurfaceNet &net = window.net;
        COffset_PointList *active = openSampleWithActiveList(s, net);
        const int lists = net.getPointListCount();
        ASSERT_EQ(lists, 6);

        // Delete in Save Grid's name field edits the field; the poly-line stays.
        const std::string name = folder.path + "/abc.grid";
        ChooserScript save{[&](Fl_Window *chooser, Fl_Input *field) {
            field->value(name.c_str());
            field->position(int(folder.path.size()) + 1);
            pressKey(chooser, FL_Delete);
            edited = field->value();
            cancelChooser(chooser, field);
        }};
        whenChooserShows(save);
        s.toolWindow->widget(idSaveGrid)->do_callback();
        EXPECT_TRUE(save.ran);
        EXPECT_EQ(net.getPointListCount(), lists);
        EXPECT_EQ(net.activeList, active);

        // In the main window the hook has the keys: Delete deletes the active poly-line, a
        // qualifier letter is held for the clicks and never reaches the command line.
        Fl_Window *main = s.host->mainWindow();
        Fl::focus(s.host->commandInput());
        keyEvent(main, FL_KEYDOWN, 'c', "c");
        EXPECT_TRUE(Platform::isKeyDown('C'));
        keyEvent(main, FL_KEYUP, 'c', "c");
        EXPECT_FALSE(Platform::isKeyDown('C'));
        EXPECT_STREQ(s.host->commandInput()->value(), "");
        pressKey(main, FL_Delete);
        EXPECT_EQ(net.getPointListCount(), lists - 1);
        // The faces fitted to the net: the tool window asks before it goes.
        s.host->boxAnswers = {Platform::IDYES};
        s.closeAll();
    });
    EXPECT_EQ(edited, folder.path + "/bc.grid");
}

// With a chooser open the keys are the chooser's, wherever the pointer rests: without a window
// manager the focus follows the pointer, and a key arrives at the window under it (a view, the
// main window, the tool window).  None reaches the keyboard hook: the letters it holds back arrive,
// and Delete edits the name instead of deleting the active poly-line.
TEST(WindowRoad, KeysTypedIntoAChooserArriveWholeWhereverThePointerRests)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
    TempFolder folder;
    const char *const places[] = {"a view", "the other view", "the main window", "the tool window"};
    std::vector<std::string> typed, edited;
    runSession([&](CWindowSession &s, CVelmoraDlg &window) {
        TD::CSurfaceNet &net = window.net;
        COffset_PointList *active = openSampleWithActiveList(s, net);
        const int lists = net.getPointListCount();
        ASSERT_EQ(lists, 6);
        Fl_Window *under[] = {s.host->glWindow(0)->as_window(), s.host->glWindow(1)->as_window(), s.host->mainWindow(),
                              s.toolWindow->window()};
        for (Fl_Window *pointer : under) {
            ChooserScript save{[&](Fl_Window *, Fl_Input *field) {
                field->value(folder.path.c_str());
                field->position(int(folder.path.size()));
                typeText(pointer, "/abcdltvxy.grid");
                typed.push_back(field->value());
                field->position(int(folder.path.size()) + 1);
                pressKey(pointer, FL_Delete);
                edited.push_back(field->value());
                cancelChooser(field->window(), field);
            }};
            whenChooserShows(save);
            s.toolWindow->widget(idSaveGrid)->do_callback();
            EXPECT_TRUE(save.ran);
        }
        EXPECT_EQ(net.getPointListCount(), lists);
        EXPECT_EQ(net.activeList, active);
        s.closeAll();
    });
    ASSERT_EQ(typed.size(), 4u);
    ASSERT_EQ(edited.size(), 4u);
    for (std::size_t i = 0; i < typed.size(); ++i) {
        EXPECT_EQ(typed[i], folder.path + "/abcdltvxy.grid") << places[i];
        EXPECT_EQ(edited[i], folder.path + "/bcdltvxy.grid") << places[i];
    }
}

TEST(WindowRoad, SaveAndCloseKeepsTheSurfacesShowsThemAndWritesThemAsIges)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
    TempFolder folder;
    const std::string output = folder.file("surfaces.igs");
    const double at[3] = {0.2, 0.5, 0.9};
    std::vector<Vector> before;
    int faces = 0;
    std::vector<std::string> boxes;
    runSession([&](CWindowSession &s, CVelmoraDlg &window) {
        openSample(s, "half_cylinder_one_face.grid");
        window.onBuildTopology();
        std::unique_ptr<ZQ::List<NurbsSurf *>> surfaces(window.net.getFaceSurfaces());
        ASSERT_TRUE(surfaces);
        faces = surfaces->size();
        ASSERT_GE(faces, 1);
        for (int k = 0; k < faces; ++k)
            for (double a : at)
                for (double b : at) {
                    Vector p;
                    (*surfaces)[k]->pointAtNormalized(p, a, b);
                    before.push_back(p);
                }

        // Save & Close: the grid is saved first, then the surfaces go to the document.
        saveAndClose(s, folder.file("net.grid"));
        EXPECT_EQ(s.command->openWindow(), nullptr);
        auto *doc = static_cast<FltkHost::CDocument *>(s.host->ActiveDoc());
        ASSERT_EQ(doc->brepList().size(), 1u);
        EXPECT_EQ(doc->brepList()[0]->FaceCount(), faces);

        // Both views show them, shaded in the surfaces' yellow (the second view, which looks
        // down the axis of the cylinder, turned first: from there the surfaces are edge-on).
        s.host->RunScript("Zoom A E");
        dragInView(s.host->glWindow(1), FL_RIGHT_MOUSE, 200, 200, 0, 80);
        for (int v = 0; v < 2; ++v) {
            int width = 0, height = 0;
            const std::vector<unsigned char> pixels = viewPixels(*s.host, v, width, height);
            EXPECT_GT(yellowPixels(pixels), 100) << "view " << v;
        }

        // The write command typed on the command line, the file named in its chooser.
        s.host->fileAnswers.push_back(output);
        Fl::focus(s.host->commandInput());
        typeText(s.host->mainWindow(), "iges");
        pressKey(s.host->mainWindow(), FL_Enter, "\r");
        EXPECT_TRUE(s.host->fileAnswers.empty());
        EXPECT_TRUE(endsWith(s.host->printed.back(), " written to " + output + "\n")) << s.host->printed.back();

        // Written: closing asks nothing.
        s.closeAll();
        boxes = s.host->boxes;
    });
    EXPECT_TRUE(boxes.empty());

    const apptest::IgesReadBack back = apptest::readIges(output);
    ASSERT_TRUE(back.answer);
    ASSERT_EQ(int(back.surfaces.size()), faces);
    std::size_t n = 0;
    for (NurbsSurf *s : back.surfaces)
        for (double a : at)
            for (double b : at) {
                Vector p;
                s->pointAtNormalized(p, a, b);
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(p[c], before[n][c], 1e-6) << n << " " << c;
                ++n;
            }
}

namespace {

// The faces of the net with their surfaces, as pointers: what the window holds, unchanged or not.
std::vector<const void *> netFacesAndSurfaces(TD::CSurfaceNet &net)
{
    std::vector<const void *> held;
    for (TD::Face *f = net.faces; f; f = f->getNext()) {
        held.push_back(f);
        held.push_back(f->getSurface());
    }
    return held;
}

}  // namespace

TEST(WindowRoad, OpenGridRefusesAFileCutInsideItsTopologySection)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
    TempFolder folder;
    const std::string saved = folder.file("net.grid"), cut = folder.file("cut.grid");
    std::vector<std::string> boxes;
    runSession([&](CWindowSession &s, CVelmoraDlg &window) {
        openSample(s, "half_cylinder.grid");
        window.onBuildTopology();
        s.host->fileAnswers.push_back(saved);
        s.toolWindow->widget(idSaveGrid)->do_callback();
        std::string text;
        {
            std::ifstream in(saved.c_str());
            std::stringstream all;
            all << in.rdbuf();
            text = all.str();
        }
        const std::size_t topology = text.find("\nTopology\n");
        ASSERT_NE(topology, std::string::npos);
        // Cut in the middle of the stored faces.
        {
            std::ofstream out(cut.c_str());
            out << text.substr(0, topology + (text.size() - topology) / 2);
        }
        const int lists = window.net.getPointListCount();
        const std::vector<const void *> held = netFacesAndSurfaces(window.net);
        ASSERT_GT(held.size(), 2u);
        s.host->boxes.clear();
        s.host->boxAnswers = {Platform::IDOK};
        s.host->fileAnswers.push_back(cut);
        s.toolWindow->widget(idOpenGrid)->do_callback();
        boxes = s.host->boxes;
        EXPECT_EQ(window.net.getPointListCount(), lists);
        EXPECT_EQ(netFacesAndSurfaces(window.net), held);
        s.host->boxAnswers = {Platform::IDYES};
        s.closeAll();
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("failed to read the grid. At line ", 0), 0u) << boxes[0];
    EXPECT_NE(boxes[0].find("found the end of the file"), std::string::npos) << boxes[0];
}

// Save & Close of a net that went to the document before puts its surfaces in place of the
// earlier ones: the window opened again on the saved grid, closed again, leaves one Brep.
TEST(WindowRoad, SaveAndCloseOfTheSameNetReplacesItsSurfaces)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
    TempFolder folder;
    const std::string output = folder.file("surfaces.igs");
    int faces = 0;
    std::vector<std::size_t> breps;
    runSession([&](CWindowSession &s, CVelmoraDlg &window) {
        openSample(s, "half_cylinder.grid");
        window.onBuildTopology();
        std::unique_ptr<ZQ::List<NurbsSurf *>> surfaces(window.net.getFaceSurfaces());
        ASSERT_TRUE(surfaces);
        faces = surfaces->size();
        saveAndClose(s, folder.file("net.grid"));
        auto *doc = static_cast<FltkHost::CDocument *>(s.host->ActiveDoc());
        breps.push_back(doc->brepList().size());
        // The window again, on the grid it saved: mesh and grid opened, Save & Close.
        for (int run = 0; run < 2; ++run) {
            s.host->enterCommand("Velmora");
            settle();
            ASSERT_NE(s.command->openWindow(), nullptr);
            s.host->fileAnswers.push_back(dataFile("half_cylinder.stl"));
            s.toolWindow->widget(idOpenMesh)->do_callback();
            // Named another way the second time: the same file.
            s.host->fileAnswers.push_back(run == 0 ? folder.file("net.grid") : folder.path + "/./net.grid");
            s.toolWindow->widget(idOpenGrid)->do_callback();
            s.toolWindow->widget(idSaveClose)->do_callback();
            settle();
            EXPECT_EQ(s.command->openWindow(), nullptr);
            breps.push_back(doc->brepList().size());
        }
        s.host->fileAnswers.push_back(output);
        s.host->enterCommand("iges");
        EXPECT_TRUE(endsWith(s.host->printed.back(), " written to " + output + "\n")) << s.host->printed.back();
        s.closeAll();
    });
    EXPECT_EQ(breps, std::vector<std::size_t>({1, 1, 1}));
    ASSERT_EQ(faces, 4);
    const apptest::IgesReadBack back = apptest::readIges(output);
    ASSERT_TRUE(back.answer);
    EXPECT_EQ(int(back.surfaces.size()), faces);
}

TEST(WindowRoad, ClosingWithUnwrittenSurfacesAsksOnce)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
    TempFolder folder;
    std::vector<std::string> boxes;
    bool stayedOpen = false;
    runSession([&](CWindowSession &s, CVelmoraDlg &window) {
        openSample(s, "half_cylinder_one_face.grid");
        window.onBuildTopology();
        saveAndClose(s, folder.file("net.grid"));
        // Yes, then the chooser cancelled: nothing written, the program stays.
        s.host->boxAnswers = {Platform::IDYES};
        s.host->fileAnswers.push_back("");
        s.closeAll();
        stayedOpen = s.host->mainWindow()->shown();
        // No: it closes without writing.
        s.host->boxAnswers = {Platform::IDNO};
        s.closeAll();
        boxes = s.host->boxes;
    });
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "The surfaces are not written yet. Write them before closing?");
    EXPECT_EQ(boxes[1], boxes[0]);
}

// With a net in the tool window and surfaces in the document both not saved, the tool window asks
// first: its No keeps the program open without a further question; its Yes, then No to writing
// the surfaces, closes the program as both answers say.
TEST(WindowRoad, ClosingAsksAboutTheNetBeforeTheSurfaces)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
    TempFolder folder;
    std::vector<std::string> keeping, closing;
    bool stayedOpen = false, closed = false;
    runSession([&](CWindowSession &s, CVelmoraDlg &window) {
        openSample(s, "half_cylinder_one_face.grid");
        window.onBuildTopology();
        saveAndClose(s, folder.file("net.grid"));
        s.host->enterCommand("Velmora");
        settle();
        CVelmoraDlg *again = s.command->openWindow();
        ASSERT_NE(again, nullptr);
        openSample(s, "half_cylinder_one_face.grid");
        again->onBuildTopology();
        s.host->boxes.clear();
        s.host->boxAnswers = {Platform::IDNO, Platform::IDNO};
        s.closeAll();
        stayedOpen = s.host->mainWindow()->shown() && s.command->openWindow() != nullptr;
        keeping = s.host->boxes;
        s.host->boxes.clear();
        s.host->boxAnswers = {Platform::IDYES, Platform::IDNO};
        s.closeAll();
        closed = !s.host->mainWindow()->shown();
        closing = s.host->boxes;
    });
    const std::string net = "Quit and loose data ?", surfaces = "The surfaces are not written yet. Write them before closing?";
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(keeping, std::vector<std::string>({net}));
    EXPECT_TRUE(closed);
    EXPECT_EQ(closing, std::vector<std::string>({net, surfaces}));
}

TEST(WindowRoad, ADragTurnsTheViewAndAClickInItLandsOnTheMesh)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
    runSession([&](CWindowSession &s, CVelmoraDlg &window) {
        s.host->fileAnswers.push_back(dataFile("half_cylinder.stl"));
        s.toolWindow->widget(idOpenMesh)->do_callback();
        ASSERT_NE(window.mesh, nullptr);
        s.host->RunScript("Zoom A E");
        Fl_Window *glView = static_cast<Fl_Window *>(s.host->glWindow(0));
        Host::CView *view = s.host->ActiveDoc()->GetViewList()[0];
        Host::CViewport &viewport = view->Viewport();
        const int cx = glView->w() / 2, cy = glView->h() / 2;

        // The two views look from different directions.
        const ON_3dVector first = viewport.GetScreenPoint3dLine(cx, cy).Direction();
        const ON_3dVector second = s.host->ActiveDoc()->GetViewList()[1]->Viewport().GetScreenPoint3dLine(cx, cy).Direction();
        const auto angle = [](const ON_3dVector &a, const ON_3dVector &b) {
            const double c = (a.x * b.x + a.y * b.y + a.z * b.z) /
                             std::sqrt((a.x * a.x + a.y * a.y + a.z * a.z) * (b.x * b.x + b.y * b.y + b.z * b.z));
            return std::acos(std::max(-1.0, std::min(1.0, c))) * 180 / 3.14159265358979323846;
        };
        EXPECT_GT(angle(first, second), 20.0);

        // A right drag turns the view about the target.
        const ON_3dPoint target = viewport.Target();
        dragInView(glView, FL_RIGHT_MOUSE, cx, cy, 60, 24);
        const ON_3dVector turned = viewport.GetScreenPoint3dLine(cx, cy).Direction();
        EXPECT_GT(angle(first, turned), 20.0);
        EXPECT_EQ(viewport.Target().x, target.x);
        EXPECT_EQ(viewport.Target().y, target.y);
        EXPECT_EQ(viewport.Target().z, target.z);

        // Y + left click sets the centre of rotation where the click's ray meets the mesh: the
        // press reaches the tool window's mouse callback and picks through the turned view.
        int px = -1, py = -1;
        for (int k = 0; k < 49 && px < 0; ++k)
            if (meetsHalfCylinder(viewport.GetScreenPoint3dLine(cx + 12 * (k % 7 - 3), cy + 12 * (k / 7 - 3)))) {
                px = cx + 12 * (k % 7 - 3);
                py = cy + 12 * (k / 7 - 3);
            }
        ASSERT_GE(px, 0) << "no pixel near the middle shows the mesh";
        const ON_Line ray = viewport.GetScreenPoint3dLine(px, py);
        // The view shows the mesh where its pick line meets it.
        int width = 0, height = 0;
        const std::vector<unsigned char> pixels = viewPixels(*s.host, 0, width, height);
        ASSERT_EQ(pixels.size(), std::size_t(width) * std::size_t(height) * 4);
        const unsigned char *at = &pixels[(std::size_t(height - 1 - py) * std::size_t(width) + std::size_t(px)) * 4];
        const unsigned char *corner = &pixels[0];
        EXPECT_NE(std::vector<int>(at, at + 3), std::vector<int>(corner, corner + 3));
        click(glView, FL_LEFT_MOUSE, px, py);  // the first click in a view only activates it
        keyEvent(s.host->mainWindow(), FL_KEYDOWN, 'y', "y");
        click(glView, FL_LEFT_MOUSE, px, py);
        keyEvent(s.host->mainWindow(), FL_KEYUP, 'y', "y");
        const ON_3dPoint hit = viewport.Target();
        EXPECT_FALSE(hit.x == target.x && hit.y == target.y && hit.z == target.z);
        EXPECT_LT(distanceToLine(hit, ray), 0.01);
        EXPECT_NEAR(std::hypot(hit.x, hit.y), 10.0, 0.01);  // on the half cylinder of radius 10
        EXPECT_GE(hit.y, -0.01);
        EXPECT_GE(hit.z, -0.01);
        EXPECT_LE(hit.z, 30.01);

        // The view's middle now shows that point; C + click there starts a poly-line with a
        // point on the mesh where the middle's pick line meets it.
        const ON_Line again = viewport.GetScreenPoint3dLine(cx, cy);
        EXPECT_LT(distanceToLine(hit, again), 0.01);
        keyEvent(s.host->mainWindow(), FL_KEYDOWN, 'c', "c");
        click(glView, FL_LEFT_MOUSE, cx, cy);
        keyEvent(s.host->mainWindow(), FL_KEYUP, 'c', "c");
        double nearest = HUGE_VAL;
        for (int i = 0; i < window.net.pointLists.count; ++i)
            for (int k = 0; k < window.net.pointLists.items[i]->points.count; ++k) {
                const CVertex<float, 3> &p = *window.net.pointLists.items[i]->points.items[k];
                nearest = std::min(nearest, distanceToLine(ON_3dPoint(p[0], p[1], p[2]), again));
            }
        EXPECT_LT(nearest, 0.01);
        s.closeAll();
    });
}
