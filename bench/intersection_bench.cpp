// Speed of the intersection engine: intersectCurves of two crossing 50-span cubics,
// 10,000 findCurveSurfaceIntersection calls (vertical lines through a 12 x 12
// bicubic, one reused record), and one traceSurfaceIntersection of a plane across a
// cyclic tube.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench_surfaces.h"
#include "containers/list.h"
#include "containers/pair.h"
#include "numerics/interval.h"
#include "containers/messpunkt.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "toolbox/curve_curve_intersection.h"
#include "nurbs/curve_surface_intersection.h"
#include "toolbox/surface_intersection.h"

namespace {

// A cubic with 50 spans waving along the x axis.
std::unique_ptr<NurbsSurf> makeWave(double phase) {
    // The x coordinate equals the control point index, so the curve advances one unit per control
    // point.
    const knots k(52, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<NurbsSurf> c(new NurbsSurf(&k, nullptr));
    for (int i = 0; i < c->nuCtrlPts(); ++i)
        c->setControlPoint(i, 0, Vector(double(i), std::sin(0.37 * i + phase), 0.1 * std::cos(0.2 * i)));
    return c;
}


// Two control points a and b give the straight line used as the probe.
std::unique_ptr<NurbsSurf> makeSegment(const Vector &a, const Vector &b) {
    const knots k(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<NurbsSurf> c(new NurbsSurf(&k, nullptr));
    c->setControlPoint(0, 0, a);
    c->setControlPoint(1, 0, b);
    return c;
}

void BM_IntersectCurves(benchmark::State &state) {
    std::unique_ptr<NurbsSurf> a = makeWave(0.0), b = makeWave(2.0);
    int pieces = 0;
    for (auto _ : state) {
        // Each call gets a fresh result list, and pieces keeps the count from the last iteration.
        ZQ::List<c_pair<Interval, Interval>> result;
        bool opposite = false;
        intersectCurves(a.get(), b.get(), result, &opposite, 1e-6, true, 2500);
        pieces = result.count;
        benchmark::DoNotOptimize(result.items);
    }
    state.counters["pieces"] = pieces;
}

void BM_FindCurveSurfaceIntersection10k(benchmark::State &state) {
    std::unique_ptr<NurbsSurf> s = makeWavyBicubic(12);
    std::vector<std::unique_ptr<NurbsSurf>> lines;
    std::vector<double> u0, v0;
    for (int k = 0; k < 100; ++k) {
        // The fractional parts of k times a fixed constant spread the 100 samples over [0.05,
        // 0.95) without forming a regular grid.
        const double u = 0.05 + 0.9 * std::fmod(0.618033988749895 * k, 1.0);
        const double v = 0.05 + 0.9 * std::fmod(0.414213562373095 * k, 1.0);
        const Vector S = s->evalPoint(u, v);
        // The line is vertical through the surface point S, running from z = -3 to z = 3.
        lines.push_back(makeSegment(Vector(S[0], S[1], -3.0), Vector(S[0], S[1], 3.0)));
        // The start guess is offset by (+0.02, -0.02) from the sample, so the search must converge
        // rather than begin at the answer.
        u0.push_back(u + 0.02);
        v0.push_back(v - 0.02);
    }
    // One record and one result array are reused for all 10000 calls. results.count is read after
    // each call.
    CCurveSurfaceIntersection record;
    CMessPunktArray results;
    int found = 0;
    for (auto _ : state) {
        found = 0;
        // The 10000 calls cycle through the 100 lines, 100 times each.
        for (int call = 0; call < 10000; ++call) {
            const int k = call % 100;
            findCurveSurfaceIntersection(s.get(), lines[k].get(), u0[k], v0[k], 0.5, &results, 1e-9, &record);
            found += results.count;
        }
    }
    state.counters["found"] = found;
}

// A cyclic bicubic tube of radius 1 around the z axis (z from 0 to 2) and the plane
// z = 1 across it: a closed path of about 6.
void BM_TraceSurfaceIntersection(benchmark::State &state) {
    // Cyclic end knots close the tube around u. In v, two rows of control points sit at z = 0 and
    // z = 2.
    const knots ku(10, 3, 0.0, 1.0, knots::CyclicEnd, knots::Uniform);
    const knots kv(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf tube(&ku, &kv);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < tube.nuCtrlPts(); ++i) {
            // The control points of each row are evenly spaced on the unit circle at angle 2 pi i
            // / count.
            const double a = 2.0 * 3.14159265358979323846 * i / tube.nuCtrlPts();
            tube.setControlPoint(i, j, Vector(std::cos(a), std::sin(a), 2.0 * j));
        }
    const knots k1(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    // The bilinear plane at z = 1 spans -2 to 2 in x and y, which is wider than the tube of radius
    // 1.
    NurbsSurf plane(&k1, &k1);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
            plane.setControlPoint(i, j, Vector(-2.0 + 4.0 * i, -2.0 + 4.0 * j, 1.0));
    int result = 0, count = 0;
    for (auto _ : state) {
        CMessPunktArray points, uv1, uv2;
        // The result code and point count from the last iteration are reported.
        result = traceSurfaceIntersection(&tube, &plane, &points, 1e-12, 0.0, nullptr, &uv1, &uv2, nullptr, 2000);
        count = points.count;
    }
    state.counters["result"] = result;
    state.counters["points"] = count;
}

}  // namespace

// Registration sits outside the namespace, and benchmarks run in this registration order by
// default.
BENCHMARK(BM_TraceSurfaceIntersection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntersectCurves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindCurveSurfaceIntersection10k)->Unit(benchmark::kMillisecond);
