// Speed of the curve construction on the net's main road: the start patch of a face from four
// cubic sides of 12 control points on unequal knot vectors (surfaceFromCurveLoop), and the
// joining of 20 cubic curves end to end (concatCurves, both flags off as the mesh fit calls it).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "nurbs/curve_subset.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/join_curves.h"
#include "toolbox/surface_from_loop.h"

namespace {

// A cubic from a to b with count control points on jittered interior knots, bulging in z.
NurbsSurf *wavyCubic(const Vector &a, const Vector &b, int count, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    std::vector<double> kv(4, 0.0);
    const int interior = count - 4;
    for (int i = 1; i <= interior; ++i)
        kv.push_back((i + jitter(gen)) / (interior + 1));
    kv.insert(kv.end(), 4, 1.0);
    const knots k(Vector(kv.data(), static_cast<int>(kv.size())), count - 1, 3);
    NurbsSurf *c = new NurbsSurf(&k, nullptr);
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / (count - 1);
        Vector P = lerp(a, b, t);
        P[2] += std::sin(M_PI * t) * (1.0 + 0.5 * jitter(gen));
        c->setControlPoint(i, 0, P);
    }
    return c;
}

// Times build(list) on fresh copies of the curves (the builders change their curves in place);
// the copying and the clean-up are not timed.
template <class Build>
void timeOnFreshCopies(benchmark::State &state, const std::vector<NurbsSurf *> &curves, Build build)
{
    for (auto _ : state) {
        state.PauseTiming();
        ZQ::Array<CParametricGeometry *> list;
        for (NurbsSurf *c : curves)
            list.append(new NurbsSurf(*c));
        state.ResumeTiming();
        // A const pointer: the read-only form of DoNotOptimize leaves it intact.
        NurbsSurf *const result = build(list);
        benchmark::DoNotOptimize(result);
        state.PauseTiming();
        delete result;
        list.deleteAll();
        state.ResumeTiming();
    }
    for (NurbsSurf *c : curves)
        delete c;
}

void BM_SurfaceFromCurveLoop(benchmark::State &state)
{
    const Vector corners[4] = {Vector(0, 0, 0), Vector(10, 0, 0), Vector(10, 10, 0), Vector(0, 10, 0)};
    std::vector<NurbsSurf *> sides;
    for (int s = 0; s < 4; ++s)
        sides.push_back(wavyCubic(corners[s], corners[(s + 1) % 4], 12, 10 + s));
    sides[2]->reverse(0);  // one side against the loop
    timeOnFreshCopies(state, sides, [](ZQ::Array<CParametricGeometry *> &loop) {
        return surfaceFromCurveLoop(loop, 1, 1, nullptr);
    });
}
BENCHMARK(BM_SurfaceFromCurveLoop)->Unit(benchmark::kMicrosecond);

void BM_ConcatCurves(benchmark::State &state)
{
    std::vector<NurbsSurf *> chain;
    ZQ::Array<int> orientation;
    for (int k = 0; k < 20; ++k) {
        NurbsSurf *c = wavyCubic(Vector(k, 0, 0), Vector(k + 1, 0.1 * (k % 3), 0), 6, 100 + k);
        if (k % 2)
            c->reverse(0);
        chain.push_back(c);
        orientation.append(k % 2 ? -1 : 1);
    }
    timeOnFreshCopies(state, chain, [&orientation](ZQ::Array<CParametricGeometry *> &base) {
        CCurveSubset all(base);
        all.selectAll();
        return concatCurves(all, orientation, 1000, false, false);
    });
}
BENCHMARK(BM_ConcatCurves)->Unit(benchmark::kMicrosecond);

}  // namespace
