// The debug files of the minimisers: "cg.log" (CConjugateGradient::minimize),
// "cg.out" (minimizeCG) and "g.txt" (checkGradient) go to $VELMORA_DEBUG_DIR and
// nowhere when it is unset.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "numerics/conjugate_gradient.h"
#include "numerics/minimize_cg.h"
#include "tests/numerics/cg_test_functions.h"

namespace {

// Lists the names in dir other than "." and ".."; a directory that cannot be opened gives an empty
// list.
std::vector<std::string> filesIn(const std::string &dir) {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(d);
    }
    return names;
}

// A missing file gives no lines; a last line without a newline still counts, which the tests rely
// on where one run's text joins the next.
std::vector<std::string> linesOf(const std::string &path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// The whole file as one string, empty when the file is missing.
std::string contentOf(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Each test gets its own fresh directory as VELMORA_DEBUG_DIR; TearDown empties and removes it and
// puts back the variable's earlier value or its absence.
class CGDebugFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/velmora_cg_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        const char *old = std::getenv("VELMORA_DEBUG_DIR");
        hadOld = old != nullptr;
        if (hadOld)
            oldValue = old;
        setenv("VELMORA_DEBUG_DIR", dir.c_str(), 1);
    }
    void TearDown() override {
        // rmdir only removes an empty directory, so the files go first; subdirectories are not
        // handled.
        for (const std::string &name : filesIn(dir))
            unlink((dir + "/" + name).c_str());
        rmdir(dir.c_str());
        if (hadOld)
            setenv("VELMORA_DEBUG_DIR", oldValue.c_str(), 1);
        else
            unsetenv("VELMORA_DEBUG_DIR");
    }

    std::string dir;
    bool hadOld = false;
    std::string oldValue;
};

TestFunction square() {
    return oneDimensional([](double y) { return y * y; }, [](double y) { return 2 * y; });
}

// shouldRestart never allows a restart, which keeps the logged restart count at 1.
class NoRestartProblem : public FunctionProblem {
public:
    using FunctionProblem::FunctionProblem;
    bool shouldRestart(int) override { return false; }
};

// A log line "%3d %3d(%3d) %7g %7g %7g %7g %d d=%5g cg=%5g" of iteration k.
bool isIterationLine(const std::string &line, int k) {
    // used starts at -1 so a line that stops matching before %n, which sets it, fails the check;
    // %n adds nothing to the returned count of 10.
    int iteration = 0, nF = 0, nG = 0, since = 0, used = -1;
    double f, w, ratio, alpha, crit, fr;
    const int fields = std::sscanf(line.c_str(), "%3d %3d(%3d) %lf %lf %lf %lf %d d=%lf cg=%lf%n", &iteration, &nF,
                                   &nG, &f, &w, &ratio, &alpha, &since, &crit, &fr, &used);
    char head[16];
    // sscanf skips leading blanks, so the fixed prefix is compared separately: k = 2 needs the
    // line to begin with "  2 ".
    std::snprintf(head, sizeof head, "%3d ", k);
    // used equal to the length rejects any text after the cg= field.
    return fields == 10 && used == static_cast<int>(line.size()) && line.compare(0, 4, head) == 0 &&
           iteration == k && nG >= 1 && since >= 1;
}

TEST_F(CGDebugFiles, MinimizeAppendsItsLog) {
    const TestFunction fn = square();
    {
        // Zero gradient at the start: no iteration.
        FunctionProblem p(fn, true);
        Vector x(1);
        p.minimize(x, 10, 1);
    }
    // The final termination message has no newline, so "restarts = 1" joins it on one line.
    EXPECT_EQ(contentOf(dir + "/cg.log"),
              "CG start, maxiter=10\n"
              "terminated w<=0\n"
              "terminated g*g<1E-32\n"
              "terminated alpha too smallrestarts = 1\n");

    // A run stopped by its limit appends: a line per iteration, the limit line and
    // the restart count (1: shouldRestart never lets the test restart).
    const TestFunction rosen = rosenbrock(2);
    NoRestartProblem p(rosen, true);
    Vector x(2);
    x[0] = -1.2;
    x[1] = 1.0;
    p.minimize(x, 3, 1);
    const std::vector<std::string> lines = linesOf(dir + "/cg.log");
    // The first run left 4 lines; this one adds 6: the start line, three iteration lines, the
    // limit line and the restart count.
    ASSERT_EQ(lines.size(), 4u + 6u);
    EXPECT_EQ(lines[4], "CG start, maxiter=3");
    for (int k = 1; k <= 3; ++k)
        EXPECT_TRUE(isIterationLine(lines[4 + k], k)) << lines[4 + k];
    EXPECT_EQ(lines[8], "terminated m_iter>=maxiter");
    EXPECT_EQ(lines[9], "restarts = 1");

    // logEvery 0 or not below the limit writes nothing more.
    const std::string before = contentOf(dir + "/cg.log");
    // 0 turns logging off, and 3 and 4 are not below the limit of 3, so not even the start line is
    // written.
    for (int logEvery : {0, 3, 4}) {
        FunctionProblem q(rosen, true);
        x[0] = -1.2;
        x[1] = 1.0;
        q.minimize(x, 3, logEvery);
    }
    EXPECT_EQ(contentOf(dir + "/cg.log"), before);
    // These runs wrote only cg.log.
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"cg.log"});
}

TEST_F(CGDebugFiles, MinimizeCGAppendsItsTrace) {
    const TestFunction fn = square();
    activeFunction = &fn;
    Vector x(1);
    minimizeCG(functionObjective, nullptr, x, 1, 1, 10, nullptr, nullptr, 1, nullptr, nullptr, -std::sqrt(DBL_MAX));
    // Unlike cg.log, no restart count is appended, so the file ends inside the last termination
    // line.
    EXPECT_EQ(contentOf(dir + "/cg.out"),
              "CG start, maxiter=10\n"
              "terminated w<=0\n"
              "terminated g*g<1E-32\n"
              "terminated alpha too small");

    const TestFunction rosen = rosenbrock(2);
    activeFunction = &rosen;
    Vector y(2);
    y[0] = -1.2;
    y[1] = 1.0;
    // Interval 2 with limit 4 and the bracketing search: iteration lines only for iterations 2 and
    // 4.
    minimizeCG(functionObjective, nullptr, y, 2, 2, 4, nullptr, nullptr, 0, nullptr, nullptr, -std::sqrt(DBL_MAX));
    const std::vector<std::string> lines = linesOf(dir + "/cg.out");
    // 4 lines from the first run, with this run's start line joined to the 4th, then the two
    // iteration lines and the limit line.
    ASSERT_EQ(lines.size(), 4u + 3u);
    EXPECT_EQ(lines[3], "terminated alpha too smallCG start, maxiter=4");
    EXPECT_TRUE(isIterationLine(lines[4], 2)) << lines[4];
    EXPECT_TRUE(isIterationLine(lines[5], 4)) << lines[5];
    EXPECT_EQ(lines[6], "terminated count>=maxiter");

    // No trace when the interval is not below the limit.
    const std::string before = contentOf(dir + "/cg.out");
    y[0] = -1.2;
    y[1] = 1.0;
    // Interval 4 equals the limit of 4, so this run appends nothing.
    minimizeCG(functionObjective, nullptr, y, 2, 4, 4, nullptr, nullptr, 0, nullptr, nullptr, -std::sqrt(DBL_MAX));
    activeFunction = nullptr;
    EXPECT_EQ(contentOf(dir + "/cg.out"), before);
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"cg.out"});
}

TEST_F(CGDebugFiles, CheckGradientWritesGTxt) {
    const TestFunction fn = beale();
    FunctionProblem p(fn, true);
    Vector x(2);
    x[0] = 1.0;
    x[1] = 2.0;
    const Vector x0(x);
    // checkGradient also prints its table, which is captured here to compare with the file.
    testing::internal::CaptureStdout();
    p.checkGradient(x);
    const std::string console = testing::internal::GetCapturedStdout();
    const std::vector<std::string> lines = linesOf(dir + "/g.txt");
    // The header plus one line per variable of beale.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "g:finite versus g exact");
    // The same differences as checkGradient forms them.
    Vector exact(2);
    const double f0 = fn.f(x0, &exact);
    Vector probe(x0);
    for (int i = 0; i < 2; ++i) {
        probe[i] += p.m_fdStep;
        const double finite = (fn.f(probe, nullptr) - f0) / p.m_fdStep;
        probe[i] -= p.m_fdStep;
        std::ostringstream expected;
        expected << i << "\t" << finite << " \t" << exact[i] << "\t diff=" << finite - exact[i];
        EXPECT_EQ(lines[1 + i], expected.str());
        // The forward difference also has to agree with the exact gradient within a relative 1e-4.
        EXPECT_NEAR(finite, exact[i], 1e-4 * (1 + std::fabs(exact[i])));
    }
    // The console carries the same lines with " \t diff=".
    std::string expectedConsole;
    for (const std::string &line : lines) {
        std::string l = line;
        // 7 is the length of "\t diff="; on the console one blank precedes that tab.
        const std::size_t at = l.find("\t diff=");
        if (at != std::string::npos)
            l.replace(at, 7, " \t diff=");
        expectedConsole += l + "\n";
    }
    EXPECT_EQ(console, expectedConsole);

    // A second check replaces the file.
    testing::internal::CaptureStdout();
    p.checkGradient(x);
    testing::internal::GetCapturedStdout();
    // Still 3 lines: the file is rewritten, not appended to.
    EXPECT_EQ(linesOf(dir + "/g.txt").size(), 3u);
}

TEST_F(CGDebugFiles, NothingIsWrittenAnywhereWhenTheFolderIsUnset) {
    // Only this test unsets the variable; TearDown restores it.
    unsetenv("VELMORA_DEBUG_DIR");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // cg.out may already sit in the working directory, so the test checks only that this run did
    // not change its existence.
    const bool cgOutBefore = exists(std::string(cwd) + "/cg.out");
    const TestFunction rosen = rosenbrock(2);
    Vector x(2);
    x[0] = -1.2;
    x[1] = 1.0;
    FunctionProblem p(rosen, true);
    p.minimize(x, 5, 1);
    activeFunction = &rosen;
    x[0] = -1.2;
    x[1] = 1.0;
    minimizeCG(functionObjective, nullptr, x, 2, 1, 5, nullptr, nullptr, 1, nullptr, nullptr, -std::sqrt(DBL_MAX));
    activeFunction = nullptr;
    testing::internal::CaptureStdout();
    p.checkGradient(x);
    testing::internal::GetCapturedStdout();
    // The fresh directory stays empty with the variable unset.
    EXPECT_TRUE(filesIn(dir).empty());
    EXPECT_EQ(exists(std::string(cwd) + "/cg.out"), cgOutBefore);
    EXPECT_FALSE(exists("c:/tmp/cg.out"));
    EXPECT_FALSE(exists("c:/tmp/cg.log"));
    EXPECT_FALSE(exists("c:/tmp/g.txt"));
}

}  // namespace
