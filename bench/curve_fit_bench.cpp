// Speed of the tolerance-driven fits and the collocation through curve rows: a cubic
// fitted onto a wavy target of 200 spans (tol 1e-4), a surface through 50 curves of
// 100 control points, and the south side of a 12 x 12 bicubic fitted onto an arc.
#include <benchmark/benchmark.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>

#include "nurbs/boundary_fits.h"
#include "nurbs/collocation.h"
#include "nurbs/constraint.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/tolerance_fit.h"

namespace {

// Silences the fits' progress lines for the life of the object.
struct QuietStdout {
    std::ostringstream sink;
    std::streambuf *saved;
    // Members are built in declaration order, so sink exists before its buffer goes to std::cout;
    // the old buffer is kept and put back by the destructor.
    QuietStdout() : saved(std::cout.rdbuf(sink.rdbuf())) {}
    ~QuietStdout() { std::cout.rdbuf(saved); }
};

std::unique_ptr<NurbsSurf> wavyCubic(int spans) {
    // A clamped cubic with spans + 3 control points: 200 spans give 203 points, x from 0 to 40.4.
    const int count = spans + 3;
    const knots k(count - 1, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<NurbsSurf> c(new NurbsSurf(&k, nullptr));
    for (int i = 0; i < count; ++i) c->setControlPoint(i, 0, Vector(0.2 * i, std::sin(0.1 * i), 0.3 * std::cos(0.07 * i)));
    return c;
}

void BM_TierToCurve200Spans(benchmark::State &state) {
    std::unique_ptr<NurbsSurf> target = wavyCubic(200);
    int controlPoints = 0;
    for (auto _ : state) {
        // A one-span cubic start, rebuilt each iteration so every fit starts from the same four
        // points, the target at 0, 1/3, 2/3 and 1.
        const knots k(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
        NurbsSurf *curve = new NurbsSurf(&k, nullptr);
        for (int i = 0; i < 4; ++i) curve->setControlPoint(i, 0, target->evalPoint(i / 3.0, 0));
        // Declared inside the loop, so setting up and undoing the redirection is part of the timed
        // work.
        QuietStdout quiet;
        tierToCurve(&curve, target.get(), 1e-4, nullptr, true, true, false, true, false, 2500);
        controlPoints = curve->nuCtrlPts();
        delete curve;
    }
    state.counters["controlPoints"] = controlPoints;
}
BENCHMARK(BM_TierToCurve200Spans)->Unit(benchmark::kMillisecond);

void BM_InterpolateWithParameters50x100(benchmark::State &state) {
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> jitter(-0.1, 0.1);
    // Fifty curves of 100 control points on shared knots, each in the plane y = v with jittered
    // heights.
    const knots u(99, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    ZQ::Array<NurbsSurf *> curves;
    for (int v = 0; v < 50; ++v) {
        NurbsSurf *c = new NurbsSurf(&u, nullptr);
        for (int i = 0; i < 100; ++i) c->setControlPoint(i, 0, Vector(i, v, jitter(gen)));
        curves.append(c);
    }
    // Across the curves: 50 control points, whose Greville abscissae G give one parameter per
    // curve.
    const knots kv(49, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    knots across(kv);
    Vector G;
    across.greville(G);
    for (auto _ : state) {
        NurbsSurf *s = interpolateWithParameters(curves, 0, G, &across);
        benchmark::DoNotOptimize(s);
        delete s;
    }
    curves.deleteAll();
}
BENCHMARK(BM_InterpolateWithParameters50x100)->Unit(benchmark::kMillisecond);

void BM_FitBoundaryToCons12x12(benchmark::State &state) {
    // The target: a rational quarter circle of radius 10.
    const knots q(2, 2, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf arc(&q, nullptr);
    arc.setControlPointWeighted(0, 0, Vector(10, 0, 0), 1.0);
    // The middle weight sqrt(0.5), the cosine of 45 degrees, makes the quadratic an exact quarter
    // circle.
    arc.setControlPointWeighted(1, 0, Vector(10, 10, 0), std::sqrt(0.5));
    arc.setControlPointWeighted(2, 0, Vector(0, 10, 0), 1.0);
    arc.rational = true;
    const knots k(11, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    for (auto _ : state) {
        // Rebuilt each iteration so every fit starts from the same net: each row is the chord from
        // (10, 0) to (0, 10), and row j sits at height 0.5 j.
        NurbsSurf s(&k, &k);
        for (int j = 0; j < 12; ++j)
            for (int i = 0; i < 12; ++i) s.setControlPoint(i, j, Vector(10.0 - 10.0 * i / 11, 10.0 * i / 11, 0.5 * j));
        QuietStdout quiet;
        fitBoundaryToCons(&s, uvSouth, &arc, false, true, false, true, false, 0.001, 2500);
        benchmark::DoNotOptimize(s.controlNet);
    }
}
BENCHMARK(BM_FitBoundaryToCons12x12)->Unit(benchmark::kMillisecond);

}  // namespace
