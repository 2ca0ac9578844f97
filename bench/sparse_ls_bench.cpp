// solveSparseLeastSquares on a 200000 x 50000 system with 12 entries a row: time per
// conjugate-gradient iteration with one worker and with one worker per processor.
// Run: sparse_ls_bench  (the "per_iteration" counter is the time of one iteration)

#include <benchmark/benchmark.h>

#include <random>

#include "numerics/sparse_matrix.h"
#include "numerics/sparse_solvers.h"
#include "platform/system.h"

namespace {

const int kRows = 200000;
const int kCols = 50000;
const int kPerRow = 12;
const int kIterations = 20;  // iterations per solve (the limit 19 allows 20)

struct System {
    CSparseMatrix A;
    Vector b;

    System() : A(kRows, kCols), b(kRows) {
        std::mt19937 gen(42);
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        std::uniform_int_distribution<int> column(0, kCols - 1);
        for (int i = 0; i < kRows; ++i) {
            CSparseRow &row = A.rows[i];
            row.values.resize(kPerRow, true);
            row.values.fill(0.0);
            if (i < kCols)
                row.setEntry(i, 4.0);
            while (row.columns.count < kPerRow)
                row.setEntry(column(gen), value(gen));
            b[i] = value(gen);
        }
    }
};

System &system() {
    static System s;
    return s;
}

// Argument: the worker count, 0 for one per processor.
void BM_SolveSparseLeastSquares(benchmark::State &state) {
    System &s = system();
    const int workers = static_cast<int>(state.range(0));
    setSparseWorkerCountForTesting(workers);
    state.counters["workers"] = workers > 0 ? workers : Platform::processorCount();
    int done = 0;
    for (auto _ : state) {
        Vector x(kCols);
        int iterations = 0;
        benchmark::DoNotOptimize(
            solveSparseLeastSquares(&s.A, &s.b, &x, kIterations - 1, nullptr, 0.0, 0, &iterations));
        done += iterations;
    }
    setSparseWorkerCountForTesting(0);
    state.counters["per_iteration"] =
        benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_SolveSparseLeastSquares)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
