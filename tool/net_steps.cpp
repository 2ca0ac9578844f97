/*
 * Runs the net operations that the tool window and the headless job share, and turns the net's
 * matcher and seam statistics into figures and text lines. The two runs set the net's progress
 * pointer and flags for their duration and reset them afterwards. The figure functions gather
 * values into structs, which the line functions then format.
 */
#include "tool/net_steps.h"

#include <cstdio>

#include "net/coedge.h"
#include "net/grid_text.h"
#include "net/point_list.h"
#include "net/seam_patches.h"
#include "net/surface_net.h"
#include "numerics/progress.h"
#include "numerics/statistics.h"
#include "tool/messages.h"

bool gridReadTaken(const TD::CSurfaceNet &net, bool read, std::string &refusal)
{
    bool polyline = false;
    // The scan runs only after a successful read and stops at the first poly-line of two or more
    // points; null entries are skipped.
    for (int i = 0; read && i < net.getPointListCount() && !polyline; ++i)
        polyline = net.pointLists[i] && net.pointLists[i]->getPointCount() >= 2;
    // Any problem ranked at or above gridProblemDropped refuses the read, even when poly-lines
    // came through.
    if (polyline && net.gridReadProblemRank < gridProblemDropped) {
        refusal.clear();
        return true;
    }
    refusal = "failed to read the grid.";
    if (!net.gridReadProblem.empty())
        refusal += " At " + net.gridReadProblem + ".";
    return false;
}

void buildTopologyAndFit(TD::CSurfaceNet &net, CProgress *progress)
{
    // The draft flag is off for the whole build and refit and is then restored, so a net in draft
    // mode stays in it afterwards.
    const bool draft = net.draftApproximation;
    net.draftApproximation = false;
    net.progress = progress;
    net.onlineTopology = true;
    net.buildTopology();
    net.recomputeAll(net.mode, true);
    net.progress = nullptr;
    net.draftApproximation = draft;
}

void multiPatchRun(TD::CSurfaceNet &net, CProgress *progress)
{
    net.progress = progress;
    const bool draft = net.draftApproximation;
    net.draftApproximation = false;
    // Only the geometry recompute runs without draft; the global matching below sees the restored
    // flag.
    net.recomputeGeometry(false, false, false, nullptr);
    net.draftApproximation = draft;
    if (net.matcher)
        net.matcher->useGaussNewton = false;
    net.globalMatch(0, net.tangentMatching);
    net.busy = false;
    net.progress = nullptr;
}

CIterationFigures iterationFiguresOf(const TD::CSurfaceNet &net)
{
    CIterationFigures f;
    f.sweep = net.sweepCount;
    f.sweepLimit = net.sweepLimit;
    if (net.matcher) {
        f.iterations = net.matcher->m_iter;
        f.positionalPercent = net.matcher->getPositionalPercent();
        f.tangentialPercent = net.matcher->getTangentialPercent();
        // Before the first evaluation, or matching positions only, no angle was measured.
        if (net.matcher->tangentialStats.count > 0)
            f.maxAngleDegrees = net.matcher->getMaxAngleDegrees();
    }
    return f;
}

std::string iterationLine(const CIterationFigures &f)
{
    char buffer[256];
    std::snprintf(buffer, sizeof(buffer), "Iter ((%02i/%02i),%02i) Position %2.2f%%, Tangency %2.2f%%, Max = %2.2f degree\n",
                  f.sweep, f.sweepLimit, f.iterations, f.positionalPercent, f.tangentialPercent, f.maxAngleDegrees);
    return buffer;
}

CSeamFigures seamFiguresOf(const std::vector<CCoEdge *> &seams)
{
    // Seams lacking a surface on either side are dropped, so `seams` counts only the measured
    // ones. With none, all four figures stay 0 rather than reading empty statistics.
    std::vector<CCoEdge *> measured;
    for (CCoEdge *seam : seams)
        if (seam != nullptr && seam->getLeftSurface() != nullptr && seam->getRightSurface() != nullptr)
            measured.push_back(seam);
    CSeamFigures f;
    f.seams = static_cast<int>(measured.size());
    f.samplePairs = computeSamplesOf(measured);
    CStatistics g0, g1;
    for (CCoEdge *seam : measured) {
        g0.merge(seam->getPositionalStatistics());
        g1.merge(seam->getTangentStatistics());
    }
    f.g0Max = g0.count > 0 ? g0.max : 0.0;
    f.g0Mean = g0.count > 0 ? g0.mean() : 0.0;
    f.g1Max = g1.count > 0 ? g1.max : 0.0;
    f.g1Mean = g1.count > 0 ? g1.mean() : 0.0;
    return f;
}

CSeamFigures seamFiguresOf(const TD::CSurfaceNet &net)
{
    std::vector<CCoEdge *> seams;
    for (int i = 0; i < net.coEdges.count; ++i)
        seams.push_back(net.coEdges.items[i]);
    return seamFiguresOf(seams);
}

namespace {

// The pattern takes exactly three doubles in this order: max, mean, tolerance. A translated
// pattern must keep that order.
std::string format(const char *pattern, double a, double b, double c)
{
    char buffer[160];
    std::snprintf(buffer, sizeof(buffer), pattern, a, b, c);
    return buffer;
}

}  // namespace

std::string g0FiguresLine(const CSeamFigures &f, double gapTolerance, bool inUserLanguage)
{
    static const CLocalText pattern = {"G0: max = %.5f, Mittelwert = %.5f (Spalttoleranz %g)",
                                       "G0: max = %.5f, mean = %.5f (gap tolerance %g)",
                                       "G0: máx. = %.5f, media = %.5f (tolerancia de separación %g)"};
    // With inUserLanguage false, the English pattern is used whatever the user's language.
    return format(inUserLanguage ? localText(pattern) : pattern.english, f.g0Max, f.g0Mean, gapTolerance);
}

std::string g1FiguresLine(const CSeamFigures &f, double angleTolerance, bool inUserLanguage)
{
    static const CLocalText pattern = {
        "G1: max = %.4f Grad, Mittelwert = %.4f Grad (Winkeltoleranz %g Grad)",
        "G1: max = %.4f degree, mean = %.4f degree (angle tolerance %g degree)",
        "G1: máx. = %.4f grados, media = %.4f grados (tolerancia angular %g grados)"};
    return format(inUserLanguage ? localText(pattern) : pattern.english, f.g1Max, f.g1Mean, angleTolerance);
}
