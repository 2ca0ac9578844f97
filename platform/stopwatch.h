#pragma once
// Stopwatches, the global stopwatch and the two debug streams of the numerics.
//
// TimerInterface keeps the start/stop bookkeeping; StopUhr reads the
// high-resolution performance counter (or, without one, the run-time clock) and,
// unless it is quiet, writes its message and the elapsed time on the console
// when it is destroyed.  Several start-stop intervals add up.

#include <fstream>
#include <iosfwd>

class TimerInterface {
public:
    TimerInterface(const char *message, bool quiet);
    virtual ~TimerInterface();

    // Starts a stopped timer (false when it already runs).
    virtual bool start();
    // Stops a running timer and adds the running interval (false when it is stopped).
    virtual bool stop();
    virtual bool startAgain();
    virtual bool stopAgain();
    // Ticks measured so far: the running interval plus the earlier intervals, never below 0.
    virtual double elapsedTicks() const = 0;
    virtual double elapsedMilliseconds() const = 0;
    // The current reading of the tick source.
    virtual double ticks() const = 0;
    // Ticks since the last start while running, else 0.
    virtual double ticksSinceStart() const = 0;
    virtual bool initialize();
    virtual bool isReady();

    // Restarts the measurement: start ticks now, nothing accumulated; the running
    // state does not change.
    bool reset();
    double elapsedSeconds() const { return elapsedMilliseconds() / 1000.0; }

    bool m_bRunning;
    bool m_bQuiet;
    const char *m_message;  // not copied: callers pass literals
    double m_start;
    double m_accumulated;
};

class StopUhr : public TimerInterface {
public:
    // startNow: running at once.  message: written in front of the report (may be
    // null).  quiet: no report when destroyed.
    explicit StopUhr(bool startNow = true, const char *message = nullptr, bool quiet = false);
    ~StopUhr() override;

    double elapsedTicks() const override;
    double elapsedMilliseconds() const override;
    double ticks() const override;
    double ticksSinceStart() const override;

    bool m_bHighResolution;
    double m_frequency;  // ticks per second
    double m_overhead;   // ticks between two successive counter reads

private:
    StopUhr(const StopUhr &) = delete;
    StopUhr &operator=(const StopUhr &) = delete;
};

// Writes the timer's report without a line end: the message and ": " when there
// is one, then "elapsed seconds = " s above 5 s, else "elapsed milliseconds = "
// ms above 0.01 ms, else "elapsed ticks=" ticks.
std::ostream &printTimer(std::ostream &stream, const TimerInterface &timer);

// Process-wide diagnostics.  The streams have no file until openDebugStreams is
// called (nothing in the system calls it), so what is written to them is dropped.
// The global stopwatch runs from load on and reports the program's lifetime when
// the program ends.
extern std::ofstream debugLog;
extern std::ofstream debugDump;
extern StopUhr globalStopwatch;
extern bool debugStreamsOpened;

// Opens debugLog and debugDump on the two files (truncating them), once per
// process; later calls do nothing.  Paths under "c:/tmp/" follow the debug-file
// rule of the platform.  A file that cannot be opened leaves its stream failed.
void openDebugStreams(const char *logFileName, const char *dumpFileName);
