// Speed of the closest-parameter queries and of the start-parameter search:
// projectPointOnSurface on a 12 x 12 bicubic (queries per second), and
// gridStartParameters for 100,000 points on a 20 x 20 bicubic in cell-centroid and
// per-point mode (points per second).
#include <benchmark/benchmark.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "bench_surfaces.h"
#include "containers/messpunkt.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/projection_problems.h"

namespace {

void BM_ProjectPointOnSurface(benchmark::State &state) {
    std::unique_ptr<NurbsSurf> s = makeWavyBicubic(12);
    // 997 targets off the surface, each started 0.02 away in both parameters.
    std::vector<Vector> targets;
    std::vector<double> u0, v0;
    for (int k = 0; k < 997; ++k) {
        const double u = 0.05 + 0.9 * std::fmod(0.618033988749895 * k, 1.0);
        const double v = 0.05 + 0.9 * std::fmod(0.414213562373095 * k, 1.0);
        const Vector S = s->evalPoint(u, v);
        targets.push_back(Vector(S[0] + 0.05, S[1] - 0.03, S[2] + 0.2));
        u0.push_back(u + 0.02);
        v0.push_back(v - 0.02);
    }
    int next = 0;
    for (auto _ : state) {
        double u = u0[next], v = v0[next];
        const float d = projectPointOnSurface(s.get(), targets[next], u, v);
        benchmark::DoNotOptimize(d);
        next = next == 996 ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

// 100,000 points scattered around the surface.
void BM_GridStartParameters(benchmark::State &state) {
    const int perPoint = static_cast<int>(state.range(0));
    std::unique_ptr<NurbsSurf> s = makeWavyBicubic(20);
    CMessPunktArray points(100000);
    std::mt19937 gen(2);
    std::uniform_real_distribution<double> unit(0.0, 1.0), noise(-0.05, 0.05);
    for (int k = 0; k < 100000; ++k) {
        const Vector S = s->evalPoint(unit(gen), unit(gen));
        points.append(MessPunkt(Vector(S[0] + noise(gen), S[1] + noise(gen), S[2] + noise(gen)), Vector(0.0, 0.0)));
    }
    CMessPunktSubset all(points);
    all.selectAll();
    std::ostringstream sink;
    std::streambuf *console = std::cout.rdbuf(sink.rdbuf());  // the "hits=" lines
    for (auto _ : state) {
        state.PauseTiming();
        CMessPunktSubset subset(all);
        sink.str("");
        state.ResumeTiming();
        s->gridStartParameters(subset, 3, 3, perPoint);
        benchmark::DoNotOptimize(subset.indices.count);
    }
    std::cout.rdbuf(console);
    state.SetItemsProcessed(state.iterations() * 100000);
}

}  // namespace

BENCHMARK(BM_ProjectPointOnSurface);
BENCHMARK(BM_GridStartParameters)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
