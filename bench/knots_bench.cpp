// Span search plus basis derivatives up to order 2 on a cubic knot vector of
// 1000 knots: the innermost step of evaluation, inversion and fitting.  The
// "allocs_per_call" counter shows that the step allocates nothing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "nurbs/knots.h"

namespace {
std::atomic<long long> allocations{0};
}

// Counting replacements of the global allocation functions (malloc underneath).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void *operator new(std::size_t size) {
    ++allocations;
    if (void *p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

static void BM_FindSpanAndBasisDerivatives(benchmark::State &state) {
    knots k(995, 3, 0.0, 1.0, knots::ClampedEnd, knots::NonUniform);  // 1000 knots
    std::vector<double> us(4096);
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (double &u : us) u = unit(rng);
    size_t i = 0;
    double sink = 0.0;
    const long long before = allocations.load();
    for (auto _ : state) {
        double u = us[i++ & 4095];
        const int s = k.findSpan(u);
        const std::vector<Vector> &ders = k.basisDerivatives(s, 2, u);
        sink += ders[2][1];
        benchmark::DoNotOptimize(sink);
    }
    const long long made = allocations.load() - before;
    state.counters["allocs_per_call"] =
        benchmark::Counter(static_cast<double>(made) / static_cast<double>(state.iterations()));
    state.counters["allocs_total"] = benchmark::Counter(static_cast<double>(made));
}
BENCHMARK(BM_FindSpanAndBasisDerivatives);
