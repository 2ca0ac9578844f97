// Speed of two fits of the fitting toolbox: the adaptive approximation of 10^4 noisy points
// of a helix (radius 1, pitch 0.5, two turns, noise within +-1e-4) within 1e-3, and the loft
// through 50 cubic sections of 100 control points each with its boundary rows interpolated.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "containers/messpunkt.h"
#include "nurbs/adaptive_approximation.h"
#include "nurbs/knots.h"
#include "nurbs/lofting.h"
#include "nurbs/nurbs_surf.h"

namespace {

void BM_ApproximatePointsAdaptiveHelix10k(benchmark::State &state) {
    const int count = 10000;
    CMessPunktArray helix(count);
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> noise(-1e-4, 1e-4);
    for (int i = 0; i < count; ++i) {
        const double t = 4.0 * M_PI * i / (count - 1);
        helix.append(MessPunkt(Vector(std::cos(t) + noise(gen), std::sin(t) + noise(gen), 0.25 * t / M_PI + noise(gen)),
                               Vector(0.0, 0.0)));
    }
    for (auto _ : state) {
        CMessPunktArray points(helix);
        NurbsSurf *curve = nullptr;
        const bool ok = approximatePointsAdaptive(points, 1e-3, 3, &curve, false);
        std::unique_ptr<NurbsSurf> owned(curve);
        state.counters["within_tol"] = ok ? 1 : 0;
        state.counters["control_points"] = curve ? curve->nuCtrlPts() : 0;
    }
}
BENCHMARK(BM_ApproximatePointsAdaptiveHelix10k)->Unit(benchmark::kMillisecond);

void BM_LoftSections50x100(benchmark::State &state) {
    const int sections = 50, count = 100;
    const knots kv(count - 1, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    std::vector<std::unique_ptr<NurbsSurf>> owned;
    ZQ::Array<NurbsSurf *> list;
    for (int j = 0; j < sections; ++j) {
        owned.emplace_back(new NurbsSurf(&kv, nullptr));
        for (int i = 0; i < count; ++i)
            owned.back()->setCartesianControlPoint(
                i, 0, Vector(0.1 * i, 0.2 * j, 0.3 * std::sin(0.2 * i) * std::cos(0.3 * j) + 0.01 * j * (i == 0)));
        list.append(owned.back().get());
    }
    for (auto _ : state) {
        std::unique_ptr<NurbsSurf> S(loftSections(list, 3, 0, 0, 0, 0, 0, 0, 0));
        benchmark::DoNotOptimize(S.get());
    }
}
BENCHMARK(BM_LoftSections50x100)->Unit(benchmark::kMillisecond);

}  // namespace
