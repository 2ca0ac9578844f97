#include "app/main_job.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "app/iges_output.h"
#include "app/mesh_input.h"
#include "mesh/flat_mesh.h"

namespace {

int fail(int code, const std::string &file, const std::string &cause)
{
    std::fflush(stdout);
    std::fprintf(stderr, "velmora: %s: %s\n", file.c_str(), cause.c_str());
    return code;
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

}  // namespace

int runMainJob(const CCommandLine &line, CJobTimes *times)
{
    CJobTimes own;
    CJobTimes &t = times ? *times : own;
    PhaseClock clock;

    std::string cause;
    std::unique_ptr<CFlatMesh> mesh(loadMesh(line.meshPath, cause));
    if (!mesh)
        return fail(exitInput, line.meshPath, cause);
    cause = gridFileProblem(line.gridPath);
    if (!cause.empty())
        return fail(exitInput, line.gridPath, cause);
    cause = outputLocationProblem(line.outputPath);
    if (!cause.empty())
        return fail(exitOutput, line.outputPath, cause);
    t.read = clock.lap();
    return fail(exitNoNet, line.gridPath, "cannot run the surface net yet: this build has no surface net");
}
