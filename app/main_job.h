#pragma once
// The main job of the velmora program: mesh and ".grid" in, fitted and matched patches out as
// IGES, on the main thread, with progress and the matcher's iteration lines on the terminal and
// the report last on standard output.

#include "app/command_line.h"

// Seconds spent in the phases of one run (0 for a phase not reached).
struct CJobTimes {
    double read = 0;            // mesh and grid
    double topologyAndFit = 0;  // faces built, a patch fitted per face
    double matching = 0;        // geometry pass and global seam matching
    double write = 0;           // IGES file
};

// Exit codes of a run.
const int exitWritten = 0;
const int exitUsage = 2;

// Runs the job of a command line whose action is Run; answers the exit code.  Failures are one
// line on standard error naming the file and the cause.  times, when given, receives the phases.
// While it runs, SIGINT and SIGTERM end the job without output (app/job_signals.h); a grid of
// which no face meets the mesh ends it before the matching (exit 3).
int runMainJob(const CCommandLine &line, CJobTimes *times = nullptr);
