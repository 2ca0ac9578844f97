// Pipe surfaces of constant radius around curves.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "../support/capture_output.h"
#include "nurbs/circle_primitives.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/pipe_surface.h"
#include "nurbs_test_support.h"

using nurbs_test::makeCurve;

namespace {

NurbsSurf *pipe(NurbsSurf *curve, double r) {
    NurbsSurf *S = nullptr;
    testsupport::captureStdout([&] { S = pipeAlongCurve(curve, r); });
    return S;
}

}  // namespace

TEST(PipeAlongCurve, AlongALineIsACylinder) {
    // A cubic along the z axis from 0 to 10: every point of the pipe lies at r from the axis.
    std::unique_ptr<NurbsSurf> line(makeCurve({0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3,
                                              {Vector(0, 0, 0), Vector(0, 0, 2), Vector(0, 0, 5), Vector(0, 0, 8), Vector(0, 0, 10)}));
    std::unique_ptr<NurbsSurf> S(pipe(line.get(), 0.75));
    ASSERT_NE(S, nullptr);
    // (k - 1)(p + 1) + 1 circles for k = 5 Greville abscissae of a cubic.
    EXPECT_EQ(S->nvCtrlPts(), 17);
    for (int a = 0; a <= 40; ++a)
        for (int b = 0; b <= 40; ++b) {
            const double u = S->startU() + (S->endU() - S->startU()) * a / 40;
            const double v = S->startV() + (S->endV() - S->startV()) * b / 40;
            const Vector P = S->evalPoint(u, v);
            EXPECT_NEAR(std::hypot(P[0], P[1]), 0.75, 1e-9) << u << " " << v;
        }
}

TEST(PipeAlongCurve, AlongAQuarterArc) {
    // The rational quarter circle of radius 10 in the xy plane: the circles of the pipe (its
    // iso-curves in the planes normal to the arc at the 7 sample parameters) lie within 1e-3
    // of radius 1 about the arc; between them the skin stays within 2 percent.
    std::unique_ptr<NurbsSurf> arc(
        makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(10, 0, 0), Vector(10, 10, 0), Vector(0, 10, 0)}, {1, std::sqrt(0.5), 1}));
    std::unique_ptr<NurbsSurf> S(pipe(arc.get(), 1.0));
    ASSERT_NE(S, nullptr);
    auto tube = [](const Vector &P) { return std::hypot(std::hypot(P[0], P[1]) - 10.0, P[2]); };
    const double u0 = S->startU(), u1 = S->endU(), v0 = S->startV(), v1 = S->endV();
    Vector g;
    arc->uKnots->greville(g);
    const Vector samples(g, 2);
    ASSERT_EQ(samples.n, 7);
    for (int i = 0; i < samples.n; ++i) {
        const Vector C = arc->evalPoint(samples[i], 0), T = normalizedVector(arc->tangentAt(samples[i]));
        // The v of circle i: where the iso-line u = u0 crosses the circle's plane.
        double lo = v0, hi = v1;
        for (int it = 0; it < 200; ++it) {
            const double m = 0.5 * (lo + hi);
            (dotProduct(vectorDifference(S->evalPoint(u0, m), C), T) < 0 ? lo : hi) = m;
        }
        for (int a = 0; a <= 40; ++a)
            EXPECT_NEAR(tube(S->evalPoint(u0 + (u1 - u0) * a / 40, 0.5 * (lo + hi))), 1.0, 1e-3) << i << " " << a;
    }
    for (int a = 0; a <= 40; ++a)
        for (int b = 0; b <= 40; ++b)
            EXPECT_NEAR(tube(S->evalPoint(u0 + (u1 - u0) * a / 40, v0 + (v1 - v0) * b / 40)), 1.0, 0.02);
    EXPECT_EQ(pipeAlongCurve(nullptr, 1.0), nullptr);
}

TEST(PipeAlongCurve, AroundAClosedCircleIsATorus) {
    // The cyclic circle of radius R in the xy plane: the pipe closes on itself and lies on the
    // torus of radii R and r everywhere, the last quarter before the seam included; the ring
    // centres (the pipe's iso-lines across u) advance around the circle without stepping back.
    struct Case {
        double R, r;
    };
    for (const Case c : {Case{10.0, 1.0}, Case{5.0, 0.5}}) {
        const double O[3] = {0, 0, 0}, N[3] = {0, 0, 1}, M[3] = {1, 0, 0};
        std::unique_ptr<NurbsSurf> circle(periodicCircle(O, N, M, 1.0, c.R));
        ASSERT_EQ(circle->uKnots->endCondition, knots::CyclicEnd);
        std::unique_ptr<NurbsSurf> S(pipe(circle.get(), c.r));
        ASSERT_NE(S, nullptr);
        auto torus = [&](const Vector &P) { return std::fabs(std::hypot(std::hypot(P[0], P[1]) - c.R, P[2]) - c.r); };
        const double u0 = S->startU(), u1 = S->endU(), v0 = S->startV(), v1 = S->endV();
        double worst = 0.0, lastAngle = 0.0, turned = 0.0;
        int backwards = 0;
        for (int b = 0; b <= 200; ++b) {
            const double v = v0 + (v1 - v0) * b / 200;
            Vector centre(3);
            for (int a = 0; a < 40; ++a) {
                const Vector P = S->evalPoint(u0 + (u1 - u0) * a / 40, v);
                worst = std::max(worst, torus(P));
                for (int k = 0; k < 3; ++k) centre[k] += P[k] / 40;
            }
            const double angle = std::atan2(centre[1], centre[0]);
            if (b > 0) {
                const double step = std::remainder(angle - lastAngle, 2 * M_PI);
                backwards += step < 0 ? 1 : 0;
                turned += step;
            }
            lastAngle = angle;
        }
        EXPECT_LT(worst, 0.01 * c.R / 10.0) << c.R;
        EXPECT_EQ(backwards, 0) << c.R;
        EXPECT_NEAR(std::fabs(turned), 2 * M_PI, 1e-6) << c.R;
    }
}
