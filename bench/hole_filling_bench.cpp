// Hole filling: the quality triangulation of a polygon, and the filling of every hole of a large
// mesh. Run by hand: build-test/bench/hole_filling_bench
#include <benchmark/benchmark.h>

#include <cmath>

#include "containers/list.h"
#include "mesh/flat_mesh.h"
#include "mesh/hole_filling.h"
#include "toolbox/polygon_triangulation.h"

namespace {

// A grid of n x n unit cells split into triangles (2 n^2 facets) with `holes` single cells left
// out, spread evenly over the inner cells.
void buildHoledGrid(CFlatMesh &mesh, int n, int holes)
{
    CVertex<float, 3> p;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            p[0] = float(i);
            p[1] = float(j);
            p[2] = 0.0f;
            mesh.addVertex(p);
        }
    const int side = int(std::ceil(std::sqrt(double(holes))));
    const int step = (n - 2) / side;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int hi = (i - 1) / step, hj = (j - 1) / step;
            const bool hole = i >= 1 && j >= 1 && (i - 1) % step == step / 2 && (j - 1) % step == step / 2 &&
                              hi < side && hj < side && hj * side + hi < holes;
            if (hole)
                continue;
            const int a = j * (n + 1) + i, c = a + n + 2;
            const int t0[3] = {a, a + 1, c};
            const int t1[3] = {a, c, a + n + 1};
            mesh.addPolygon(t0, 3);
            mesh.addPolygon(t1, 3);
        }
}

void BM_TriangulatePolygonQuality(benchmark::State &state)
{
    const int n = int(state.range(0));
    ZQ::List<CVertex<float, 2>> circle;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        circle.append(CVertex<float, 2>(float(std::cos(a)), float(std::sin(a))));
    }
    int triangles = 0;
    for (auto _ : state) {
        ZQ::List<int> boundary;
        TriangulatorOut out;
        benchmark::DoNotOptimize(triangulatePolygon(circle, boundary, out, true));
        triangles = out.numberOfTriangles();
    }
    state.counters["triangles"] = triangles;
}
BENCHMARK(BM_TriangulatePolygonQuality)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_FillHolesOfAMillionFacets(benchmark::State &state)
{
    const int n = 708;  // 2 n^2 = 1 002 528 facets before the holes
    int added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CFlatMesh mesh;
        buildHoledGrid(mesh, n, 1000);
        const int before = mesh.getFacetCount();
        state.ResumeTiming();
        fillHoles(mesh, ZQ::List<CVertex<float, 3>>(), 0.1, 0);
        state.PauseTiming();
        added = mesh.getFacetCount() - before;
        state.ResumeTiming();
    }
    state.counters["added"] = added;
}
BENCHMARK(BM_FillHolesOfAMillionFacets)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
