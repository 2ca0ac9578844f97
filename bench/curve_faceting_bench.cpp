// Speed of the curve faceting that every drawing and box of a curve runs (chord
// tolerance 0.01 with verification, on a wavy cubic of 1000 spans), and of the
// start values of the surface projections (a grid of 11 x 11 inverted starts on a
// 12 x 12 bicubic).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "bench_surfaces.h"
#include "containers/list.h"
#include "nurbs/knots.h"
#include "nurbs/nearest_parameters.h"
#include "nurbs/nurbs_surf.h"

namespace {

// A cubic of 1003 control points (1000 spans) on uniform knots, winding in the xy
// plane and waving in z, about 1000 long.
std::unique_ptr<NurbsSurf> longWavyCubic() {
    const int count = 1003;
    const knots k(count - 1, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<NurbsSurf> c(new NurbsSurf(&k, nullptr));
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    for (int i = 0; i < count; ++i)
        c->setControlPoint(i, 0, Vector(i + jitter(gen), 3.0 * std::sin(0.05 * i) + jitter(gen), jitter(gen)));
    return c;
}

void BM_FacetCurveVerified(benchmark::State &state) {
    std::unique_ptr<NurbsSurf> curve = longWavyCubic();
    ZQ::List<double> params;
    int count = 0;
    for (auto _ : state) {
        count = curve->facetCurve(params, 0.01, true, 2000, false, false, -1);
        benchmark::DoNotOptimize(params.items);
    }
    state.counters["parameters"] = count;
}
BENCHMARK(BM_FacetCurveVerified)->Unit(benchmark::kMillisecond);

void BM_NearestSurfaceParameters(benchmark::State &state) {
    std::unique_ptr<NurbsSurf> s = makeWavyBicubic(12);
    std::mt19937 gen(2);
    std::uniform_real_distribution<double> param(0.0, 1.0), offset(-0.1, 0.1);
    Vector queries[64];
    for (Vector &q : queries) {
        q = s->evalPoint(param(gen), param(gen));
        for (int c = 0; c < 3; ++c) q[c] += offset(gen);
    }
    int k = 0;
    for (auto _ : state) {
        double u = 0, v = 0;
        nearestSurfaceParameters(s.get(), u, v, queries[k++ & 63], 10);
        benchmark::DoNotOptimize(u);
    }
}
BENCHMARK(BM_NearestSurfaceParameters)->Unit(benchmark::kMicrosecond);

}  // namespace
