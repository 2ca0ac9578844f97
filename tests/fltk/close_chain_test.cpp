// Closing velmora --window with work in it, every answer of every question given in the real boxes
// and choosers: a net laid by hand and not saved, a net with fitted faces, surfaces in the document
// not yet written, and the net and the surfaces together.  Whatever the user did not agree to lose
// (the windows, the net, the surfaces, the files) is still there after each answer that keeps the
// program; the answers that close it write or drop exactly what they say.  Opening a grid over
// such a net asks the same question first, and keeps the net as the close chain keeps it.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/iges_check.h"
#include "app/window_session.h"
#include "net/face.h"
#include "platform/fltk/fltk_host.h"
#include "tool/velmora_dlg.h"
#include "window_script.h"

using namespace windowtest;

namespace {

const char *const quitQuestion = "Quit and loose data ?";
// A box of any text (one that tells why a file was not taken).
const char *const anyBox = "*";
const char *const writeQuestion = "The surfaces are not written yet. Write them before closing?";

Reply box(const std::string &shows, Reply::Action action, const std::string &button = std::string())
{
    return {shows, action, button};
}

Reply chosen(const std::string &name) { return {std::string(), Reply::Name, name}; }

// The chooser's Cancel button.
Reply chooserCancelled() { return {std::string(), Reply::Click, "Cancel"}; }

// Lays a poly-line of three points on the sample mesh with the mouse, as the user does: C + click
// starts it, two clicks add to it.  The points it has then.
int layPolyLineByHand(CWindowSession &s, CVelmoraDlg &window)
{
    s.host->RunScript("Zoom A E");
    Fl_Window *glView = s.host->glWindow(0)->as_window();
    Host::CViewport &viewport = s.host->ActiveDoc()->GetViewList()[0]->Viewport();
    const int cx = glView->w() / 2, cy = glView->h() / 2;
    std::vector<std::pair<int, int>> at;
    for (int dx : {-60, 0, 60})
        for (int dy = 0; dy <= 120; dy += 6) {
            const int y = cy + (dy % 12 == 0 ? dy / 2 : -dy / 2);
            if (meetsHalfCylinder(viewport.GetScreenPoint3dLine(cx + dx, y))) {
                at.emplace_back(cx + dx, y);
                break;
            }
        }
    if (at.size() < 3)
        return 0;
    click(glView, FL_LEFT_MOUSE, at[0].first, at[0].second);  // the first click in a view only activates it
    keyEvent(s.host->mainWindow(), FL_KEYDOWN, 'c', "c");
    click(glView, FL_LEFT_MOUSE, at[0].first, at[0].second);
    keyEvent(s.host->mainWindow(), FL_KEYUP, 'c', "c");
    click(glView, FL_LEFT_MOUSE, at[1].first, at[1].second);
    click(glView, FL_LEFT_MOUSE, at[2].first, at[2].second);
    int points = 0;
    for (int i = 0; i < window.net.getPointListCount(); ++i)
        points += window.net.getPointList(i)->getPointCount();
    return points;
}

// What the user has in the program at one moment.
struct Held {
    bool programOpen = false, toolWindowShown = false;
    const CVelmoraDlg *window = nullptr;
    int polyLines = 0;
    // The net: the points of each poly-line, whether it is saved, its key, its display entities
    // and the mesh under it.
    std::vector<std::vector<float>> points;
    bool saved = false;
    std::string netKey;
    int entities = 0;
    const void *mesh = nullptr;
    std::vector<const void *> facesAndSurfaces;
    std::size_t breps = 0;
    int brepFaces = 0;
    bool unwritten = false;
    std::vector<std::string> files;

    bool operator==(const Held &o) const
    {
        return programOpen == o.programOpen && toolWindowShown == o.toolWindowShown && window == o.window &&
               polyLines == o.polyLines && points == o.points && saved == o.saved && netKey == o.netKey &&
               entities == o.entities && mesh == o.mesh && facesAndSurfaces == o.facesAndSurfaces && breps == o.breps &&
               brepFaces == o.brepFaces && unwritten == o.unwritten && files == o.files;
    }
};

std::ostream &operator<<(std::ostream &out, const Held &h)
{
    out << "program " << (h.programOpen ? "open" : "closed") << ", tool window "
        << (h.window ? (h.toolWindowShown ? "shown" : "hidden") : "gone") << ", " << h.polyLines << " poly-lines ("
        << (h.saved ? "saved" : "not saved") << ", key \"" << h.netKey << "\", points";
    for (const std::vector<float> &line : h.points) {
        out << " [";
        for (std::size_t i = 0; i < line.size(); ++i)
            out << (i ? " " : "") << line[i];
        out << "]";
    }
    out << "), " << h.entities << " entities, mesh " << h.mesh << ", " << h.facesAndSurfaces.size() / 2 << " faces, " << h.breps << " Breps of " << h.brepFaces << " faces"
        << (h.unwritten ? " not written" : "") << ", files:";
    for (const std::string &f : h.files)
        out << " " << f.size() << " bytes";
    return out;
}

// The state of the work in the program, and the files of the folder that must stay as they are.
struct ChainCase {
    bool handLaidNet;        // a net laid with the mouse, never saved (poly-lines, no faces)
    bool fittedFaces;        // a net with fitted faces in the tool window
    bool unwrittenSurfaces;  // surfaces of an earlier net in the document, not written
};

class CloseChain {
public:
    CloseChain(const ChainCase &c) : chain(c) {}

    Held held(CWindowSession &s) const
    {
        Held h;
        h.programOpen = s.host->mainWindow()->shown();
        h.window = s.command->openWindow();
        h.toolWindowShown = s.toolWindow != nullptr && s.toolWindow->shown();
        if (CVelmoraDlg *w = s.command->openWindow()) {
            h.polyLines = w->net.getPointListCount();
            for (int i = 0; i < h.polyLines; ++i) {
                const COffset_PointList *list = w->net.getPointList(i);
                h.points.emplace_back();
                for (int k = 0; list && k < list->getPointCount(); ++k)
                    for (int axis = 0; axis < 3; ++axis)
                        h.points.back().push_back((*list->getPoint(k))[axis]);
            }
            h.saved = w->net.saved;
            h.netKey = w->netKey;
            h.entities = w->net.container.getCount();
            h.mesh = w->mesh;
            for (TD::Face *f = w->net.faces; f; f = f->getNext()) {
                h.facesAndSurfaces.push_back(f);
                h.facesAndSurfaces.push_back(f->getSurface());
            }
        }
        auto *doc = static_cast<FltkHost::CDocument *>(s.host->ActiveDoc());
        for (const ON_Brep *b : doc->brepList()) {
            ++h.breps;
            h.brepFaces += b->FaceCount();
        }
        h.unwritten = doc->surfacesUnwritten;
        for (const char *name : {"first.grid", "taken.igs", "surfaces.igs"})
            h.files.push_back(fileText(folder.file(name)));
        return h;
    }

    // Brings the program into the case's state.
    void setUp(CWindowSession &s)
    {
        std::ofstream(folder.file("taken.igs")) << "a file of the user's own\n";
        if (chain.unwrittenSurfaces) {
            openSample(s, "half_cylinder_one_face.grid");
            s.command->openWindow()->onBuildTopology();
            saveAndClose(s, folder.file("first.grid"));
            ASSERT_EQ(s.command->openWindow(), nullptr);
            if (chain.handLaidNet || chain.fittedFaces) {
                s.host->enterCommand("Velmora");
                settle();
            }
        }
        CVelmoraDlg *window = s.command->openWindow();
        if (chain.fittedFaces) {
            ASSERT_NE(window, nullptr);
            openSample(s, "half_cylinder_one_face.grid");
            window->onBuildTopology();
            ASSERT_NE(window->net.faces, nullptr);
            ASSERT_NE(window->net.faces->getSurface(), nullptr);
        }
        if (chain.handLaidNet) {
            ASSERT_NE(window, nullptr);
            s.host->fileAnswers.push_back(dataFile("half_cylinder.stl"));
            s.toolWindow->widget(idOpenMesh)->do_callback();
            ASSERT_EQ(layPolyLineByHand(s, *window), 3);
            ASSERT_EQ(window->net.faces, nullptr);
            ASSERT_FALSE(window->net.saved);
        }
        settle();
    }

    // Closes the program with the replies; checks that each reply went to the window it was meant
    // for (the boxes by their texts, in order).
    void close(CWindowSession &s, const std::vector<Reply> &replies, const std::string &row)
    {
        answer(s, replies, row, [&s] { s.closeAll(); });
    }

    // Runs the user's action (a press of a button), giving the replies to the boxes and choosers it
    // shows; checks them as close does.
    void answer(CWindowSession &s, const std::vector<Reply> &replies, const std::string &row,
                const std::function<void()> &action)
    {
        s.host->boxes.clear();
        CModalReplies answering(*s.host, replies);
        action();
        settle();
        EXPECT_TRUE(answering.allGiven()) << row;
        EXPECT_TRUE(s.host->fileAnswers.empty()) << row << ": a name was not asked for";
        s.host->fileAnswers.clear();
        std::vector<std::string> expectedBoxes;
        std::vector<bool> expectedChoosers;
        for (const Reply &r : replies) {
            if (r.action != Reply::Name)
                expectedChoosers.push_back(r.shows.empty());
            if (!r.shows.empty())
                expectedBoxes.push_back(r.shows);
        }
        EXPECT_EQ(answering.choosers, expectedChoosers) << row;
        ASSERT_EQ(s.host->boxes.size(), expectedBoxes.size()) << row;
        for (std::size_t i = 0; i < expectedBoxes.size(); ++i) {
            if (expectedBoxes[i] != anyBox) {
                EXPECT_NE(s.host->boxes[i].find(expectedBoxes[i]), std::string::npos) << row << ": " << s.host->boxes[i];
            }
        }
    }

    // Plays every row that keeps the program, checking that all is held after each, then the row
    // that closes it.  Afterwards: the IGES file written or not, the user's files as they were.
    void play(const std::vector<std::vector<Reply>> &keeping, const std::vector<Reply> &closing, bool writes)
    {
        int closedFaces = -1;
        runSession([&](CWindowSession &s, CVelmoraDlg &) {
            setUp(s);
            if (testing::Test::HasFatalFailure()) {
                s.host->mainWindow()->hide();
                return;
            }
            const Held before = held(s);
            ASSERT_TRUE(before.programOpen);
            for (std::size_t k = 0; k < keeping.size(); ++k) {
                const std::string row = "keeping row " + std::to_string(k);
                close(s, keeping[k], row);
                EXPECT_EQ(held(s), before) << row;
                EXPECT_EQ(s.command->openWindow() != nullptr, s.toolWindow != nullptr) << row;
            }
            closedFaces = before.brepFaces;
            close(s, closing, "closing row");
            EXPECT_FALSE(s.host->mainWindow()->shown());
            if (s.host->mainWindow()->shown())
                s.host->mainWindow()->hide();
        });
        EXPECT_EQ(fileText(folder.file("taken.igs")), "a file of the user's own\n");
        if (chain.unwrittenSurfaces) {
            EXPECT_NE(fileText(folder.file("first.grid")).find("Topology"), std::string::npos);
        }
        const std::string output = folder.file("surfaces.igs");
        if (!writes) {
            EXPECT_NE(access(output.c_str(), F_OK), 0);
            return;
        }
        const apptest::IgesReadBack back = apptest::readIges(output);
        ASSERT_TRUE(back.answer);
        EXPECT_EQ(int(back.surfaces.size()), closedFaces);
    }

    std::string path(const std::string &name) const { return folder.file(name); }

    // Opening a grid over the case's net, through the tool window's buttons: Open Mesh first, which
    // keeps the net and asks nothing; then Open Grid with every row that keeps the net (each leaves
    // all as it was), then with Yes and the sample's grid, which replaces the net; then Open Grid
    // again over that net, saved and unchanged, which asks nothing.  The program closes without a
    // question afterwards.
    void playOpenGrid(const std::vector<std::vector<Reply>> &keeping)
    {
        runSession([&](CWindowSession &s, CVelmoraDlg &) {
            setUp(s);
            if (testing::Test::HasFatalFailure()) {
                s.host->mainWindow()->hide();
                return;
            }
            auto press = [&s](int button) { return [&s, button] { s.toolWindow->widget(button)->do_callback(); }; };
            Held before = held(s);
            ASSERT_TRUE(before.window != nullptr && before.toolWindowShown);
            answer(s, {chosen(dataFile("half_cylinder.stl"))}, "Open Mesh", press(idOpenMesh));
            Held meshOpened = held(s);
            EXPECT_NE(meshOpened.mesh, before.mesh);
            meshOpened.mesh = before.mesh;
            EXPECT_EQ(meshOpened, before) << "Open Mesh";
            before = held(s);
            for (std::size_t k = 0; k < keeping.size(); ++k) {
                const std::string row = "Open Grid, keeping row " + std::to_string(k);
                answer(s, keeping[k], row, press(idOpenGrid));
                EXPECT_EQ(held(s), before) << row;
                EXPECT_EQ(s.command->openWindow() != nullptr, s.toolWindow != nullptr) << row;
            }
            answer(s, {box(quitQuestion, Reply::Click, "Yes"), chosen(dataFile("half_cylinder.grid"))},
                   "Open Grid, Yes", press(idOpenGrid));
            Held replaced = held(s);
            EXPECT_EQ(replaced.polyLines, 6);
            EXPECT_TRUE(replaced.saved);
            EXPECT_TRUE(replaced.facesAndSurfaces.empty());
            EXPECT_TRUE(replaced.programOpen && replaced.toolWindowShown && replaced.window == before.window);
            answer(s, {chosen(dataFile("half_cylinder_one_face.grid"))}, "Open Grid over a saved net",
                   press(idOpenGrid));
            EXPECT_EQ(held(s).polyLines, 4);
            close(s, {}, "closing row");
            EXPECT_FALSE(s.host->mainWindow()->shown());
            if (s.host->mainWindow()->shown())
                s.host->mainWindow()->hide();
        });
    }

private:
    ChainCase chain;
    TempFolder folder;
};

// The tool window's question alone: No, Escape, its close button and Enter (No is the default)
// keep the net; Yes closes the program.
std::vector<std::vector<Reply>> keepingTheNet()
{
    return {{box(quitQuestion, Reply::Click, "No")},
            {box(quitQuestion, Reply::Escape)},
            {box(quitQuestion, Reply::CloseButton)},
            {box(quitQuestion, Reply::Enter)}};
}

// Open Grid over work not saved asks the tool window's question before its chooser shows.  No,
// Escape, the box's close button and Enter keep the net without a chooser; Yes followed by a
// cancelled chooser, or by a file that is no grid (its box answered), keeps it too.
std::vector<std::vector<Reply>> keepingOnOpenGrid(const CloseChain &chain)
{
    std::ofstream(chain.path("no grid.grid")) << "a file of the user's own\n";
    const Reply yes = box(quitQuestion, Reply::Click, "Yes");
    std::vector<std::vector<Reply>> rows = keepingTheNet();
    rows.push_back({yes, chooserCancelled()});
    rows.push_back({yes, chosen(chain.path("no grid.grid")), box(anyBox, Reply::Enter)});
    return rows;
}

}  // namespace

TEST(CloseChain, AHandLaidNetNotSavedIsAskedAbout)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
    CloseChain chain({true, false, false});
    chain.play(keepingTheNet(), {box(quitQuestion, Reply::Click, "Yes")}, false);
}

TEST(CloseChain, ANetWithFittedFacesIsAskedAbout)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
    CloseChain chain({false, true, false});
    chain.play(keepingTheNet(), {box(quitQuestion, Reply::Click, "Yes")}, false);
}

// The document's question alone.  Cancel, Escape and the close button keep the program; Yes (or
// Enter, its default) with the chooser cancelled keeps it, as do a file the user will not have
// replaced and a write that fails; Yes with a name writes and closes.
TEST(CloseChain, UnwrittenSurfacesAreWrittenOnYes)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
    CloseChain chain({false, false, true});
    const Reply yes = box(writeQuestion, Reply::Click, "Yes");
    chain.play({{box(writeQuestion, Reply::Click, "Cancel")},
                {box(writeQuestion, Reply::Escape)},
                {box(writeQuestion, Reply::CloseButton)},
                {yes, chooserCancelled()},
                {box(writeQuestion, Reply::Enter), chooserCancelled()},
                {yes, chosen(chain.path("taken.igs")), box("already exists", Reply::Click, "No"),
                 chooserCancelled()},
                {yes, chosen(chain.path("no folder/surfaces.igs")), box("no folder", Reply::Enter)}},
               {yes, chosen(chain.path("surfaces.igs"))}, true);
}

TEST(CloseChain, UnwrittenSurfacesAreDroppedOnNo)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
    CloseChain chain({false, false, true});
    chain.play({}, {box(writeQuestion, Reply::Click, "No")}, false);
}

// Both questions: the tool window's first, the document's only after its Yes, and nothing goes
// before the last answer.  A chooser cancelled after two Yes keeps the tool window and its net.
TEST(CloseChain, AHandLaidNetAndUnwrittenSurfacesAreWrittenOnYesYes)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
    CloseChain chain({true, false, true});
    const Reply quit = box(quitQuestion, Reply::Click, "Yes"), write = box(writeQuestion, Reply::Click, "Yes");
    chain.play({{box(quitQuestion, Reply::Click, "No")},
                {box(quitQuestion, Reply::Escape)},
                {quit, box(writeQuestion, Reply::Click, "Cancel")},
                {quit, box(writeQuestion, Reply::Escape)},
                {quit, box(writeQuestion, Reply::CloseButton)},
                {quit, write, chooserCancelled()}},
               {quit, write, chosen(chain.path("surfaces.igs"))}, true);
}

TEST(CloseChain, AHandLaidNetAndUnwrittenSurfacesAreDroppedOnYesNo)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
    CloseChain chain({true, false, true});
    chain.play({}, {box(quitQuestion, Reply::Click, "Yes"), box(writeQuestion, Reply::Click, "No")}, false);
}

TEST(CloseChain, FittedFacesAndUnwrittenSurfacesAreWrittenOnYesYes)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
    CloseChain chain({false, true, true});
    const Reply quit = box(quitQuestion, Reply::Click, "Yes"), write = box(writeQuestion, Reply::Click, "Yes");
    chain.play({{box(quitQuestion, Reply::Enter)},
                {box(quitQuestion, Reply::CloseButton)},
                {quit, box(writeQuestion, Reply::Click, "Cancel")},
                {quit, write, chooserCancelled()},
                {quit, box(writeQuestion, Reply::Enter), chooserCancelled()}},
               {quit, write, chosen(chain.path("surfaces.igs"))}, true);
}

TEST(CloseChain, FittedFacesAndUnwrittenSurfacesAreDroppedOnYesNo)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
    CloseChain chain({false, true, true});
    chain.play({}, {box(quitQuestion, Reply::Click, "Yes"), box(writeQuestion, Reply::Click, "No")}, false);
}

TEST(CloseChain, OpenGridAsksBeforeItDropsAHandLaidNet)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
    CloseChain chain({true, false, false});
    chain.playOpenGrid(keepingOnOpenGrid(chain));
}

TEST(CloseChain, OpenGridAsksBeforeItDropsFittedFaces)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
    CloseChain chain({false, true, false});
    chain.playOpenGrid(keepingOnOpenGrid(chain));
}

// A net laid by hand and then saved with Save Grid holds nothing a new grid would drop: Open Grid
// asks nothing and takes the file's net.
TEST(CloseChain, OpenGridOverANetSavedByHandAsksNothing)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
    CloseChain chain({true, false, false});
    int polyLines = -1;
    runSession([&](CWindowSession &s, CVelmoraDlg &window) {
        chain.setUp(s);
        if (testing::Test::HasFatalFailure()) {
            s.host->mainWindow()->hide();
            return;
        }
        chain.answer(s, {chosen(chain.path("laid.grid"))}, "Save Grid",
                     [&s] { s.toolWindow->widget(idSaveGrid)->do_callback(); });
        EXPECT_TRUE(window.net.saved);
        chain.answer(s, {chosen(dataFile("half_cylinder.grid"))}, "Open Grid",
                     [&s] { s.toolWindow->widget(idOpenGrid)->do_callback(); });
        polyLines = window.net.getPointListCount();
        chain.close(s, {}, "closing row");
    });
    EXPECT_EQ(polyLines, 6);
}
