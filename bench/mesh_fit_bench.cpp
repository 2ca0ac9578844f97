// The patch fit of one face under load: a 12 x 12 bicubic over a generated height field of about
// a million triangles, oriented and snapped onto it (with the push), then fitted to it, and the
// snapped patch measured against it with one value between neighbouring Greville abscissae.
#include <benchmark/benchmark.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>

#include "mesh/fit_hits.h"
#include "mesh/flat_mesh.h"
#include "mesh/measure_surface.h"
#include "mesh/surface_fit.h"
#include "nurbs/nurbs_surf.h"

namespace {

const int kCells = 708;  // 2 x 708^2 = 1,002,528 triangles

double height(double x, double y) { return 0.2 * std::sin(3.0 * x) * std::cos(2.0 * y); }

// The height field over [-0.53, 1.47] x [-0.51, 1.49], built once.
CFlatMesh &heightField()
{
    static CFlatMesh *mesh = [] {
        CFlatMesh *m = new CFlatMesh();
        const double step = 2.0 / kCells;
        CLocalVertex3f v;
        for (int j = 0; j <= kCells; ++j)
            for (int i = 0; i <= kCells; ++i) {
                const double x = -0.53 + i * step, y = -0.51 + j * step;
                v[0] = float(x);
                v[1] = float(y);
                v[2] = float(height(x, y));
                m->addVertex(v);
            }
        for (int j = 0; j < kCells; ++j)
            for (int i = 0; i < kCells; ++i) {
                const int a = j * (kCells + 1) + i, b = a + 1, c = a + kCells + 2, d = a + kCells + 1;
                const int t0[3] = {a, b, c}, t1[3] = {a, c, d};
                m->addPolygon(t0, 3);
                m->addPolygon(t1, 3);
            }
        m->computeBoundingBox();
        m->buildPolygonEdges();
        std::ostringstream quiet;
        std::streambuf *old = std::cout.rdbuf(quiet.rdbuf());
        m->buildCentroidHash(200.0, -1.0);
        std::cout.rdbuf(old);
        return m;
    }();
    return *mesh;
}

// A flat 12 x 12 bicubic over [0, 1]^2 at the mean height of the field, facing down (orientation
// has work to do), as a face's first surface from its boundary curves lies on the mesh.
NurbsSurf *startPatch()
{
    const knots k(11, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *s = new NurbsSurf(&k, &k);
    Vector g;
    k.greville(g);
    for (int j = 0; j < 12; ++j)
        for (int i = 0; i < 12; ++i)
            s->setControlPoint(i, j, Vector(g[i], g[11 - j], 0.0));
    return s;
}

// The start patch turned to face the mesh and snapped onto it with the push.
NurbsSurf *orientedAndSnapped(CFlatMesh &mesh)
{
    NurbsSurf *s = startPatch();
    orientSurfaceToMesh(s, &mesh);
    CMeshFitOptions o;
    o.surface = s;
    o.mesh = &mesh;
    o.snap = true;
    o.pushAlongNormal = true;
    fitSurfaceToMesh(o);
    return s;
}

void BM_OrientAndSnapFace(benchmark::State &state)
{
    CFlatMesh &mesh = heightField();
    for (auto _ : state) {
        std::unique_ptr<NurbsSurf> s(orientedAndSnapped(mesh));
        benchmark::DoNotOptimize(s->controlNet[13][2]);
    }
    state.counters["facets"] = mesh.getFacetCount();
}
BENCHMARK(BM_OrientAndSnapFace)->Unit(benchmark::kMillisecond);

// The whole face: orient, snap, then the constrained fit to the refined samples.
void BM_OrientSnapAndFitFace(benchmark::State &state)
{
    CFlatMesh &mesh = heightField();
    ZQ::List<float> values;
    for (auto _ : state) {
        std::unique_ptr<NurbsSurf> s(orientedAndSnapped(mesh));
        CMeshFitOptions o;
        o.surface = s.get();
        o.mesh = &mesh;
        o.pushAlongNormal = true;
        o.values = &values;
        std::ostringstream quiet;
        std::streambuf *old = std::cout.rdbuf(quiet.rdbuf());
        fitSurfaceToMesh(o);
        std::cout.rdbuf(old);
        benchmark::DoNotOptimize(s->controlNet[13][2]);
    }
    state.counters["fit points"] = values.count / 6;
}
BENCHMARK(BM_OrientSnapAndFitFace)->Unit(benchmark::kMillisecond);

void BM_MeasureFace(benchmark::State &state)
{
    CFlatMesh &mesh = heightField();
    std::unique_ptr<NurbsSurf> s(orientedAndSnapped(mesh));
    ZQ::List<float> values;
    for (auto _ : state) {
        measureSurfaceToMesh(s.get(), &mesh, values, 1, 1);
        benchmark::DoNotOptimize(values.items);
    }
    state.counters["samples"] = values.count / 6;
}
BENCHMARK(BM_MeasureFace)->Unit(benchmark::kMillisecond);

}  // namespace
