// Quick sort of 100,000 doubles and insertion into a sorted set.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "containers/pair.h"
#include "containers/set.h"
#include "containers/sort.h"

namespace {

// Seed 12345 is fixed, so every run and both benchmarks see the same n values, uniform in [-1000,
// 1000).
std::vector<double> randomDoubles(int n)
{
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> uniform(-1000.0, 1000.0);
    std::vector<double> values(n);
    for (double& v : values)
        v = uniform(rng);
    return values;
}

void BM_QuickSortDoubles(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> input = randomDoubles(n);
    std::vector<double> work(n);
    for (auto _ : state) {
        // Restoring the unsorted input is not timed; without it every iteration after the first
        // would sort an already sorted array.
        state.PauseTiming();
        work = input;
        state.ResumeTiming();
        // Both bounds are inclusive, hence n - 1.
        quickSort(work.data(), 0, n - 1, lessDouble);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_QuickSortDoubles)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SetInsertDoubles(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> input = randomDoubles(n);
    for (auto _ : state) {
        // A new set each iteration, so the time covers n insertions into a set that grows from
        // empty, plus its construction and destruction.
        ZQ::Set<double> set;
        for (double v : input)
            set.insert(v);
        benchmark::DoNotOptimize(set.count);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SetInsertDoubles)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
