// The save choosers of velmora --window (Save Grid, the grid of Save & Close, the surfaces of the
// iges command) with a file that exists: nothing is replaced without the user's Yes.  And the
// surfaces one net put into the document stay there when another net is saved over its grid file.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/iges_check.h"
#include "app/window_session.h"
#include "platform/fltk/fltk_host.h"
#include "tool/velmora_dlg.h"
#include "window_script.h"

using namespace windowtest;

namespace {

const char *const replaceQuestion = "already exists.\nDo you want to replace it?";
const char *const usersOwn = "a file of the user's own\n";

// Runs a click of the tool window's button, or a command, with the replies; the boxes it showed.
std::vector<std::string> answered(CWindowSession &s, const std::vector<Reply> &replies, const std::function<void()> &act)
{
    s.host->boxes.clear();
    CModalReplies answering(*s.host, replies);
    act();
    settle();
    EXPECT_TRUE(answering.allGiven());
    EXPECT_TRUE(s.host->fileAnswers.empty()) << "a name was not asked for";
    s.host->fileAnswers.clear();
    return s.host->boxes;
}

std::function<void()> pressing(CWindowSession &s, int id)
{
    return [&s, id] {
        if (s.toolWindow == nullptr)
            ADD_FAILURE() << "the tool window has gone";
        else
            s.toolWindow->widget(id)->do_callback();
    };
}

// The Breps of the document with their face counts.
std::vector<int> documentFaces(CWindowSession &s)
{
    std::vector<int> faces;
    for (const ON_Brep *b : static_cast<FltkHost::CDocument *>(s.host->ActiveDoc())->brepList())
        faces.push_back(b->FaceCount());
    return faces;
}

Reply named(const std::string &path) { return {std::string(), Reply::Name, path}; }
Reply cancelled() { return {std::string(), Reply::Click, "Cancel"}; }
Reply onReplace(Reply::Action action, const std::string &button = std::string()) { return {replaceQuestion, action, button}; }

}  // namespace

TEST(SaveChoosers, EverySaveChooserAsksBeforeItReplacesAFile)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
    TempFolder folder;
    const std::string taken = folder.file("taken.grid"), kept = folder.file("kept.grid"), igs = folder.file("out.igs");
    for (const std::string &f : {taken, kept, igs})
        std::ofstream(f) << usersOwn;
    const std::vector<std::string> asked = {taken + " " + replaceQuestion};
    runSession([&](CWindowSession &s, CVelmoraDlg &window) {
        openSample(s, "half_cylinder_one_face.grid");

        // Save Grid: No chooses again, the chooser cancelled writes nothing.
        EXPECT_EQ(answered(s, {named(taken), onReplace(Reply::Click, "No"), cancelled()}, pressing(s, idSaveGrid)), asked);
        EXPECT_EQ(window.saveResult, 2);
        EXPECT_EQ(fileText(taken), usersOwn);
        // Escape is No too: the name chosen then is written, the file that exists is not.
        EXPECT_EQ(answered(s, {named(taken), onReplace(Reply::Escape), named(folder.file("fresh.grid"))},
                           pressing(s, idSaveGrid)),
                  asked);
        EXPECT_EQ(window.saveResult, 1);
        EXPECT_EQ(fileText(taken), usersOwn);
        EXPECT_EQ(fileText(folder.file("fresh.grid")).rfind("Version", 0), 0u);
        // Yes replaces it.
        EXPECT_EQ(answered(s, {named(taken), onReplace(Reply::Click, "Yes")}, pressing(s, idSaveGrid)), asked);
        EXPECT_EQ(window.saveResult, 1);
        EXPECT_EQ(fileText(taken), fileText(folder.file("fresh.grid")));

        // Save & Close of the refitted net: Enter is No (the default), the chooser cancelled keeps
        // the window open and the file as it was.
        window.onBuildTopology();
        EXPECT_EQ(answered(s, {named(kept), {replaceQuestion, Reply::Enter, ""}, cancelled()}, pressing(s, idSaveClose)),
                  std::vector<std::string>({kept + " " + replaceQuestion}));
        EXPECT_NE(s.command->openWindow(), nullptr);
        EXPECT_EQ(fileText(kept), usersOwn);
        EXPECT_TRUE(documentFaces(s).empty());
        EXPECT_TRUE(answered(s, {named(folder.file("net.grid"))}, pressing(s, idSaveClose)).empty());
        EXPECT_EQ(s.command->openWindow(), nullptr);
        EXPECT_EQ(documentFaces(s), std::vector<int>({1}));

        // The iges command: No, then the chooser cancelled, writes nothing; Yes writes over it.
        const std::function<void()> iges = [&s] { s.host->enterCommand("iges"); };
        EXPECT_EQ(answered(s, {named(igs), onReplace(Reply::Click, "No"), cancelled()}, iges),
                  std::vector<std::string>({igs + " " + replaceQuestion}));
        EXPECT_EQ(s.host->printed.back(), "Nothing written.\n");
        EXPECT_EQ(fileText(igs), usersOwn);
        EXPECT_EQ(answered(s, {named(igs), onReplace(Reply::Click, "Yes")}, iges),
                  std::vector<std::string>({igs + " " + replaceQuestion}));
        EXPECT_EQ(s.host->printed.back(), "1 surface written to " + igs + "\n");
        s.closeAll();
    });
    const apptest::IgesReadBack back = apptest::readIges(igs);
    ASSERT_TRUE(back.answer);
    EXPECT_EQ(back.surfaces.size(), 1u);
}

// Net A's four fitted faces go into the document; net B (one face) is saved over A's grid file,
// the user agreeing to replace the file, and goes into the document beside A's surfaces.  B opened
// again from that file is B: its Save & Close replaces B's surfaces, not A's.
TEST(SaveChoosers, ASecondNetSavedOverTheFirstNetsGridKeepsTheFirstNetsSurfaces)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
    TempFolder folder;
    const std::string gridA = folder.file("netA.grid"), igs = folder.file("all.igs");
    std::vector<std::vector<int>> faces;
    runSession([&](CWindowSession &s, CVelmoraDlg &window) {
        openSample(s, "half_cylinder.grid");
        window.onBuildTopology();
        answered(s, {named(gridA)}, pressing(s, idSaveClose));
        faces.push_back(documentFaces(s));
        const std::string savedA = fileText(gridA);

        s.host->enterCommand("Velmora");
        settle();
        ASSERT_NE(s.command->openWindow(), nullptr);
        openSample(s, "half_cylinder_one_face.grid");
        s.command->openWindow()->onBuildTopology();
        answered(s, {named(gridA), onReplace(Reply::Click, "Yes")}, pressing(s, idSaveClose));
        EXPECT_NE(fileText(gridA), savedA);
        faces.push_back(documentFaces(s));

        s.host->enterCommand("Velmora");
        settle();
        ASSERT_NE(s.command->openWindow(), nullptr);
        s.host->fileAnswers.push_back(dataFile("half_cylinder.stl"));
        s.toolWindow->widget(idOpenMesh)->do_callback();
        s.host->fileAnswers.push_back(gridA);
        s.toolWindow->widget(idOpenGrid)->do_callback();
        answered(s, {}, pressing(s, idSaveClose));
        faces.push_back(documentFaces(s));

        answered(s, {named(igs)}, [&s] { s.host->enterCommand("iges"); });
        s.closeAll();
    });
    EXPECT_EQ(faces, std::vector<std::vector<int>>({{4}, {4, 1}, {4, 1}}));
    const apptest::IgesReadBack back = apptest::readIges(igs);
    ASSERT_TRUE(back.answer);
    EXPECT_EQ(back.surfaces.size(), 5u);
}
