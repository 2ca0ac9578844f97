#pragma once
// The steps the tool window runs on its surface net, shared by the window and the headless job:
// the topology command, the multi-patch run and the seam matcher's iteration line.
//
// Both runs take a progress object and hand it to the net for their time; they never delete it
// (the window's own progress object lives on, the job's is its own).

#include <string>

class CProgress;
namespace TD {
class CSurfaceNet;
}

// The topology command: the draft flag saved and cleared, the progress object into the net,
// online topology on, the topology built and every face recomputed in the net's mode with
// refitting; then the progress object out of the net and the flag restored.
void buildTopologyAndFit(TD::CSurfaceNet &net, CProgress *progress);

// The multi-patch run: the progress object into the net, the face geometry recomputed with the
// draft flag cleared, the global seam matching, the busy flag cleared, the progress object out.
void multiPatchRun(TD::CSurfaceNet &net, CProgress *progress);

// What the iteration line shows.
struct CIterationFigures {
    int sweep = 0;       // the net's sweep counter
    int sweepLimit = 0;  // the net's sweep limit
    int iterations = 0;  // the matcher's iteration count
    double positionalPercent = 0;
    double tangentialPercent = 0;
    double maxAngleDegrees = 0;
};

// The figures of the net's matching at this moment (zero matcher figures without a matcher).
CIterationFigures iterationFiguresOf(const TD::CSurfaceNet &net);

// "Iter ((%02i/%02i),%02i) Position %2.2f%%, Tangency %2.2f%%, Max = %2.2f degree\n".
std::string iterationLine(const CIterationFigures &figures);
