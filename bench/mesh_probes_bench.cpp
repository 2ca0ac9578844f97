// The cut of one sphere mesh by another (about 200,000 facets each) and the distances of a curve
// of 100 spans from a plate of about one million facets.
#include <benchmark/benchmark.h>

#include <cmath>
#include <iostream>
#include <sstream>

#include "containers/messpunkt.h"
#include "mesh/curve_mesh_probes.h"
#include "mesh/flat_mesh.h"
#include "mesh/mesh_intersection.h"
#include "nurbs/curve_interpolation.h"
#include "nurbs/nurbs_surf.h"

namespace {

// Narrows the coordinates to float and returns the index addVertex gives, which the callers pass
// on as polygon corners.
int addPoint(CFlatMesh &mesh, double x, double y, double z)
{
    CLocalVertex3f v;
    v[0] = float(x);
    v[1] = float(y);
    v[2] = float(z);
    return mesh.addVertex(v);
}

void addTriangle(CFlatMesh &mesh, int a, int b, int c)
{
    const int t[3] = {a, b, c};
    mesh.addPolygon(t, 3);
}

// A latitude/longitude sphere of radius r about (cx, 0, 0): rings x segments, 2 triangles per
// cell (fans at the poles).
void buildSphere(CFlatMesh &mesh, double cx, int rings, int segments)
{
    // The index arithmetic in at() assumes the mesh starts empty: the north pole is vertex 0, ring
    // r holds vertices 1 + (r - 1) * segments onward, and the south pole comes last; with 317
    // rings and segments that is 316 * 317 = 100,172 ring vertices and the south pole at 100,173.
    const int north = addPoint(mesh, cx, 0.0, 1.0);
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // t runs from pi / rings to pi * (rings - 1) / rings, so the poles are left out here
            // and added on their own.
            const double t = M_PI * r / rings, p = 2.0 * M_PI * s / segments;
            addPoint(mesh, cx + std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t));
        }
    const int south = addPoint(mesh, cx, 0.0, -1.0);
    // The modulo closes each ring: at(r, segments) is the same vertex as at(r, 0).
    auto at = [&](int r, int s) { return 1 + (r - 1) * segments + (s % segments); };
    // The south fan lists its ring corners in the opposite order to the north fan; with 317 x 317
    // the two fans and the 315 bands give 634 + 199,710 = 200,344 triangles.
    for (int s = 0; s < segments; ++s) {
        addTriangle(mesh, north, at(1, s), at(1, s + 1));
        addTriangle(mesh, south, at(rings - 1, s + 1), at(rings - 1, s));
    }
    for (int r = 1; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            addTriangle(mesh, at(r, s), at(r + 1, s), at(r + 1, s + 1));
            addTriangle(mesh, at(r, s), at(r + 1, s + 1), at(r, s + 1));
        }
    mesh.computeBoundingBox();
}

void BM_IntersectTwoSpheres(benchmark::State &state)
{
    for (auto _ : state) {
        // Building the spheres and silencing the console happen with the timer paused, so only
        // intersectMeshes is measured.
        state.PauseTiming();
        CFlatMesh A, B;
        buildSphere(A, 0.0, 317, 317);
        // Unit spheres centred 1 apart meet along a circle in the plane x = 0.5 of radius
        // sqrt(3)/2.
        buildSphere(B, 1.0, 317, 317);
        std::streambuf *saved = std::cout.rdbuf();
        std::ostringstream sink;
        std::cout.rdbuf(sink.rdbuf());
        state.ResumeTiming();
        benchmark::DoNotOptimize(intersectMeshes(&A, &B));
        state.PauseTiming();
        std::cout.rdbuf(saved);
        state.counters["facets"] = A.getFacetCount();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_IntersectTwoSpheres)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CurveDistancesOverAMillionFacets(benchmark::State &state)
{
    CFlatMesh plate;
    // Cell (i, j) has corners a, a + 1, a + n + 2 and a + n + 1; for i = j = 0 these are 0, 1, 710
    // and 709.
    const int n = 708;  // 2 x 708^2 = 1,002,528 triangles over [0, 10]^2
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const double x = 10.0 * i / n, y = 10.0 * j / n;
            addPoint(plate, x, y, 0.2 * std::sin(x) * std::cos(y));
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i;
            addTriangle(plate, a, a + 1, a + n + 2);
            addTriangle(plate, a, a + n + 2, a + n + 1);
        }
    plate.computeBoundingBox();
    // Built once before the loop, so its cost stays out of the timed figure.
    plate.buildCentroidHash(100.0, -1.0);
    // A cubic of 100 spans winding over the plate, about 0.05 above it.
    CMessPunktArray points;
    for (int i = 0; i < 103; ++i) {
        const double t = i / 102.0;
        const double x = 1.0 + 8.0 * t, y = 5.0 + 3.0 * std::sin(12.0 * t);
        // The height repeats the plate's formula, so each interpolated point sits 0.05 above the
        // plate at its own (x, y).
        points.append(MessPunkt(Vector(x, y, 0.05 + 0.2 * std::sin(x) * std::cos(y)), Vector(0.0, 0.0)));
    }
    NurbsSurf *curve = interpolateCurve(points, 1, 3, false, false);
    // The console stays redirected over every iteration and is restored before the counters and
    // the delete.
    std::streambuf *saved = std::cout.rdbuf();
    std::ostringstream sink;
    std::cout.rdbuf(sink.rdbuf());
    for (auto _ : state) {
        ZQ::List<double> parameters;
        ZQ::List<Mesh::CBaseMesh::CBaseHitInfo> hits;
        benchmark::DoNotOptimize(getCurveMeshDistances(&plate, curve, parameters, hits));
        state.counters["hits"] = hits.count;
    }
    std::cout.rdbuf(saved);
    state.counters["facets"] = plate.getFacetCount();
    delete curve;
}
BENCHMARK(BM_CurveDistancesOverAMillionFacets)->Unit(benchmark::kMillisecond);

}  // namespace
