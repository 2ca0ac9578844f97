// The orthogonal-distance approximation at the size of a patch fit.
//
//   OrthoApproximation   a moved 12 x 12 bicubic approximated to 10^4 exact samples that
//                        carry their unit normals: 8 iterations, normal weight 1,
//                        tangential weight 0.1 (counter: seconds per iteration)

#include <benchmark/benchmark.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>

#include "bench_surfaces.h"
#include "containers/messpunkt.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/ortho_approximation.h"
#include "nurbs/point_inversion.h"

namespace {

// Silences the approximation's console lines during a run.
struct QuietConsole {
    // The constructor sends cout into sink and keeps the old buffer; the destructor restores it,
    // so the capture ends with each loop pass.
    std::ostringstream sink;
    std::streambuf *saved;
    QuietConsole() : saved(std::cout.rdbuf(sink.rdbuf())) {}
    ~QuietConsole() { std::cout.rdbuf(saved); }
};

// Takes 10,000 exact samples at seeded random parameters, each with its unit normal, so the
// surface is the exact solution of the fit.
void OrthoApproximation(benchmark::State &state) {
    std::unique_ptr<NurbsSurf> truth = makeWavyBicubic(12);
    CMessPunktArray data;
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int k = 0; k < 10000; ++k) {
        const Vector uv(unit(gen), unit(gen));
        data.append(MessPunkt(truth->evalPoint(uv[0], uv[1]), uv, truth->unitNormalAt(uv[0], uv[1])));
    }
    const int iterations = 8;
    int taken = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<NurbsSurf> s(new NurbsSurf(*truth));
        // Moves only the interior control points, indices 1 to 10 of the 12 x 12 net, by at most
        // 0.05 in z before the boundary is fixed.
        for (int j = 1; j < 11; ++j)
            for (int i = 1; i < 11; ++i) {
                Vector P = s->cartesianControlPointValue(i, j);
                P[2] += 0.05 * std::sin(1.7 * i + j);
                s->setCartesianControlPoint(i, j, P);
            }
        s->fixBoundaryControlPoints();
        CMessPunktSubset all(data);
        all.selectAll();
        // Starting parameters come from the point inversion, done with the timer paused.
        PointInversion(s.get(), &all, 10);
        QuietConsole quiet;
        state.ResumeTiming();
        s->approximateSurfaceOrtho(all, iterations, true, 1.0, 0.1);
        state.PauseTiming();
        const std::string out = quiet.sink.str();
        // Counts each " alpha=" in the captured output as one step taken; searching again from at
        // + 1 finds every occurrence.
        for (std::size_t at = out.find(" alpha="); at != std::string::npos; at = out.find(" alpha=", at + 1)) ++taken;
        state.ResumeTiming();
    }
    // kIsRate divides the step count by the elapsed time, and kInvert turns that into seconds per
    // step.
    state.counters["s_per_iteration"] =
        benchmark::Counter(double(taken), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Reports the mean number of steps for each benchmark iteration.
    state.counters["steps"] = double(taken) / double(state.iterations());
}
BENCHMARK(OrthoApproximation)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
