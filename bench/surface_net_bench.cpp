// The net's topology build on a 20 x 20 poly-line grid (it runs after every edit, on the GUI
// thread): the first build of a new network, and the rebuild of an unchanged one, which keeps
// every face.
#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <sstream>

#include "net/surface_net.h"

namespace {

Tamsid::CGridPoint *gridPoint(float x, float y)
{
    Tamsid::CGridPoint *g = new Tamsid::CGridPoint();
    g->coords[0] = x;
    g->coords[1] = y;
    g->coords[2] = 0.0f;
    g->normal[2] = 1.0f;
    g->facet = 0;
    return g;
}

// n x n crossing poly-lines 10 apart, two plain points on every piece between two nodes.
void layGrid(TD::CSurfaceNet &net, int n)
{
    std::vector<Tamsid::CGridPoint *> nodes;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            nodes.push_back(gridPoint(10.0f * i, 10.0f * j));
    for (int dir = 0; dir < 2; ++dir)
        for (int a = 0; a < n; ++a) {
            COffset_PointList *list = new COffset_PointList(&net);
            list->id = net.getMaxListId() + 1;
            for (int b = 0; b < n; ++b) {
                if (b > 0)
                    for (int k = 1; k <= 2; ++k) {
                        const float along = 10.0f * (b - 1 + k / 3.0f);
                        list->appendPoint(dir == 0 ? gridPoint(along, 10.0f * a) : gridPoint(10.0f * a, along));
                    }
                list->appendPoint(dir == 0 ? nodes[a * n + b] : nodes[b * n + a]);
            }
            net.pointLists.append(list);
        }
}

int countFaces(const TD::CSurfaceNet &net)
{
    int n = 0;
    for (TD::Face *f = net.faces; f; f = f->getNext())
        ++n;
    return n;
}

// The build writes its console lines to std::cout; the benchmark keeps them out of its report.
class MutedOutput {
public:
    MutedOutput() : old(std::cout.rdbuf(sink.rdbuf())) {}
    ~MutedOutput() { std::cout.rdbuf(old); }

private:
    std::ostringstream sink;
    std::streambuf *old;
};

}  // namespace

static void BM_BuildTopologyFirst20x20(benchmark::State &state)
{
    MutedOutput mute;
    int faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TD::CSurfaceNet> net(new TD::CSurfaceNet());
        layGrid(*net, 20);
        state.ResumeTiming();
        net->buildTopology();
        faces = countFaces(*net);
        state.PauseTiming();
        net.reset();
        state.ResumeTiming();
    }
    state.counters["faces"] = faces;
}
BENCHMARK(BM_BuildTopologyFirst20x20)->Unit(benchmark::kMillisecond);

static void BM_RebuildTopology20x20(benchmark::State &state)
{
    MutedOutput mute;
    TD::CSurfaceNet net;
    layGrid(net, 20);
    net.buildTopology();
    for (auto _ : state)
        net.buildTopology();
    state.counters["faces"] = countFaces(net);
}
BENCHMARK(BM_RebuildTopology20x20)->Unit(benchmark::kMillisecond);
