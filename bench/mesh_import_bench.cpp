// Mesh import as the tool window does it: a binary STL of a million facets read into a CFlatMesh
// (stitched, polygon edges, box), then its facet-centroid hash built with the import arguments;
// and hashed line hit tests on that mesh, one ray at a time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/stl_bench_file.h"
#include "containers/set.h"
#include "formats/stl.h"
#include "mesh/flat_mesh.h"

namespace {

using benchstl::kSize;

const std::string &stlFile() { return benchstl::heightFieldStl(); }

std::unique_ptr<CFlatMesh> importMesh()
{
    std::unique_ptr<CFlatMesh> mesh(new CFlatMesh());
    readStl(mesh.get(), stlFile().c_str());
    mesh->buildCentroidHash(500.0, -1.0);
    return mesh;
}

void BM_ImportBinaryStl(benchmark::State &state)
{
    stlFile();
    std::size_t facets = 0;
    for (auto _ : state) {
        std::unique_ptr<CFlatMesh> mesh = importMesh();
        facets = std::size_t(mesh->getFacetCount());
        benchmark::DoNotOptimize(mesh->centroidHash.cellCount());
        state.PauseTiming();
        mesh.reset();
        state.ResumeTiming();
    }
    state.counters["facets"] = double(facets);
    state.counters["facets/s"] = benchmark::Counter(double(facets) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImportBinaryStl)->Unit(benchmark::kMillisecond)->Iterations(3);

// The split of the import: the read and finish alone.
void BM_ReadBinaryStlOnly(benchmark::State &state)
{
    stlFile();
    for (auto _ : state) {
        std::unique_ptr<CFlatMesh> mesh(new CFlatMesh());
        readStl(mesh.get(), stlFile().c_str());
        benchmark::DoNotOptimize(mesh->getFacetCount());
        state.PauseTiming();
        mesh.reset();
        state.ResumeTiming();
    }
    state.counters["peakRSS_MB"] = benchstl::peakResidentMegabytes();
}
BENCHMARK(BM_ReadBinaryStlOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

// One ray per iteration, down onto the surface at a random place, through the hash.
void BM_HashedGetHits(benchmark::State &state)
{
    static std::unique_ptr<CFlatMesh> mesh = importMesh();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(1.0f, float(kSize) - 1.0f);
    ZQ::Set<Mesh::CBaseMesh::CBaseHitInfo> hits;
    const CVector<float, 3> down(0.0f, 0.0f, -1.0f);
    CVertex<float, 3> origin;
    long found = 0;
    for (auto _ : state) {
        origin[0] = u(rng);
        origin[1] = u(rng);
        origin[2] = 10.0f;
        found += mesh->getHits(origin, down, hits, true, false, false, nullptr, 0.0) ? 1 : 0;
    }
    hits.clear(true, false);
    state.counters["cells"] = double(mesh->centroidHash.cellCount());
    state.counters["hit rate"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_HashedGetHits)->Unit(benchmark::kMicrosecond);

}  // namespace
