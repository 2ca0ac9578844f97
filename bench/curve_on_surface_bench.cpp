// Speed of second-order derivatives of a curve on a bicubic and of point evaluation
// along a composite curve of 200 members.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_surfaces.h"
#include "nurbs/composite_curve.h"
#include "nurbs/curve_on_surface.h"

namespace {

// Each iteration makes one call to cons.derivatives with order 2. The parameter cycles through
// 1000 evenly spaced values, (k % 1000) / 999, giving 0, 1/999, ..., 1, so the timing covers the
// whole curve rather than a single point.
void BM_ConsDerivativesOrder2(benchmark::State &state) {
    std::unique_ptr<NurbsSurf> surface = makeWavyBicubic(12);
    std::unique_ptr<NurbsSurf> curve = makeUvSpline();
    CCONS cons(curve.get(), surface.get());
    int k = 0;
    for (auto _ : state) {
        Vector **table = cons.derivatives(2, (k++ % 1000) / 999.0, 0.0);
        // Reading an entry of row 2 of the returned table keeps the order-2 evaluation from being
        // optimised away.
        benchmark::DoNotOptimize(table[2][0].data[0]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConsDerivativesOrder2);

void BM_CompositeEvaluation200(benchmark::State &state) {
    std::vector<std::unique_ptr<NurbsSurf>> pieces;
    CCompositeCurve composite;
    // Each of the 200 members gets two control points, from (i, 0 or 0.1) to (i + 1, 0.1 or 0), so
    // consecutive members share end points and the chain zigzags along x.
    for (int i = 0; i < 200; ++i) {
        const knots k(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
        pieces.emplace_back(new NurbsSurf(&k, nullptr));
        pieces.back()->setControlPoint(0, 0, Vector(i, (i % 2) * 0.1, 0.0));
        pieces.back()->setControlPoint(1, 0, Vector(i + 1, ((i + 1) % 2) * 0.1, 0.0));
        composite.addMember(pieces.back().get(), false);
    }
    // This is called once, after the last addMember and before startU and endU are read.
    composite.updateIntervals();
    const double t0 = composite.startU(), t1 = composite.endU();
    int k = 0;
    for (auto _ : state) {
        // The parameter cycles through 10007 evenly spaced values over [t0, t1]. For example, k =
        // 5003 gives t0 + 0.5 (t1 - t0).
        const Vector p = composite.pointAt(t0 + (t1 - t0) * ((k++ % 10007) / 10006.0), 0.0);
        benchmark::DoNotOptimize(p.data[0]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CompositeEvaluation200);

}  // namespace
