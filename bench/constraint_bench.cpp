// Speed of the constrained fit's set-up: the elimination of a 30 x 30 bicubic
// whose four sides keep their tangent planes, and the Jacobian of one data point
// (order 1) on a 20 x 20 bicubic with two such sides.
#include <benchmark/benchmark.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>

#include "bench_surfaces.h"
#include "nurbs/boundary_constraint.h"
#include "nurbs/nurbs_surf.h"

namespace {

std::unique_ptr<NurbsSurf> bicubic(int n, std::initializer_list<int> sides) {
    std::unique_ptr<NurbsSurf> s = makeWavyBicubic(n, 0.4, 0.3);
    for (int side : sides) s->replaceConstraint(new CBoundaryConstraint(side, FixType::epsG1Fix, Vector(3), Vector(3)));
    return s;
}

// The elimination runs silently (its rank note goes nowhere).
struct QuietOutput {
    std::ostringstream sink;
    std::streambuf *saved;
    QuietOutput() : saved(std::cout.rdbuf(sink.rdbuf())) {}
    ~QuietOutput() { std::cout.rdbuf(saved); }
};

void BM_ConstraintElimination(benchmark::State &state) {
    std::unique_ptr<NurbsSurf> s = bicubic(30, {uvSouth, uvNorth, uvWest, uvEast});
    QuietOutput quiet;
    for (auto _ : state) {
        s->freeConstraintElimination();
        benchmark::DoNotOptimize(s->constraintElimination());
    }
    state.counters["nullSpaceColumns"] = s->eliminationMatrix->cols;
    state.counters["coupled"] = s->coupledVariables.count;
}

void BM_EvalFitJacobian(benchmark::State &state) {
    std::unique_ptr<NurbsSurf> s = bicubic(20, {uvSouth, uvWest});
    {
        QuietOutput quiet;
        s->initFitSystem();
    }
    Vector **table = nullptr;
    Vector ***blocks = nullptr;
    ZQ::Array<int> touched;
    int next = 0;
    for (auto _ : state) {
        const Vector uv(std::fmod(0.618033988749895 * next, 1.0), std::fmod(0.414213562373095 * next, 1.0));
        s->evalFitJacobian(uv, table, blocks, touched, 1);
        benchmark::DoNotOptimize(blocks[0][0]);
        next = next == 996 ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["reduced"] = s->numReducedVariables();
    freeFitJacobianBlocks(blocks, 1);
    freeDerivativeTable(table, 2);
}

}  // namespace

BENCHMARK(BM_ConstraintElimination)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvalFitJacobian);
