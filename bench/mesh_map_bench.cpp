// The mesh vertex map on large meshes: the builder on a renumbered copy of a sheet of about 200,000
// vertices (vertices and polygons reordered, so only the walk across the polygons fits), and the
// linear mapping of a sheet of about 50,000 vertices onto a translated copy from one seed pair.
#include <benchmark/benchmark.h>

#include <iostream>
#include <sstream>

#include "mesh/flat_mesh.h"
#include "mesh/mesh_map.h"
#include "tests/mesh/mesh_map_fixtures.h"

namespace {

// Runs f with the standard output sent into a sink.
template <class F>
void quietly(F f)
{
    std::ostringstream sink;
    std::streambuf *console = std::cout.rdbuf(sink.rdbuf());
    f();
    std::cout.rdbuf(console);
}

void BM_MeshMapBuildByPolygonWalk(benchmark::State &state)
{
    CFlatMesh source, target;
    mapfixture::buildSheet(source, 447, 447);  // 448 x 448 = 200,704 vertices
    mapfixture::copyMesh(source, target, mapfixture::permutation(source.getVertexCount(), 11),
                         mapfixture::permutation(source.getFacetCount(), 23), false);
    for (auto _ : state) {
        bool valid = false;
        quietly([&] {
            CMeshMap map(&source, &target);
            valid = map.valid;
        });
        state.counters["valid"] = valid ? 1 : 0;
    }
    state.counters["vertices"] = source.getVertexCount();
}
BENCHMARK(BM_MeshMapBuildByPolygonWalk)->Iterations(1)->Unit(benchmark::kSecond);

void BM_MeshMapLinearMap(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        CFlatMesh source, target;
        mapfixture::buildSheet(source, 223, 223);  // 224 x 224 = 50,176 vertices
        mapfixture::copyMesh(source, target, {}, {}, false, 0.3);
        CMeshMap *map = nullptr;
        quietly([&] { map = new CMeshMap(&source, &target); });
        state.ResumeTiming();
        quietly([&] { map->linearMap(MapSeed{&target, 0, 0}); });
        state.PauseTiming();
        int mapped = 0;
        for (int v = 0; v < map->vertexMap.count; ++v)
            mapped += map->vertexMap[v] >= 0 ? 1 : 0;
        state.counters["mapped"] = mapped;
        state.counters["vertices"] = source.getVertexCount();
        delete map;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MeshMapLinearMap)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
