// The flat mesh under the load of loading a large facet-wise file: a grid of one million triangles
// appended triangle by triangle (three new vertices each, as an STL reader does), then welded,
// given its polygon edges and its derived data (vertex records, legs, normals).
#include <benchmark/benchmark.h>

#include <chrono>
#include <iostream>
#include <sstream>

#include "containers/vertex.h"
#include "mesh/flat_mesh.h"

namespace {

const int kColumns = 1000;  // quads along x
const int kRows = 500;      // quads along y: 2 * 1000 * 500 = 1,000,000 triangles

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Grid point (i, j) with a small height that varies over the grid.
void gridPoint(int i, int j, CVertex<float, 3> &p)
{
    p[0] = 0.01f * float(i);
    p[1] = 0.01f * float(j);
    p[2] = 0.001f * float((i * 7 + j * 3) % 11);
}

void appendGrid(CFlatMesh &mesh)
{
    CLocalVertex3f a, b, c, d;
    for (int j = 0; j < kRows; ++j) {
        for (int i = 0; i < kColumns; ++i) {
            gridPoint(i, j, a);
            gridPoint(i + 1, j, b);
            gridPoint(i + 1, j + 1, c);
            gridPoint(i, j + 1, d);
            mesh.addTriangle(a, b, c);
            mesh.addTriangle(a, c, d);
        }
    }
}

void BM_FlatMeshLoadPipeline(benchmark::State &state)
{
    for (auto _ : state) {
        std::ostringstream sink;
        std::streambuf *console = std::cout.rdbuf(sink.rdbuf());
        CFlatMesh mesh;
        auto t = std::chrono::steady_clock::now();
        appendGrid(mesh);
        const double append = secondsSince(t);
        t = std::chrono::steady_clock::now();
        mesh.stitchVertices(1e-8);
        const double stitch = secondsSince(t);
        t = std::chrono::steady_clock::now();
        mesh.buildPolygonEdges();
        const double edges = secondsSince(t);
        t = std::chrono::steady_clock::now();
        mesh.computeDerivedData();
        const double derived = secondsSince(t);
        std::cout.rdbuf(console);
        state.counters["append_s"] = append;
        state.counters["stitch_s"] = stitch;
        state.counters["edges_s"] = edges;
        state.counters["derived_s"] = derived;
        state.counters["triangles"] = mesh.getFacetCount();
        state.counters["vertices"] = mesh.getVertexCount(1);
        state.counters["edge_records"] = mesh.polygonEdges.count;
        benchmark::DoNotOptimize(mesh.derivedData.vertexRecords);
    }
}
BENCHMARK(BM_FlatMeshLoadPipeline)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
