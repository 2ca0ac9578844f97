// The point tracers and the triangle test under load: the edge-roll trace in boundary mode around
// 100,000 points on the rim of a disc (the planar-boundary setting: step 5.0, normal (0, 0, 1)),
// and the triangle-triangle test with its crossing segment on 1,000,000 random pairs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <iostream>
#include <random>
#include <sstream>
#include <vector>

#include "mesh/edge_roll.h"
#include "mesh/triangle_intersection.h"

namespace {

const int kRimPoints = 100000;
const int kPairs = 1000000;

void BM_EdgeRollDiscRim(benchmark::State &state)
{
    // Radius chosen so that the points lie about 1.6 apart, below the step of 5.0.
    const double pi = 3.14159265358979323846;
    const double radius = kRimPoints * 1.6 / (2 * pi);
    CMessPunktArray rim;
    for (int i = 0; i < kRimPoints; ++i) {
        const double a = 2 * pi * i / kRimPoints;
        rim.append(MessPunkt(Vector(radius * std::cos(a), radius * std::sin(a), 0.0), Vector(0.0, 0.0)));
    }
    int traced = 0, value = 0;
    for (auto _ : state) {
        CMessPunktArray points(rim);
        CMessPunktSubset all(points);
        all.selectAll();
        CMessPunktSubset result(points);
        Vector normal(0.0, 0.0, 1.0);
        value = edgeroll(&all, &result, 1, 5, 0, -1, 5.0, 1.0, Vector(), 0, nullptr, &normal);
        traced = result.size();
    }
    state.counters["traced"] = traced;
    state.counters["closed"] = value;
    state.counters["points/s"] = benchmark::Counter(double(kRimPoints), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EdgeRollDiscRim)->Unit(benchmark::kMillisecond);

void BM_IntersectTrianglePairs(benchmark::State &state)
{
    std::mt19937 random(7u);
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    std::vector<float> pairs(size_t(kPairs) * 18);
    for (float &c : pairs)
        c = coordinate(random);
    int meeting = 0;
    for (auto _ : state) {
        meeting = 0;
        for (int i = 0; i < kPairs; ++i) {
            const float *t = pairs.data() + size_t(i) * 18;
            int coplanar = 0;
            float p[3], q[3];
            meeting += intersectTriangles(t, t + 3, t + 6, t + 9, t + 12, t + 15, &coplanar, p, q);
            benchmark::DoNotOptimize(p);
        }
    }
    state.counters["meeting"] = meeting;
    state.counters["pairs/s"] = benchmark::Counter(double(kPairs), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_IntersectTrianglePairs)->Unit(benchmark::kMillisecond);

}  // namespace
