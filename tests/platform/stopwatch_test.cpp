/*
 * Tests StopUhr with a tick source the test controls, and the process-wide debug streams and
 * global stopwatch. FakeCounter installs readFakeTicks at a million ticks per second, so time
 * moves only when fakeTicks is changed, and TearDown restores the default counter. The
 * constructor's first argument starts the watch, the second is an optional message prefix, and the
 * third makes it quiet. A watch that is not quiet prints one elapsed line when destroyed, with the
 * line's form chosen by thresholds. printTimer writes the same text to any stream.
 */
#include "platform/stopwatch.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/perf_counter.h"
#include "support/debug_dir.h"
#include "support/bounded_wait.h"

namespace fs = std::filesystem;

namespace {

// This count is shared by both readers below and by whichever one is installed.
std::atomic<std::int64_t> fakeTicks{0};
std::int64_t readFakeTicks() { return fakeTicks.load(); }
// Each read advances the count by 3 and returns the new value, so two consecutive reads differ by
// 3.
std::int64_t readStepping() { return fakeTicks += 3; }

// A counter of one million ticks per second that moves only when the test says so.
class FakeCounter : public ::testing::Test {
protected:
    // The shared count is reset, so each test starts from the same reading whatever earlier tests
    // added.
    void SetUp() override {
        fakeTicks = 1000;
        Platform::setPerformanceCounterSource(readFakeTicks, 1000000);
    }
    void TearDown() override { Platform::setPerformanceCounterSource(nullptr, 0); }
};

}  // namespace

// At a million ticks per second, up to 10 ticks (0.01 ms) prints raw ticks. From 11 ticks up to
// exactly 5 s prints milliseconds, and above 5 s prints seconds. A message is put in front as
// "message: ".
TEST_F(FakeCounter, ReportFormsAppearAtTheirStrictThresholds) {
    struct Case {
        std::int64_t ticks;
        const char *message;
        const char *expected;
    } cases[] = {
        {0, nullptr, "elapsed ticks=0\n"},
        {10, nullptr, "elapsed ticks=10\n"},  // exactly 0.01 ms
        {11, nullptr, "elapsed milliseconds = 0.011\n"},
        {5000000, "fit", "fit: elapsed milliseconds = 5000\n"},  // exactly 5 s
        {5000001, nullptr, "elapsed seconds = 5\n"},
        {12500000, "select", "select: elapsed seconds = 12.5\n"},
    };
    for (const Case &c : cases) {
        testing::internal::CaptureStdout();
        {
            StopUhr watch(true, c.message, false);
            EXPECT_TRUE(watch.m_bHighResolution);
            EXPECT_EQ(watch.m_frequency, 1000000.0);
            // The counter does not move between reads here, so the measured overhead is zero.
            EXPECT_EQ(watch.m_overhead, 0.0);
            // The ticks are added inside the scope; the line is printed by the destructor when the
            // scope ends.
            fakeTicks += c.ticks;
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected) << c.ticks;
    }
}

TEST_F(FakeCounter, AStoppedWatchReportsExactlyItsAccumulatedTime) {
    testing::internal::CaptureStdout();
    {
        StopUhr watch(false, nullptr, false);
        EXPECT_FALSE(watch.m_bRunning);
        EXPECT_EQ(watch.elapsedTicks(), 0.0);
        EXPECT_TRUE(watch.start());
        // Starting a running watch, or stopping a stopped one, returns false and changes nothing.
        EXPECT_FALSE(watch.start());
        fakeTicks += 250;
        EXPECT_TRUE(watch.stop());
        EXPECT_FALSE(watch.stop());
        // Ticks that pass while the watch is stopped are not counted.
        fakeTicks += 1000000000;
        EXPECT_EQ(watch.elapsedTicks(), 250.0);
        EXPECT_EQ(watch.elapsedMilliseconds(), 0.25);
        // Intervals add up.
        EXPECT_TRUE(watch.startAgain());
        fakeTicks += 100;
        EXPECT_EQ(watch.elapsedTicks(), 350.0);
        EXPECT_TRUE(watch.stopAgain());
        fakeTicks += 777;
        EXPECT_EQ(watch.elapsedTicks(), 350.0);
    }
    // 350 ticks is above the 10-tick threshold, so the report is 0.35 ms.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "elapsed milliseconds = 0.35\n");

    testing::internal::CaptureStdout();
    { StopUhr never(false); }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "elapsed ticks=0\n");
}

TEST_F(FakeCounter, ResetQuietWatchesAndPrintTimer) {
    testing::internal::CaptureStdout();
    {
        StopUhr quiet(true, "q", true);
        fakeTicks += 2000;
        std::ostringstream s;
        // printTimer returns the stream, so "|" chains after it, and it writes no newline. 2000
        // ticks give 2 ms.
        printTimer(s, quiet) << "|";
        EXPECT_EQ(s.str(), "q: elapsed milliseconds = 2|");
        fakeTicks += 6000000;
        s.str("");
        printTimer(s, quiet);
        // 2000 + 6,000,000 ticks is above 5 s, so the report is in seconds: 6.002.
        EXPECT_EQ(s.str(), "q: elapsed seconds = 6.002");
        EXPECT_EQ(quiet.elapsedSeconds(), 6.002);
        // reset on a running watch zeroes it and keeps it running.
        EXPECT_TRUE(quiet.reset());
        EXPECT_TRUE(quiet.m_bRunning);
        fakeTicks += 5;
        EXPECT_EQ(quiet.elapsedTicks(), 5.0);
        quiet.stop();
        // reset on a stopped watch leaves it stopped at zero.
        quiet.reset();
        EXPECT_FALSE(quiet.m_bRunning);
        EXPECT_EQ(quiet.elapsedTicks(), 0.0);
        EXPECT_TRUE(quiet.initialize());
        EXPECT_TRUE(quiet.isReady());
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Stopwatch, OverheadIsSubtractedButNeverGivesNegativeTime) {
    fakeTicks = 0;
    Platform::setPerformanceCounterSource(readStepping, 1000000);
    {
        StopUhr watch(true, nullptr, true);
        // With readStepping, each read is 3 ticks after the one before it, so the watch measures
        // an overhead of 3.
        EXPECT_EQ(watch.m_overhead, 3.0);
        // From here on the counter moves only when the test moves it.
        Platform::setPerformanceCounterSource(readFakeTicks, 1000000);
        // The 3-tick overhead is subtracted and the result is clamped at zero. Raw 0 gives -3, raw
        // 2 gives -1, and both show 0; raw 4 gives 1.
        EXPECT_EQ(watch.elapsedTicks(), 0.0);  // -3 ticks
        fakeTicks += 2;
        EXPECT_EQ(watch.elapsedTicks(), 0.0);  // -1 tick
        fakeTicks += 2;
        EXPECT_EQ(watch.elapsedTicks(), 1.0);
        watch.stop();
        fakeTicks += 50;
        EXPECT_EQ(watch.elapsedTicks(), 1.0);
    }
    Platform::setPerformanceCounterSource(nullptr, 0);
}

TEST(Stopwatch, WithoutACounterTheClockCountsClocksPerSecond) {
    // A zero frequency means there is no high-resolution counter, so the watch falls back to
    // std::clock at CLOCKS_PER_SEC.
    Platform::setPerformanceCounterSource(readFakeTicks, 0);
    {
        StopUhr watch(true, nullptr, true);
        EXPECT_FALSE(watch.m_bHighResolution);
        EXPECT_EQ(watch.m_frequency, static_cast<double>(CLOCKS_PER_SEC));
        EXPECT_EQ(watch.m_overhead, 0.0);
        const std::clock_t begin = std::clock();
        // The loop busy-waits rather than sleeps, because std::clock counts processor time. It
        // waits 1/50 s, about 20 ms, and the bounds of 15 ms and 2 s leave slack.
        while (std::clock() - begin < CLOCKS_PER_SEC / 50) {
        }
        EXPECT_GT(watch.elapsedMilliseconds(), 15.0);
        EXPECT_LT(watch.elapsedMilliseconds(), 2000.0);
    }
    Platform::setPerformanceCounterSource(nullptr, 0);
}

// ---------------------------------------------------------------------------
// Process-wide objects

TEST(DebugStreams, UnopenedStreamsCreateNoFile) {
    const debugdir::ScratchDir scratch("unopened_streams");
    const fs::path dir = scratch.path;
    debugdir::DebugDirGuard guard(dir.c_str());
    // The streams must not have been opened yet in this process. Writes to unopened streams go
    // nowhere, and the folder stays empty.
    ASSERT_FALSE(debugStreamsOpened);
    debugLog << "paramFromBase " << 12.5 << std::endl;
    debugDump << "GeoObject Begin" << std::endl;
    EXPECT_FALSE(debugLog.is_open());
    EXPECT_FALSE(debugDump.is_open());
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove_all(dir);
}

TEST(DebugStreams, OpenOnlyOnce) {
    const debugdir::ScratchDir scratch("opened_streams");
    const fs::path dir = scratch.path;
    debugdir::DebugDirGuard guard(dir.c_str());
    openDebugStreams("c:/tmp/first.log", "c:/tmp/first.dump");
    EXPECT_TRUE(debugStreamsOpened);
    // Only the first call opens the streams; the second is ignored, so its file names never
    // appear.
    openDebugStreams("c:/tmp/second.log", "c:/tmp/second.dump");
    debugLog << "line" << std::endl;
    debugDump << "dump" << std::endl;
    EXPECT_TRUE(fs::exists(dir / "first.log"));
    EXPECT_TRUE(fs::exists(dir / "first.dump"));
    EXPECT_FALSE(fs::exists(dir / "second.log"));
    std::ifstream in(dir / "first.log");
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "line");
    // The streams are closed before the folder is removed.
    debugLog.close();
    debugDump.close();
    fs::remove_all(dir);
}

TEST(GlobalStopwatch, RunsFromLoadAndReportsWithoutMessage) {
    // The global watch runs from program load, is not quiet and has no message, so it will report
    // at exit.
    EXPECT_TRUE(globalStopwatch.m_bRunning);
    EXPECT_FALSE(globalStopwatch.m_bQuiet);
    EXPECT_EQ(globalStopwatch.m_message, nullptr);
    EXPECT_GT(globalStopwatch.elapsedTicks(), 0.0);
}

TEST(GlobalStopwatch, AProgramWritesOneElapsedLineAtExit) {
    char path[] = "/tmp/velmora_exit_line_XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    // Flushing before fork stops buffered parent output from being written a second time by the
    // child.
    std::cout.flush();
    std::fflush(stdout);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child ends like any program: its static objects are destroyed.
        ::dup2(fd, 1);
        std::exit(0);
    }
    int status = 0;
    // The file is closed, read and unlinked before the assertion, so it is removed even when the
    // child had to be killed.
    const bool ended = testwait::waitForChild(child, std::chrono::minutes(1), status);
    ::close(fd);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    ::unlink(path);
    ASSERT_TRUE(ended) << "the forked child did not end within a minute: killed";
    const std::string out = text.str();
    std::string number;
    // Any of the three report forms is accepted, because the child's running time decides which
    // one is printed.
    for (const char *form : {"elapsed seconds = ", "elapsed milliseconds = ", "elapsed ticks="}) {
        if (out.compare(0, std::string(form).size(), form) == 0)
            number = out.substr(std::string(form).size());
    }
    ASSERT_FALSE(number.empty()) << out;
    ASSERT_EQ(number.back(), '\n') << out;
    number.pop_back();
    EXPECT_EQ(number.find('\n'), std::string::npos) << "one line only: " << out;
    char *end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    // strtod must consume the whole remaining text, proving the number is all that follows the
    // prefix.
    EXPECT_EQ(*end, '\0') << out;
    EXPECT_GT(value, 0.0) << out;
}
