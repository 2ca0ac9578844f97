// velmora: the main job without host or display.  Reads a mesh and a ".grid" poly-line network,
// builds the faces, fits a patch per face, matches the seams to G0/G1, prints the matcher's
// iterations and a deviation report, and writes the patches as IGES.
//
// Exit codes: 0 written (also when the error level was not reached: the report says so),
// 2 usage, 3 input that cannot be used, 4 output not written.  Every failure is one line on
// standard error naming the file and the cause.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "app/command_line.h"
#include "app/iges_output.h"
#include "app/mesh_input.h"
#include "mesh/flat_mesh.h"

namespace {

const int exitUsage = 2;
const int exitNoNet = 1;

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

}  // namespace

int main(int argc, char **argv)
{
    const CCommandLine line = parseCommandLine(argc, argv);
    switch (line.action) {
    case CCommandLine::Version:
        printVersion(stdout);
        return 0;
    case CCommandLine::Help:
        printUsage(stdout);
        return 0;
    case CCommandLine::UsageError:
        if (line.error.empty())
            printUsage(stderr);
        else
            std::fprintf(stderr, "velmora: %s (velmora --help shows the usage)\n", line.error.c_str());
        return exitUsage;
    case CCommandLine::Run:
        break;
    }

    std::string cause;
    CFlatMesh *mesh = loadMesh(line.meshPath, cause);
    if (mesh == nullptr)
        return fail(exitInput, line.meshPath, cause);
    cause = gridFileProblem(line.gridPath);
    if (!cause.empty()) {
        delete mesh;
        return fail(exitInput, line.gridPath, cause);
    }
    cause = outputLocationProblem(line.outputPath);
    if (!cause.empty()) {
        delete mesh;
        return fail(exitOutput, line.outputPath, cause);
    }
    delete mesh;
    return fail(exitNoNet, line.gridPath, "cannot run the surface net yet: this build has no surface net");
}
