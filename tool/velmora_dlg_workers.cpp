// Finish, the worker threads and the private messages of the window.
//
// One worker at a time, a std::thread.  The GUI thread owns the progress object of a run: it
// creates it before the thread starts and deletes it when the run has ended, so the stop request
// (an atomic abort flag, nothing suspended) never meets a deleted object.  The worker's end comes
// to the GUI thread twice, by the completion message and by a direct call; whichever comes first
// joins the thread and returns the window to idle, the other finds nothing to do.
#include <cstdio>

#include "mesh/flat_mesh.h"
#include "net/coedge.h"
#include "net/face.h"
#include "net/seam_patches.h"
#include "numerics/progress.h"
#include "platform/message_box.h"
#include "platform/wait_cursor.h"
#include "plugin/gl_entities.h"
#include "tool/messages.h"
#include "tool/net_steps.h"
#include "tool/velmora_dlg.h"

void CVelmoraDlg::onFinish()
{
    // While a worker runs, Finish only sets the run's abort flag, changes its caption and returns;
    // the run's end arrives later through endRun.
    if (workerRunning()) {
        model.setCaption(idFinish, "term signal..");
        if (progress)
            progress->setAbort(true);
        return;
    }
    // The gap tolerance is read from the dialog before either kind of run.
    net.gapTolerance = maxGapValue();
    if (model.value(idMultiPatchMode)) {
        // For a multi-patch run, the topology is built and fitted on the GUI thread under a wait
        // cursor before the worker starts.
        onBuildTopology();
        startMultiPatchComputation();
    } else {
        startSkinComputation();
    }
}

void CVelmoraDlg::onBuildTopology()
{
    Platform::CWaitCursor wait;
    CDlgProgress buildProgress(window, 1);
    buildTopologyAndFit(net, &buildProgress);
    redrawActiveView();
}

void CVelmoraDlg::startCommon(void (CVelmoraDlg::*proc)())
{
    // The net is given the window and a message, so its redraw requests reach onMessage as
    // redrawRequest. The mouse callback stays off until endRun.
    net.ownerWindow = window;
    net.ownerMessage = VelmoraMessage::redrawRequest;
    enableMouseCallback(false);
    // workerEnded is cleared before the thread exists, so endRun cannot join a run that has not
    // finished.
    workerEnded.store(false);
    model.setCaption(idFinish, getMessageText(14));
    // After proc returns, the worker marks its end and posts endRun to the GUI thread. The
    // weak_ptr to lifeToken lets the posted call be skipped when alive.lock() finds the token
    // gone.
    thread = std::thread([this, proc] {
        (this->*proc)();
        // The GUI thread also learns of the end without the completion message.
        workerEnded.store(true);
        const bool skin = skinRun;
        std::weak_ptr<int> alive = lifeToken;
        host.RunOnGuiThread([this, skin, alive] {
            if (alive.lock())
                endRun(skin);
        });
    });
}

void CVelmoraDlg::startSkinComputation()
{
    const double t = skinToleranceValue();
    // The colour coding spans ±t and the fit radius is t; for example, t = 0.2 gives a range of
    // -0.2 to 0.2.
    net.colourCoding.setRange(-t, t);
    net.fitRadius = t;
    skinRun = true;
    progress = new CDlgProgress(window, 18);
    startCommon(&CVelmoraDlg::skinThreadProc);
}

void CVelmoraDlg::startMultiPatchComputation()
{
    // An existing seam error entity is reused; otherwise one is created, named and added to the
    // net's container.
    seamErrorEntity = findSeamErrorEntity();
    if (seamErrorEntity == nullptr) {
        seamErrorEntity = new COpenGLSeamError(0.01, 0.1, false, 5.0, 10.0);
        seamErrorEntity->setName(CHollerithString("GLSeamError"));
        net.container.addEntity(seamErrorEntity, true);
    }
    net.gapTolerance = maxGapValue();
    net.angleTolerance = 0.1;
    // The matcher gets the window's lock, window and message so its updates arrive as
    // seamErrorUpdate. endRun clears the lock again.
    if (net.matcher) {
        net.matcher->lock = &lock;
        net.matcher->window = window;
        net.matcher->message = VelmoraMessage::seamErrorUpdate;
    }
    skinRun = false;
    progress = new CDlgProgress(window, 12);
    startCommon(&CVelmoraDlg::multiPatchThreadProc);
    redrawActiveView();
}

void CVelmoraDlg::skinThreadProc()
{
    net.progress = progress;
    net.recomputeAll(3, true);
    // After the recompute, one line is printed per face that has fit samples, giving its maximal
    // distance.
    for (TD::Face *f = net.faces; f != nullptr; f = f->getNext())
        if (f->fitStatistics.count > 0) {
            char line[128];
            std::snprintf(line, sizeof(line), "Velmora: maximal distance surface to mesh is: %5.2f\n", f->fitStatistics.max);
            host.Print(line);
        }
    // The completion message is sent from inside proc, before workerEnded is set. It can therefore
    // reach endRun while workerEnded is still false, which leaves the work to the direct call.
    Platform::sendNotifyMessage(window, VelmoraMessage::skinDone, 0, 0);
}

void CVelmoraDlg::multiPatchThreadProc()
{
    multiPatchRun(net, progress);
    Platform::sendNotifyMessage(window, VelmoraMessage::multiPatchDone, 0, 0);
}

void CVelmoraDlg::endRun(bool skin)
{
    // Returns unless the thread is joinable and has finished, so the join never waits on a running
    // worker, and the later of the two calls does nothing.
    if (!thread.joinable() || !workerEnded.load())
        return;
    thread.join();
    model.setCaption(idFinish, getMessageText(16));
    // A skin run reports an abort, detaches the net from the progress object and sets mode 0. A
    // multi-patch run forgets the seam entity, clears the matcher's lock and prints its G0 and G1
    // figures.
    if (skin) {
        if (progress && progress->isAborted())
            messageBox(getMessageText(15), "Velmora", Platform::MB_OK);
        net.progress = nullptr;
        net.setMode(0);
    } else {
        seamErrorEntity = nullptr;
        if (net.matcher)
            net.matcher->lock = nullptr;
        // The figures the run ends with, measured as the headless report measures them.
        const CSeamFigures figures = seamFiguresOf(net);
        host.Print(g0FiguresLine(figures, net.gapTolerance, true) + "\n" +
                   g1FiguresLine(figures, net.angleTolerance, true) + "\n");
    }
    // The progress object is deleted only here, after the join.
    delete progress;
    progress = nullptr;
    enableMouseCallback(true);
    if (skin)
        redrawAllViews();
    else
        redrawActiveView();
}

void CVelmoraDlg::onSkinDone() { endRun(true); }
void CVelmoraDlg::onMultiPatchDone() { endRun(false); }

void CVelmoraDlg::onSeamErrorUpdate()
{
    COpenGLSeamError *entity = findSeamErrorEntity();
    // Without a seam error entity, the update only redraws.
    if (entity == nullptr) {
        redrawActiveView();
        return;
    }
    entity->clearSamples();
    net.getTangentStatistics();
    entity->lengthScale = net.pickRadius;
    entity->g1Tolerance = net.angleTolerance;
    entity->invalidate();
    // For each sample pair that the co-edge can evaluate, the positions and the normals are taken
    // on both sides. Each normal is the cross product of the two first derivatives, and the pair
    // becomes one seam sample.
    if (net.matcher)
        for (int c = 0; c < net.matcher->coEdges.size(); ++c) {
            CCoEdge *coEdge = net.matcher->coEdges[c];
            for (int j = 0; j < coEdge->samples.size(); ++j) {
                Vector **left = nullptr, **right = nullptr;
                if (!coEdge->evaluateSamplePair(j, left, right, 1))
                    continue;
                const Vector pl = left[0][0], pr = right[0][0];
                const Vector nl = normalizedVector(crossProduct(left[1][0], left[0][1]));
                const Vector nr = normalizedVector(crossProduct(right[1][0], right[0][1]));
                CSeamPointError sample;
                sample.set(pl, pr, nl, nr);
                entity->appendSample(sample);
            }
        }
    // Each update prints the iteration figures and enables the G0 and G1 controls.
    host.Print(iterationLine(iterationFiguresOf(net)));
    model.enable(idG0, true);
    model.enable(idG1, true);
    redrawActiveView();
}

Platform::LRESULT CVelmoraDlg::onMessage(Platform::UINT message, Platform::WPARAM wParam, Platform::LPARAM lParam)
{
    // The progress range messages carry the range bounds in wParam and lParam. The answer is 1 for
    // every message, unknown ones included.
    switch (message) {
    case VelmoraMessage::multiPatchDone:
        onMultiPatchDone();
        break;
    case VelmoraMessage::seamErrorUpdate:
        onSeamErrorUpdate();
        break;
    case VelmoraMessage::redrawRequest:
        redrawActiveView();
        break;
    case VelmoraMessage::skinDone:
        onSkinDone();
        break;
    case VelmoraMessage::progressAStep:
        model.stepBar(idOuterBar);
        break;
    case VelmoraMessage::progressARange:
        model.setRange(idOuterBar, int(wParam), int(lParam));
        break;
    case VelmoraMessage::progressBStep:
        model.stepBar(idInnerBar);
        break;
    case VelmoraMessage::progressBRange:
        model.setRange(idInnerBar, int(wParam), int(lParam));
        break;
    default:
        break;
    }
    return 1;
}
