// Radial-basis interpolation at the imprint's centre cap and the point hash grid's
// neighbour search.
//
//   RbfDirectSolve/732      create, add 732 centres (kernel 1), direct solve
//   RbfEvaluate/10000       10^4 evaluations of the solved interpolant
//   PointHashGridFindNear   10^5 findNear queries on 10^5 points (cell size: box diagonal / 45)

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "containers/grid.h"
#include "numerics/rbf_interpolation.h"

namespace {

// Returns 3n coordinates as consecutive x, y, z triples, each uniform in [0, size). The fixed seed
// makes every run draw the same points. Seed 1 gives RbfEvaluate the same centres as
// RbfDirectSolve, and seeds 2 to 4 give the queries other points.
std::vector<double> randomCoordinates(int n, unsigned seed, double size) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, size);
    std::vector<double> c(3 * n);
    for (double &v : c)
        v = u(rng);
    return c;
}

// Adds the first n points of c as centres, so c must hold at least 3n values. Each centre carries
// the vector (sin x, cos y, z / 10), which gives the solve a varied right-hand side.
std::unique_ptr<iPolScatteredData> makeInterpolator(const std::vector<double> &c, int n) {
    std::unique_ptr<iPolScatteredData> ip(createRbfInterpolator());
    ip->setKernel(1);
    for (int i = 0; i < n; ++i) {
        const double *p = &c[3 * i];
        ip->addPoint(Vector(p[0], p[1], p[2]), Vector(std::sin(p[0]), std::cos(p[1]), p[2] * 0.1));
    }
    return ip;
}

void RbfDirectSolve(benchmark::State &state) {
    const int n = int(state.range(0));
    const std::vector<double> c = randomCoordinates(n, 1, 10.0);
    // Creating the interpolator and adding the centres happen inside the timed loop, so each
    // iteration times the build and the direct solve together.
    for (auto _ : state) {
        std::unique_ptr<iPolScatteredData> ip = makeInterpolator(c, n);
        ip->solve(false);
        // Reading isReady after the solve keeps the compiler from dropping the solve as unused.
        benchmark::DoNotOptimize(ip->isReady());
    }
}
BENCHMARK(RbfDirectSolve)->Arg(732)->Unit(benchmark::kMillisecond);

void RbfEvaluate(benchmark::State &state) {
    const int n = 732;
    const int evaluations = int(state.range(0));
    const std::vector<double> c = randomCoordinates(n, 1, 10.0);
    std::unique_ptr<iPolScatteredData> ip = makeInterpolator(c, n);
    // The solve runs once, before the loop, so only evaluate is timed.
    ip->solve(false);
    const std::vector<double> q = randomCoordinates(evaluations, 2, 10.0);
    for (auto _ : state) {
        double sum = 0.0;
        for (int e = 0; e < evaluations; ++e) {
            Vector v = ip->evaluate(Vector(q[3 * e], q[3 * e + 1], q[3 * e + 2]));
            // Only the first component is summed, but passing the sum to DoNotOptimize keeps every
            // evaluate call.
            sum += v[0];
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(RbfEvaluate)->Arg(10000)->Unit(benchmark::kMillisecond);

void PointHashGridFindNear(benchmark::State &state) {
    const int n = 100000;
    // The argument is a percentage: 49 gives a factor of 0.49 and 100 gives 1.0.
    const double factor = double(state.range(0)) / 100.0;
    const std::vector<double> c = randomCoordinates(n, 3, 100.0);
    CMessPunktArray points;
    points.reserve(n);
    for (int i = 0; i < n; ++i)
        points.append(MessPunkt(Vector(c[3 * i], c[3 * i + 1], c[3 * i + 2]), Vector(2)));
    // The cell size is the cube's diagonal over 45: sqrt(3) * 100 / 45 is about 3.85.
    CPointHashGrid grid(points, std::sqrt(3.0) * 100.0 / 45.0);
    const std::vector<double> q = randomCoordinates(n, 4, 100.0);
    std::vector<MessPunkt> queries;
    queries.reserve(n);
    for (int i = 0; i < n; ++i)
        queries.emplace_back(Vector(q[3 * i], q[3 * i + 1], q[3 * i + 2]), Vector(2));
    for (auto _ : state) {
        long found = 0;
        for (const MessPunkt &p : queries) {
            int nearest = -1;
            double d2 = 0.0;
            // Each call returns a new subset that is deleted here, so the allocation and the
            // deletion are part of the timed query.
            CMessPunktSubset *s = grid.findNear(p, &nearest, factor, &d2);
            found += s->size();
            delete s;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(PointHashGridFindNear)->Arg(49)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
