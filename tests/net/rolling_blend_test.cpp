#include "net/rolling_blend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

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

namespace {

// A floor that folds down along x = 2 in the middle of its length: degree 1 across x
// (columns at x = 0, 2 and 4, so the fold is a crease), degree 2 along y over [0, 3] with
// thirteen rows, of which only the middle one lowers its x = 4 point to z = dip.  Its normal
// points up (+z).  The wall x = 1.2 faces +x.
NurbsSurf *creasedFloor(double dip) {
    const knots across = nurbs_test::makeKnots({0, 0, 0.5, 1, 1}, 1);
    std::vector<double> values{0, 0, 0};
    for (int i = 1; i < 11; ++i)
        values.push_back(i / 11.0);
    values.insert(values.end(), {1, 1, 1});
    const knots along = nurbs_test::makeKnots(values, 2);
    NurbsSurf *s = new NurbsSurf(&across, &along);
    for (int j = 0; j < 13; ++j) {
        const double y = 0.25 * j;
        s->setControlPoint(0, j, Vector(0, y, 0));
        s->setControlPoint(1, j, Vector(2, y, 0));
        s->setControlPoint(2, j, Vector(4, y, j == 6 ? dip : 0.0));
    }
    return s;
}

// The radius of the circle through a, b and c.
double radiusThrough(const Vector &a, const Vector &b, const Vector &c) {
    const double ab = norm(vectorDifference(a, b)), bc = norm(vectorDifference(b, c)), ca = norm(vectorDifference(c, a));
    return ab * bc * ca / (2.0 * norm(crossProduct(vectorDifference(b, a), vectorDifference(c, a))));
}

}  // namespace

// A ball of radius 1 between the creased floor and the wall x = 1.2 has its centre on the
// plane x = 2.2.  Where the floor's far side is flat it rests on it at x = 2.2; where that
// side falls away more steeply than about 11.5 degrees (sin = 0.2) its foot would lie before
// the crease while the near side stays beyond reach: the ball cannot touch both.  The offset
// of the floor (its control points moved along normals) bridges the crease, so the traced
// path runs through that stretch and the positions there fail to refine.  Those positions
// must leave the skin, whose every cross-section is then an arc of radius 1; an arc built
// from a failed position's feet and centre, or from its unrefined traced records, is not.
TEST(RollingBlend, BallPositionsThatCannotTouchBothSurfacesLeaveTheSkin) {
    std::unique_ptr<NurbsSurf> creased(creasedFloor(-3.0));
    std::unique_ptr<NurbsSurf> wall(parallelogram(Vector(1.2, 0, -1), Vector(0, 3, 0), Vector(0, 0, 4)));
    {
        // Half way along, the best the refinement can do from the crease leaves the two
        // offset points about 0.2 apart.
        CMatchBlendRadius problem(creased.get(), wall.get(), 1.0);
        Vector x(4);
        x[0] = 0.55, x[1] = 0.5, x[2] = 0.5, x[3] = 0.5;
        EXPECT_GT(problem.minimize(x, 100, 0), 1e-3);
    }
    NurbsSurf *skin = nullptr;
    const std::string out =
        testsupport::captureStdout([&] { skin = rollingBlendSurface(creased.get(), wall.get(), 1.0, true, 1e-3, nullptr); });
    std::unique_ptr<NurbsSurf> owned(skin);
    ASSERT_NE(skin, nullptr) << out;
    double worst = 0.0, worstY = 0.0;
    for (int j = 0; j <= 300; ++j) {
        const double v = skin->startV() + (skin->endV() - skin->startV()) * j / 300.0;
        const double u0 = skin->startU(), u1 = skin->endU();
        const Vector a = skin->evalPoint(u0, v);
        const double off = std::fabs(radiusThrough(a, skin->evalPoint(0.5 * (u0 + u1), v), skin->evalPoint(u1, v)) - 1.0);
        if (!(off <= worst))
            worst = off, worstY = a[1];
    }
    // (About 0.007 where the skin bridges the gap; an arc of a failed position is 0.08 off.)
    EXPECT_LT(worst, 0.025) << "at y = " << worstY;
}
