// The welded STL reader on the import benchmarks' million-facet binary STL: every corner welded
// on the spot into the indexed mesh's vertex hash, then the edge set built by one sort of the
// 3 T half-edge records. Compare with BM_ReadBinaryStlOnly of mesh_import_bench (the flat read,
// stitched afterwards). Peak memory: run one benchmark per process (--benchmark_filter) and read
// the peakRSS counter.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/stl_bench_file.h"
#include "formats/stl_welded.h"
#include "mesh/indexed_mesh.h"

namespace {

void runWelded(benchmark::State &state, bool withEdges)
{
    benchstl::heightFieldStl();
    int vertices = 0, edges = 0;
    for (auto _ : state) {
        std::unique_ptr<Mesh::CMesh<Mesh::CSTLVertex>> mesh(new Mesh::CMesh<Mesh::CSTLVertex>());
        readStlWelded(mesh.get(), benchstl::heightFieldStl().c_str());
        if (withEdges)
            mesh->buildEdgeSet();
        vertices = mesh->vertexHash.elementCount();
        edges = mesh->edgeSet.count;
        benchmark::DoNotOptimize(mesh->triangles.count);
        state.PauseTiming();
        mesh.reset();
        state.ResumeTiming();
    }
    state.counters["vertices"] = double(vertices);
    state.counters["edges"] = double(edges);
    state.counters["peakRSS_MB"] = benchstl::peakResidentMegabytes();
}

void BM_ReadStlWelded(benchmark::State &state) { runWelded(state, false); }
BENCHMARK(BM_ReadStlWelded)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadStlWeldedAndEdgeSet(benchmark::State &state) { runWelded(state, true); }
BENCHMARK(BM_ReadStlWeldedAndEdgeSet)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
