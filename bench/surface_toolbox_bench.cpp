// Speed of two surface toolbox entries: the two-rail sweep of a quarter cylinder (radius 5,
// 10 long, rounded profiles) and the minimal-curvature cubic between the ends of a quarter
// circle, whose objective nests three one-parameter searches per evaluation.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "nurbs/circular_arc.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "toolbox/curve_problems.h"
#include "toolbox/two_rail_sweep.h"

namespace {

NurbsSurf *quarterCircle(double z)
{
    const double a[3] = {5, 0, z}, b[3] = {0, 5, z}, c[3] = {0, 0, z};
    return arcFromCentre(a, b, c, true);
}

void BM_SweepAlongTwoRailsCylinder(benchmark::State &state)
{
    std::vector<std::unique_ptr<NurbsSurf>> curves;
    curves.emplace_back(makeLineCurve(Vector(5, 0, 0), Vector(5, 0, 10)));
    curves.emplace_back(quarterCircle(0.0));
    curves.emplace_back(makeLineCurve(Vector(0, 5, 10), Vector(0, 5, 0)));
    curves.emplace_back(quarterCircle(10.0));
    curves.back()->reverseU();
    for (auto _ : state) {
        ZQ::List<CParametricGeometry *> list;
        for (auto &c : curves) list.append(c.get());
        ZQ::List<NurbsSurf *> result = sweepAlongTwoRails(list, true, 1e-4, 0.0);
        benchmark::DoNotOptimize(result.count);
        for (int i = 0; i < result.count; ++i) delete result[i];
    }
}
BENCHMARK(BM_SweepAlongTwoRailsCylinder)->Unit(benchmark::kMillisecond);

void BM_MinimalCurvatureCubicQuarterCircle(benchmark::State &state)
{
    const Vector P0(5, 0, 0), T0(0, 1, 0), P1(0, 5, 0), T1(-1, 0, 0);
    for (auto _ : state) {
        std::unique_ptr<NurbsSurf> c(minimalCurvatureCubic(&P0, &T0, &P1, &T1));
        benchmark::DoNotOptimize(c.get());
    }
}
BENCHMARK(BM_MinimalCurvatureCubicQuarterCircle)->Unit(benchmark::kMillisecond);

}  // namespace
