// The velmora program stopped by a signal while it works: exit 128 + the signal's number, one
// line on standard error, nothing written and an existing output left byte for byte.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app_fixture.h"
#include "support/sample_net.h"

using apptest::exists;
using apptest::readFile;

namespace {

struct StoppedRun {
    int exitCode = -1;      // -1 when the program did not exit by itself
    bool sawCue = false;    // the cue appeared before the signal went out
    double secondsAfterSignal = 0;
    std::string out, err;
};

// Starts velmora in the folder, waits until its standard output holds `cue`, sends the signal
// and waits for the end (at most a few minutes: then it is killed and the result says so).
StoppedRun runAndSignal(const apptest::TempFolder &folder, const std::vector<std::string> &arguments,
                        const std::string &cue, int signalNumber)
{
    const std::string outPath = folder.file(".stdout"), errPath = folder.file(".stderr");
    const std::string program = apptest::programPath();
    StoppedRun run;
    // No output of an earlier run may pass for the cue.
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.path.c_str()) != 0)
            _exit(120);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(121);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(program.c_str()));
        for (const std::string &a : arguments)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(122);
    }
    if (pid < 0)
        return run;

    using Clock = std::chrono::steady_clock;
    const auto limit = Clock::now() + std::chrono::minutes(4);
    int status = 0;
    bool ended = false;
    while (Clock::now() < limit) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        if (readFile(outPath).find(cue) != std::string::npos) {
            run.sawCue = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const auto sent = Clock::now();
    if (!ended) {
        if (run.sawCue)
            kill(pid, signalNumber);
        while (!ended && Clock::now() < limit + std::chrono::minutes(1)) {
            if (waitpid(pid, &status, WNOHANG) == pid)
                ended = true;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    run.secondsAfterSignal = std::chrono::duration<double>(Clock::now() - sent).count();
    run.exitCode = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

}  // namespace

// While the faces are fitted and while the seams are matched: the fit or the matcher ends at its
// next look at the request, the job goes no further and writes nothing.
TEST(Program, SignalEndsTheJobWithoutOutput)
{
    const apptest::TempFolder folder("program_signal");
    const std::string mesh = folder.file("cylinder.stl"), grid = folder.file("cylinder.grid");
    // The half cylinder under a 6 x 6 net: 25 faces keep the fitting busy for several rounds of
    // the worker pool after the first face is counted, so the signal reaches it while it fits.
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
        const StoppedRun run = runAndSignal(folder, {mesh, grid, output}, c.cue, c.signalNumber);
        ASSERT_TRUE(run.sawCue) << run.out.substr(run.out.size() > 2000 ? run.out.size() - 2000 : 0) << run.err;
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
