// The whole main job at the sizes users draw: the wavy sheet of the samples as a binary STL of
// about 200,000 and 1,000,000 facets (320 and 720 quads each way, written under /tmp and removed
// at exit) with nets of 6 x 6, 10 x 10 and 20 x 20 lines (25, 81 and 361 faces).  One run per
// case; counters: the phases in seconds, the threads the run's worker pools created, the
// process's peak resident memory in MiB.  Run one case per process for a peak of that case alone, e.g.
//   bash scripts/bench.sh wavy_sheet_bench --benchmark_filter='WavySheet/720/20'
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/main_job.h"
#include "platform/worker_pool.h"
#include "tests/support/sample_net.h"

namespace {

struct Folder {
    std::string path = "/tmp/velmora-wavy-bench-" + std::to_string(long(getpid()));
    Folder() { (void)std::system(("mkdir -p '" + path + "'").c_str()); }
    ~Folder() { (void)std::system(("rm -rf '" + path + "'").c_str()); }
};

// Lines evenly from -11 to 11; grid points every ~0.25 along them.
std::vector<double> netLines(int lines)
{
    std::vector<double> at;
    for (int k = 0; k < lines; ++k)
        at.push_back(-11.0 + 22.0 * k / (lines - 1));
    return at;
}

const std::string &sheetStl(const Folder &folder, int quads)
{
    static std::map<int, std::string> written;
    std::string &path = written[quads];
    if (path.empty()) {
        path = folder.path + "/sheet" + std::to_string(quads) + ".stl";
        if (!samplenet::writeShapeStl(path, samplenet::wavySheet(), quads, quads))
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
    }
    return path;
}

void BM_WavySheet(benchmark::State &state)
{
    static Folder folder;
    const int quads = int(state.range(0)), lines = int(state.range(1));
    const std::string &mesh = sheetStl(folder, quads);
    const std::string grid = folder.path + "/net" + std::to_string(lines) + ".grid";
    const std::string output = folder.path + "/sheet" + std::to_string(quads) + "-" + std::to_string(lines) + ".igs";
    const int steps = std::max(2, 88 / (lines - 1));
    samplenet::writeShapeGrid(grid, samplenet::wavySheet(), netLines(lines), netLines(lines), steps, steps);
    const char *arguments[] = {"velmora", mesh.c_str(), grid.c_str(), output.c_str()};
    const CCommandLine line = parseCommandLine(4, arguments);
    CJobTimes times;
    int code = -1;
    auto poolThreads = [] {
        return Platform::WorkerPool::process().threadsStarted() + Platform::WorkerPool::background().threadsStarted();
    };
    const std::int64_t threadsBefore = poolThreads();
    for (auto _ : state)
        code = runMainJob(line, &times);
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["exit_code"] = code;
    state.counters["facets"] = 2.0 * quads * quads;
    state.counters["read_s"] = times.read;
    state.counters["topology_fit_s"] = times.topologyAndFit;
    state.counters["matching_s"] = times.matching;
    state.counters["write_s"] = times.write;
    state.counters["threads"] = double(poolThreads() - threadsBefore);
    state.counters["peak_MiB"] = usage.ru_maxrss / 1024.0;
    if (const char *keep = std::getenv("VELMORA_BENCH_KEEP"))
        (void)std::system(("cp '" + output + "' '" + keep + "'").c_str());
}
BENCHMARK(BM_WavySheet)
    ->ArgsProduct({{320, 720}, {6, 10, 20}})
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
