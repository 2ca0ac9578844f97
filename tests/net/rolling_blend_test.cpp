#include "net/rolling_blend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "g1_fixture.h"
#include "numerics/numeric_helpers.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"
#include "support/capture_output.h"

namespace {

// A bilinear patch through the corners o, o + a, o + b, o + a + b (u along a, v along b).
NurbsSurf *parallelogram(const Vector &o, const Vector &a, const Vector &b) {
    const knots k = nurbs_test::makeKnots({0, 0, 1, 1}, 1);
    NurbsSurf *s = new NurbsSurf(&k, &k);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            s->setControlPoint(i, j, vectorSum(o, vectorSum(scaledVector(i, a), scaledVector(j, b))));
    return s;
}

// Two perpendicular planes crossing along the y axis: A is z = 0 (normal +z), B is x = 0
// (normal +x), both over [-2, 2] across the axis and [0, 3] along it.
struct Planes {
    std::unique_ptr<NurbsSurf> a{parallelogram(Vector(-2, 0, 0), Vector(4, 0, 0), Vector(0, 3, 0))};
    std::unique_ptr<NurbsSurf> b{parallelogram(Vector(0, 0, -2), Vector(0, 3, 0), Vector(0, 0, 4))};
};

struct OwnedCurves {
    ZQ::Array<NurbsSurf *> curves;
    ~OwnedCurves() {
        for (int k = 0; k < curves.count; ++k)
            delete curves.items[k];
    }
};

// Largest deviation of the skin from the cylinder of radius `radius` about the line
// x = c, z = c, over 20 x 20 samples, and whether every sample lies within the quarter
// between the feet (sign: the side of the planes the ball is on).
double cylinderDeviation(NurbsSurf *skin, double c, double radius, double sign, bool &inQuarter) {
    double worst = 0.0;
    inQuarter = true;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j) {
            const double u = skin->startU() + (skin->endU() - skin->startU()) * i / 19.0;
            const double v = skin->startV() + (skin->endV() - skin->startV()) * j / 19.0;
            const Vector p = skin->evalPoint(u, v);
            worst = std::max(worst, std::fabs(std::hypot(p[0] - c, p[2] - c) - radius));
            if (sign * p[0] < -1e-6 || sign * p[2] < -1e-6 || sign * (p[0] - c) > 1e-6 || sign * (p[2] - c) > 1e-6)
                inQuarter = false;
        }
    return worst;
}

}  // namespace

// r = 1 on the inner side of two perpendicular planes: a quarter cylinder of radius 1 about
// the line x = z = 1; a negative radius puts the ball opposite both normals.  Both trimming
// curves are appended.
TEST(RollingBlend, QuarterCylinderBetweenPerpendicularPlanes) {
    for (double r : {1.0, -1.0}) {
        for (bool byOffsetTrace : {false, true}) {
            SCOPED_TRACE(std::to_string(r) + (byOffsetTrace ? " offset trace" : " refined"));
            Planes p;
            OwnedCurves uv;
            NurbsSurf *skin = nullptr;
            const std::string out = testsupport::captureStdout([&] {
                skin = byOffsetTrace ? rollingBlendSurfaceByOffsetTrace(p.a.get(), p.b.get(), r, nullptr, true, &uv.curves)
                                     : rollingBlendSurface(p.a.get(), p.b.get(), r, true, 1e-3, &uv.curves);
            });
            std::unique_ptr<NurbsSurf> owned(skin);
            EXPECT_NE(out.find("blend surface: reduced from "), std::string::npos) << out;
            ASSERT_NE(skin, nullptr) << out;
            bool inQuarter = false;
            EXPECT_LT(cylinderDeviation(skin, r, 1.0, r, inQuarter), 1e-3);
            EXPECT_TRUE(inQuarter);
            ASSERT_EQ(uv.curves.count, 2);
            ASSERT_NE(uv.curves.items[0], nullptr);
            ASSERT_NE(uv.curves.items[1], nullptr);
            // The trimming curve on A runs along the foot line x = r of the plane z = 0.
            NurbsSurf *trim = uv.curves.items[0];
            for (int k = 0; k <= 10; ++k) {
                const double t = trim->startU() + (trim->endU() - trim->startU()) * k / 10.0;
                const Vector w = trim->pointAt(t, 0.0);
                const Vector q = p.a->evalPoint(w[0], w[1]);
                EXPECT_NEAR(q[0], r, 1e-3);
            }
        }
    }
}

// r = 0: no offset, the tracer follows the plain intersection (the y axis).
TEST(RollingBlend, ZeroRadiusFollowsThePlainIntersection) {
    Planes p;
    OwnedCurves uv;
    NurbsSurf *skin = nullptr;
    testsupport::captureStdout(
        [&] { skin = rollingBlendSurfaceByOffsetTrace(p.a.get(), p.b.get(), 0.0, nullptr, true, &uv.curves); });
    std::unique_ptr<NurbsSurf> owned(skin);
    ASSERT_EQ(uv.curves.count, 2);
    ASSERT_NE(uv.curves.items[0], nullptr);
    NurbsSurf *trim = uv.curves.items[0];
    for (int k = 0; k <= 10; ++k) {
        const double t = trim->startU() + (trim->endU() - trim->startU()) * k / 10.0;
        const Vector w = trim->pointAt(t, 0.0);
        const Vector q = p.a->evalPoint(w[0], w[1]);
        EXPECT_NEAR(q[0], 0.0, 1e-6);
        EXPECT_NEAR(q[2], 0.0, 1e-12);
    }
}

// The analytic gradient of the foot objective against central differences on two curved
// patches.
TEST(RollingBlend, MatchBlendRadiusGradient) {
    std::unique_ptr<NurbsSurf> a(nurbs_test::makeRandomSurface({0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3,
                                                               {0, 0, 0, 1, 1, 1}, 2, 3));
    std::unique_ptr<NurbsSurf> b(nurbs_test::makeRandomSurface({0, 0, 0, 1, 1, 1}, 2,
                                                               {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3, 11));
    for (double r : {0.7, -0.3}) {
        SCOPED_TRACE(r);
        CMatchBlendRadius problem(a.get(), b.get(), r);
        Vector x(4), g(4), other(4), d(4);
        x[0] = 0.31, x[1] = 0.62, x[2] = 0.47, x[3] = 0.29;
        d.fill(0.0);
        const double f = problem.evaluate(1, g, x, 0.0, d);
        EXPECT_GT(f, 0.0);
        EXPECT_EQ(problem.evaluations, 1);
        EXPECT_EQ(problem.gradients, 1);
        const Vector fd = g1_fixture::centralDifferences([&] { return problem.evaluate(0, other, x, 0.0, d); }, x);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(fd[k], g[k], 1e-6 * std::max(1.0, std::fabs(g[k]))) << k;
        EXPECT_EQ(problem.gradients, 1);
        // The ball centre is the midpoint of the two offset points.
        problem.evaluate(0, other, x, 0.0, d);
        const Vector c = problem.ballCentre(x);
        const Vector pa = a->evalPoint(x[0], x[1]);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(c[k], pa[k] + r * problem.nA[k] - 0.5 * problem.D[k], 1e-12);
    }
}

// At a foot on a collapsed side (a triangle patch whose side v = 0 is one point) the normal
// has no length: the objective, its gradient and the ball centre stay finite there.
TEST(RollingBlend, MatchBlendRadiusOnACollapsedSideStaysFinite) {
    const knots k = nurbs_test::makeKnots({0, 0, 1, 1}, 1);
    std::unique_ptr<NurbsSurf> triangle(new NurbsSurf(&k, &k));
    triangle->setControlPoint(0, 0, Vector(0, 0, 0));
    triangle->setControlPoint(1, 0, Vector(0, 0, 0));
    triangle->setControlPoint(0, 1, Vector(-1, 1, 0));
    triangle->setControlPoint(1, 1, Vector(1, 1, 0));
    Planes p;
    CMatchBlendRadius problem(triangle.get(), p.b.get(), 0.5);
    Vector x(4), g(4), d(4);
    x[0] = 0.5, x[1] = 0.0, x[2] = 0.4, x[3] = 0.6;
    d.fill(0.0);
    const double f = problem.evaluate(1, g, x, 0.0, d);
    EXPECT_TRUE(std::isfinite(f));
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(g[c])) << c;
    const Vector centre = problem.ballCentre(x);
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(std::isfinite(centre[c])) << c;
}
