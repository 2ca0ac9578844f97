#pragma once
// Interrupt (SIGINT) and termination (SIGTERM) of a running job.  While a CJobSignals object
// lives, either signal only records the request and ends a running patch fit at its next check;
// the job polls the request through its progress objects (the geometry pass and the matcher stop
// there) and between its phases, and ends without writing anything.  A second signal ends the
// program at once.

#include <chrono>

#include "numerics/progress.h"

class CJobSignals {
public:
    // Installs the handlers and clears the request.
    CJobSignals();
    // The handlers that were there before come back.
    ~CJobSignals();

    // The signal number of the request, 0 for none.
    static int received();

    CJobSignals(const CJobSignals &) = delete;
    CJobSignals &operator=(const CJobSignals &) = delete;
};

// The exit code of a job ended by the signal: 128 + its number (130 for an interrupt).
int signalExitCode(int signalNumber);

// For the tests of the signal handling, not for users (the help leaves it out): with the
// environment variable VELMORA_HOLD_PHASE naming `phase` ("fitting" or "matching"), the job
// waits here until a signal has been received (at most `limit`, so that a job whose signaller
// went away still ends), so that a signal sent when the job's line for that phase appears
// reaches the job in that phase on any machine.  It holds once in the program's life: later
// calls, and calls without the variable or for another phase, return at once.  Whether it held.
bool holdPhaseUntilSignalled(const char *phase, std::chrono::milliseconds limit = std::chrono::minutes(3));

// A console progress object that also reports an abort once a signal has been received.
// On a terminal its progress line rewrites itself in place; in a pipe or a file every line stays.
// With a phase, each progress line it writes is followed by holdPhaseUntilSignalled(phase).
class CJobProgress : public CSimpleProgress {
public:
    explicit CJobProgress(const char *phase = nullptr);
    bool isAborted() override;
    void step(int n) override;

private:
    const char *const phase;
};
