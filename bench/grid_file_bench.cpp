// Writing and reading a 20 x 20 poly-line grid (40 poly-lines crossing at 400 nodes, three points
// between neighbouring nodes: 2920 grid points) as ".grid" text: the network part alone, and the
// surface net's files with their Topology section (361 face records; reading rebuilds them).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <unistd.h>

#include "net/grid_text.h"
#include "net/grid_point.h"
#include "net/offset_grid.h"
#include "net/point_list.h"
#include "net/surface_net.h"

namespace {

// Both hooks are overridden to return false, so the network benchmarks below construct a
// COffset_Grid with a null argument and do no topology or geometry work.
class BenchGrid : public COffset_Grid {
public:
    BenchGrid() : COffset_Grid(nullptr) {}
    bool buildTopology() override { return false; }
    bool recomputeGeometry(bool, bool, bool, TD::Face *) override { return false; }
};

// The height is 0.01 x y, the normal is +z and direction 1 is +x. Coordinates are narrowed to
// float, and each call allocates a new point that the caller must place somewhere.
Tamsid::CGridPoint *pointAt(double x, double y)
{
    Tamsid::CGridPoint *g = new Tamsid::CGridPoint();
    g->coords[0] = static_cast<float>(x);
    g->coords[1] = static_cast<float>(y);
    g->coords[2] = static_cast<float>(0.01 * x * y);
    g->normal[2] = 1.0f;
    g->setDirection1(CVector<float, 3>(1.0f, 0.0f, 0.0f), true);
    return g;
}

// n x n nodes on a slightly curved sheet; rows and columns as poly-lines.
void buildGrid(COffset_Grid &grid, int n)
{
    // Nodes are stored row-major, so node (i, j) is nodes[j * n + i]. The same node object goes
    // into one row list and one column list, and that is where the lists cross.
    std::vector<Tamsid::CGridPoint *> nodes;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            nodes.push_back(pointAt(i, j));
    // With dir 0, i follows k and the n row lists are built. With dir 1, j follows k and the n
    // column lists are built.
    for (int dir = 0; dir < 2; ++dir)
        for (int r = 0; r < n; ++r) {
            COffset_PointList *list = new COffset_PointList(&grid);
            // Each list takes an id one above the value getMaxListId returns at that moment.
            list->id = grid.getMaxListId() + 1;
            for (int k = 0; k < n; ++k) {
                const int i = dir == 0 ? k : r, j = dir == 0 ? r : k;
                list->appendPoint(nodes[j * n + i]);
                // Three fresh points at 0.25, 0.5 and 0.75 of the gap are appended after every
                // node except the last, and only the nodes are shared. For n = 20, each list holds
                // 20 + 19 * 3 = 77 points.
                if (k + 1 < n)
                    for (int s = 1; s <= 3; ++s)
                        list->appendPoint(dir == 0 ? pointAt(i + 0.25 * s, j) : pointAt(i, j + 0.25 * s));
            }
            grid.pointLists.append(list);
        }
    // This runs after all 2n lists are appended. The read benchmark calls it again on every grid
    // it reads.
    grid.countVertexUses();
}

}  // namespace

static void BM_WriteGrid20x20(benchmark::State &state)
{
    BenchGrid grid;
    buildGrid(grid, 20);
    size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream out;
        // Only the text written to memory is timed. bytes keeps the size from the last iteration
        // for the counter.
        writeGridNetwork(out, grid, gridFileVersionWithoutTopology);
        bytes = out.str().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteGrid20x20)->Unit(benchmark::kMillisecond);

static void BM_WriteGridFile20x20(benchmark::State &state)
{
    BenchGrid grid;
    buildGrid(grid, 20);
    // The process id in the name keeps simultaneous runs apart, and the file is removed after the
    // loop.
    const std::string path = "/tmp/velmora_grid_bench_" + std::to_string(static_cast<long>(getpid())) + ".grid";
    for (auto _ : state) {
        const bool ok = writeFileReplacing(path.c_str(), [&](std::ostream &out) {
            return writeGridNetwork(out, grid, gridFileVersionWithoutTopology);
        });
        benchmark::DoNotOptimize(ok);
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_WriteGridFile20x20)->Unit(benchmark::kMillisecond);

static void BM_ReadGrid20x20(benchmark::State &state)
{
    std::string text;
    {
        BenchGrid grid;
        buildGrid(grid, 20);
        std::ostringstream out;
        writeGridNetwork(out, grid, gridFileVersionWithoutTopology);
        text = out.str();
    }
    int lists = 0;
    for (auto _ : state) {
        BenchGrid grid;
        std::istringstream in(text);
        CGridFileNodes file;
        readGridNetwork(in, grid, file);
        // countVertexUses sits inside the timed region, so its cost counts as part of reading.
        grid.countVertexUses();
        lists = grid.getPointListCount();
        benchmark::DoNotOptimize(lists);
    }
    state.counters["lists"] = lists;
}
BENCHMARK(BM_ReadGrid20x20)->Unit(benchmark::kMillisecond);

// The net's file with online topology: the network, then the Topology section with every face.
static void BM_NetWriteGrid20x20(benchmark::State &state)
{
    TD::CSurfaceNet net;
    buildGrid(net, 20);
    // Here the topology is built on a CSurfaceNet before writing. BenchGrid's stub would skip this
    // work.
    net.buildTopology();
    const std::string path = "/tmp/velmora_netgrid_bench_" + std::to_string(static_cast<long>(getpid())) + ".grid";
    for (auto _ : state) {
        const bool ok = net.writeGrid(path.c_str());
        benchmark::DoNotOptimize(ok);
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_NetWriteGrid20x20)->Unit(benchmark::kMillisecond);

// Reading that file into an empty net: the grid, the topology build and the stored faces.
static void BM_NetReadGrid20x20(benchmark::State &state)
{
    // The "r" suffix keeps this file apart from the one the write benchmark removes.
    const std::string path = "/tmp/velmora_netgrid_bench_r" + std::to_string(static_cast<long>(getpid())) + ".grid";
    {
        TD::CSurfaceNet net;
        buildGrid(net, 20);
        net.buildTopology();
        net.writeGrid(path.c_str());
    }
    int faces = 0;
    for (auto _ : state) {
        TD::CSurfaceNet net;
        net.readGrid(path.c_str());
        faces = 0;
        // The faces are counted by walking the list from net.faces through getNext until null.
        for (TD::Face *f = net.faces; f; f = f->getNext())
            ++faces;
        benchmark::DoNotOptimize(faces);
    }
    state.counters["faces"] = faces;
    std::remove(path.c_str());
}
BENCHMARK(BM_NetReadGrid20x20)->Unit(benchmark::kMillisecond);
