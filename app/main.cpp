// velmora: the main job without host or display.  Reads a mesh and a ".grid" poly-line network,
// builds the faces, fits a patch per face, matches the seams to G0/G1, prints the matcher's
// iterations and a deviation report, and writes the patches as IGES.
//
// Exit codes: 0 written (also when the error level was not reached: the report says so),
// 2 usage, 3 input that cannot be used, 4 output not written, 128 + the signal's number when
// an interrupt (130) or a termination request (143) ended the job, which then writes nothing.
// Every failure is one line on standard error naming the file and the cause.
#include <cstdio>

#include "app/command_line.h"
#include "app/main_job.h"
#include "app/window_session.h"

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
    case CCommandLine::Window:
        return runWindowSession();
    case CCommandLine::Run:
        break;
    }
    return runMainJob(line);
}
