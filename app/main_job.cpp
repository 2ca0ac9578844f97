#include "app/main_job.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/iges_output.h"
#include "app/job_signals.h"
#include "app/job_window.h"
#include "app/mesh_input.h"
#include "app/run_report.h"
#include "app/terminal_output.h"
#include "containers/subset.h"
#include "mesh/flat_mesh.h"
#include "net/face.h"
#include "net/seam_patches.h"
#include "net/surface_net.h"
#include "numerics/progress.h"
#include "nurbs/nurbs_surf.h"
#include "tool/net_steps.h"

namespace {

int fail(int code, const std::string &file, const std::string &cause)
{
    std::fflush(stdout);
    std::cout.flush();
    std::fprintf(stderr, "velmora: %s: %s\n", file.c_str(), cause.c_str());
    return code;
}

// The end of a job stopped by a signal: nothing written, one line naming the output.
int stopped(const CCommandLine &line)
{
    const int signalNumber = CJobSignals::received();
    return fail(signalExitCode(signalNumber), line.outputPath,
                std::string(signalNumber == SIGTERM ? "terminated" : "interrupted") + ", nothing written");
}

// The grid file must exist and be a readable file; what it holds is the net's to judge.
std::string gridFileProblem(const std::string &path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return std::string("cannot open the grid file: ") + std::strerror(errno);
    if (S_ISDIR(info.st_mode))
        return "is a folder, not a grid file";
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return std::string("cannot open the grid file: ") + std::strerror(errno);
    std::fclose(f);
    return std::string();
}

class PhaseClock {
public:
    PhaseClock() : start(std::chrono::steady_clock::now()) {}
    // Seconds since the last lap (or the start).
    double lap()
    {
        const auto now = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(now - start).count();
        start = now;
        return seconds;
    }

private:
    std::chrono::steady_clock::time_point start;
};

// Whether some face's surface meets the mesh along its normals.  A grid drawn for another mesh
// gives faces whose surfaces see none of this one: there is nothing to fit or match them to.
bool anyFaceOnMesh(TD::CSurfaceNet &net, CFlatMesh *mesh)
{
    for (TD::Face *face = net.faces; face != nullptr; face = face->getNext())
        if (face->getSurface() && measureFace("", "", face->getSurface(), mesh).measured)
            return true;
    return false;
}

int runNet(const CCommandLine &line, CFlatMesh *mesh, CJobTimes &t, PhaseClock &clock, CRunReport &report);

}  // namespace

int runMainJob(const CCommandLine &line, CJobTimes *times)
{
    CJobTimes own;
    CJobTimes &t = times ? *times : own;
    PhaseClock clock;
    // From here on an interrupt or a termination request ends the job without output.
    const CJobSignals signals;
    // On a terminal the progress lines update in place below the other lines.
    const CTerminalOutputScope terminal;

    std::string cause;
    std::unique_ptr<CFlatMesh> mesh(loadMesh(line.meshPath, cause));
    if (CJobSignals::received())
        return stopped(line);
    if (!mesh)
        return fail(exitInput, line.meshPath, cause);
    cause = gridFileProblem(line.gridPath);
    if (!cause.empty())
        return fail(exitInput, line.gridPath, cause);
    cause = outputLocationProblem(line.outputPath);
    if (!cause.empty())
        return fail(exitOutput, line.outputPath, cause);

    CRunReport report;
    const int code = runNet(line, mesh.get(), t, clock, report);
    if (code != exitWritten)
        return code;
    // The report comes last, after everything the net prints while it is taken down.
    std::fflush(stdout);
    printReport(std::cout, report);
    return exitWritten;
}

namespace {

// The net part of the job on the loaded mesh: grid, faces and fits, matching, the report's
// figures and the IGES file; the exit code.
int runNet(const CCommandLine &line, CFlatMesh *mesh, CJobTimes &t, PhaseClock &clock, CRunReport &report)
{
    std::string cause;
    // The net as the tool window holds it: the grid gets the mesh and the point size 2; Open
    // Grid clears it and reads the file.
    TD::CSurfaceNet net;
    net.setMesh(mesh);
    net.setPointSize(2);
    net.deleteAllPointLists(false);
    const bool gridRead = gridReadTaken(net, net.readGrid(line.gridPath.c_str()), cause);
    if (CJobSignals::received())
        return stopped(line);
    if (!gridRead)
        return fail(exitInput, line.gridPath, cause);
    t.read = clock.lap();

    // Finish in Multi-Patch mode: the gap into the net, the topology command, then the run.
    if (line.hasGap)
        net.gapTolerance = line.gap;
    {
        CJobProgress progress("fitting");
        progress.setText("faces");
        buildTopologyAndFit(net, &progress);
    }
    if (CJobSignals::received())
        return stopped(line);
    if (!net.hasSurfaces())
        return fail(exitInput, line.gridPath, "no face with a surface: the poly-lines enclose no four-sided face");
    if (!anyFaceOnMesh(net, mesh))
        return fail(exitInput, line.gridPath,
                    "no face found the mesh " + line.meshPath + " along its normals: the grid does not lie on it");
    t.topologyAndFit = clock.lap();

    if (line.hasGap)
        net.gapTolerance = line.gap;
    net.angleTolerance = 0.1;
    CJobWindow window([&net] { return iterationFiguresOf(net); });
    if (net.matcher) {
        net.matcher->lock = nullptr;
        net.matcher->window = window.handle();
        net.matcher->message = CJobWindow::seamIterationMessage;
    }
    net.ownerWindow = window.handle();
    net.ownerMessage = CJobWindow::redrawMessage;
    {
        // Nothing draws, so the matcher needs no lock.
        CJobProgress progress;
        progress.setText("matching");
        multiPatchRun(net, &progress);
    }
    net.ownerWindow = nullptr;
    if (net.matcher)
        net.matcher->window = nullptr;
    t.matching = clock.lap();
    if (CJobSignals::received())
        return stopped(line);

    // The report's figures from the final surfaces.
    report.meshPath = line.meshPath;
    report.facets = mesh->getFacetCount();
    report.gridPath = line.gridPath;
    report.polylines = net.getPointListCount();
    ZQ::SubSet<CVertex<float, 3>> nodes;
    report.nodes = net.collectGridPoints(nodes, true).size();
    for (TD::Face *face = net.faces; face != nullptr; face = face->getNext()) {
        ++report.faces;
        if (face->getSurface())
            ++report.facesWithSurface;
        char name[32];
        report.faceLines.push_back(
            measureFace(face->getName(name), TD::faceStateWord(face->getState()), face->getSurface(), mesh));
    }
    std::vector<CCoEdge *> seams;
    for (int i = 0; i < net.coEdges.size(); ++i)
        seams.push_back(net.coEdges[i]);
    addSeamFigures(seams, report);
    report.gapTolerance = net.gapTolerance;
    report.angleTolerance = net.angleTolerance;
    report.levelReached = report.seamFigures.seams > 0 && report.seamFigures.g0Max <= net.gapTolerance &&
                          (!net.tangentMatching || report.seamFigures.g1Max <= net.angleTolerance);
    report.sweeps = net.sweepCount;

    // The surfaces out as IGES.
    std::unique_ptr<ZQ::List<NurbsSurf *>> surfaces(net.getFaceSurfaces());
    ZQ::List<CParametricGeometry *> geometry;
    for (int i = 0; surfaces && i < surfaces->size(); ++i)
        geometry.append((*surfaces)[i]);
    if (CJobSignals::received())
        return stopped(line);
    if (!writeIgesFile(line.outputPath, geometry, cause))
        return fail(exitOutput, line.outputPath, cause);
    t.write = clock.lap();
    report.igesPath = line.outputPath;
    report.igesSurfaces = geometry.size();
    return exitWritten;
}

}  // namespace
