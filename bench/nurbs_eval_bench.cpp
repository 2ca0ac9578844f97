// Evaluation speed of a rational bicubic NurbsSurf with 16 x 16 control points:
// points, and derivative tables of order 1 and 2 into a table held by the caller.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "nurbs/nurbs_surf.h"

namespace {

// Makes a clamped uniform cubic knot vector for 16 control points in each direction, with points
// jittered by up to 0.2 in x and y and weights in [0.5, 2.0]; the seed fixes the surface.
std::unique_ptr<NurbsSurf> makeSurface() {
    const knots k(15, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<NurbsSurf> s(new NurbsSurf(&k, &k));
    std::mt19937 gen(1);
    std::uniform_real_distribution<double> jitter(-0.2, 0.2), weight(0.5, 2.0);
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i)
            s->setControlPointWeighted(i, j, Vector(i + jitter(gen), j + jitter(gen), std::sin(0.4 * i) * std::cos(0.3 * j)),
                                       weight(gen));
    s->rational = NurbsSurf::isRational(s.get());
    return s;
}

// Parameters spread over the whole domain, visited in turn.
struct Parameters {
    // Holds 997 parameter pairs taken as the fractional parts of k times two irrational constants,
    // which spread them over [0, 1) x [0, 1) without a regular pattern; k = 0 gives (0, 0).
    double u[997], v[997];
    int next = 0;
    Parameters() {
        for (int k = 0; k < 997; ++k) {
            u[k] = std::fmod(0.618033988749895 * k, 1.0);
            v[k] = std::fmod(0.414213562373095 * k, 1.0);
        }
    }
    // Steps through indices 0 to 996 and then wraps to 0.
    void advance() { next = next == 996 ? 0 : next + 1; }
};

void BM_EvalPoint(benchmark::State &state) {
    std::unique_ptr<NurbsSurf> s = makeSurface();
    Parameters p;
    for (auto _ : state) {
        Vector x = s->evalPoint(p.u[p.next], p.v[p.next]);
        benchmark::DoNotOptimize(x.data);
        p.advance();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_EvalDerivatives(benchmark::State &state) {
    const int order = static_cast<int>(state.range(0));
    std::unique_ptr<NurbsSurf> s = makeSurface();
    // The call with a null table returns a table that the loop then passes back, so the timed
    // calls reuse it rather than allocating their own.
    Vector **table = nullptr;
    table = s->evalDerivatives(order, 0.5, 0.5, table);
    Parameters p;
    for (auto _ : state) {
        Vector **t = s->evalDerivatives(order, p.u[p.next], p.v[p.next], table);
        benchmark::DoNotOptimize(t[0][0].data);
        p.advance();
    }
    // Frees the order + 1 rows of the table that the first call returned.
    freeDerivativeTable(table, order + 1);
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_EvalPoint);
// Times derivative orders 1 and 2.
BENCHMARK(BM_EvalDerivatives)->Arg(1)->Arg(2);
