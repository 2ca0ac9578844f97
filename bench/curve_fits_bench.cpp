// Speed of the fits on the main road: the global cubic interpolation through 10^4
// points of a wavy space curve (centripetal parameters, open), the surface
// interpolation through a 30 x 30 grid sampled from a bicubic at its Greville
// points, and the root-mean-square filter of the distance statistics over 10^6
// points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "bench_surfaces.h"
#include "containers/grid.h"
#include "numerics/point_statistics.h"
#include "containers/messpunkt.h"
#include "nurbs/curve_interpolation.h"
#include "nurbs/grid_interpolation.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"

namespace {

void BM_InterpolateCurve10k(benchmark::State &state) {
    const int count = 10000;
    CMessPunktArray points(count);
    for (int i = 0; i < count; ++i) {
        const double t = 0.01 * i;
        points.append(MessPunkt(Vector(t, 3.0 * std::sin(0.3 * t), std::cos(0.7 * t)), Vector(0.0, 0.0)));
    }
    CMessPunktSubset subset(points);
    subset.selectAll();
    for (auto _ : state) {
        std::unique_ptr<NurbsSurf> curve(interpolateCurve(subset, 2, 3, false, false));
        benchmark::DoNotOptimize(curve.get());
    }
}
BENCHMARK(BM_InterpolateCurve10k)->Unit(benchmark::kMillisecond);

void BM_ParamFromBase30x30(benchmark::State &state) {
    const int n = 30;
    std::unique_ptr<NurbsSurf> s = makeWavyBicubic(n);
    Vector gu, gv;
    s->uKnots->greville(gu);
    s->vKnots->greville(gv);
    ZQ::Grid<MessPunkt> grid(n, n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            grid.at(i, j)->Point = s->evalPoint(gu[i], gv[j]);
    for (auto _ : state) {
        std::unique_ptr<NurbsSurf> fit(
            paramFromBase(grid, s->uKnots, s->vKnots, true, false, 3, 3, nullptr, 1e-6));
        benchmark::DoNotOptimize(fit.get());
    }
}
BENCHMARK(BM_ParamFromBase30x30)->Unit(benchmark::kMillisecond);

void BM_DistanceStatisticsRms1M(benchmark::State &state) {
    const int count = 1000000;
    CMessPunktArray points(count);
    std::mt19937 gen(3);
    std::exponential_distribution<double> distance(20.0);
    for (int i = 0; i < count; ++i) {
        MessPunkt p(Vector(0.0, 0.0, 0.0), Vector(0.0, 0.0));
        const double d = distance(gen);
        p.dist2 = d * d;
        points.append(p);
    }
    CMessPunktSubset subset(points);
    for (auto _ : state) {
        state.PauseTiming();
        subset.selectAll();  // the filter replaces the index list
        state.ResumeTiming();
        CStatistics s = distanceStatistics(subset, nullptr, nullptr, 5.0, 1);
        benchmark::DoNotOptimize(s.count);
    }
}
BENCHMARK(BM_DistanceStatisticsRms1M)->Unit(benchmark::kMillisecond);

}  // namespace
