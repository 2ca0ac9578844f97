// Speed of the face-domain triangulation (a face whose outer loop holds 10,000 points, quality
// switches with the area bound of the domain and a budget of 5n added points) and of the faceting
// of a trimmed wavy bicubic (12 x 12 control points, a 64-gon hole) with the triangulating cut
// cells (MeshType 0) and the quad-only cut cells (MeshType 2), grid lines about 0.5 apart.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "bench_surfaces.h"
#include "nurbs/line_curve.h"
#include "toolbox/faceter.h"
#include "toolbox/polygon_triangulation.h"
#include "toolbox/topology.h"

namespace {

CParCurve *segment(CParametricGeometry *surface, double au, double av, double bu, double bv)
{
    return new CParCurve(makeLineCurve(Vector(au, av, 0.0), Vector(bu, bv, 0.0)), surface, true);
}

// A closed n-gon about (cu, cv) of radius r on the surface; counter-clockwise unless reversed.
CLoop *circleLoop(CParametricGeometry *surface, int n, double cu, double cv, double r, bool reversed)
{
    CLoop *loop = new CLoop;
    for (int k = 0; k < n; ++k) {
        const int a = reversed ? n - k : k, b = reversed ? n - k - 1 : k + 1;
        const double ta = 2 * M_PI * a / n, tb = 2 * M_PI * b / n;
        loop->curves.append(segment(surface, cu + r * std::cos(ta), cv + r * std::sin(ta), cu + r * std::cos(tb),
                                    cv + r * std::sin(tb)));
    }
    return loop;
}

void BM_TriangulateFaceDomain(benchmark::State &state)
{
    NurbsSurf *surface = makeWavyBicubic(12).release();
    CFace face(surface, circleLoop(surface, 10000, 0.5, 0.5, 0.45, false));
    TriangulatorOut out;
    for (auto _ : state) {
        triangulateFaceDomain(&face, out);
        benchmark::DoNotOptimize(out.triangles.data());
    }
    state.counters["points"] = out.numberOfPoints();
    state.counters["triangles"] = out.numberOfTriangles();
}
BENCHMARK(BM_TriangulateFaceDomain)->Unit(benchmark::kMillisecond);

void BM_FacetTrimmedBicubic(benchmark::State &state)
{
    CFace face(makeWavyBicubic(12).release());
    face.addInnerLoop(circleLoop(face.baseSurface, 64, 0.5, 0.5, 0.2, true));
    face.MeshType = static_cast<int>(state.range(0));
    face.MeshDistance = 0.5;
    for (auto _ : state) {
        face.clearRenderCache();
        face.facet();
        benchmark::DoNotOptimize(face.faceter);
    }
    state.counters["quads"] = face.faceter->quads.count;
    state.counters["triangles"] = face.faceter->triangles.count;
}
BENCHMARK(BM_FacetTrimmedBicubic)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
