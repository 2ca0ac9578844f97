// solveSparseLeastSquares on a 200000 x 50000 system with 12 entries a row: time per
// conjugate-gradient iteration with one worker and with one worker per processor.
// The product step alone (A x and A d) on systems from tens of rows (the net's) to
// 100,000 rows, 10 entries a row, four ways: a thread per block started and joined
// for every product (as before the worker pool), the worker pool for every size, the
// calling thread alone, and the shipped rule (the pool from a size on).
// Run: sparse_ls_bench  (the "per_iteration" counter is the time of one iteration;
// BM_Products* report the time of one product step)

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "numerics/sparse_matrix.h"
#include "numerics/sparse_solvers.h"
#include "platform/system.h"
#include "platform/worker_pool.h"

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

// ---------------------------------------------------------------------------
// The product step.

const int kProductPerRow = 10;

struct ProductSystem {
    CSparseMatrix A;
    Vector x, d, Ax, Ad;

    explicit ProductSystem(int rows)
        : A(rows, rows / 4 > 40 ? rows / 4 : 40), x(A.nCols), d(A.nCols), Ax(rows), Ad(rows) {
        std::mt19937 gen(7);
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        std::uniform_int_distribution<int> column(0, A.nCols - 1);
        for (int i = 0; i < rows; ++i) {
            CSparseRow &row = A.rows[i];
            row.values.resize(kProductPerRow, true);
            row.values.fill(0.0);
            while (row.columns.count < kProductPerRow)
                row.setEntry(column(gen), value(gen));
        }
        for (int j = 0; j < A.nCols; ++j) {
            x[j] = value(gen);
            d[j] = value(gen);
        }
    }
};

ProductSystem &productSystem(int rows) {
    static std::map<int, std::unique_ptr<ProductSystem>> systems;
    std::unique_ptr<ProductSystem> &s = systems[rows];
    if (!s)
        s.reset(new ProductSystem(rows));
    return *s;
}

void productRowsOf(ProductSystem *s, int first, int end) {
    ProductSystem &p = *s;
    for (int i = first; i < end; ++i) {
        p.Ad[i] = sparseRowDot(p.A.rows[i], p.d);
        p.Ax[i] = sparseRowDot(p.A.rows[i], p.x);
    }
}

// The product step as it was before the pool: P threads started for this product, one
// block of rows each, and joined.
void perProductThreads(ProductSystem &s, int P) {
    const int m = s.A.nRows;
    std::vector<std::thread> workers;
    workers.reserve(P);
    for (int k = 0; k < P; ++k) {
        const int first = static_cast<int>(static_cast<std::int64_t>(k) * m / P);
        const int end = static_cast<int>(static_cast<std::int64_t>(k + 1) * m / P);
        workers.emplace_back(productRowsOf, &s, first, end);
    }
    for (std::thread &t : workers)
        t.join();
}

void reportProducts(benchmark::State &state, const ProductSystem &s, int P) {
    state.counters["rows"] = s.A.nRows;
    state.counters["nonzeros"] = static_cast<double>(s.A.nRows) * kProductPerRow;
    state.counters["workers"] = P;
}

// Argument: the row count.
void BM_ProductsThreadPerProduct(benchmark::State &state) {
    ProductSystem &s = productSystem(static_cast<int>(state.range(0)));
    const int P = Platform::processorCount();
    for (auto _ : state)
        perProductThreads(s, P);
    reportProducts(state, s, P);
}

void BM_ProductsPool(benchmark::State &state) {
    ProductSystem &s = productSystem(static_cast<int>(state.range(0)));
    setSparseParallelNonzerosForTesting(0);
    const std::int64_t started = Platform::WorkerPool::process().threadsStarted();
    for (auto _ : state)
        sparseRowProducts(s.A, s.x, s.d, s.Ax, s.Ad);
    setSparseParallelNonzerosForTesting(-1);
    reportProducts(state, s, sparseWorkerCount());
    state.counters["threads_started"] =
        static_cast<double>(Platform::WorkerPool::process().threadsStarted() - started);
}

void BM_ProductsSerial(benchmark::State &state) {
    ProductSystem &s = productSystem(static_cast<int>(state.range(0)));
    setSparseWorkerCountForTesting(1);
    for (auto _ : state)
        sparseRowProducts(s.A, s.x, s.d, s.Ax, s.Ad);
    setSparseWorkerCountForTesting(0);
    reportProducts(state, s, 1);
}

void BM_ProductsShipped(benchmark::State &state) {
    ProductSystem &s = productSystem(static_cast<int>(state.range(0)));
    for (auto _ : state)
        sparseRowProducts(s.A, s.x, s.d, s.Ax, s.Ad);
    reportProducts(state, s, sparseWorkerCount());
}

void productSizes(benchmark::internal::Benchmark *b) {
    for (int rows : {30, 100, 300, 1000, 2000, 3000, 5000, 10000, 100000})
        b->Arg(rows);
    b->Unit(benchmark::kMicrosecond)->UseRealTime();
}

BENCHMARK(BM_ProductsThreadPerProduct)->Apply(productSizes);
BENCHMARK(BM_ProductsPool)->Apply(productSizes);
BENCHMARK(BM_ProductsSerial)->Apply(productSizes);
BENCHMARK(BM_ProductsShipped)->Apply(productSizes);

}  // namespace
