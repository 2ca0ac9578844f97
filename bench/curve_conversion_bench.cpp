// Speed of the conversions to NURBS: a uv spline on a 12 x 12 bicubic turned into its
// 3D curve (degree 3, tolerance 0.01, the road of every trimmed-face edge), and a
// 200-span cubic converted within 0.01 with the length check.
#include <benchmark/benchmark.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>

#include "bench_surfaces.h"
#include "nurbs/cons_to_nurbs.h"
#include "nurbs/curve_conversion.h"
#include "nurbs/curve_on_surface.h"

namespace {

// The conversions' notes go nowhere.
struct QuietOutput {
    std::ostringstream sink;
    std::streambuf *saved;
    QuietOutput() : saved(std::cout.rdbuf(sink.rdbuf())) {}
    ~QuietOutput() { std::cout.rdbuf(saved); }
};

// A wavy planar cubic with 203 control points (200 spans) about 0.5 apart.
std::unique_ptr<NurbsSurf> longCurve() {
    const int m = 203;
    const knots k(m - 1, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<NurbsSurf> c(new NurbsSurf(&k, nullptr));
    for (int i = 0; i < m; ++i) c->setControlPoint(i, 0, Vector(0.5 * i, std::sin(0.3 * i), 0.2 * std::cos(0.11 * i)));
    return c;
}

void BM_ConsToNurbsOnBicubic12(benchmark::State &state) {
    std::unique_ptr<NurbsSurf> surface = makeWavyBicubic(12);
    std::unique_ptr<NurbsSurf> uv = makeUvSpline();
    CCONS cons(uv.get(), surface.get());
    QuietOutput quiet;
    int controlPoints = 0;
    for (auto _ : state) {
        std::unique_ptr<NurbsSurf> c(consToNurbs(&cons, 3, 0.01, false));
        controlPoints = c ? c->nuCtrlPts() : 0;
    }
    state.counters["controlPoints"] = controlPoints;
}
BENCHMARK(BM_ConsToNurbsOnBicubic12)->Unit(benchmark::kMillisecond);

void BM_ToNurbsLengthChecked200Spans(benchmark::State &state) {
    std::unique_ptr<NurbsSurf> curve = longCurve();
    QuietOutput quiet;
    int controlPoints = 0;
    for (auto _ : state) {
        bool ok = false;
        std::unique_ptr<NurbsSurf> c(toNurbsLengthChecked(curve.get(), 0.01, 3, true, true, false, false, &ok));
        controlPoints = c ? c->nuCtrlPts() : 0;
    }
    state.counters["controlPoints"] = controlPoints;
}
BENCHMARK(BM_ToNurbsLengthChecked200Spans)->Unit(benchmark::kMillisecond);

}  // namespace
