#include "tool/net_steps.h"

#include <cstdio>

#include "net/seam_patches.h"
#include "net/surface_net.h"
#include "numerics/progress.h"

void buildTopologyAndFit(TD::CSurfaceNet &net, CProgress *progress)
{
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
