#pragma once
// The steps the tool window runs on its surface net, shared by the window and the headless job:
// the judgement of a grid read, the topology command, the multi-patch run, the seam matcher's
// iteration line and the seam figures at the end of a run.
//
// Both runs take a progress object and hand it to the net for their time; they never delete it
// (the window's own progress object lives on, the job's is its own).

#include <string>
#include <vector>

class CCoEdge;
class CProgress;
namespace TD {
class CSurfaceNet;
}

// Whether the net takes what its last readGrid (which answered `read`) gave it.  Not when the
// file could not be read, gave no poly-line of two or more points, or the reading ended early
// or dropped data on the way; lines passed over (comments, unknown words) are no reason.  A
// refusal comes with its line: "failed to read the grid." and, when the reader noted one, the
// place where it stopped making sense of the file (" At line 3: expected ..., found ....").
bool gridReadTaken(const TD::CSurfaceNet &net, bool read, std::string &refusal);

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

// The positional (G0) and tangential (G1, degrees) figures of the seams with a surface on both
// sides, sampled anew: the seams, their sample pairs, max and mean (0 without any).
struct CSeamFigures {
    int seams = 0;
    int samplePairs = 0;
    double g0Max = 0, g0Mean = 0;
    double g1Max = 0, g1Mean = 0;
};
CSeamFigures seamFiguresOf(const std::vector<CCoEdge *> &seams);
// The same of every seam of the net.
CSeamFigures seamFiguresOf(const TD::CSurfaceNet &net);

// "G0: max = %.5f, mean = %.5f (gap tolerance %g)" and
// "G1: max = %.4f degree, mean = %.4f degree (angle tolerance %g degree)", no line end; with
// inUserLanguage in the user's language (German, English or Spanish, as the tool window's texts).
std::string g0FiguresLine(const CSeamFigures &figures, double gapTolerance, bool inUserLanguage = false);
std::string g1FiguresLine(const CSeamFigures &figures, double angleTolerance, bool inUserLanguage = false);
