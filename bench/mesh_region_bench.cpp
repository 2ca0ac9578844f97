// The display sections of a loaded mesh and the multi-step fit of a patch to a mesh region: the
// sections (10 per direction, with the boundary) of a height field of about a million triangles,
// and the fit with the automatic count of a four-sided region of a height field of about 200,000
// triangles.
#include <benchmark/benchmark.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>

#include "containers/array.h"
#include "mesh/display_sections.h"
#include "mesh/flat_mesh.h"
#include "net/region_fit.h"
#include "nurbs/nurbs_surf.h"

namespace {

// A bump peaking at 0.2 over (0.5, 0.5); 0.5 from the centre it has fallen to 0.2 * exp(-5), about
// 0.0013.
double height(double x, double y) { return 0.2 * std::exp(-((x - 0.5) * (x - 0.5) + (y - 0.5) * (y - 0.5)) / 0.05); }

// A height field of 2 cells^2 triangles over [-0.53, 1.47] x [-0.51, 1.49], built once per size.
CFlatMesh *heightField(int cells, bool withHash)
{
    // The caller owns the mesh; the two statics below keep theirs for the life of the program.
    CFlatMesh *m = new CFlatMesh();
    const double step = 2.0 / cells;
    CLocalVertex3f v;
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i) {
            const double x = -0.53 + i * step, y = -0.51 + j * step;
            v[0] = float(x);
            v[1] = float(y);
            v[2] = float(height(x, y));
            m->addVertex(v);
        }
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            // With cells = 317, cell (0, 0) has corners 0, 1, 319 and 318, split along its
            // diagonal from a to c.
            const int a = j * (cells + 1) + i, b = a + 1, c = a + cells + 2, d = a + cells + 1;
            const int t0[3] = {a, b, c}, t1[3] = {a, c, d};
            m->addPolygon(t0, 3);
            m->addPolygon(t1, 3);
        }
    m->computeBoundingBox();
    m->buildPolygonEdges();
    // The hash is only built when asked for, and its console output is swallowed.
    if (withHash) {
        std::ostringstream quiet;
        std::streambuf *old = std::cout.rdbuf(quiet.rdbuf());
        m->buildCentroidHash(200.0, -1.0);
        std::cout.rdbuf(old);
    }
    return m;
}

CFlatMesh &millionFacets()
{
    static CFlatMesh *mesh = heightField(708, false);  // 1,002,528 triangles
    return *mesh;
}

CFlatMesh &regionMesh()
{
    static CFlatMesh *mesh = heightField(317, true);  // 200,978 triangles
    return *mesh;
}

// Sets samples + 1 = 41 control points along the straight segment, each lifted to the field's
// height, so the side lies on the bump above its ends.
NurbsSurf *side(double x0, double y0, double x1, double y1)
{
    const int samples = 40;
    const knots k(samples, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *c = new NurbsSurf(&k, nullptr);
    for (int i = 0; i <= samples; ++i) {
        const double t = double(i) / samples, x = x0 + t * (x1 - x0), y = y0 + t * (y1 - y0);
        c->setControlPoint(i, 0, Vector(x, y, height(x, y)));
    }
    return c;
}

void BM_GetMeshSections(benchmark::State &state)
{
    CFlatMesh &mesh = millionFacets();
    for (auto _ : state) {
        ZQ::List<NurbsSurf *> curves;
        std::ostringstream quiet;
        std::streambuf *old = std::cout.rdbuf(quiet.rdbuf());
        getMeshSections(&mesh, curves, 10, true);
        std::cout.rdbuf(old);
        state.counters["curves"] = curves.count;
        // The section curves are deleted each iteration so they do not pile up across runs.
        curves.deleteAll();
    }
}
BENCHMARK(BM_GetMeshSections)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FitSurfaceInStepsAutoCount(benchmark::State &state)
{
    CFlatMesh &mesh = regionMesh();
    // The four sides run round the unit square (0,0), (1,0), (1,1), (0,1) and back, each starting
    // where the previous one ends.
    std::unique_ptr<NurbsSurf> s0(side(0, 0, 1, 0)), s1(side(1, 0, 1, 1)), s2(side(1, 1, 0, 1)), s3(side(0, 1, 0, 0));
    // The boundary holds only the raw pointers; the unique_ptrs keep ownership and outlive the
    // loop.
    ZQ::Array<CParametricGeometry *> boundary;
    for (NurbsSurf *s : {s0.get(), s1.get(), s2.get(), s3.get()})
        boundary.append(s);
    for (auto _ : state) {
        // Starts at -1.0, which is what the counter shows unless fitSurfaceInSteps writes through
        // the pointer.
        double deviation = -1.0;
        std::ostringstream quiet;
        std::streambuf *old = std::cout.rdbuf(quiet.rdbuf());
        NurbsSurf *fit = fitSurfaceInSteps(&mesh, boundary, 0, nullptr, true, 0.002, 3, false, &deviation);
        std::cout.rdbuf(old);
        state.counters["deviation"] = deviation;
        // A null result counts as zero control points.
        state.counters["controlPoints"] = fit ? fit->nuCtrlPts() * fit->nvCtrlPts() : 0;
        delete fit;
    }
}
BENCHMARK(BM_FitSurfaceInStepsAutoCount)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
