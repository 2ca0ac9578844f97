// The flat mesh offset on a wavy grid of 500 x 500 quads (251001 vertices) by 10 edge lengths:
// once with an empty facet-centroid hash (the offset builds its own, one cell per offset
// distance) and once with the hash the import builds (500 divisions of twice the extent, facet
// interiors sampled), where every vertex probes (2N + 1)^3 cells, N = ceil(9.95 / cell size).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "mesh/flat_mesh.h"

namespace {

const int kQuads = 500;
const double kEdge = 1.0;
const double kDistance = 10.0 * kEdge;

std::unique_ptr<CFlatMesh> wavyGrid()
{
    std::unique_ptr<CFlatMesh> mesh(new CFlatMesh());
    CLocalVertex3f v;
    for (int j = 0; j <= kQuads; ++j)
        for (int i = 0; i <= kQuads; ++i) {
            v[0] = float(kEdge * i);
            v[1] = float(kEdge * j);
            v[2] = float(8.0 * std::sin(0.05 * i) * std::cos(0.04 * j));
            mesh->addVertex(v);
        }
    for (int j = 0; j < kQuads; ++j)
        for (int i = 0; i < kQuads; ++i) {
            const int a = j * (kQuads + 1) + i;
            const int quad[4] = {a, a + 1, a + kQuads + 2, a + kQuads + 1};
            mesh->addPolygon(quad, 4);
        }
    mesh->buildPolygonEdges();
    mesh->computeBoundingBox();
    return mesh;
}

void runOffsets(benchmark::State &state, bool importHash)
{
    std::unique_ptr<CFlatMesh> mesh = wavyGrid();
    if (importHash)
        mesh->buildCentroidHash(500.0, -1.0);
    int facets = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!importHash)
            mesh->clearCentroidHash();
        std::unique_ptr<CFlatMesh> target(new CFlatMesh());
        state.ResumeTiming();
        facets = mesh->offset(kDistance, 0.0, target.get(), nullptr);
        benchmark::DoNotOptimize(facets);
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
    state.counters["facets"] = double(facets);
    state.counters["cell size"] = mesh->centroidHash.m_cellSize;
    state.counters["cells"] = double(mesh->centroidHash.cellCount());
}

void BM_OffsetEmptyHash(benchmark::State &state) { runOffsets(state, false); }
BENCHMARK(BM_OffsetEmptyHash)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_OffsetImportHash(benchmark::State &state) { runOffsets(state, true); }
BENCHMARK(BM_OffsetImportHash)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
