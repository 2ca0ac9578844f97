#include "nurbs/bounded_inversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "containers/messpunkt.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"
#include "nurbs_test_support.h"

using nurbs_test::dist3;

namespace {

// An octant of the sphere of radius R: u runs along the equator from the x to the
// y axis, v from the equator to the north pole (Su x Sv points outwards).
NurbsSurf *makeOctant(double R) {
    const double h = std::sqrt(0.5);
    const knots k = nurbs_test::makeKnots({0, 0, 0, 1, 1, 1}, 2);
    NurbsSurf *s = new NurbsSurf(&k, &k);
    const double xy[3][2] = {{1, 0}, {1, 1}, {0, 1}};
    const double rz[3][2] = {{1, 0}, {1, 1}, {0, 1}};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const double w = (i == 1 ? h : 1.0) * (j == 1 ? h : 1.0);
            s->setControlPointWeighted(i, j, Vector(R * xy[i][0] * rz[j][0], R * xy[i][1] * rz[j][0], R * rz[j][1]), w);
        }
    s->rational = NurbsSurf::isRational(s);
    return s;
}

struct Result {
    double u, v, dist;
    int code;
};

Result invert(NurbsSurf *s, const Vector &P, double u, double v, int a) {
    Result r = {u, v, 0.0, -1};
    s->boundedPointInversion(&P, &r.u, &r.v, &r.dist, &r.code, 1, a);
    return r;
}

}  // namespace

TEST(BoundedInversionTest, VectorDifference3) {
    const double a[3] = {1.0, 5.0, -2.0}, b[4] = {0.5, 7.0, 1.0, 9.0};
    const Vector d = vectorDifference3(a, b);
    ASSERT_EQ(d.n, 3);
    EXPECT_EQ(d[0], 0.5);
    EXPECT_EQ(d[1], -2.0);
    EXPECT_EQ(d[2], -3.0);
}

// Points off the sphere octant: the radial foot, the squared distance positive on
// the side Su x Sv points to (outside) and negative behind (inside).
TEST(BoundedInversionTest, SignedDistanceOnTheSphere) {
    std::unique_ptr<NurbsSurf> octant(makeOctant(2.0));
    for (double offset : {0.5, -0.5, 1.2, -0.3}) {
        const double theta = 0.6, phi = 0.7;
        const Vector n(std::cos(phi) * std::cos(theta), std::cos(phi) * std::sin(theta), std::sin(phi));
        const Vector foot(2.0 * n[0], 2.0 * n[1], 2.0 * n[2]);
        const Vector P((2.0 + offset) * n[0], (2.0 + offset) * n[1], (2.0 + offset) * n[2]);
        const Result r = invert(octant.get(), P, 0.5, 0.5, 20);
        // a minimum of the squared distance is located to about the root of the rounding
        EXPECT_LT(dist3(octant->evalPoint(r.u, r.v), foot), 1e-7) << offset;
        EXPECT_NEAR(r.dist, offset > 0 ? offset * offset : -offset * offset, 1e-12) << offset;
        EXPECT_EQ(r.code, 0);
    }
}

// Beyond the u = startU side the point ends on that side with code 1; a start close
// to the end starts there with four times the budget; a = 0 evaluates once.
TEST(BoundedInversionTest, BoundariesSnapHoldAndRelease) {
    std::unique_ptr<NurbsSurf> octant(makeOctant(2.0));
    // beyond u = 0 (the xz plane, y < 0): the nearest boundary point is on the arc u = 0
    const double phi = 0.9;
    const Vector P(2.5 * std::cos(phi), -0.8, 2.5 * std::sin(phi));
    const Vector onArc(2.0 * std::cos(phi), 0.0, 2.0 * std::sin(phi));

    const Result interior = invert(octant.get(), P, 0.5, 0.1, 20);
    EXPECT_EQ(interior.code, 1);
    EXPECT_EQ(interior.u, 0.0);
    EXPECT_LT(dist3(octant->evalPoint(interior.u, interior.v), onArc), 1e-7);

    // snapped start (within 1/500 of u = 0), budget 4a with a = 2: converged along the arc
    const Result snapped = invert(octant.get(), P, 0.0015, 0.1, 2);
    EXPECT_EQ(snapped.u, 0.0);
    EXPECT_EQ(snapped.code, 1);
    EXPECT_NEAR(snapped.v, interior.v, 1e-12);
    // not snapped (just beyond 1/500): three passes only with a = 2
    const Result free = invert(octant.get(), P, 0.0025, 0.1, 2);
    EXPECT_GT(std::fabs(free.v - interior.v) + std::fabs(free.u), 1e-3);

    // a = 0: the body runs once, at the snapped start
    const Result once = invert(octant.get(), P, 0.001, 0.3, 0);
    EXPECT_EQ(once.u, 0.0);
    EXPECT_EQ(once.v, 0.3);
    EXPECT_EQ(once.code, 1);
    const double d = dist3(octant->evalPoint(0.0, 0.3), P);
    EXPECT_NEAR(std::fabs(once.dist), d * d, 1e-12);

    // released: a start on the boundary whose foot lies inside ends inside with code 0
    const Vector inside = octant->evalPoint(0.4, 0.3);
    const Result released =
        invert(octant.get(), Vector(inside[0] * 1.1, inside[1] * 1.1, inside[2] * 1.1), 0.001, 0.3, 10);
    EXPECT_EQ(released.code, 0);
    EXPECT_NEAR(released.u, 0.4, 1e-9);
    EXPECT_NEAR(released.v, 0.3, 1e-9);
}

// A polyline: exact projection onto the segments, codes 1 and 2 only beyond the
// ends and farther than 0.01.
TEST(BoundedInversionTest, PolylineCodes) {
    std::unique_ptr<NurbsSurf> polyline(nurbs_test::makeCurve(
        {0, 0, 1, 3, 4, 4}, 1, {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 2, 0), Vector(2, 2, 0)}));
    const struct {
        Vector P;
        double t, d2;
        int code;
    } cases[] = {
        {Vector(-1.0, 0.0, 0.0), 0.0, 1.0, 1},       // beyond the first vertex, far
        {Vector(-0.005, 0.0, 0.0), 0.0, 2.5e-5, 0},  // beyond it, within 0.01
        {Vector(0.5, 0.3, 0.0), 0.5, 0.09, 0},       // first segment
        {Vector(1.5, 1.0, 0.0), 2.0, 0.25, 0},       // second segment, at its middle
        {Vector(3.0, 2.0, 1.0), 4.0, 2.0, 2},        // beyond the last vertex
    };
    for (const auto &c : cases) {
        double u = 0.123, v = 0.77, dist = 0.0;
        int code = -1;
        polyline->boundedPointInversion(&c.P, &u, &v, &dist, &code, 1, 5);
        EXPECT_NEAR(u, c.t, 1e-15) << c.P[0];
        EXPECT_NEAR(dist, c.d2, 1e-15) << c.P[0];
        EXPECT_EQ(code, c.code) << c.P[0];
        EXPECT_EQ(v, 0.77);
    }
}

// For free points the bounded inversion is PointInversion on arrays: the same
// parameters, the same (unsigned) distances and boundary codes.  A stale rational
// flag is recomputed first.
TEST(BoundedInversionTest, AgreesWithPointInversion) {
    const std::vector<double> uk = {0, 0, 0, 0, 0.35, 0.6, 1, 1, 1, 1};
    std::unique_ptr<NurbsSurf> surface(nurbs_test::makeRandomSurface(uk, 3, uk, 3, 21));
    std::unique_ptr<NurbsSurf> curve(nurbs_test::makeCurve(
        {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3,
        {Vector(0, 0, 0), Vector(1, 2, 0), Vector(2, 3, 1), Vector(4, 2, 1), Vector(5, 0, 2)}, {1, 2, 0.5, 1, 1.5}));
    for (NurbsSurf *s : {surface.get(), curve.get()}) {
        const bool isSurface = s->vKnots->n > 0;
        std::mt19937 gen(4);
        std::uniform_real_distribution<double> unit(-0.1, 1.1), noise(-0.4, 0.4);
        const int count = 200;
        CMessPunktArray array(count);
        std::vector<Vector> points;
        std::vector<double> u(count), v(count), dist(count);
        std::vector<int> code(count);
        for (int k = 0; k < count; ++k) {
            const double u0 = unit(gen), v0 = isSurface ? unit(gen) : 0.0;
            const Vector S = s->evalPoint(u0, v0);
            points.push_back(Vector(S[0] + noise(gen), S[1] + noise(gen), S[2] + noise(gen)));
            u[k] = std::fmod(u0 + 1.0, 1.0);
            v[k] = std::fmod(v0 + 1.0, 1.0);
            array.append(MessPunkt(points.back(), Vector(u[k], v[k])));
        }
        CMessPunktSubset all(array);
        all.selectAll();
        PointInversion(s, &all, 10);

        s->rational = false;  // stale: must be recomputed
        s->boundedPointInversion(points.data(), u.data(), v.data(), dist.data(), code.data(), count, 10);
        EXPECT_TRUE(s->rational);
        for (int k = 0; k < count; ++k) {
            const MessPunkt &p = array.items[k];
            EXPECT_EQ(u[k], p.uv[0]) << k;
            EXPECT_EQ(v[k], p.uv[1]) << k;
            EXPECT_EQ(std::fabs(dist[k]), p.dist2) << k;
            EXPECT_EQ(code[k], p.boundaryCode) << k;
        }
    }
}
