// The main job gives the same answer on every run: the same report and the same IGES entities,
// whatever the worker count of the sparse products and however the heap was laid out before.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/main_job.h"
#include "app_fixture.h"
#include "iges_check.h"
#include "numerics/sparse_solvers.h"
#include "support/sample_net.h"
#include "support/capture_output.h"

namespace {

// What must repeat of one run: the report block (elapsed-time lines aside) and the directory
// and parameter sections of the IGES file (the global section carries the time of writing).
struct RunImage {
    int exitCode = -1;
    std::string report;
    std::string directory;
    std::string parameters;
};

// Faces are named by a process-wide creation number: a second run in the same process names
// its faces with later numbers.  They are given relative to the run's first face here.
std::string reportBlock(const std::string &out)
{
    std::vector<std::string> lines = apptest::reportLines(out);
    int first = -1;
    for (const std::string &line : lines)
        if (line.rfind("Face ", 0) == 0) {
            const int number = std::atoi(line.c_str() + 5);
            first = first < 0 || number < first ? number : first;
        }
    std::string block;
    for (std::string &line : lines) {
        if (line.rfind("Face ", 0) == 0) {
            const std::size_t colon = line.find(':');
            line = "Face +" + std::to_string(std::atoi(line.c_str() + 5) - first) + line.substr(colon);
        }
        block += line + "\n";
    }
    return block;
}

// The lines of one IGES section (the letter in column 73).
std::string section(const std::string &text, char letter)
{
    std::istringstream in(text);
    std::string lines;
    for (std::string line; std::getline(in, line);)
        if (line.size() >= 73 && line[72] == letter)
            lines += line + "\n";
    return lines;
}

RunImage imageOf(int exitCode, const std::string &out, const std::string &igesPath)
{
    RunImage image;
    image.exitCode = exitCode;
    image.report = reportBlock(out);
    const std::string text = apptest::readFile(igesPath);
    image.directory = section(text, 'D');
    image.parameters = section(text, 'P');
    return image;
}

// Blocks of varying sizes allocated before a run and freed after it: the run's own objects land
// at other addresses, in another relative order, than in the run before.
class HeapShuffle {
public:
    explicit HeapShuffle(unsigned seed)
    {
        unsigned s = seed * 2654435761u + 12345u;
        for (int k = 0; k < 2000; ++k) {
            s = s * 1103515245u + 12345u;
            blocks.emplace_back(new char[16 + (s >> 8) % 4096]);
        }
        // Every other block goes again, so that later allocations fill holes of many sizes.
        for (std::size_t k = 0; k < blocks.size(); k += 2)
            blocks[k].reset();
    }

private:
    std::vector<std::unique_ptr<char[]>> blocks;
};

void expectSameRun(const RunImage &a, const RunImage &b, const std::string &what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(a.exitCode, b.exitCode);
    EXPECT_EQ(a.report, b.report);
    EXPECT_EQ(a.directory, b.directory);
    EXPECT_EQ(a.parameters, b.parameters);
}

}  // namespace

TEST(RepeatableRun, HalfCylinderInProcessAndInChild)
{
    const apptest::TempFolder folder("repeatable_cylinder");
    ASSERT_TRUE(samplenet::writeHalfCylinderSample(folder.file("cylinder.stl"), folder.file("cylinder.grid")));
    const std::string output = folder.file("cylinder.igs");
    const std::string mesh = folder.file("cylinder.stl"), grid = folder.file("cylinder.grid");

    // Three runs in this process, each with another worker count and another heap layout.
    std::vector<RunImage> runs;
    const int workers[] = {1, 2, 8};
    for (int k = 0; k < 3; ++k) {
        HeapShuffle shuffle(static_cast<unsigned>(k + 1));
        setSparseWorkerCountForTesting(workers[k]);
        const char *argv[] = {"velmora", mesh.c_str(), grid.c_str(), output.c_str()};
        const CCommandLine line = parseCommandLine(4, argv);
        ASSERT_EQ(line.action, CCommandLine::Run);
        int code = -1;
        const std::string out = testsupport::captureStdout([&] { code = runMainJob(line); });
        runs.push_back(imageOf(code, out, output));
    }
    setSparseWorkerCountForTesting(0);
    ASSERT_EQ(runs[0].exitCode, exitWritten);
    ASSERT_NE(runs[0].report, "");
    ASSERT_NE(runs[0].parameters, "");
    expectSameRun(runs[0], runs[1], "two workers against one");
    expectSameRun(runs[0], runs[2], "eight workers against one");

    // The program itself: another process, another heap, the machine's own worker count.  Under
    // the address sanitizer a small quarantine makes freed blocks come back soon, so that the
    // child's objects lie in another order than this process's.
    const char *given = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions = given ? given : "";
    setenv("ASAN_OPTIONS", (asanOptions + (asanOptions.empty() ? "" : ":") + "quarantine_size_mb=1").c_str(), 1);
    const apptest::RunResult child = apptest::runVelmora(folder, {mesh, grid, output});
    if (given)
        setenv("ASAN_OPTIONS", asanOptions.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
    expectSameRun(runs[0], imageOf(child.exitCode, child.out, output), "the program against this process");
}

namespace {

// Standard output with the parts that depend on the clock or on addresses taken out (elapsed
// times, the progress lines' remaining time, addresses in object lines) and face numbers given
// relative to the run's first face.
std::string steadyText(const std::string &out)
{
    int first = -1;
    for (std::size_t at = out.find("Face "); at != std::string::npos; at = out.find("Face ", at + 1)) {
        const int number = std::atoi(out.c_str() + at + 5);
        if (number > 0)
            first = first < 0 || number < first ? number : first;
    }
    std::istringstream in(out);
    std::string text;
    for (std::string line; std::getline(in, line);) {
        if (line.find("elapsed") != std::string::npos || line.find("finish in") != std::string::npos)
            line = "(timed)";
        const std::size_t at = line.rfind(" at");
        if (at != std::string::npos && at + 3 < line.size() &&
            line.find_first_not_of("0123456789", at + 3) == std::string::npos)
            line = line.substr(0, at) + " at (address)";
        std::string renumbered;
        std::size_t from = 0;
        for (std::size_t face = line.find("Face "); face != std::string::npos; face = line.find("Face ", from)) {
            std::size_t end = face + 5;
            while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])))
                ++end;
            renumbered += line.substr(from, face + 5 - from);
            if (end > face + 5)
                renumbered += "+" + std::to_string(std::atoi(line.c_str() + face + 5) - first);
            from = end;
        }
        text += renumbered + line.substr(from) + "\n";
    }
    return text;
}

}  // namespace

// The faces' fits run side by side on the worker threads: the wavy sheet's 12 faces give the
// same standard output, line for line, and the same IGES entities with one thread and with
// several.
TEST(RepeatableRun, FaceFitsOnOneAndOnSeveralThreads)
{
    const apptest::TempFolder folder("repeatable_threads");
    const std::string mesh = folder.file("wave.stl"), grid = folder.file("wave.grid");
    ASSERT_TRUE(samplenet::writeShapeStl(mesh, samplenet::wavySheet(), 40, 40));
    ASSERT_TRUE(samplenet::writeShapeGrid(grid, samplenet::wavySheet(), {-10.0, -4.0, 2.0, 8.0},
                                          {-10.0, -5.0, 0.0, 5.0, 10.0}, 6, 6));
    const std::string output = folder.file("wave.igs");
    struct Run {
        int code = -1;
        std::string text;
        std::string directory;
        std::string parameters;
    };
    std::vector<Run> runs;
    for (int workers : {1, 4}) {
        setSparseWorkerCountForTesting(workers);
        const char *argv[] = {"velmora", mesh.c_str(), grid.c_str(), output.c_str()};
        const CCommandLine line = parseCommandLine(4, argv);
        Run run;
        const std::string out = testsupport::captureStdout([&] { run.code = runMainJob(line); });
        run.text = steadyText(out);
        const std::string iges = apptest::readFile(output);
        run.directory = section(iges, 'D');
        run.parameters = section(iges, 'P');
        runs.push_back(run);
    }
    setSparseWorkerCountForTesting(0);
    ASSERT_EQ(runs[0].code, exitWritten);
    ASSERT_NE(runs[0].parameters, "");
    for (std::size_t k = 1; k < runs.size(); ++k) {
        SCOPED_TRACE("four threads against one");
        EXPECT_EQ(runs[k].code, runs[0].code);
        EXPECT_EQ(runs[k].text, runs[0].text);
        EXPECT_EQ(runs[k].directory, runs[0].directory);
        EXPECT_EQ(runs[k].parameters, runs[0].parameters);
    }
}
