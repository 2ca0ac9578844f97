// The point-cloud triangulation and the edge flips under load: 100,000 points evenly spread on a
// sphere triangulated with the pivoting sphere (triangles a second), and the edge flips of a grid
// of one million triangles whose diagonals all run the long way.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <sstream>

#include "containers/vertex.h"
#include "mesh/flat_mesh.h"

namespace {

const int kSpherePoints = 100000;
const int kColumns = 1000;  // cells along x
const int kRows = 500;      // cells along y: 2 * 1000 * 500 = 1,000,000 triangles

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void addPoint(CFlatMesh &mesh, double x, double y, double z)
{
    CLocalVertex3f p;
    p[0] = float(x);
    p[1] = float(y);
    p[2] = float(z);
    mesh.addVertex(p);
}

// n points on the unit sphere along a Fibonacci spiral.
void addSpherePoints(CFlatMesh &mesh, int n)
{
    const double golden = 3.14159265358979323846 * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < n; ++i) {
        const double y = 1.0 - 2.0 * (i + 0.5) / n;
        const double r = std::sqrt(1.0 - y * y);
        addPoint(mesh, r * std::cos(golden * i), y, r * std::sin(golden * i));
    }
}

// Cells of 1 by 0.4 split along their long diagonal, so that every inner diagonal flips.
void buildFlipGrid(CFlatMesh &mesh)
{
    for (int j = 0; j <= kRows; ++j)
        for (int i = 0; i <= kColumns; ++i)
            addPoint(mesh, i + 0.3 * j, 0.4 * j, 0.001 * ((i * 7 + j * 3) % 11));
    const int row = kColumns + 1;
    for (int j = 0; j < kRows; ++j)
        for (int i = 0; i < kColumns; ++i) {
            const int a = j * row + i;
            const int t0[3] = {a, a + 1, a + row + 1};
            const int t1[3] = {a, a + row + 1, a + row};
            mesh.addPolygon(t0, 3);
            mesh.addPolygon(t1, 3);
        }
}

void BM_SphereTriangulation(benchmark::State &state)
{
    const double spacing = std::sqrt(2.0 * 4.0 * 3.14159265358979323846 / kSpherePoints / std::sqrt(3.0));
    for (auto _ : state) {
        std::ostringstream sink;
        std::streambuf *console = std::cout.rdbuf(sink.rdbuf());
        CFlatMesh mesh;
        addSpherePoints(mesh, kSpherePoints);
        ZQ::List<double> radii;
        radii.append(1.5 * spacing);
        const auto start = std::chrono::steady_clock::now();
        mesh.sphereTriangulation(radii, nullptr);
        const double seconds = secondsSince(start);
        std::cout.rdbuf(console);
        state.counters["triangles"] = mesh.getFacetCount();
        state.counters["triangles_per_s"] = mesh.getFacetCount() / seconds;
        state.counters["seconds"] = seconds;
    }
}
BENCHMARK(BM_SphereTriangulation)->Unit(benchmark::kSecond)->Iterations(1);

void BM_FlipEdges(benchmark::State &state)
{
    for (auto _ : state) {
        std::ostringstream sink;
        std::streambuf *console = std::cout.rdbuf(sink.rdbuf());
        CFlatMesh mesh;
        buildFlipGrid(mesh);
        mesh.buildPolygonEdges();
        const auto start = std::chrono::steady_clock::now();
        mesh.flipEdges(0.0);
        const double seconds = secondsSince(start);
        std::cout.rdbuf(console);
        state.counters["triangles"] = mesh.getFacetCount();
        state.counters["flip_seconds"] = seconds;
        std::cout << sink.str().substr(0, 200);
    }
}
BENCHMARK(BM_FlipEdges)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
