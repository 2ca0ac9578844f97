// The uniform 3D hash under the load of mesh loading and of the fit's queries: welding a million
// float vertices of which half repeat earlier ones, then radius searches of one cell size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "containers/hash3d.h"
#include "containers/hash_vertex.h"

namespace {

typedef Mesh::CBaseHashVertex<3> Vertex;
typedef Mesh::C3DHash<Vertex, float> VertexHash;

const int kVertices = 1000000;
const int kQueries = 100000;
const double kCellSize = 2.0;

// 500000 distinct positions in a 100-unit cube, each appearing twice, in random order.
const std::vector<Vertex>& weldInput()
{
    // The static vector is built on the first call and shared by both benchmarks. order holds
    // every index twice: n / 2 for n = 0..3 gives 0, 0, 1, 1, which is then shuffled, so each
    // position appears twice in random order.
    static std::vector<Vertex> input = [] {
        std::mt19937 rng(1234);
        std::uniform_real_distribution<float> u(0.0f, 100.0f);
        std::vector<CVertex<float, 3>> distinct;
        distinct.reserve(kVertices / 2);
        for (int n = 0; n < kVertices / 2; ++n)
            distinct.emplace_back(u(rng), u(rng), u(rng));
        std::vector<int> order(kVertices);
        for (int n = 0; n < kVertices; ++n)
            order[n] = n / 2;
        std::shuffle(order.begin(), order.end(), rng);
        std::vector<Vertex> out;
        out.reserve(kVertices);
        for (int n : order)
            out.emplace_back(distinct[n]);
        return out;
    }();
    return input;
}

void BM_WeldVertices(benchmark::State& state)
{
    // insert takes a non-const pointer, so the shared input is cast. Every iteration inserts the
    // same vertex objects.
    std::vector<Vertex>& input = const_cast<std::vector<Vertex>&>(weldInput());
    for (auto _ : state) {
        // A fresh hash each iteration restarts the element count.
        VertexHash hash;
        hash.setCellSize(kCellSize);
        for (Vertex& v : input)
            benchmark::DoNotOptimize(hash.insert(&v, false, false));
        // The check runs with timing paused. It expects every repeated position to be merged,
        // leaving exactly kVertices / 2 elements.
        state.PauseTiming();
        if (hash.elementCount() != kVertices / 2)
            state.SkipWithError("welding lost or duplicated vertices");
        state.ResumeTiming();
    }
    // kIsRate divides the total number of inserts over all iterations by the elapsed time.
    state.counters["inserts/s"] =
        benchmark::Counter(double(kVertices) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WeldVertices)->Unit(benchmark::kMillisecond);

void BM_FindWithinCellSize(benchmark::State& state)
{
    std::vector<Vertex>& input = const_cast<std::vector<Vertex>&>(weldInput());
    VertexHash hash;
    hash.setCellSize(kCellSize);
    // The hash is filled once, outside timing, with the second flag true, unlike in the welding
    // benchmark.
    for (Vertex& v : input)
        hash.insert(&v, true, false);
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> u(0.0f, 100.0f);
    std::vector<CVertex<float, 3>> queries;
    queries.reserve(kQueries);
    for (int n = 0; n < kQueries; ++n)
        queries.emplace_back(u(rng), u(rng), u(rng));
    long long hits = 0;
    for (auto _ : state) {
        for (const CVertex<float, 3>& q : queries) {
            // The search radius equals the cell size, and the hit count is read from m_hits after
            // each call.
            hash.findWithin(q, float(kCellSize), true);
            hits += hash.m_hits.count;
        }
    }
    state.counters["queries/s"] =
        benchmark::Counter(double(kQueries) * double(state.iterations()), benchmark::Counter::kIsRate);
    // This is the mean number of hits per query over all iterations.
    state.counters["hits/query"] = double(hits) / (double(kQueries) * double(state.iterations()));
}
BENCHMARK(BM_FindWithinCellSize)->Unit(benchmark::kMillisecond);

}  // namespace
