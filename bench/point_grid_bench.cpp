// The two point grids of the point-cloud analysis under load: one million points spread over a
// wavy sheet in a 100 x 100 x 10 box, the grid built, then one million neighbourhood queries
// (one per point, in point order) with the radius factors the tangent-plane estimation uses:
// 0.95 of the cell size for the block grid, 0.3 for the cell grid.  Then the tangent-plane
// estimation itself on 200,000 points of the same sheet: estimatePlanes with 50 cells per half
// diagonal (its own cell grid, cell size 1.42, built inside the call), and beside it the block
// grid form over a grid of cell size 0.5 built beforehand; both take about 14 points a
// neighbourhood.
#include <benchmark/benchmark.h>

#include <cmath>
#include <iostream>
#include <random>
#include <sstream>

#include "containers/messpunkt.h"
#include "mesh/grid_planes.h"
#include "mesh/point_grids.h"

namespace {

const int kPoints = 1000000;
const double kCellSize = 0.5;  // about 10 points in a cell of the sheet
const int kPlanePoints = 200000;
const double kCellsPerHalfDiagonal = 50.0;

// n points on the wavy sheet.
Vector sheet(int n) {
    Vector v(3 * n);
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> u(0.0, 100.0);
    std::normal_distribution<double> noise(0.0, 0.05);
    for (int i = 0; i < n; ++i) {
        const double x = u(rng), y = u(rng);
        v[3 * i] = x;
        v[3 * i + 1] = y;
        v[3 * i + 2] = 5.0 + 4.0 * std::sin(x / 10.0) * std::cos(y / 13.0) + noise(rng);
    }
    return v;
}

// All n points of the Vector, with their bounding box.
CPointBlock *blockOfAll(Vector *points, int n) {
    CPointBlock *b = new CPointBlock(points, n);
    for (int i = 0; i < n; ++i)
        b->indices.append(i);
    b->computeBoundingBox();
    return b;
}

Vector &sheetPoints() {
    static Vector points = sheet(kPoints);
    return points;
}

// Every point, with its bounding box: the source block of the cell grid.
CPointBlock &allPoints() {
    static CPointBlock *block = blockOfAll(&sheetPoints(), kPoints);
    return *block;
}

Vector &planePoints() {
    static Vector points = sheet(kPlanePoints);
    return points;
}

CPointBlock &planeBlock() {
    static CPointBlock *block = blockOfAll(&planePoints(), kPlanePoints);
    return *block;
}

// Runs the estimation with its progress lines kept off the console; counts the planes made.
template <class Estimate>
void runPlanes(benchmark::State &state, Estimate estimate) {
    int planes = 0;
    for (auto _ : state) {
        std::ostringstream sink;
        std::streambuf *console = std::cout.rdbuf(sink.rdbuf());
        ZQ::Array<CIndexedPlane> list;
        estimate(list);
        std::cout.rdbuf(console);
        planes = list.count;
    }
    state.counters["planes"] = planes;
    state.counters["points/s"] =
        benchmark::Counter(double(kPlanePoints) * double(state.iterations()), benchmark::Counter::kIsRate);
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

void BM_EstimatePlanes(benchmark::State &state) {
    CPointBlock &block = planeBlock();
    runPlanes(state, [&](ZQ::Array<CIndexedPlane> &planes) { estimatePlanes(block, planes, kCellsPerHalfDiagonal); });
}
BENCHMARK(BM_EstimatePlanes)->Unit(benchmark::kMillisecond);

void BM_EstimatePlanesFromGrid(benchmark::State &state) {
    CPointBlock &block = planeBlock();
    const CBlockGrid grid(&planePoints(), kCellSize);
    runPlanes(state, [&](ZQ::Array<CIndexedPlane> &planes) { estimatePlanesFromGrid(block, planes, grid); });
}
BENCHMARK(BM_EstimatePlanesFromGrid)->Unit(benchmark::kMillisecond);

}  // namespace
