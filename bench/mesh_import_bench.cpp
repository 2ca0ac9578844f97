// Mesh import as the tool window does it, and the line hit queries on the imported mesh.
//
// The mesh is a binary STL of a million facets (a wavy sheet, written by the benchmark). The
// import is timed phase by phase in one run: the read (every corner a new vertex, every facet a
// triangle), the weld, the polygon edges, the centroid hash with the import arguments, and the
// derived data on its own. The hit queries answer 10,000 random lines that cross the sheet
// (random directions through random points of it) and 10,000 that miss it (beside one of its
// sides, so that the boundary fallback answers), through getHashedHits and getFirstHit. Where
// CGAL is installed, an AABB tree on the same triangles answers the same lines as an in-run
// reference.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/stl_bench_file.h"
#include "containers/set.h"
#include "formats/stl.h"
#include "formats/stl_parse.h"
#include "mesh/flat_mesh.h"
#include "mesh/mesh_hits.h"

#ifdef VELMORA_BENCH_CGAL
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Simple_cartesian.h>
#endif

namespace {

using benchstl::kSize;

const std::string &stlFile() { return benchstl::heightFieldStl(); }

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The read phase of the STL import: each corner a new vertex, each facet a triangle.
class CAppendSink : public CStlFacetSink {
public:
    explicit CAppendSink(Mesh::CBaseMesh &mesh) : mesh(mesh), indices{0, 0, 0} {}
    void corner(int k, const CVertex<float, 3> &position) override { indices[k] = mesh.addVertex(position); }
    void facet() override { mesh.addPolygon(indices, 3); }

private:
    Mesh::CBaseMesh &mesh;
    int indices[3];
};

std::unique_ptr<CFlatMesh> importMesh()
{
    std::unique_ptr<CFlatMesh> mesh(new CFlatMesh());
    readStl(mesh.get(), stlFile().c_str());
    mesh->buildCentroidHash(500.0, -1.0);
    return mesh;
}

// The phases of one import, each timed in the same run; figures in seconds.
void BM_ImportPhases(benchmark::State &state)
{
    stlFile();
    double read = 0, stitch = 0, edges = 0, hash = 0, derived = 0;
    for (auto _ : state) {
        std::ostringstream console;
        std::streambuf *saved = std::cout.rdbuf(console.rdbuf());
        std::unique_ptr<CFlatMesh> mesh(new CFlatMesh());
        auto t = std::chrono::steady_clock::now();
        CAppendSink sink(*mesh);
        parseBinaryStl(stlFile().c_str(), sink);
        read += secondsSince(t);
        t = std::chrono::steady_clock::now();
        mesh->stitchVertices(1e-8);
        stitch += secondsSince(t);
        t = std::chrono::steady_clock::now();
        mesh->buildPolygonEdges();
        mesh->computeBoundingBox();
        edges += secondsSince(t);
        t = std::chrono::steady_clock::now();
        mesh->buildCentroidHash(500.0, -1.0);
        hash += secondsSince(t);
        t = std::chrono::steady_clock::now();
        mesh->computeDerivedData();
        derived += secondsSince(t);
        std::cout.rdbuf(saved);
        state.PauseTiming();
        mesh.reset();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["read_s"] = read / n;
    state.counters["stitch_s"] = stitch / n;
    state.counters["edges_s"] = edges / n;
    state.counters["hash_s"] = hash / n;
    state.counters["derived_s"] = derived / n;
    state.counters["import_s"] = (read + stitch + edges + hash) / n;
    state.counters["import/read"] = (read + stitch + edges + hash) / read;
}
BENCHMARK(BM_ImportPhases)->Unit(benchmark::kMillisecond)->Iterations(3);

// readStl and the hash, as the import command runs them.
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
    state.counters["peakRSS_MB"] = benchstl::peakResidentMegabytes();
}
BENCHMARK(BM_ImportBinaryStl)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- hit queries --------------------------------------------------------------------------------

struct BenchLine {
    float origin[3];
    float direction[3];
};

CFlatMesh &hitMesh()
{
    static std::unique_ptr<CFlatMesh> mesh = importMesh();
    return *mesh;
}

// A random unit vector.
void randomDirection(std::mt19937 &rng, float *d)
{
    std::normal_distribution<double> g(0.0, 1.0);
    double v[3], length = 0.0;
    do {
        length = 0.0;
        for (double &c : v) {
            c = g(rng);
            length += c * c;
        }
    } while (length < 1e-12);
    length = std::sqrt(length);
    for (int k = 0; k < 3; ++k)
        d[k] = float(v[k] / length);
}

// 10,000 lines through random points of the sheet in random directions, the origin 20 units
// back along the line.
const std::vector<BenchLine> &crossingLines()
{
    static const std::vector<BenchLine> lines = [] {
        std::vector<BenchLine> result(10000);
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> u(1.0, kSize - 1.0);
        for (BenchLine &line : result) {
            const double x = u(rng), y = u(rng);
            const double z = benchstl::heightAt(x, y);
            randomDirection(rng, line.direction);
            const double p[3] = {x, y, z};
            for (int k = 0; k < 3; ++k)
                line.origin[k] = float(p[k] - 20.0 * line.direction[k]);
        }
        return result;
    }();
    return lines;
}

// 10,000 lines beside the sheet, in planes parallel to one of its sides and up to five units
// outside it, so that they cannot meet it and the nearest open side answers.
const std::vector<BenchLine> &missingLines()
{
    static const std::vector<BenchLine> lines = [] {
        std::vector<BenchLine> result(10000);
        std::mt19937 rng(13);
        std::uniform_real_distribution<double> along(0.0, kSize), out(0.5, 5.0), angle(0.0, 6.283185307179586);
        std::uniform_int_distribution<int> side(0, 3);
        for (BenchLine &line : result) {
            const int s = side(rng);
            const int across = s < 2 ? 0 : 1;  // the axis the line keeps constant
            const double value = (s % 2 == 0) ? -out(rng) : kSize + out(rng);
            const double a = along(rng);
            const double phi = angle(rng);
            double o[3], d[3];
            o[across] = value;
            o[1 - across] = a;
            o[2] = benchstl::heightAt(across == 0 ? 0.0 : a, across == 0 ? a : 0.0);
            d[across] = 0.0;
            d[1 - across] = std::cos(phi);
            d[2] = std::sin(phi);
            for (int k = 0; k < 3; ++k) {
                line.origin[k] = float(o[k]);
                line.direction[k] = float(d[k]);
            }
        }
        return result;
    }();
    return lines;
}

const std::vector<BenchLine> &linesOf(int which) { return which == 0 ? crossingLines() : missingLines(); }

// getHashedHits with the fallback asked for; arg 0: crossing lines, 1: missing lines.
void BM_GetHashedHits(benchmark::State &state)
{
    CFlatMesh &mesh = hitMesh();
    const std::vector<BenchLine> &lines = linesOf(int(state.range(0)));
    ZQ::Set<Mesh::CBaseMesh::CBaseHitInfo> hits;
    std::size_t next = 0;
    long found = 0, fallbacks = 0;
    for (auto _ : state) {
        const BenchLine &line = lines[next];
        next = next + 1 == lines.size() ? 0 : next + 1;
        const CVertex<float, 3> origin(line.origin[0], line.origin[1], line.origin[2]);
        const CVector<float, 3> direction(line.direction[0], line.direction[1], line.direction[2]);
        hits.clear(true, false);
        if (mesh.getHashedHits(origin, direction, hits, true, true, false, nullptr, 0.0)) {
            ++found;
            fallbacks += hits.items[0]->isFallback ? 1 : 0;
        }
    }
    hits.clear(true, false);
    // The facets the hashed search tests per line (those of the cells within two cell sizes).
    double candidates = 0.0;
    ZQ::List<int> facets;
    for (const BenchLine &line : lines) {
        const CVertex<float, 3> origin(line.origin[0], line.origin[1], line.origin[2]);
        const CVector<float, 3> direction(line.direction[0], line.direction[1], line.direction[2]);
        facetsNearLine(mesh, origin, direction, facets, 2.0);
        candidates += double(facets.count);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["found"] = double(found) / double(state.iterations());
    state.counters["fallback"] = double(fallbacks) / double(state.iterations());
    state.counters["facets/line"] = candidates / double(lines.size());
}
BENCHMARK(BM_GetHashedHits)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// getFirstHit; arg 0: crossing lines, 1: missing lines.
void BM_GetFirstHit(benchmark::State &state)
{
    CFlatMesh &mesh = hitMesh();
    const std::vector<BenchLine> &lines = linesOf(int(state.range(0)));
    std::size_t next = 0;
    long found = 0;
    CLocalVertex3f point;
    for (auto _ : state) {
        const BenchLine &line = lines[next];
        next = next + 1 == lines.size() ? 0 : next + 1;
        const CVertex<float, 3> origin(line.origin[0], line.origin[1], line.origin[2]);
        const CVector<float, 3> direction(line.direction[0], line.direction[1], line.direction[2]);
        found += mesh.getFirstHit(origin, direction, point, 0.0) ? 1 : 0;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["found"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_GetFirstHit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

#ifdef VELMORA_BENCH_CGAL

typedef CGAL::Simple_cartesian<double> Kernel;
typedef Kernel::Triangle_3 CgalTriangle;
typedef std::vector<CgalTriangle>::iterator TriangleIterator;
typedef CGAL::AABB_triangle_primitive<Kernel, TriangleIterator> Primitive;
typedef CGAL::AABB_tree<CGAL::AABB_traits<Kernel, Primitive>> CgalTree;

struct CgalReference {
    std::vector<CgalTriangle> triangles;
    std::unique_ptr<CgalTree> tree;
    double buildSeconds = 0.0;
};

CgalReference &cgalReference()
{
    static CgalReference reference = [] {
        CgalReference r;
        CFlatMesh &mesh = hitMesh();
        CLocalVertex3f a, b, c;
        const int n = mesh.getFacetCount();
        r.triangles.reserve(std::size_t(n));
        for (int f = 0; f < n; ++f) {
            mesh.getTriangle(f, a, b, c);
            r.triangles.emplace_back(Kernel::Point_3(a[0], a[1], a[2]), Kernel::Point_3(b[0], b[1], b[2]),
                                     Kernel::Point_3(c[0], c[1], c[2]));
        }
        const auto t = std::chrono::steady_clock::now();
        r.tree.reset(new CgalTree(r.triangles.begin(), r.triangles.end()));
        r.tree->accelerate_distance_queries();
        r.tree->build();
        r.buildSeconds = secondsSince(t);
        return r;
    }();
    return reference;
}

// The first intersection of the ray from each line's origin along its direction; arg 0:
// crossing lines, 1: missing lines.
void BM_CgalFirstIntersection(benchmark::State &state)
{
    CgalReference &reference = cgalReference();
    const std::vector<BenchLine> &lines = linesOf(int(state.range(0)));
    std::size_t next = 0;
    long found = 0;
    for (auto _ : state) {
        const BenchLine &line = lines[next];
        next = next + 1 == lines.size() ? 0 : next + 1;
        const Kernel::Ray_3 ray(Kernel::Point_3(line.origin[0], line.origin[1], line.origin[2]),
                                Kernel::Vector_3(line.direction[0], line.direction[1], line.direction[2]));
        const auto hit = reference.tree->first_intersection(ray);
        found += hit ? 1 : 0;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["found"] = double(found) / double(state.iterations());
    state.counters["tree_build_s"] = reference.buildSeconds;
}
BENCHMARK(BM_CgalFirstIntersection)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

#endif

}  // namespace
