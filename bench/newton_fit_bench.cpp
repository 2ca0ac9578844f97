// The constrained Newton fit and the imprint at the sizes of a patch fit.
//
//   NewtonFitSparse      a moved 12 x 12 bicubic fitted back to 10^5 exact samples:
//                        sparse form, first-order correction, 5 iterations
//                        (counter: seconds per iteration)
//   ReduceRbfPoints      2000 points on a bump over a flat 6 x 6 bicubic, capped at 750,
//                        interpolation road (one imprint per run)

#include <benchmark/benchmark.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>

#include "containers/messpunkt.h"
#include "nurbs/newton_fit.h"
#include "nurbs/surface_imprint.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"

namespace {

NurbsSurf *gridSurface(int n, double amplitude) {
    const knots k(n - 1, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *s = new NurbsSurf(&k, &k);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            s->setCartesianControlPoint(i, j, Vector(i, j, amplitude * std::sin(0.5 * i) * std::cos(0.4 * j)));
    return s;
}

// Silences the fit's and the imprint's console lines during a run.
struct QuietConsole {
    std::ostringstream sink;
    std::streambuf *saved;
    QuietConsole() : saved(std::cout.rdbuf(sink.rdbuf())) {}
    ~QuietConsole() { std::cout.rdbuf(saved); }
};

void NewtonFitSparse(benchmark::State &state) {
    std::unique_ptr<NurbsSurf> truth(gridSurface(12, 1.0));
    CMessPunktArray data;
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int k = 0; k < 100000; ++k) {
        const Vector uv(unit(gen), unit(gen));
        data.append(MessPunkt(truth->evalPoint(uv[0], uv[1]), uv));
    }
    const int iterations = 5;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<NurbsSurf> s(new NurbsSurf(*truth));
        for (int j = 1; j < 11; ++j)
            for (int i = 1; i < 11; ++i) {
                Vector P = s->cartesianControlPointValue(i, j);
                P[2] += 0.05 * std::sin(1.7 * i + j);
                s->setCartesianControlPoint(i, j, P);
            }
        s->fixBoundaryControlPoints();
        s->fixWeights(1, 1);
        CMessPunktSubset all(data);
        all.selectAll();
        PointInversion(s.get(), &all, 10);
        state.ResumeTiming();
        NurbsSurf *ref = s.get();
        s->fitSurfaceNewton(&all, &ref, iterations, false, true, 1, nullptr, 1.0, 0.0, -1.0);
    }
    state.counters["s_per_iteration"] =
        benchmark::Counter(double(state.iterations()) * iterations, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(NewtonFitSparse)->Unit(benchmark::kMillisecond)->Iterations(1);

void ReduceRbfPoints(benchmark::State &state) {
    CMessPunktArray data;
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> at(0.3, 4.7);
    for (int k = 0; k < 2000; ++k) {
        const double x = at(gen), y = at(gen);
        data.append(MessPunkt(Vector(x, y, 0.5 * std::exp(-((x - 2.5) * (x - 2.5) + (y - 2.5) * (y - 2.5)) / 0.8)),
                              Vector(0.0, 0.0)));
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<NurbsSurf> s(gridSurface(6, 0.0));
        for (int j = 0; j < 6; ++j)
            for (int i = 0; i < 6; ++i) s->setCartesianControlPoint(i, j, Vector(i, j, 0.0));
        CMessPunktSubset all(data);
        all.selectAll();
        QuietConsole quiet;
        state.ResumeTiming();
        reduceRbfPoints(*s, 0.01, all, 750, 0, 2, false);
    }
}
BENCHMARK(ReduceRbfPoints)->Unit(benchmark::kMillisecond);

}  // namespace
