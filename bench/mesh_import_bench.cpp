// Mesh import as the tool window does it: a binary STL of a million facets read into a CFlatMesh
// (stitched, polygon edges, box), then its facet-centroid hash built with the import arguments;
// and hashed line hit tests on that mesh, one ray at a time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "containers/set.h"
#include "formats/stl.h"
#include "mesh/flat_mesh.h"

namespace {

// A wavy height field over 0..100 x 0..100 of 2 * 708 * 707 = 1001112 triangles.
const int kColumns = 708;
const int kRows = 707;
const double kSize = 100.0;

double heightAt(double x, double y) { return 3.0 * std::sin(0.15 * x) * std::cos(0.11 * y) + 0.02 * x; }

// Writes the height field as a binary STL once per process and answers its path.
const std::string &stlFile()
{
    static const std::string path = [] {
        const std::string p = "/tmp/velmora-mesh-import-bench-" + std::to_string(long(getpid())) + ".stl";
        static std::string removeAtExit;
        removeAtExit = p;
        std::atexit([] { std::remove(removeAtExit.c_str()); });
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        char header[80] = {0};
        out.write(header, 80);
        const std::uint32_t count = std::uint32_t(2 * kColumns * kRows);
        out.write(reinterpret_cast<const char *>(&count), 4);
        auto corner = [](int i, int j, float *p) {
            const double x = kSize * i / kColumns, y = kSize * j / kRows;
            p[0] = float(x);
            p[1] = float(y);
            p[2] = float(heightAt(x, y));
        };
        std::vector<char> record(50, 0);
        for (int j = 0; j < kRows; ++j) {
            for (int i = 0; i < kColumns; ++i) {
                float c[4][3];
                corner(i, j, c[0]);
                corner(i + 1, j, c[1]);
                corner(i + 1, j + 1, c[2]);
                corner(i, j + 1, c[3]);
                const int tri[2][3] = {{0, 1, 2}, {0, 2, 3}};
                for (const auto &t : tri) {
                    float values[12] = {0, 0, 1};
                    for (int k = 0; k < 3; ++k)
                        for (int a = 0; a < 3; ++a)
                            values[3 + 3 * k + a] = c[t[k]][a];
                    std::memcpy(record.data(), values, 48);
                    out.write(record.data(), 50);
                }
            }
        }
        return p;
    }();
    return path;
}

std::unique_ptr<CFlatMesh> importMesh()
{
    std::unique_ptr<CFlatMesh> mesh(new CFlatMesh());
    readStl(mesh.get(), stlFile().c_str());
    mesh->buildCentroidHash(500.0, -1.0);
    return mesh;
}

void BM_ImportBinaryStl(benchmark::State &state)
{
    stlFile();
    std::size_t facets = 0;
    for (auto _ : state) {
        std::unique_ptr<CFlatMesh> mesh = importMesh();
        facets = std::size_t(mesh->getFacetCount());
        benchmark::DoNotOptimize(mesh->centroidHash.cellCount());
        state.PauseTiming();
        mesh.reset();
        state.ResumeTiming();
    }
    state.counters["facets"] = double(facets);
    state.counters["facets/s"] = benchmark::Counter(double(facets) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImportBinaryStl)->Unit(benchmark::kMillisecond)->Iterations(3);

// The split of the import: the read and finish alone.
void BM_ReadBinaryStlOnly(benchmark::State &state)
{
    stlFile();
    for (auto _ : state) {
        std::unique_ptr<CFlatMesh> mesh(new CFlatMesh());
        readStl(mesh.get(), stlFile().c_str());
        benchmark::DoNotOptimize(mesh->getFacetCount());
        state.PauseTiming();
        mesh.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadBinaryStlOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

// One ray per iteration, down onto the surface at a random place, through the hash.
void BM_HashedGetHits(benchmark::State &state)
{
    static std::unique_ptr<CFlatMesh> mesh = importMesh();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(1.0f, float(kSize) - 1.0f);
    ZQ::Set<Mesh::CBaseMesh::CBaseHitInfo> hits;
    const CVector<float, 3> down(0.0f, 0.0f, -1.0f);
    CVertex<float, 3> origin;
    long found = 0;
    for (auto _ : state) {
        origin[0] = u(rng);
        origin[1] = u(rng);
        origin[2] = 10.0f;
        found += mesh->getHits(origin, down, hits, true, false, false, nullptr, 0.0) ? 1 : 0;
    }
    hits.clear(true, false);
    state.counters["cells"] = double(mesh->centroidHash.cellCount());
    state.counters["hit rate"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_HashedGetHits)->Unit(benchmark::kMicrosecond);

}  // namespace
