// The cycle search of the net's topology build on a 6 x 6 grid graph (every length
// the build asks for, 3 to 12), and the curve of one network edge of 500 points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include <iostream>

#include "net/graph_algorithm.h"
#include "net/grid_point.h"
#include "net/point_list.h"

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

// The curve of a network edge of 500 grid points along a circle of radius 10: the data
// records with the end normals and their chord-length parameters, then the curve builder.
static void BM_GetCurve500(benchmark::State &state)
{
    std::vector<std::unique_ptr<Tamsid::CGridPoint>> points;
    COffset_PointList list(nullptr);
    for (int i = 0; i < 500; ++i) {
        const double a = 3.0 * i / 499;
        Tamsid::CGridPoint *g = new Tamsid::CGridPoint();
        g->coords[0] = static_cast<float>(10 * std::cos(a));
        g->coords[1] = static_cast<float>(10 * std::sin(a));
        g->normal[0] = static_cast<float>(std::cos(a));
        g->normal[1] = static_cast<float>(std::sin(a));
        points.emplace_back(g);
        list.appendPoint(g);
    }
    std::cout.setstate(std::ios::failbit);  // the builder's console lines
    for (auto _ : state)
        benchmark::DoNotOptimize(list.getCurve());
    std::cout.clear();
    list.releasePoints();
}
BENCHMARK(BM_GetCurve500)->Unit(benchmark::kMicrosecond);
