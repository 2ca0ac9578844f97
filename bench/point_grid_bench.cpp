// The two point grids of the point-cloud analysis under load: one million points spread over a
// wavy sheet in a 100 x 100 x 10 box, the grid built, then one million neighbourhood queries
// (one per point, in point order) with the radius factors the tangent-plane estimation uses:
// 0.95 of the cell size for the block grid, 0.3 for the cell grid.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "containers/messpunkt.h"
#include "mesh/point_grids.h"

namespace {

const int kPoints = 1000000;
const double kCellSize = 0.5;  // about 10 points in a cell of the sheet

Vector &sheetPoints() {
    static Vector points = [] {
        Vector v(3 * kPoints);
        std::mt19937 rng(2024);
        std::uniform_real_distribution<double> u(0.0, 100.0);
        std::normal_distribution<double> noise(0.0, 0.05);
        for (int i = 0; i < kPoints; ++i) {
            const double x = u(rng), y = u(rng);
            v[3 * i] = x;
            v[3 * i + 1] = y;
            v[3 * i + 2] = 5.0 + 4.0 * std::sin(x / 10.0) * std::cos(y / 13.0) + noise(rng);
        }
        return v;
    }();
    return points;
}

// Every point, with its bounding box: the source block of the cell grid.
CPointBlock &allPoints() {
    static CPointBlock *block = [] {
        CPointBlock *b = new CPointBlock(&sheetPoints(), kPoints);
        for (int i = 0; i < kPoints; ++i)
            b->indices.append(i);
        b->computeBoundingBox();
        return b;
    }();
    return *block;
}

// One query per point (query(i) answers a new block), the blocks' sizes summed.
template <class Query>
void runQueries(benchmark::State &state, Query query) {
    long long found = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            CPointBlock *near = query(i);
            found += near->indices.count;
            delete near;
        }
    }
    benchmark::DoNotOptimize(found);
    state.counters["queries/s"] =
        benchmark::Counter(double(kPoints) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["points/query"] = double(found) / (double(kPoints) * double(state.iterations()));
}

void BM_BlockGridBuild(benchmark::State &state) {
    Vector &points = sheetPoints();
    for (auto _ : state) {
        CBlockGrid grid(&points, kCellSize);
        benchmark::DoNotOptimize(grid.nonEmptyCells);
    }
    state.counters["points/s"] =
        benchmark::Counter(double(kPoints) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlockGridBuild)->Unit(benchmark::kMillisecond);

void BM_BlockGridNeighbourhoods(benchmark::State &state) {
    Vector &points = sheetPoints();
    CBlockGrid grid(&points, kCellSize);
    runQueries(state, [&](int i) {
        int nearest = -1;
        return grid.getNeighbourhood(points.pointView(i), &nearest, 0.95);
    });
}
BENCHMARK(BM_BlockGridNeighbourhoods)->Unit(benchmark::kMillisecond);

void BM_CellGridBuild(benchmark::State &state) {
    CPointBlock &block = allPoints();
    for (auto _ : state) {
        CCellGrid grid(block, kCellSize);
        benchmark::DoNotOptimize(grid.nx);
    }
    state.counters["points/s"] =
        benchmark::Counter(double(kPoints) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CellGridBuild)->Unit(benchmark::kMillisecond);

void BM_CellGridNeighbourhoods(benchmark::State &state) {
    CPointBlock &block = allPoints();
    CCellGrid grid(block, kCellSize);
    runQueries(state, [&](int i) { return grid.getNeighbourhood(i, 0.3); });
}
BENCHMARK(BM_CellGridNeighbourhoods)->Unit(benchmark::kMillisecond);

}  // namespace
