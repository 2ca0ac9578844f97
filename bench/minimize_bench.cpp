// Speed of the least-squares plane of a large point set and of the class-based
// conjugate-gradient minimiser on a large quadratic (time per iteration).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>

#include "numerics/conjugate_gradient.h"
#include "containers/messpunkt.h"
#include "numerics/plane_fit.h"

namespace {

// Builds count points near the plane z = 0.2 s - 0.3 t + 5 with Gaussian noise of standard
// deviation 0.1, over s and t in [-100, 100]; the fixed seed gives every run the same set, and
// only the fit inside the loop is timed.
void BM_FitPlaneToSubset(benchmark::State &state) {
    const int count = static_cast<int>(state.range(0));
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> uniform(-100.0, 100.0);
    std::normal_distribution<double> noise(0.0, 0.1);
    CMessPunktArray points(count);
    for (int i = 0; i < count; ++i) {
        MessPunkt p;
        const double s = uniform(rng), t = uniform(rng);
        p.Point = Vector(s, t, 0.2 * s - 0.3 * t + 5.0 + noise(rng));
        points.append(p);
    }
    CMessPunktSubset subset(points);
    subset.selectAll();
    Vector point, normal;
    for (auto _ : state) {
        fitPlaneToSubset(subset, point, normal);
        benchmark::DoNotOptimize(normal.data);
    }
    // Reports throughput as points fitted, so runs of different sizes compare per point.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FitPlaneToSubset)->Arg(1000000)->Unit(benchmark::kMillisecond);

// 0.5 sum lambda_i (x_i - 1)^2 with lambda_i spread over [1, 1e4]: far from
// converged after the iterations timed.
class DiagonalQuadratic : public CConjugateGradient {
public:
    // lambda_i = 1e4^(i / (n - 1)) climbs geometrically from 1 at i = 0 to 1e4 at i = n - 1; for n
    // = 10000 the middle index gives about 100. n must be at least 2, or the exponent divides zero
    // by zero.
    DiagonalQuadratic(int n, bool goldstein) : CConjugateGradient(n, goldstein), lambda(n) {
        for (int i = 0; i < n; ++i)
            lambda[i] = std::pow(1e4, double(i) / (n - 1));
    }
    // Evaluates along the line x + alpha d; only mode 1 writes the gradient, g_i = lambda_i r,
    // which is the derivative of the returned 0.5 sum lambda_i r^2.
    double evaluate(int mode, Vector &g, Vector &x, double alpha, Vector &d) override {
        double f = 0.0;
        for (int i = 0; i < m_n; ++i) {
            const double r = x[i] + alpha * d[i] - 1.0;
            f += lambda[i] * r * r;
            if (mode == 1)
                g[i] = lambda[i] * r;
        }
        return 0.5 * f;
    }
    Vector lambda;
};

// range(0) is the dimension and range(1) picks the line search; the steady_clock pair times only
// minimize, leaving the construction of the problem and of x out.
void BM_MinimizeQuadratic(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    const bool goldstein = state.range(1) != 0;
    const int maxIterations = 100;
    double seconds = 0.0;
    long long cgIterations = 0;
    for (auto _ : state) {
        DiagonalQuadratic problem(n, goldstein);
        Vector x(n);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(problem.minimize(x, maxIterations, 0));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The total of m_iter feeds both counters; the per-iteration time divides by 1 when no
        // iteration was taken, so it never divides by zero.
        cgIterations += problem.m_iter;
    }
    state.counters["cg_iterations"] = double(cgIterations) / state.iterations();
    state.counters["us_per_cg_iteration"] = 1e6 * seconds / double(cgIterations > 0 ? cgIterations : 1);
    state.SetLabel(goldstein ? "Goldstein" : "bracketing");
}
BENCHMARK(BM_MinimizeQuadratic)->Args({10000, 1})->Args({10000, 0})->Unit(benchmark::kMillisecond);

}  // namespace
