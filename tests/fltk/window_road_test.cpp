// velmora --window driven the way a user drives it, on a virtual display: keys typed into the
// file choosers and the main window, presses and drags in the views, and the surfaces of Save &
// Close written as IGES and read back.  The events are synthesised FLTK events: they pass the
// host's event dispatch as the display's own would.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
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
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/iges_check.h"
#include "app/window_session.h"
#include "mesh/flat_mesh.h"
#include "net/face.h"
#include "nurbs/nurbs_surf.h"
#include "platform/fltk/fltk_host.h"
#include "platform/host/host.h"
#include "platform/key_state.h"
#include "platform/language.h"
#include "platform/message_box.h"
#include "support/test_environment.h"
#include "tool/plugin_objects.h"
#include "tool/velmora_dlg.h"
#include "window_script.h"

using namespace windowtest;

namespace roadnames {

// A copy of a file; false when it could not be made.
bool copyFile(const std::string &from, const std::string &to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    return in.good() && out.good();
}

struct TypedName {
    int button;
    std::string name;  // absolute, or relative to the folder the chooser shows
    bool emptied;      // typed into the emptied field, else over its selected text
    bool paced;        // the event loop runs between the keys
};

}  // namespace roadnames

// Names typed into the choosers of Open Mesh, Open Grid and Save Grid arrive exactly as typed and
// open or save their files: absolute names and names relative to the folder the chooser shows,
// typed into the emptied field and over its selected text, at once and key by key.  The chooser
// starts in a folder outside the tree, beside the files of the tree named absolutely; that folder
// holds data/, display/ and docs/, so that a first letter "d" completes to no one entry.
TEST(WindowRoad, NamesTypedIntoTheChoosersArriveWhole)
{
    using roadnames::TypedName;
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
    TempFolder start, elsewhere;
    for (const char *sub : {"data", "display", "docs"})
        ASSERT_EQ(mkdir(start.file(sub).c_str(), 0755), 0) << sub;
    ASSERT_TRUE(roadnames::copyFile(dataFile("half_cylinder.stl"), start.file("data/half_cylinder.stl")));
    ASSERT_TRUE(roadnames::copyFile(dataFile("half_cylinder.grid"), start.file("data/half_cylinder.grid")));
    const TypedName cases[] = {
        {idOpenMesh, "data/half_cylinder.stl", false, false},
        {idOpenMesh, "data/half_cylinder.stl", true, true},
        {idOpenMesh, dataFile("half_cylinder.stl"), true, false},
        {idOpenMesh, dataFile("half_cylinder.stl"), false, true},
        {idOpenGrid, "data/half_cylinder.grid", true, false},
        {idOpenGrid, "data/half_cylinder.grid", false, true},
        {idOpenGrid, dataFile("half_cylinder.grid"), false, false},
        {idOpenGrid, dataFile("half_cylinder.grid"), true, true},
        {idSaveGrid, "data/saved1.grid", false, false},
        {idSaveGrid, "docs/saved2.grid", true, true},
        {idSaveGrid, elsewhere.file("saved3.grid"), true, false},
        {idSaveGrid, elsewhere.file("saved4.grid"), false, true},
    };
    runSession([&](CWindowSession &s, CVelmoraDlg &window) {
        for (const TypedName &c : cases) {
            const std::string what = std::string(c.button == idOpenMesh   ? "Open Mesh"
                                                 : c.button == idOpenGrid ? "Open Grid"
                                                                          : "Save Grid") +
                                     " <- " + c.name + (c.emptied ? ", emptied field" : ", over the selection") +
                                     (c.paced ? ", key by key" : ", at once");
            const std::string file = c.name[0] == '/' ? c.name : start.path + "/" + c.name;
            s.host->chooserFolder = start.path;
            s.host->boxes.clear();
            const CFlatMesh *meshBefore = window.mesh;
            std::string typed;
            ChooserScript chooser{[&](Fl_Window *w, Fl_Input *field) {
                typed = typeName(w, field, c.name, c.emptied, c.paced);
                if (w->shown()) {
                    ADD_FAILURE() << what << ": the chooser took no name, its field shows " << field->value();
                    cancelChooser(w, field);
                }
            }};
            whenChooserShows(chooser);
            s.toolWindow->widget(c.button)->do_callback();
            settle();
            EXPECT_TRUE(chooser.ran) << what;
            EXPECT_EQ(typed, c.name) << what;
            EXPECT_TRUE(s.host->boxes.empty()) << what << ": " << (s.host->boxes.empty() ? "" : s.host->boxes[0]);
            if (c.button == idOpenMesh) {
                EXPECT_NE(window.mesh, meshBefore) << what;
                EXPECT_EQ(window.mesh ? window.mesh->getFacetCount() : 0, 3840) << what;
            } else if (c.button == idOpenGrid) {
                EXPECT_EQ(window.net.getPointListCount(), 6) << what;  // three lines along the axis, three arcs
            } else {
                EXPECT_EQ(window.saveResult, 1) << what;
                EXPECT_EQ(fileText(file).rfind("Version", 0), 0u) << what;
            }
        }
        s.closeAll();
    });
}

// The name of a folder typed into a chooser opens that folder, and a name typed then is taken in
// it; Escape puts the chooser away with nothing chosen.
TEST(WindowRoad, AFolderNameTypedIntoAChooserOpensTheFolder)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
    TempFolder start;
    ASSERT_EQ(mkdir(start.file("inner").c_str(), 0755), 0);
    std::string shown;
    bool stayed = false, escaped = false;
    runSession([&](CWindowSession &s, CVelmoraDlg &window) {
        openSample(s, "half_cylinder.grid");
        s.host->chooserFolder = start.path;
        ChooserScript save{[&](Fl_Window *w, Fl_Input *field) {
            typeName(w, field, "inner", true, false);
            stayed = w->shown() != 0;
            shown = field->value();
            typeName(w, field, "net.grid", false, false);
            if (w->shown())
                cancelChooser(w, field);
        }};
        whenChooserShows(save);
        s.toolWindow->widget(idSaveGrid)->do_callback();
        EXPECT_TRUE(save.ran);
        EXPECT_EQ(window.saveResult, 1);

        s.host->chooserFolder = start.path;
        s.host->boxes.clear();
        ChooserScript away{[&](Fl_Window *w, Fl_Input *field) {
            field->value(start.file("inner/net.grid").c_str());
            pressKey(w, FL_Escape, "\033");
            escaped = !w->shown();
            if (w->shown())
                cancelChooser(w, field);
        }};
        whenChooserShows(away);
        const void *first = window.net.getPointList(0);
        s.toolWindow->widget(idOpenGrid)->do_callback();
        EXPECT_TRUE(away.ran);
        EXPECT_EQ(window.net.getPointList(0), first);  // the net was not read again
        EXPECT_TRUE(s.host->boxes.empty());
        s.closeAll();
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(shown, start.path + "/inner/");
    EXPECT_EQ(fileText(start.file("inner/net.grid")).rfind("Version", 0), 0u);
    EXPECT_TRUE(escaped);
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

        // Both views show them at once, the second one too, which looks down the axis of the
        // cylinder: from there the surfaces are edge-on, and their edges show.
        for (int v = 0; v < 2; ++v) {
            int width = 0, height = 0;
            EXPECT_GT(yellowPixels(viewPixels(*s.host, v, width, height)), 100) << "view " << v << " at once";
        }
        // Shaded in the surfaces' yellow (the second view turned first).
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
        // The fitted faces go only on Yes to the question that comes first.
        s.host->boxes.clear();
        s.host->boxAnswers = {Platform::IDYES, Platform::IDOK};
        s.host->fileAnswers.push_back(cut);
        s.toolWindow->widget(idOpenGrid)->do_callback();
        boxes = s.host->boxes;
        EXPECT_EQ(window.net.getPointListCount(), lists);
        EXPECT_EQ(netFacesAndSurfaces(window.net), held);
        s.host->boxAnswers = {Platform::IDYES};
        s.closeAll();
    });
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "Quit and loose data ?");
    EXPECT_EQ(boxes[1].rfind("failed to read the grid. At line ", 0), 0u) << boxes[1];
    EXPECT_NE(boxes[1].find("found the end of the file"), std::string::npos) << boxes[1];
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
        // The poly-line laid by hand is asked about before the program closes.
        s.host->boxes.clear();
        s.host->boxAnswers = {Platform::IDYES};
        s.closeAll();
        EXPECT_EQ(s.host->boxes, std::vector<std::string>({"Quit and loose data ?"}));
    });
}
