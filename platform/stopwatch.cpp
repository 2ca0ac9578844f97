/*
 * Measures elapsed time by adding up start-stop intervals of a tick source, and defines the
 * process's debug streams and global stopwatch. TimerInterface keeps the running flag, the start
 * reading and the accumulated ticks. StopUhr takes its ticks from the performance counter or
 * std::clock, with a frequency that turns them into milliseconds, and reports when it is
 * destroyed. openDebugStreams is the one place that attaches the debug streams to files.
 */
#include "platform/stopwatch.h"

#include <cstdint>
#include <ctime>
#include <iostream>

#include "platform/debug_file.h"
#include "platform/perf_counter.h"

TimerInterface::TimerInterface(const char *message, bool quiet)
    : m_bRunning(false), m_bQuiet(quiet), m_message(message), m_start(0.0), m_accumulated(0.0) {
    // The qualified call runs the base version; during base construction a derived override would
    // not be reached in any case.
    TimerInterface::initialize();
}

TimerInterface::~TimerInterface() {}

bool TimerInterface::start() {
    if (m_bRunning)
        return false;
    m_start = ticks();
    m_bRunning = true;
    return true;
}

bool TimerInterface::stop() {
    if (!m_bRunning)
        return false;
    // The interval since start, already reduced by the read overhead, is added to the earlier
    // intervals.
    m_accumulated += ticksSinceStart();
    m_bRunning = false;
    return true;
}

bool TimerInterface::startAgain() { return start(); }

bool TimerInterface::stopAgain() { return stop(); }

bool TimerInterface::initialize() { return true; }

bool TimerInterface::isReady() { return true; }

bool TimerInterface::reset() {
    m_start = ticks();
    m_accumulated = 0.0;
    return true;
}

StopUhr::StopUhr(bool startNow, const char *message, bool quiet)
    : TimerInterface(message, quiet), m_bHighResolution(false), m_frequency(1000.0), m_overhead(0.0) {
    std::int64_t frequency = 0;
    // A counter that answers true with a frequency of 0 still counts as absent, so m_frequency
    // never becomes 0 and elapsedMilliseconds never divides by it.
    m_bHighResolution = Platform::queryPerformanceFrequency(&frequency) && frequency > 0;
    if (m_bHighResolution) {
        m_frequency = static_cast<double>(frequency);
        std::int64_t first = 0, second = 0;
        Platform::queryPerformanceCounter(&first);
        Platform::queryPerformanceCounter(&second);
        // Two back-to-back reads measure the cost of one read, which ticksSinceStart then takes
        // off each running interval; with a 1e9 Hz clock and reads 40 ns apart, m_overhead is 40.
        m_overhead = static_cast<double>(second - first);
    } else {
        // The run-time clock counts CLOCKS_PER_SEC ticks per second.
        m_frequency = static_cast<double>(CLOCKS_PER_SEC);
    }
    m_start = ticks();
    m_accumulated = 0.0;
    // The start reading is taken last so that the constructor's own work is not counted;
    // m_bRunning is still false here from the base constructor.
    if (startNow && !m_bRunning) {
        m_start = ticks();
        m_bRunning = true;
    }
}

StopUhr::~StopUhr() {
    if (m_bQuiet)
        return;
    std::ostream &out = std::cout;
    if (m_message != nullptr)
        out << m_message << ": ";
    // Picks the coarsest readable unit: 7.2 s prints seconds, 3 ms prints milliseconds, and
    // anything up to 0.01 ms prints the raw tick count.
    if (elapsedMilliseconds() * 0.001 > 5)
        out << "elapsed seconds = " << elapsedMilliseconds() * 0.001;
    else if (elapsedMilliseconds() > 0.01)
        out << "elapsed milliseconds = " << elapsedMilliseconds();
    else
        out << "elapsed ticks=" << elapsedTicks();
    out << std::endl;
}

double StopUhr::elapsedTicks() const {
    // Subtracting the overhead can make a very short interval negative, hence the clamp at 0.
    const double t = ticksSinceStart() + m_accumulated;
    return t > 0 ? t : 0.0;
}

double StopUhr::elapsedMilliseconds() const { return elapsedTicks() / m_frequency * 1000.0; }

double StopUhr::ticks() const {
    if (m_bHighResolution) {
        std::int64_t count = 0;
        Platform::queryPerformanceCounter(&count);
        return static_cast<double>(count);
    }
    return static_cast<double>(std::clock());
}

double StopUhr::ticksSinceStart() const {
    if (!m_bRunning)
        return 0.0;
    // m_start is a raw reading, so the overhead comes off here, once per interval.
    return ticks() - m_start - m_overhead;
}

std::ostream &printTimer(std::ostream &stream, const TimerInterface &timer) {
    if (timer.m_message != nullptr)
        stream << timer.m_message << ": ";
    if (timer.elapsedSeconds() > 5)
        stream << "elapsed seconds = " << timer.elapsedSeconds();
    else if (timer.elapsedMilliseconds() > 0.01)
        stream << "elapsed milliseconds = " << timer.elapsedMilliseconds();
    else
        stream << "elapsed ticks=" << timer.elapsedTicks();
    return stream;
}

// The process-wide diagnostics.  They are constructed in this order and destroyed
// in the reverse one: the global stopwatch goes first and writes the program's
// lifetime while the streams still exist.
std::ofstream debugLog;
std::ofstream debugDump;
StopUhr globalStopwatch(true, nullptr, false);
bool debugStreamsOpened = false;

void openDebugStreams(const char *logFileName, const char *dumpFileName) {
    // The flag is set before the files are tried, so a failed open is not retried by a later call.
    if (debugStreamsOpened)
        return;
    debugStreamsOpened = true;
    // A null name or a failed open sets failbit, so later writes to that stream do nothing.
    if (logFileName == nullptr || !Platform::openDebugStream(debugLog, logFileName, std::ios_base::out | std::ios_base::trunc))
        debugLog.setstate(std::ios_base::failbit);
    if (dumpFileName == nullptr ||
        !Platform::openDebugStream(debugDump, dumpFileName, std::ios_base::out | std::ios_base::trunc))
        debugDump.setstate(std::ios_base::failbit);
}
