// Speed of the point inversion (10,000 points onto a 12 x 12 bicubic, N = 10) and
// of simplify on a refined 20 x 20 bicubic.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "containers/messpunkt.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"

namespace {

// A rational bicubic with count x count control points on a non-uniform knot vector.
NurbsSurf *makeBicubic(int count, unsigned seed) {
    // Four zeros, count - 4 interior knots, then four ones give count + 4 knots for degree 3. Each
    // interior knot moves at most a quarter spacing, so the knots stay increasing and inside (0,
    // 1): for count = 12 the spacing is 1/9 and the first knot lies in [0.083, 0.139].
    std::vector<double> kv(4, 0.0);
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> jitter(-0.25, 0.25), height(-0.6, 0.6), weight(0.7, 1.4);
    const int interior = count - 4;
    for (int i = 1; i <= interior; ++i) kv.push_back((i + jitter(gen)) / (interior + 1));
    kv.insert(kv.end(), 4, 1.0);
    Vector values(kv.data(), static_cast<int>(kv.size()));
    const knots k(values, count - 1, 3);
    NurbsSurf *s = new NurbsSurf(&k, &k);
    // The control points sit within 0.05 of the integer grid in x and y, with heights in [-0.6,
    // 0.6] and weights in [0.7, 1.4].
    for (int j = 0; j < count; ++j)
        for (int i = 0; i < count; ++i)
            s->setControlPointWeighted(i, j, Vector(i + 0.2 * jitter(gen), j + 0.2 * jitter(gen), height(gen)),
                                       weight(gen));
    // Sets the rational flag only after every weight has been set.
    s->rational = NurbsSurf::isRational(s);
    return s;
}

// The targets lie up to 0.3 off the surface in z; each start parameter is within 0.05 of the
// sampled one, clamped to [0, 1].
void BM_PointInversion(benchmark::State &state) {
    std::unique_ptr<NurbsSurf> s(makeBicubic(12, 1));
    std::mt19937 gen(2);
    std::uniform_real_distribution<double> par(0.0, 1.0), off(-0.3, 0.3), start(-0.05, 0.05);
    CMessPunktArray points;
    std::vector<Vector> starts;
    for (int k = 0; k < 10000; ++k) {
        const double u = par(gen), v = par(gen);
        Vector P = s->evalPoint(u, v);
        P[2] += off(gen);
        const Vector st(std::min(1.0, std::max(0.0, u + start(gen))), std::min(1.0, std::max(0.0, v + start(gen))));
        points.append(MessPunkt(P, st));
        starts.push_back(st);
    }
    CMessPunktSubset all(points);
    all.selectAll();
    for (auto _ : state) {
        // Resets every start parameter, since the inversion leaves its results in uv; without the
        // reset, later iterations would start at the answer.
        for (int k = 0; k < points.count; ++k) points.items[k].uv = starts[k];
        PointInversion(s.get(), &all, 10);
        benchmark::DoNotOptimize(points.items[0].dist2);
    }
    state.SetItemsProcessed(state.iterations() * points.count);
}
BENCHMARK(BM_PointInversion)->Unit(benchmark::kMillisecond);

void BM_SimplifyRefined(benchmark::State &state) {
    std::unique_ptr<NurbsSurf> s(makeBicubic(20, 3));
    // Refines both directions once before the loop, so the timed part is the copy and the simplify
    // of the refined surface.
    refineKnots(s.get(), 0, 1, false);
    refineKnots(s.get(), 1, 1, false);
    int removed = 0;
    for (auto _ : state) {
        NurbsSurf work(*s);
        // Works on a fresh copy each iteration, since simplify changes the surface it is given.
        removed = simplify(&work, 1e-6, nullptr);
        benchmark::DoNotOptimize(removed);
    }
    state.counters["removed"] = removed;
    // Reports the control-point count of the refined surface that every run simplifies.
    state.counters["controlPoints"] = s->nuCtrlPts() * s->nvCtrlPts();
}
BENCHMARK(BM_SimplifyRefined)->Unit(benchmark::kMillisecond);

}  // namespace
