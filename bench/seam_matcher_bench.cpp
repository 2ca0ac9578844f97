// The seam matcher on a 3 x 3 net of bicubic patches (7 x 7 control points each) whose 12
// inner seams gape and crease: one evaluation of the objective with its gradient, and whole
// matching runs with tangents (time per iteration = run time / the counter "iterations").
#include <benchmark/benchmark.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <vector>

#include "net/coedge.h"
#include "net/face.h"
#include "net/grid_point.h"
#include "net/seam_patches.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"

namespace {

// The net is kPatches x kPatches patches, and each patch has kCtrl x kCtrl control points.
const int kPatches = 3;
const int kCtrl = 7;

// Builds a clamped cubic knot vector. It has four zeros, the interior knots 1/4, 2/4 and 3/4 (i
// from 1 to kCtrl - 4), and four ones: 11 values, seven control points plus order four.
knots bicubicKnots()
{
    std::vector<double> values;
    for (int i = 0; i < 4; ++i)
        values.push_back(0.0);
    for (int i = 1; i < kCtrl - 3; ++i)
        values.push_back(static_cast<double>(i) / (kCtrl - 3));
    for (int i = 0; i < 4; ++i)
        values.push_back(1.0);
    Vector v(values.data(), static_cast<int>(values.size()));
    return knots(v, kCtrl - 1, 3);
}

// Patch (r, c) over [10 c, 10 c + 10] x [10 r, 10 r + 10]: a gentle wave, each patch lifted
// and tilted a little on its own so that every seam has a gap and a crease.
NurbsSurf *patch(int r, int c)
{
    const knots k = bicubicKnots();
    NurbsSurf *s = new NurbsSurf(&k, &k);
    // The offsets vary from patch to patch. For (r, c) = (1, 2), lift = 0.02 * (5 % 4) = 0.02 and
    // tilt = 0.004 * (5 % 3) = 0.008. Neighbours get different values, so their shared edges split
    // in height and slope.
    const double lift = 0.02 * ((r * 3 + c) % 4), tilt = 0.004 * ((r + 2 * c) % 3);
    for (int i = 0; i < kCtrl; ++i)
        for (int j = 0; j < kCtrl; ++j) {
            // x and y span exactly [10c, 10c + 10] x [10r, 10r + 10], so neighbouring patches meet
            // in x and y, and only z differs along a seam.
            const double x = 10.0 * c + 10.0 * i / (kCtrl - 1), y = 10.0 * r + 10.0 * j / (kCtrl - 1);
            const double z = 0.3 * std::sin(0.2 * x) * std::cos(0.15 * y) + lift + tilt * (x - 10.0 * c);
            s->setControlPoint(i, j, Vector(x, y, z));
        }
    return s;
}

struct Net {
    std::vector<std::unique_ptr<Tamsid::CGridPoint>> corners;
    std::vector<std::unique_ptr<TD::Face>> faces;
    std::vector<TD::Loop *> loops;
    std::vector<std::unique_ptr<CCoEdge>> seams;

    // The corners form a 4 x 4 row-major grid of seam end points; r and c each run from 0 to
    // kPatches.
    Tamsid::CGridPoint *corner(int r, int c) { return corners[r * (kPatches + 1) + c].get(); }

    Net()
    {
        for (int k = 0; k < (kPatches + 1) * (kPatches + 1); ++k)
            corners.emplace_back(new Tamsid::CGridPoint());
        for (int r = 0; r < kPatches; ++r)
            for (int c = 0; c < kPatches; ++c) {
                TD::Loop *loop = new TD::Loop();
                faces.emplace_back(new TD::Face(loop));
                faces.back()->setSurface(patch(r, c));
                loops.push_back(loop);
            }
        const Interval unit(0.0, 1.0);
        // Each patch gets a seam to its east neighbour when c + 1 < kPatches and to its north
        // neighbour when r + 1 < kPatches. That makes 3 * 2 + 2 * 3 = 12 seams, each located on
        // both adjacent surfaces over the unit interval.
        for (int r = 0; r < kPatches; ++r)
            for (int c = 0; c < kPatches; ++c) {
                const int f = r * kPatches + c;
                if (c + 1 < kPatches) {
                    // The east seam runs up the shared vertical edge, from corner (r, c + 1) to (r
                    // + 1, c + 1).
                    seams.emplace_back(new CCoEdge(corner(r, c + 1), corner(r + 1, c + 1), nullptr));
                    seams.back()->locateOnSurfaces(faces[f]->getSurface(), uvEast, unit, false, loops[f]);
                    seams.back()->locateOnSurfaces(faces[f + 1]->getSurface(), uvWest, unit, false, loops[f + 1]);
                }
                if (r + 1 < kPatches) {
                    // g = f + kPatches is the index of the patch one row up.
                    const int g = f + kPatches;
                    seams.emplace_back(new CCoEdge(corner(r + 1, c), corner(r + 1, c + 1), nullptr));
                    seams.back()->locateOnSurfaces(faces[f]->getSurface(), uvNorth, unit, false, loops[f]);
                    seams.back()->locateOnSurfaces(faces[g]->getSurface(), uvSouth, unit, false, loops[g]);
                }
            }
    }

    void addTo(CSeamPatches &m)
    {
        for (auto &s : seams)
            m.addCoEdge(s.get());
    }
};

}  // namespace

static void BM_SeamObjectiveAndGradient3x3(benchmark::State &state)
{
    // The failbit discards the matcher's console lines while the benchmark runs. The flag is
    // cleared after the loop, so later output prints again.
    std::cout.setstate(std::ios::failbit);
    Net net;
    CSeamPatches m;
    net.addTo(m);
    // The returned unknown count sizes g and d, and x starts as a copy of the matcher's own
    // vector. Every iteration then evaluates at that same point.
    const int n = m.prepareMatch(0.001, true, 0.5, false);
    Vector x(m.CNLS::x), g(n), d(n);
    for (auto _ : state)
        benchmark::DoNotOptimize(m.evaluate(1, g, x, 0.0, d));
    std::cout.clear();
    state.counters["seams"] = static_cast<double>(net.seams.size());
    state.counters["pairs"] = m.pointPairs;
    state.counters["unknowns"] = n;
}
BENCHMARK(BM_SeamObjectiveAndGradient3x3)->Unit(benchmark::kMicrosecond);

static void BM_MatchSeams3x3(benchmark::State &state)
{
    std::cout.setstate(std::ios::failbit);
    int iterations = 0;
    double maxDistance = 0.0, maxAngle = 0.0;
    for (auto _ : state) {
        // Building the net and the matcher is paused, so only matchSeams is timed, and each run
        // starts from the unmatched seams.
        state.PauseTiming();
        Net net;
        CSeamPatches m;
        net.addTo(m);
        state.ResumeTiming();
        m.matchSeams(0.001, 40, true, 0.5);
        // Only the last run's iteration count and errors are kept for the counters.
        iterations = m.m_iter;
        maxDistance = m.getMaxDistance();
        maxAngle = m.getMaxAngleDegrees();
    }
    std::cout.clear();
    state.counters["iterations"] = iterations;
    state.counters["maxG0"] = maxDistance;
    state.counters["maxG1deg"] = maxAngle;
}
BENCHMARK(BM_MatchSeams3x3)->Unit(benchmark::kMillisecond);
