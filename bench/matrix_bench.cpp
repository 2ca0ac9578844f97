// Dense factorisations at the sizes the system meets: the radial-basis
// interpolation system of the imprint (732 centres plus 10 polynomial terms,
// solved by Householder QR) and a 1000 x 1000 symmetric system by LDL^T.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "numerics/matrix.h"

namespace {

// [[phi(|ci - cj|), P], [P^T, 0]] with phi(r) = r^3 and the 10 quadratic terms of 3D.
void fillInterpolationSystem(CMatrix &A, const double (*centres)[3], int n) {
    // The matrix is (n + 10) square: an n x n block of r^3, n x 10 polynomial values, their
    // transpose, and a 10 x 10 block. For example, centres 2 apart give the entry 8.
    const int terms = 10;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            double d2 = 0.0;
            for (int k = 0; k < 3; ++k) d2 += (centres[i][k] - centres[j][k]) * (centres[i][k] - centres[j][k]);
            const double r = std::sqrt(d2);
            // Diagonal entries have r = 0 and so are 0.
            A.at(i, j) = r * r * r;
        }
        const double x = centres[i][0], y = centres[i][1], z = centres[i][2];
        const double p[terms] = {1, x, y, z, x * x, y * y, z * z, x * y, x * z, y * z};
        for (int t = 0; t < terms; ++t) {
            A.at(i, n + t) = p[t];
            A.at(n + t, i) = p[t];
        }
    }
    // The zero block is written explicitly so that this function sets every entry of A itself.
    for (int s = 0; s < terms; ++s)
        for (int t = 0; t < terms; ++t) A.at(n + s, n + t) = 0.0;
}

void BM_QRInterpolationSystem742(benchmark::State &state) {
    const int centresCount = 732, size = centresCount + 10;
    // The array is static, so the 732 x 3 doubles are not on the stack. The fixed seed refills it
    // with the same centres on every run.
    static double centres[732][3];
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(0.0, 100.0);
    for (auto &c : centres)
        for (double &v : c) v = u(rng);
    Vector b(size), x(size);
    // The right-hand side holds sine values in the centre rows and zero in the 10 polynomial rows.
    for (int i = 0; i < size; ++i) b[i] = i < centresCount ? std::sin(0.1 * i) : 0.0;
    CMatrix A(size, size);
    for (auto _ : state) {
        // A is resized and refilled outside timing before every factorisation, so only factorize
        // and solve are timed.
        state.PauseTiming();
        A.resizeDense(size, size);
        fillInterpolationSystem(A, centres, centresCount);
        state.ResumeTiming();
        // factorize is called with SingularStop and the tolerance 2.2e-16, and solve follows on
        // the same A.
        const int result = A.factorize(SingularStop, 2.2e-16);
        A.solve(x, b);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(x.data);
    }
}
BENCHMARK(BM_QRInterpolationSystem742)->Unit(benchmark::kMillisecond);

void BM_LDLtSymmetric1000(benchmark::State &state) {
    const int n = 1000;
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    CMatrix source(n, Symmetric);
    // Only entries below the diagonal are set, which is enough for the symmetric storage.
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < i; ++j) source.at(i, j) = u(rng);
        // The diagonal 2n exceeds the sum of at most n - 1 off-diagonal magnitudes below 1. The
        // matrix is therefore strictly diagonally dominant with a positive diagonal, hence
        // positive definite.
        source.at(i, i) = 2.0 * n;
    }
    CMatrix A(n, Symmetric);
    Vector b(n), x(n);
    for (int i = 0; i < n; ++i) b[i] = std::cos(0.01 * i);
    for (auto _ : state) {
        state.PauseTiming();
        A.reset(Symmetric, n);
        // Rows are copied from source outside timing, so every iteration factorises the same
        // matrix.
        for (int i = 0; i < n; ++i) A.row(i) = source.row(i);
        state.ResumeTiming();
        const int result = A.factorize(SingularStop, 2.2e-16);
        A.solve(x, b);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(x.data);
    }
}
BENCHMARK(BM_LDLtSymmetric1000)->Unit(benchmark::kMillisecond);

}  // namespace
