// The constrained Newton fit and the imprint at the sizes of a patch fit.
//
//   NewtonFitSparse      a moved 12 x 12 bicubic fitted back to 10^5 exact samples:
//                        sparse form, first-order correction, 5 iterations
//                        (counter: seconds per iteration)
//   ReduceRbfPoints      2000 points on a bump over a flat 6 x 6 bicubic, capped at 750,
//                        interpolation road (one imprint per run)
//   OrthoApproximation   the moved 12 x 12 bicubic approximated to 10^4 exact samples that
//                        carry their unit normals: orthogonal-distance approximation, 8
//                        iterations, normal weight 1, tangential weight 0.1 (counter: seconds
//                        per step taken)

#include <benchmark/benchmark.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "containers/messpunkt.h"
#include "nurbs/newton_fit.h"
#include "nurbs/surface_imprint.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/ortho_approximation.h"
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

// The surface with its interior control points moved in z and its boundary fixed.
NurbsSurf *movedCopy(const NurbsSurf &truth) {
    NurbsSurf *s = new NurbsSurf(truth);
    const int n = s->nuCtrlPts();
    for (int j = 1; j < n - 1; ++j)
        for (int i = 1; i < n - 1; ++i) {
            Vector P = s->cartesianControlPointValue(i, j);
            P[2] += 0.05 * std::sin(1.7 * i + j);
            s->setCartesianControlPoint(i, j, P);
        }
    s->fixBoundaryControlPoints();
    return s;
}

// count exact samples at seeded random parameters, with their unit normals when asked.
void sampleSurface(NurbsSurf &truth, int count, bool normals, CMessPunktArray &data) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int k = 0; k < count; ++k) {
        const Vector uv(unit(gen), unit(gen));
        if (normals)
            data.append(MessPunkt(truth.evalPoint(uv[0], uv[1]), uv, truth.unitNormalAt(uv[0], uv[1])));
        else
            data.append(MessPunkt(truth.evalPoint(uv[0], uv[1]), uv));
    }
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
    sampleSurface(*truth, 100000, false, data);
    const int iterations = 5;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<NurbsSurf> s(movedCopy(*truth));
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

void OrthoApproximation(benchmark::State &state) {
    std::unique_ptr<NurbsSurf> truth(gridSurface(12, 1.0));
    CMessPunktArray data;
    sampleSurface(*truth, 10000, true, data);
    int steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<NurbsSurf> s(movedCopy(*truth));
        CMessPunktSubset all(data);
        all.selectAll();
        PointInversion(s.get(), &all, 10);
        QuietConsole quiet;
        state.ResumeTiming();
        s->approximateSurfaceOrtho(all, 8, true, 1.0, 0.1);
        state.PauseTiming();
        const std::string out = quiet.sink.str();
        for (std::size_t at = out.find(" alpha="); at != std::string::npos; at = out.find(" alpha=", at + 1)) ++steps;
        state.ResumeTiming();
    }
    state.counters["s_per_step"] =
        benchmark::Counter(double(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["steps"] = double(steps) / double(state.iterations());
}
BENCHMARK(OrthoApproximation)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
