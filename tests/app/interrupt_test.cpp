// The velmora program stopped by a signal while it works: exit 128 + the signal's number, one
// line on standard error, nothing written and an existing output left byte for byte.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/job_signals.h"
#include "app_fixture.h"
#include "support/bounded_wait.h"
#include "support/sample_net.h"

using apptest::exists;
using apptest::readFile;

namespace {

struct StoppedRun {
    int exitCode = -1;      // -1 when the program did not exit by itself
    bool sawCue = false;    // the cue appeared before the signal went out
    bool ended = false;     // the program ended (by itself or by the signal) within the bounds
    double secondsAfterSignal = 0;
    std::string out, err;
};

// Starts velmora in the folder, held in `phase` (VELMORA_HOLD_PHASE: once the job has printed
// its line of that phase it waits there for a signal), waits until its standard output holds
// `cue`, sends the signal and waits for the end.  Each wait has a bound: the cue must come
// within a few minutes and the end within a minute of the signal, else the program is killed
// and the result says so.
StoppedRun runAndSignal(const apptest::TempFolder &folder, const std::vector<std::string> &arguments,
                        const std::string &phase, const std::string &cue, int signalNumber)
{
    const std::string outPath = folder.file(".stdout"), errPath = folder.file(".stderr");
    StoppedRun run;
    // No output of an earlier run may pass for the cue.
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    const pid_t pid = apptest::startVelmora(folder, arguments, outPath, errPath, {"VELMORA_HOLD_PHASE=" + phase});
    if (pid < 0)
        return run;

    using Clock = std::chrono::steady_clock;
    const auto limit = Clock::now() + std::chrono::minutes(4);
    int status = 0;
    while (Clock::now() < limit) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            run.ended = true;
            break;
        }
        if (readFile(outPath).find(cue) != std::string::npos) {
            run.sawCue = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto sent = Clock::now();
    if (!run.ended) {
        if (run.sawCue)
            kill(pid, signalNumber);
        run.ended = testwait::waitForChild(pid, std::chrono::minutes(1), status);
    }
    run.secondsAfterSignal = std::chrono::duration<double>(Clock::now() - sent).count();
    run.exitCode = run.ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

}  // namespace

// While the faces are fitted and while the seams are matched: the fit or the matcher ends at its
// next look at the request, the job goes no further and writes nothing.  The job is held in the
// phase until the signal comes, so the signal reaches that phase however fast the machine is.
TEST(Program, SignalEndsTheJobWithoutOutput)
{
    const apptest::TempFolder folder("program_signal");
    const std::string mesh = folder.file("cylinder.stl"), grid = folder.file("cylinder.grid");
    // The half cylinder under a 6 x 6 net: 25 faces, so that the first progress line of the fits
    // comes while most of them are still to be fitted.
    std::vector<double> angles, heights;
    for (int k = 0; k < 6; ++k) {
        angles.push_back((15.0 + 30.0 * k) * samplenet::kDegree);
        heights.push_back(2.0 + 5.2 * k);
    }
    ASSERT_TRUE(samplenet::writeShapeStl(mesh, samplenet::halfCylinder(), 64, 30));
    ASSERT_TRUE(samplenet::writeShapeGrid(grid, samplenet::halfCylinder(), angles, heights, 6, 6));
    const std::string output = folder.file("cylinder.igs");

    struct Case {
        const char *phase;
        std::string cue;  // what the program has printed when the signal goes out
        int signalNumber;
        int exitCode;
        const char *cause;
    };
    const Case cases[] = {
        {"fitting", "faces ", SIGINT, 130, "interrupted, nothing written"},
        {"fitting", "faces ", SIGTERM, 143, "terminated, nothing written"},
        {"matching", "Iter ((", SIGINT, 130, "interrupted, nothing written"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.phase) + " " + c.cause);
        apptest::writeFile(output, "the previous output\n");
        const StoppedRun run = runAndSignal(folder, {mesh, grid, output}, c.phase, c.cue, c.signalNumber);
        ASSERT_TRUE(run.sawCue) << run.out.substr(run.out.size() > 2000 ? run.out.size() - 2000 : 0) << run.err;
        ASSERT_TRUE(run.ended) << "velmora did not end within a minute of the signal: killed";
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        const apptest::RunResult lines{run.exitCode, run.out, run.err};
        ASSERT_EQ(lines.errLines().size(), 1u) << run.err;
        EXPECT_EQ(lines.errLines()[0], "velmora: " + output + ": " + c.cause);
        EXPECT_EQ(readFile(output), "the previous output\n");
        EXPECT_FALSE(exists(output + ".part"));
        EXPECT_EQ(run.out.find("Velmora report"), std::string::npos);
        // The job stops at the phase it was in, well before a whole run would end.
        if (c.cue == "faces ") {
            EXPECT_EQ(run.out.find("Iter (("), std::string::npos);
        }
        EXPECT_LT(run.secondsAfterSignal, 30.0);
    }
}

// The hold for the signal tests comes once: a job whose signal never comes goes on after one
// wait instead of waiting again at every progress line of the phase.
TEST(Program, HeldPhaseHoldsOnce)
{
    setenv("VELMORA_HOLD_PHASE", "fitting", 1);
    EXPECT_FALSE(holdPhaseUntilSignalled("matching", std::chrono::milliseconds(1)));
    EXPECT_FALSE(holdPhaseUntilSignalled(nullptr, std::chrono::milliseconds(1)));
    // The first line of the phase may hold (no signal comes: it ends at its limit) ...
    holdPhaseUntilSignalled("fitting", std::chrono::milliseconds(1));
    // ... every later one goes on at once.
    for (int line = 0; line < 3; ++line)
        EXPECT_FALSE(holdPhaseUntilSignalled("fitting", std::chrono::milliseconds(1)));
    unsetenv("VELMORA_HOLD_PHASE");
}
