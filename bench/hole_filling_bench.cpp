// Hole filling: the quality triangulation of a polygon, the filling of every hole of a large
// mesh, and an advancing front that gets stuck on a large hole. Run by hand:
// build-test/bench/hole_filling_bench
#include <benchmark/benchmark.h>

#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "containers/list.h"
#include "mesh/boundary_loops.h"
#include "mesh/flat_mesh.h"
#include "mesh/hole_filling.h"
#include "mesh/hole_front.h"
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

// A ring of 2 n triangles in z = 0 around a hole of n corners at angles 2 pi k / n and radii
// from 0.85 to 1 (a fixed scatter), with the outer corners of its first 10 cells folded over the
// hole (to 0.3 of the radius, 0.3 above it): the front cuts all but the last corners and gets
// stuck there, the triangles beside the folded cells standing against the surface, in both of
// its orders; the hole is left open.
void buildStuckRing(CFlatMesh &mesh, int n)
{
    const int folded = 10;
    CVertex<float, 3> p;
    std::vector<double> x(n), y(n);
    for (int k = 0; k < n; ++k) {
        unsigned h = unsigned(k) * 2654435761u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        const double a = 2.0 * M_PI * k / n, r = 0.85 + 0.15 * (h % 1000) / 1000.0;
        x[k] = r * std::cos(a);
        y[k] = r * std::sin(a);
        p[0] = float(x[k]);
        p[1] = float(y[k]);
        p[2] = 0.0f;
        mesh.addVertex(p);
    }
    const double gap = 2.0 * M_PI / n;  // about an edge's length: the width of the ring
    for (int k = 0; k < n; ++k) {
        const double mx = 0.5 * (x[k] + x[(k + 1) % n]), my = 0.5 * (y[k] + y[(k + 1) % n]);
        const double dx = x[(k + 1) % n] - x[k], dy = y[(k + 1) % n] - y[k], l = std::hypot(dx, dy);
        p[0] = float(k < folded ? 0.3 * mx : mx + gap * dy / l);
        p[1] = float(k < folded ? 0.3 * my : my - gap * dx / l);
        p[2] = k < folded ? 0.3f : 0.0f;
        mesh.addVertex(p);
    }
    for (int i = 0; i < n; ++i) {
        const int t0[3] = {(i + 1) % n, i, n + i};
        const int t1[3] = {i, n + (i + n - 1) % n, n + i};
        mesh.addPolygon(t0, 3);
        mesh.addPolygon(t1, 3);
    }
}

void BM_StuckFrontOfALargeHole(benchmark::State &state)
{
    const int n = int(state.range(0));
    int closed = 0, added = 0, stuck = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CFlatMesh mesh;
        buildStuckRing(mesh, n);
        mesh.buildPolygonEdges();
        ZQ::List<Mesh::CBaseMesh::CPolygonEdge> edges;
        ZQ::List<ZQ::List<Mesh::CBaseMesh::CPolygonEdge *>> loops;
        getBoundaryLoops(mesh, edges, loops);
        int hole = 0;  // the loop through the inner corners
        for (int l = 0; l < loops.count; ++l)
            if (loops.items[l].count > 0 && loops.items[l].items[0]->from < n)
                hole = l;
        const int before = mesh.getFacetCount();
        std::ostringstream sink;
        std::streambuf *out = std::cout.rdbuf(sink.rdbuf());
        state.ResumeTiming();
        closed = fillHoleByAdvancingFront(&mesh, loops.items[hole], true);
        state.PauseTiming();
        std::cout.rdbuf(out);
        added = mesh.getFacetCount() - before;
        stuck = sink.str().find("hole left open.") != std::string::npos;
        state.ResumeTiming();
    }
    state.counters["stuck"] = stuck;
    state.counters["closed"] = closed;
    state.counters["added"] = added;
}
BENCHMARK(BM_StuckFrontOfALargeHole)->Arg(200)->Arg(400)->Arg(800)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
