#pragma once
// The command line of the velmora program:
//   velmora <mesh file> <grid file> [output.igs] [--gap T]
//   velmora --window
//   velmora --help | --version
// The output defaults to the grid file's path with the extension ".igs".  --gap stands for the
// tool window's "Max. Gap" (T > 0); without it the grid's own gap tolerance holds.

#include <cstdio>
#include <string>

#include "plugin/file_types.h"

struct CCommandLine {
    enum Action { Run, Window, Help, Version, UsageError };
    Action action = UsageError;
    std::string meshPath;
    std::string gridPath;
    std::string outputPath;
    bool hasGap = false;
    double gap = 0.0;
    // For a usage error: one line naming what is wrong (empty when no argument was given).
    std::string error;
};

// Reads the arguments.  --help and --version anywhere win over everything else.  Usage errors:
// no arguments, an unknown option, a missing or non-positive --gap value, fewer than two or more
// than three files, an output path (or the temporary file beside it) that is one of the inputs.
CCommandLine parseCommandLine(int argc, const char *const *argv);

// The grid path with its extension (of the last path component) replaced by ".igs", or ".igs"
// appended when it has none.
std::string defaultOutputPath(const std::string &gridPath);

// The temporary file that the output is written to before it is renamed over the target.
std::string temporaryOutputPath(const std::string &outputPath);

// True when both paths name the same file: the same text, or the same existing file.
bool sameFile(const std::string &a, const std::string &b);

void printUsage(std::FILE *out);
void printVersion(std::FILE *out);
