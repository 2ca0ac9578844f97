// The tool window's controls, their enabling, the two lists and the texts in three languages.
#include <gtest/gtest.h>

#include "tool/messages.h"
#include "tool/net_steps.h"
#include "tool_fixture.h"

using tooltest::ToolWindow;

// Before any mesh is loaded, only Open Mesh, About and Save & Close are enabled, together with
// every negative id and the two progress bars.
TEST_F(ToolWindow, ANewWindowEnablesOnlyOpenMeshAboutAndSaveClose)
{
    const Platform::CDialogModel &m = window->model;
    for (int id : m.ids()) {
        const bool expected = id == idOpenMesh || id == idAbout || id == idSaveClose || id < 0 || id == idOuterBar ||
                              id == idInnerBar;
        EXPECT_EQ(m.isEnabled(id), expected) << id;
    }
    // The default texts of the two combo boxes.
    EXPECT_EQ(m.at(idSkinTolerance).text, "0.25");
    EXPECT_EQ(m.at(idMaxGap).text, "0.01");
    // All display and mode switches start on; depth and skin mode start off.
    for (int id : {idMultiPatchMode, idOnlineApproximation, idMesh, idPolyLines, idFaces, idG0, idG1, idDistances})
        EXPECT_EQ(m.value(id), 1) << id;
    EXPECT_EQ(m.value(idDepth), 0);
    EXPECT_EQ(m.value(idSkinMode), 0);
    // The short-key help: an empty line, messages 1 to 5, an empty line, 6 to 12.
    ASSERT_EQ(host.printed.size(), 14u);
    // The indices follow from 1 + 5 + 1 + 7 = 14 lines: index 0 is empty, indices 1 to 5 are
    // messages 1 to 5, index 6 is empty, and indices 7 to 13 are messages 6 to 12, so the last
    // line is message 12.
    EXPECT_EQ(host.printed[0], "\n");
    EXPECT_EQ(host.printed[1], "Velmora Short-keys:\n");
    EXPECT_EQ(host.printed[6], "\n");
    EXPECT_EQ(host.printed[13], "Y + LMouseButton: Set centre of Rotation\n");
}

TEST_F(ToolWindow, TypedTextsAndTheGapSelection)
{
    // A typed text is not read as its number: "0.3" yields 1.0 as skin tolerance and 0.02 as
    // maximal gap.
    window->model.typeText(idSkinTolerance, "0.3");
    EXPECT_EQ(window->skinToleranceValue(), 1.0);
    window->model.typeText(idMaxGap, "0.3");
    EXPECT_EQ(window->maxGapValue(), 0.02);
    const struct {
        double value;
        const char *text;
    } cases[] = {{1, "1"}, {0.25, "0.25"}, {0.1, "0.1"}, {0.01, "0.01"}, {0.005, "0.005"}, {0.0049, "0.001"}};
    // A value equal to an entry selects that entry's text, and 0.0049, just under 0.005, selects
    // "0.001".
    for (const auto &c : cases) {
        window->selectMaxGap(c.value);
        EXPECT_EQ(window->model.at(idMaxGap).text, c.text) << c.value;
    }
    window->model.select(idSkinTolerance, 10);
    EXPECT_EQ(window->skinToleranceValue(), 10.0);
}

TEST_F(ToolWindow, EnablingFollowsMeshListsFacesAndSeamErrors)
{
    // A mesh with a 3 x 3 grid enables the grid, display and depth controls, but Finish needs
    // faces first.
    loadSaddle(3);
    const Platform::CDialogModel &m = window->model;
    for (int id : {idOpenGrid, idMesh, idShortKeys, idSaveGrid, idPolyLines, idDepth, idMaxGap})
        EXPECT_TRUE(m.isEnabled(id)) << id;
    EXPECT_FALSE(m.isEnabled(idFinish));
    window->onBuildTopology();
    // updateControls is called after building the topology, and the face-dependent controls are
    // checked only after that call.
    window->updateControls();
    for (int id : {idSkinMode, idMultiPatchMode, idFinish, idFaces, idDistances})
        EXPECT_TRUE(m.isEnabled(id)) << id;
    EXPECT_FALSE(m.isEnabled(idSkinTolerance));  // only in skin mode
    // Skin mode enables the skin tolerance and disables both seam-error switches.
    window->onSkinMode();
    EXPECT_TRUE(m.isEnabled(idSkinTolerance));
    EXPECT_FALSE(m.isEnabled(idG0));
    EXPECT_FALSE(m.isEnabled(idG1));
}

// The message table by language: 7 German, 9 English, 10 Spanish, 12 French (English texts).
TEST(ToolMessages, TextsByLanguage)
{
    // Ids 0 and 17 give empty text in languages 7, 9 and 10. Spanish has no text for id 13 and
    // English texts for ids 14 and 15, while language 12 gets the English entries.
    const struct {
        int language, id;
        const char *text;
    } cases[] = {
        {7, 16, "Fertigstellen"},         {9, 16, "Finish"},  {10, 16, "Acabado"}, {12, 16, "Finish"},
        {10, 13, ""},                     {10, 14, "Stop Calculation"}, {10, 15, "Skin computation aborted!"},
        {7, 14, "Abbrechen"},             {12, 1, "Velmora Short-keys:\n"},
        {7, 0, ""}, {9, 0, ""}, {10, 0, ""}, {7, 17, ""}, {9, 17, ""}, {10, 17, ""},
        {10, 4, "Alt + BotónDch: Borrar punto de lista de puntos\n"},
    };
    for (const auto &c : cases) {
        // The lambda captures the case by reference; this holds because getMessageText is called
        // before the next iteration.
        Platform::setLanguageProvider([&c] { return c.language; });
        EXPECT_EQ(getMessageText(c.id), c.text) << c.language << " " << c.id;
    }
    // Language 12 has no name of its own, yet it counts as an English user.
    Platform::setLanguageProvider([] { return 12; });
    EXPECT_EQ(userLanguageName(), "");
    EXPECT_TRUE(isEnglishUser());
    Platform::setLanguageProvider(nullptr);
}

TEST(ToolMessages, LanguageFromTheLocaleVariables)
{
    const struct {
        const char *name;
        int language;
    } cases[] = {{"de_DE.UTF-8", 7}, {"en_GB", 9}, {"es", 10}, {"fr_FR@euro", 12}, {"C", 0}, {"POSIX", 0}, {"", 0},
                 {"deu", 0}};
    // Only a two-letter code counts, either alone or before a territory, codeset or modifier; "C",
    // "POSIX", an empty name and the three-letter "deu" give 0.
    for (const auto &c : cases)
        EXPECT_EQ(Platform::languageOfLocaleName(c.name), c.language) << c.name;
}

TEST(ToolDialog, CaptionsInTheUsersLanguage)
{
    const struct {
        int language;
        const char *openMesh, *saveClose, *about;
    } cases[] = {{7, "Netzdatei öffnen", "Speich. & Schlies.", "Info"},
                 {9, "Open Mesh", "Save & Close", "About"},
                 {10, "Abrir Malla", "Guardar & Cerrar", "Acerca de"},
                 {12, "Open Mesh", "Save & Close", "About"}};
    for (const auto &c : cases) {
        Platform::setLanguageProvider([&c] { return c.language; });
        // A fresh model is built for each language, and language 12 gets the English captions.
        Platform::CDialogModel model;
        buildVelmoraDialog(model);
        EXPECT_EQ(model.caption(idOpenMesh), c.openMesh);
        EXPECT_EQ(model.caption(idSaveClose), c.saveClose);
        EXPECT_EQ(model.caption(idAbout), c.about);
    }
    Platform::setLanguageProvider(nullptr);
}

// The texts the window prints besides the message table follow the user's language too; the
// headless report's figure lines stay English.
TEST(ToolMessages, PrintedHintAndFigureLinesByLanguage)
{
    // Only the maxima are set, so both means print as zero.
    CSeamFigures figures;
    figures.g0Max = 0.5;
    figures.g1Max = 2.0;
    const struct {
        int language;
        const char *hint, *g0, *g1;
    } cases[] = {
        {7, "Velmora: Das Gitter hat Polylinien", "G0: max = 0.50000, Mittelwert = 0.00000 (Spalttoleranz 0.01)",
         "G1: max = 2.0000 Grad, Mittelwert = 0.0000 Grad (Winkeltoleranz 0.1 Grad)"},
        {9, "Velmora: the grid has poly-lines", "G0: max = 0.50000, mean = 0.00000 (gap tolerance 0.01)",
         "G1: max = 2.0000 degree, mean = 0.0000 degree (angle tolerance 0.1 degree)"},
        {10, "Velmora: la rejilla tiene polilíneas",
         "G0: máx. = 0.50000, media = 0.00000 (tolerancia de separación 0.01)",
         "G1: máx. = 2.0000 grados, media = 0.0000 grados (tolerancia angular 0.1 grados)"},
        {12, "Velmora: the grid has poly-lines", "G0: max = 0.50000, mean = 0.00000 (gap tolerance 0.01)",
         "G1: max = 2.0000 degree, mean = 0.0000 degree (angle tolerance 0.1 degree)"},
    };
    for (const auto &c : cases) {
        Platform::setLanguageProvider([&c] { return c.language; });
        // rfind with position 0 tests for a prefix, because the hint goes on past the compared
        // part.
        EXPECT_EQ(noFacesYetText().rfind(c.hint, 0), 0u) << c.language << " " << noFacesYetText();
        EXPECT_EQ(g0FiguresLine(figures, 0.01, true), c.g0) << c.language;
        EXPECT_EQ(g1FiguresLine(figures, 0.1, true), c.g1) << c.language;
        // Without the third argument the figure lines stay English, the row at index 1, whatever
        // the language.
        EXPECT_EQ(g0FiguresLine(figures, 0.01), cases[1].g0) << c.language;
        EXPECT_EQ(g1FiguresLine(figures, 0.1), cases[1].g1) << c.language;
    }
    Platform::setLanguageProvider(nullptr);
}
