// The whole main job on a large input: a binary STL of a half cylinder of 1,000,000 facets
// (1000 segments over 180 degrees, 500 rings; written by the benchmark under /tmp and removed at
// exit) with the 3 x 3 grid of the sample.  One run, timed phase by phase: reading the mesh and
// the grid, topology and fit, matching, writing the IGES file (counters in seconds).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/main_job.h"
#include "tests/support/sample_net.h"

namespace {

struct LargeSample {
    std::string folder, mesh, grid, output;
    LargeSample()
    {
        folder = "/tmp/velmora-run-bench-" + std::to_string(long(getpid()));
        (void)std::system(("mkdir -p '" + folder + "'").c_str());
        mesh = folder + "/cylinder.stl";
        grid = folder + "/cylinder.grid";
        output = folder + "/cylinder.igs";
        if (!samplenet::writeHalfCylinderSample(mesh, grid, 1000, 500))
            std::fprintf(stderr, "cannot write the benchmark's input under %s\n", folder.c_str());
    }
    ~LargeSample() { (void)std::system(("rm -rf '" + folder + "'").c_str()); }
};

void BM_WholeRunMillionFacetCylinder(benchmark::State &state)
{
    static LargeSample sample;
    const char *arguments[] = {"velmora", sample.mesh.c_str(), sample.grid.c_str(), sample.output.c_str()};
    const CCommandLine line = parseCommandLine(4, arguments);
    CJobTimes times;
    int code = -1;
    for (auto _ : state)
        code = runMainJob(line, &times);
    state.counters["exit_code"] = code;
    state.counters["read_s"] = times.read;
    state.counters["topology_fit_s"] = times.topologyAndFit;
    state.counters["matching_s"] = times.matching;
    state.counters["write_s"] = times.write;
}
BENCHMARK(BM_WholeRunMillionFacetCylinder)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
