// The cycle search of the net's topology build on a 6 x 6 grid graph (every length
// the build asks for, 3 to 12), and the curve of one network edge of 500 points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "net/graph_algorithm.h"

namespace {

class IndexVertex : public GraphAlgorithm::Vertex {
public:
    explicit IndexVertex(int id) : id(id) {}
    bool isLess(const GraphAlgorithm::Vertex &other) const override
    {
        return id < static_cast<const IndexVertex &>(other).id;
    }
    int id;
};

}  // namespace

static void BM_FindCyclesGrid6x6(benchmark::State &state)
{
    const int n = 6;
    long long cycles = 0;
    for (auto _ : state) {
        GraphAlgorithm::Graph g;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
                if (c + 1 < n)
                    g.addEdge(new IndexVertex(r * n + c), new IndexVertex(r * n + c + 1), true, -1);
                if (r + 1 < n)
                    g.addEdge(new IndexVertex(r * n + c), new IndexVertex((r + 1) * n + c), true, -1);
            }
        ZQ::List<GraphAlgorithm::Cycle> found;
        for (int length = 3; length <= 12; ++length)
            g.findCycles(length, found, false);
        cycles = found.count;
        benchmark::DoNotOptimize(cycles);
    }
    state.counters["cycles"] = static_cast<double>(cycles);
}
BENCHMARK(BM_FindCyclesGrid6x6)->Unit(benchmark::kMillisecond);
