// Finish on the worker: the skin and multi-patch runs on the saddle, their messages, the stop
// request and the refused close.
#include <gtest/gtest.h>

#include "net/face.h"
#include "net/seam_patches.h"
#include "plugin/gl_entities.h"
#include "tool/messages.h"
#include "tool/net_steps.h"
#include "tool_fixture.h"

using tooltest::ToolWindow;

TEST_F(ToolWindow, SkinRunReportsEveryFaceAndReturnsToIdle)
{
    loadSaddle(3);
    window->onBuildTopology();
    window->updateControls();
    window->onSkinMode();
    host.printed.clear();
    // The outer bar's ranges in order: the run's 18 phases come first.
    std::vector<std::pair<int, int>> outerRanges;
    window->model.onChange = [&](int id) {
        const Platform::CDialogModel::Control &bar = window->model.at(id);
        if (id == idOuterBar && bar.position == bar.low)
            outerRanges.emplace_back(bar.low, bar.high);
    };
    finishAndWait();
    window->model.onChange = nullptr;
    ASSERT_FALSE(outerRanges.empty());
    EXPECT_EQ(outerRanges.front(), std::make_pair(0, 18));
    EXPECT_EQ(outerRanges.back(), std::make_pair(0, 1));
    int faces = 0, withValues = 0;
    for (TD::Face *f = window->net.faces; f; f = f->getNext()) {
        ++faces;
        if (f->fitStatistics.count > 0)
            ++withValues;
    }
    int lines = 0;
    for (const std::string &p : host.printed)
        if (p.rfind("Velmora: maximal distance surface to mesh is: ", 0) == 0)
            ++lines;
    EXPECT_GT(faces, 0);
    EXPECT_EQ(lines, withValues);
    EXPECT_GT(lines, 0);
    EXPECT_EQ(window->model.caption(idFinish), getMessageText(16));
    EXPECT_TRUE(window->mouseCallback.IsEnabled());
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(window->net.mode, 0);
    // The bars were reset by the progress object's end.
    EXPECT_EQ(window->model.at(idOuterBar).high, 1);
}

TEST_F(ToolWindow, MultiPatchRunPrintsIterationsAndRegistersSeamErrorsOnce)
{
    loadSaddle(3);
    window->net.tangentMatching = false;  // positions only: a shorter matching
    window->onBuildTopology();
    window->updateControls();
    EXPECT_FALSE(window->model.isEnabled(idG0));
    host.printed.clear();
    finishAndWait();
    int iterationLines = 0;
    for (const std::string &p : host.printed)
        if (p.rfind("Iter ((", 0) == 0)
            ++iterationLines;
    EXPECT_GT(iterationLines, 0);
    COpenGLEntity *seam = window->net.container.findByName(CHollerithString("GLSeamError"));
    ASSERT_NE(dynamic_cast<COpenGLSeamError *>(seam), nullptr);
    EXPECT_GT(static_cast<COpenGLSeamError *>(seam)->samples.size(), 0);
    window->updateControls();
    EXPECT_TRUE(window->model.isEnabled(idG0));
    EXPECT_TRUE(window->model.isEnabled(idG1));
    EXPECT_EQ(window->seamErrorEntity, nullptr);
    // The G0 and G1 switches reach the entity.
    COpenGLSeamError *errors = static_cast<COpenGLSeamError *>(seam);
    window->model.setValue(idG0, 0);
    window->click(idG0);
    EXPECT_FALSE(errors->showG0);
    EXPECT_TRUE(errors->showG1);
    window->model.setValue(idG1, 0);
    window->click(idG1);
    EXPECT_FALSE(errors->showG1);
    EXPECT_EQ(window->net.matcher->lock, nullptr);
    // A second run reuses the entity; stopped at once, it ends without a box.
    window->onFinish();
    EXPECT_EQ(window->net.container.findByName(CHollerithString("GLSeamError")), seam);
    window->onFinish();
    EXPECT_EQ(window->model.caption(idFinish), "term signal..");
    ASSERT_TRUE(runEnded());
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(window->net.container.findByName(CHollerithString("GLSeamError")), seam);
}

TEST_F(ToolWindow, AMultiPatchRunEndsWithTheFiguresOfTheReport)
{
    loadSaddle(3);
    window->net.tangentMatching = false;  // positions only: no angle is measured during the run
    window->onBuildTopology();
    window->updateControls();
    host.printed.clear();
    finishAndWait();
    const std::string printed = host.printedText();
    EXPECT_EQ(printed.find("inf"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("nan"), std::string::npos) << printed;
    // The last line: the G0 and G1 figures of the final surfaces, as the headless report has them.
    const CSeamFigures figures = seamFiguresOf(window->net);
    EXPECT_EQ(figures.seams, 4);
    EXPECT_GT(figures.samplePairs, 0);
    ASSERT_FALSE(host.printed.empty());
    EXPECT_EQ(host.printed.back(), g0FiguresLine(figures, window->net.gapTolerance, true) + "\n" +
                                       g1FiguresLine(figures, window->net.angleTolerance, true) + "\n");
    EXPECT_EQ(host.printed.back().rfind("G0: max = 0.", 0), 0u) << host.printed.back();
}

TEST_F(ToolWindow, FinishDuringARunStopsItAndTheCloseIsRefused)
{
    loadSaddle(3);
    window->onBuildTopology();
    window->updateControls();
    window->onSkinMode();
    const double gap = window->net.gapTolerance;
    window->onFinish();
    ASSERT_TRUE(window->workerRunning());
    EXPECT_EQ(window->model.caption(idFinish), getMessageText(14));
    window->selectMaxGap(1.0);
    window->onFinish();
    EXPECT_EQ(window->model.caption(idFinish), "term signal..");
    EXPECT_EQ(window->net.gapTolerance, gap);  // a stop request changes nothing else
    EXPECT_FALSE(window->mouseCallback.IsEnabled());
    window->OnCancel();
    window->OnClose();
    int refusals = 0;
    for (const auto &b : host.boxes)
        refusals += b.text == "Failed to close. terminate computations first.";
    EXPECT_EQ(refusals, 2);
    EXPECT_FALSE(window->isDestroyed());
    ASSERT_TRUE(runEnded());
    EXPECT_EQ(host.boxes.back().text, getMessageText(15));
    EXPECT_EQ(window->model.caption(idFinish), getMessageText(16));
}

TEST_F(ToolWindow, EditsAreRefusedDuringARun)
{
    loadSaddle(3);
    window->onBuildTopology();
    window->updateControls();
    window->onSkinMode();
    window->onFinish();
    const int lists = window->net.getPointListCount();
    EXPECT_TRUE(window->onKey(Platform::VK_DELETE, true));
    host.fileAnswers.push_back("/nonexistent.grid");
    window->onOpenGrid();
    window->OnOK();
    EXPECT_EQ(window->net.getPointListCount(), lists);
    EXPECT_EQ(host.fileAnswers.size(), 1u);  // no dialog was shown
    EXPECT_FALSE(window->isDestroyed());
    ASSERT_TRUE(runEnded());
    window->onKey(Platform::VK_DELETE, false);
}

TEST_F(ToolWindow, AWindowDeletedDuringARunStopsItWithoutWaitingForTheGuiThread)
{
    loadSaddle(3);
    window->onBuildTopology();
    window->updateControls();
    window->onSkinMode();
    window->onFinish();
    ASSERT_TRUE(window->workerRunning());
    window.reset();  // nobody pumps the GUI thread: the worker's messages must not wait for it
    Platform::flushNotifyMessages();
}
