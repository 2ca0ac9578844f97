// Point inversion: the Newton iteration with active bounds, its coarse variant,
// the polyline projection, the one-point Newton inversion with its step clamp,
// the cyclic parameter wrap and the start-parameter estimators.
#include "nurbs/point_inversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "nurbs/nurbs_surf.h"
#include "nurbs_edit_support.h"

using namespace edit_test;
using nurbs_test::makeCurve;
using nurbs_test::makeKnots;

namespace {

// cos 45° and sin 45°, also the middle weight of a rational quadratic quarter arc.
const double kH = std::sqrt(0.5);

// The rational biquadratic patch of the sphere of radius R about the origin
// between the latitudes -45 and 45 degrees and the longitudes 0 and 90 degrees.
NurbsSurf *equatorialSpherePatch(double R) {
    // One quadratic span on [0, 1] in both directions, giving a 3 x 3 control net.
    const knots k = makeKnots({0, 0, 0, 1, 1, 1}, 2);
    NurbsSurf *s = new NurbsSurf(&k, &k);
    // cx, cy and wc describe the quarter circle from (1, 0) through the corner (1, 1) to (0, 1).
    const double cx[3] = {1, 1, 0}, cy[3] = {0, 1, 1}, wc[3] = {1, kH, 1};
    // The meridian arc from -45° to 45°: end points (kH, ∓kH), middle corner at distance sqrt(2) =
    // 1 / cos 45° on the equator; the weight of each net point is the product of the two arc
    // weights.
    const double rho[3] = {kH, std::sqrt(2.0), kH}, z[3] = {-kH, 0, kH}, wm[3] = {1, kH, 1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            s->setControlPointWeighted(i, j, Vector(R * rho[j] * cx[i], R * rho[j] * cy[i], R * z[j]), wc[i] * wm[j]);
    s->rational = true;
    return s;
}

// A quarter of the cylinder of radius R about the z axis, 0 <= z <= 2.
NurbsSurf *cylinderPatch(double R) {
    // u carries the quarter circle; v is one quadratic span over [0, 2].
    const knots u = makeKnots({0, 0, 0, 1, 1, 1}, 2), v = makeKnots({0, 0, 0, 2, 2, 2}, 2);
    NurbsSurf *s = new NurbsSurf(&u, &v);
    const double cx[3] = {1, 1, 0}, cy[3] = {0, 1, 1}, wc[3] = {1, kH, 1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) s->setControlPointWeighted(i, j, Vector(R * cx[i], R * cy[i], j), wc[i]);
    s->rational = true;
    return s;
}

// A gently curved rational non-uniform bicubic over [0, 7] x [0, 7].
NurbsSurf *smoothBicubic(unsigned seed) {
    // 12 knots of degree 3 give 8 control points per direction, with uneven interior knots.
    const std::vector<double> kv = {0, 0, 0, 0, 0.1, 0.3, 0.45, 0.7, 1, 1, 1, 1};
    const knots k = makeKnots(kv, 3);
    NurbsSurf *s = new NurbsSurf(&k, &k);
    // A fixed seed makes the surface the same on every run; the control points jitter around the
    // integer grid (i, j).
    std::mt19937 gen(seed);
    // Weights between 0.6 and 1.6 are all positive.
    std::uniform_real_distribution<double> xy(-0.2, 0.2), z(-0.8, 0.8), w(0.6, 1.6);
    for (int j = 0; j < s->nvCtrlPts(); ++j)
        for (int i = 0; i < s->nuCtrlPts(); ++i)
            s->setControlPointWeighted(i, j, Vector(i + xy(gen), j + xy(gen), z(gen)), w(gen));
    s->rational = true;
    return s;
}

// The plane z = 0 over [0, 2] x [0, 1] as a bicubic with parameters u = x / 2, v = y.
NurbsSurf *bicubicPlanePatch() {
    // A single cubic span whose control points are evenly spaced, so x = 2u and y = v hold
    // exactly.
    const knots k = makeKnots({0, 0, 0, 0, 1, 1, 1, 1}, 3);
    NurbsSurf *s = new NurbsSurf(&k, &k);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) s->setControlPointWeighted(i, j, Vector(2.0 * i / 3, j / 3.0, 0), 1.0);
    return s;
}

Vector unitNormal(NurbsSurf &s, double u, double v) {
    // T[1][0] and T[0][1] are the first partials in u and v; their cross product gives the normal
    // direction.
    Vector **T = s.evalDerivatives(1, u, v, nullptr);
    Vector n = normalizedVector(crossProduct(T[1][0], T[0][1]));
    // The table of order 1 has 2 rows and must be freed with that count.
    freeDerivativeTable(T, 2);
    return n;
}

// The parameters of the nearest of a 20 x 20 grid of samples.
Vector nearestSample(NurbsSurf &s, const Vector &P) {
    // Both ends are included (division by 19); the result serves as a rough start parameter for
    // the iteration.
    Vector best(2);
    double bestD = 1e300;
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 20; ++i) {
            const double u = s.startU() + (s.endU() - s.startU()) * i / 19,
                         v = s.startV() + (s.endV() - s.startV()) * j / 19;
            const double d = distance(s.evalPoint(u, v), P);
            if (d < bestD) {
                bestD = d;
                best = Vector(u, v);
            }
        }
    return best;
}

// d is the signed offset along the unit normal at (u, v).
struct Sample {
    double u, v, d;
};

// Points S(u, v) + d N(u, v) as data points with the given start parameters.
void addPoint(CMessPunktArray &a, NurbsSurf &s, const Sample &x, const Vector &start) {
    Vector P = s.evalPoint(x.u, x.v);
    const Vector n = unitNormal(s, x.u, x.v);
    // Moving along the normal keeps (u, v) as the foot point, with distance |d|, as long as |d|
    // stays below the curvature radius.
    for (int c = 0; c < 3; ++c) P[c] += x.d * n[c];
    a.append(MessPunkt(P, start));
}

}  // namespace

// Sphere and cylinder of radius 3: offsets up to 4 outward and 1.2 inward must invert back to the
// exact parameters.
TEST(PointInversion, ExactSphereAndCylinder) {
    for (int shape = 0; shape < 2; ++shape) {
        SCOPED_TRACE(shape == 0 ? "sphere" : "cylinder");
        auto s = own(shape == 0 ? equatorialSpherePatch(3.0) : cylinderPatch(3.0));
        const double vScale = shape == 0 ? 1.0 : 2.0;  // the cylinder's v runs over [0, 2]
        const std::vector<Sample> samples = {{0.3, 0.4, 0.5},     {0.7, 0.2, -1.2},  {0.5, 0.5, 2.0},
                                             {0.15, 0.85, -0.01}, {0.62, 0.77, 0.0}, {0.9, 0.1, 4.0}};
        CMessPunktArray a;
        for (const Sample &x : samples) {
            // Starts lie 0.2 closer to the middle: u = 0.7 starts at 0.5, v = 0.85 at 0.65, u =
            // 0.15 at 0.35.
            const double su = x.u + (x.u > 0.5 ? -0.2 : 0.2), sv = x.v + (x.v > 0.5 ? -0.2 : 0.2);
            addPoint(a, *s, Sample{x.u, vScale * x.v, x.d}, Vector(su, vScale * sv));
        }
        CMessPunktSubset all(a);
        all.selectAll();
        PointInversion(s.get(), &all, 20);
        for (int k = 0; k < a.count; ++k) {
            const Sample &x = samples[k];
            const MessPunkt &m = a.items[k];
            EXPECT_NEAR(m.uv[0], x.u, 1e-9) << k;
            EXPECT_NEAR(m.uv[1], vScale * x.v, 1e-9) << k;
            // dist2 is the squared distance; the tolerance grows with it, e.g. 16e-12 for d = 4.
            EXPECT_NEAR(m.dist2, x.d * x.d, 1e-12 * std::max(1.0, x.d * x.d)) << k;
            if (x.d != 0.0) {
                // Points offset against the unit normal get side 1 and points along it get -1; d =
                // 0 leaves side unchecked.
                EXPECT_EQ(m.side, x.d < 0 ? 1 : -1) << k;
            }
            // Code 0: no parameter bound is active for any of these interior feet.
            EXPECT_EQ(m.boundaryCode, 0) << k;
        }
    }
}

TEST(PointInversion, RandomBicubicFromTheNearestSample) {
    auto s = own(smoothBicubic(17));
    std::mt19937 gen(99);
    // Parameters stay at least 0.03 from the edges, so every foot point is interior.
    std::uniform_real_distribution<double> par(0.03, 0.97), sign(-1.0, 1.0);
    std::vector<Sample> samples;
    CMessPunktArray a;
    while (samples.size() < 1000) {
        Sample x{par(gen), par(gen), 0.0};
        double k1 = 0, k2 = 0;
        Vector normal;
        ASSERT_TRUE(s->principalCurvatures(x.u, x.v, k1, k2, normal));
        // Radius from the larger principal curvature; the 1e-9 floor avoids dividing by zero where
        // the surface is flat.
        const double radius = 1.0 / std::max(1e-9, std::max(std::fabs(k1), std::fabs(k2)));
        // |d| is at most half that radius and at most 0.3, e.g. curvature 2.5 gives radius 0.4 and
        // |d| ≤ 0.2, so the foot point stays (u, v).
        x.d = sign(gen) * std::min(0.5 * radius, 0.3);
        samples.push_back(x);
        Vector P = s->evalPoint(x.u, x.v);
        const Vector n = unitNormal(*s, x.u, x.v);
        for (int c = 0; c < 3; ++c) P[c] += x.d * n[c];
        // Starts come from the grid search, not from the true parameters.
        a.append(MessPunkt(P, nearestSample(*s, P)));
    }
    CMessPunktSubset all(a);
    all.selectAll();
    PointInversion(s.get(), &all, 20);
    int misses = 0;
    for (int k = 0; k < a.count; ++k) {
        const Sample &x = samples[k];
        const MessPunkt &m = a.items[k];
        const bool ok = std::fabs(m.uv[0] - x.u) < 1e-8 && std::fabs(m.uv[1] - x.v) < 1e-8 &&
                        std::fabs(m.dist2 - x.d * x.d) < 1e-12 && m.side == (x.d < 0 ? 1 : -1) && m.boundaryCode == 0;
        // Only the first four misses are printed; every miss is still counted.
        if (!ok && ++misses < 5)
            ADD_FAILURE() << k << ": (" << x.u << "," << x.v << ") d=" << x.d << " got (" << m.uv[0] << "," << m.uv[1]
                          << ") dist2=" << m.dist2;
    }
    EXPECT_EQ(misses, 0);
}

TEST(PointInversion, EdgesCornersAndSnapping) {
    auto s = own(bicubicPlanePatch());
    CMessPunktArray a;
    // With x = 2u and y = v: foot (0, 0.5), squared distance 0.6² + 0.2² = 0.36 + 0.04, code 1.
    a.append(MessPunkt(Vector(-0.6, 0.5, 0.2), Vector(0.5, 0.5)));    // beyond u = start
    // Foot (1, 0.3) at x = 2: 0.4² + 0.1², code 2.
    a.append(MessPunkt(Vector(2.4, 0.3, -0.1), Vector(0.5, 0.5)));    // beyond u = end
    // Foot (0.5, 0): 0.5² + 0.3², code 3.
    a.append(MessPunkt(Vector(1.0, -0.5, 0.3), Vector(0.5, 0.5)));    // beyond v = start
    // Foot (0.25, 1): only the y excess 0.25 counts, 0.0625, code 4.
    a.append(MessPunkt(Vector(0.5, 1.25, 0.0), Vector(0.5, 0.5)));    // beyond v = end
    // Interior foot (0.6, 0.4) at height 0.5, code 0 although the start is snapped to the edge.
    a.append(MessPunkt(Vector(1.2, 0.4, 0.5), Vector(0.0001, 0.5)));  // snapped onto u = start, released
    CMessPunktSubset all(a);
    all.selectAll();
    PointInversion(s.get(), &all, 10);
    const double uv[5][2] = {{0, 0.5}, {1, 0.3}, {0.5, 0}, {0.25, 1}, {0.6, 0.4}};
    const int codes[5] = {1, 2, 3, 4, 0};
    const double d2[5] = {0.36 + 0.04, 0.16 + 0.01, 0.25 + 0.09, 0.0625, 0.25};
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(a.items[k].uv[0], uv[k][0], 1e-12) << k;
        EXPECT_NEAR(a.items[k].uv[1], uv[k][1], 1e-12) << k;
        EXPECT_EQ(a.items[k].boundaryCode, codes[k]) << k;
        EXPECT_NEAR(a.items[k].dist2, d2[k], 1e-12) << k;
    }

    // A corner: both bounds active, the point at the corner.
    CInversionNewton core(s.get(), 1e-12);
    // Beyond both starts, so the corner (0, 0) is the foot: 0.5² + 0.5² + 0.3² = 0.59.
    const double P[3] = {-0.5, -0.5, 0.3};
    double h[2] = {0.5, 0.5};
    // h is updated in place.
    core.run(P, h, 10, true, nullptr, nullptr, false);
    EXPECT_EQ(h[0], 0.0);
    EXPECT_EQ(h[1], 0.0);
    EXPECT_EQ(core.active.count, 2);
    EXPECT_NEAR(core.distance2, 0.25 + 0.25 + 0.09, 1e-12);

    // A start within 1/500 of the range from an end is snapped and gets 4 N + 1 passes.
    const double Q[3] = {-0.5, 0.5, 0.0};
    // 0.001 is closer than 1/500 of the range [0, 1] to u = 0, so it snaps there; the foot also
    // stays on that edge.
    double g[2] = {0.001, 0.5};
    core.run(Q, g, 2, true, nullptr, nullptr, false);
    EXPECT_EQ(g[0], 0.0);
    EXPECT_EQ(core.boundaryCode(), 1);
    // A far start with N = 2 takes at most 3 passes.
    double far[2] = {0.3, 0.2};
    const double R[3] = {10, 10, 10};
    core.run(R, far, 2, true, nullptr, nullptr, false);
    EXPECT_LE(core.passes, 3);
    // 0.999 snaps to v = 1 and may take up to 4 · 2 + 1 = 9 passes, here more than 3.
    double snapped[2] = {0.3, 0.999};
    core.run(R, snapped, 2, true, nullptr, nullptr, false);
    EXPECT_GT(core.passes, 3);
    EXPECT_LE(core.passes, 9);
}

TEST(PointInversion, ModesAndZeroIterations) {
    auto s = own(smoothBicubic(5));
    const Vector target = s->evalPoint(0.4, 0.6);
    CMessPunktArray a;
    a.append(MessPunkt(target, Vector(0.5, 0.5)));
    // Mode 2: the parameters stay fixed and only the distance is evaluated.
    a.items[0].paramMode = 2;
    a.append(MessPunkt(target, Vector(0.5, 0.5)));
    a.items[1].paramMode = 3;
    // With direction (0, 1) this point keeps v and moves only in u.
    a.items[1].paramDirection[0] = 0.0;
    a.items[1].paramDirection[1] = 1.0;
    a.append(MessPunkt(target, Vector(0.5, 0.5)));
    a.append(MessPunkt(target, Vector(0.0005, 0.5)));
    CMessPunktSubset first(a);
    // Only points 0 to 2 are run now; point 3 is kept for the N = 0 run.
    for (int k = 0; k < 3; ++k) first.append(k);
    PointInversion(s.get(), &first, 20);
    const MessPunkt &fixed = a.items[0];
    EXPECT_EQ(fixed.uv[0], 0.5);
    EXPECT_EQ(fixed.uv[1], 0.5);
    EXPECT_NEAR(fixed.dist2, std::pow(distance(s->evalPoint(0.5, 0.5), target), 2), 1e-14);
    // A fixed point reports code 9 and span -1.
    EXPECT_EQ(fixed.boundaryCode, 9);
    EXPECT_EQ(fixed.spanU, -1);
    EXPECT_EQ(a.items[1].uv[1], 0.5);  // moves in u only
    EXPECT_NE(a.items[1].uv[0], 0.5);
    // The unrestricted point converges to the u = 0.4 where the target was taken.
    EXPECT_NEAR(a.items[2].uv[0], 0.4, 1e-10);

    // N = 0: one evaluation at the (snapped) start.
    CMessPunktSubset last(a);
    // Only point 3, whose start 0.0005 lies within the snap range of u = 0.
    last.append(3);
    PointInversion(s.get(), &last, 0);
    const MessPunkt &once = a.items[3];
    EXPECT_EQ(once.uv[0], 0.0);
    EXPECT_EQ(once.uv[1], 0.5);
    EXPECT_NEAR(once.dist2, std::pow(distance(s->evalPoint(0.0, 0.5), target), 2), 1e-14);
    EXPECT_EQ(once.boundaryCode, 1);
    EXPECT_EQ(once.spanU, 0);  // the first basis function is largest at u = 0
    // spanV must be the index of the largest of the 8 cubic basis functions at v = 0.5.
    const std::vector<double> kv = {0, 0, 0, 0, 0.1, 0.3, 0.45, 0.7, 1, 1, 1, 1};
    int largest = 0;
    for (int i = 1; i < 8; ++i)
        if (nurbs_test::refBasis(kv, i, 3, 0.5, 0) > nurbs_test::refBasis(kv, largest, 3, 0.5, 0)) largest = i;
    EXPECT_EQ(once.spanV, largest);
    // Side is always ±1, even when the point is not pushed off the surface.
    EXPECT_TRUE(once.side == 1 || once.side == -1);
}

TEST(PointInversion, CurvesAndPolylines) {
    auto c = own(makeCurve({0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3,
                           {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 1, 0), Vector(3, 0, 0), Vector(4, -1, 0)}));
    const Vector foot = c->evalPoint(0.3, 0);
    // The in-plane normal, tangent × z, so the 0.05 offset gives dist2 0.0025.
    const Vector n = normalizedVector(crossProduct(c->derivatives(1, 0.3, 0)[1][0], Vector(0, 0, 1)));
    CMessPunktArray a;
    Vector P(foot);
    for (int k = 0; k < 3; ++k) P[k] += 0.05 * n[k];
    // The second start coordinate is arbitrary; the curve leaves it unchanged.
    a.append(MessPunkt(P, Vector(0.4, 7.0)));
    CMessPunktSubset all(a);
    all.selectAll();
    PointInversion(c.get(), &all, 20);
    EXPECT_NEAR(a.items[0].uv[0], 0.3, 1e-9);
    EXPECT_EQ(a.items[0].uv[1], 7.0);  // a curve leaves v alone
    EXPECT_NEAR(a.items[0].dist2, 0.0025, 1e-12);

    // Degree 1: segment by segment, every point, mode 2 included.
    auto l = own(makeCurve({0, 0, 1, 3, 3}, 1, {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 2, 0)}));
    CMessPunktArray b;
    // Clamped to t = 0: 0.5² + 0.1² = 0.26, code 1.
    b.append(MessPunkt(Vector(-0.5, 0.1, 0), Vector(0.7)));  // beyond the first point, far
    // Also t = 0, dist2 0.005² = 0.000025, but code 0 because it lies within 0.01.
    b.append(MessPunkt(Vector(-0.005, 0, 0), Vector(0.7)));  // beyond, within 0.01
    b.append(MessPunkt(Vector(0.5, 0.2, 0), Vector(0.7)));
    // Foot (1, 1) on the second segment, t = 1 + 1/2 · 2 = 2, dist2 0.3² = 0.09.
    b.append(MessPunkt(Vector(1.3, 1.0, 0), Vector(0.7)));
    // Clamped to t = 3: 0.5² = 0.25, code 2.
    b.append(MessPunkt(Vector(1.0, 2.5, 0), Vector(0.7)));  // beyond the last point
    b.items[2].paramMode = 2;
    CMessPunktSubset pts(b);
    pts.selectAll();
    // N = 0, yet the polyline points are still projected.
    PointInversion(l.get(), &pts, 0);
    const double t[5] = {0, 0, 0.5, 2, 3};
    const int code[5] = {1, 0, 0, 0, 2};
    const double d2[5] = {0.26, 0.000025, 0.04, 0.09, 0.25};
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(b.items[k].uv[0], t[k], 1e-15) << k;
        EXPECT_EQ(b.items[k].boundaryCode, code[k]) << k;
        EXPECT_NEAR(b.items[k].dist2, d2[k], 1e-15) << k;
    }
}

TEST(PointInversion, CyclicStepStopsAtTheSeam) {
    // kCyclicPeriod is this curve's period.
    auto c = own(cyclicCurve());
    // A point whose foot lies just before the end of the period, started just after
    // its beginning: the step towards it stops at the seam.
    const Vector P = c->evalPoint(kCyclicPeriod - 0.03, 0);
    CMessPunktArray a;
    a.append(MessPunkt(P, Vector(0.05, 0.0)));
    a.append(MessPunkt(c->evalPoint(0.4, 0), Vector(0.3, 0.0)));
    CMessPunktSubset all(a);
    all.selectAll();
    PointInversion(c.get(), &all, 30);
    const double u = a.items[0].uv[0];
    // Start and end of the period are the same point on the cyclic curve.
    EXPECT_TRUE(u == c->startU() || u == c->endU()) << u;
    EXPECT_EQ(a.items[0].boundaryCode, 1);
    // The second point needs no seam crossing and converges to the exact foot.
    EXPECT_NEAR(a.items[1].uv[0], 0.4, 1e-9);
    EXPECT_LT(a.items[1].dist2, 1e-20);
}

TEST(PointInversionCoarse, DiffersInItsOwnPoints) {
    auto s = own(smoothBicubic(8));
    const Vector target = s->evalPoint(0.4, 0.6);
    CMessPunktArray a;
    a.append(MessPunkt(target, Vector(0.5, 0.5)));
    a.items[0].paramMode = 2;
    a.append(MessPunkt(target, Vector(0.5, 0.5)));
    // The coarse variant moves mode-3 points in both directions.
    a.items[1].paramMode = 3;  // not restricted here
    a.items[1].paramDirection[1] = 1.0;
    // An out-of-range side checks that the coarse variant leaves side untouched.
    a.items[1].side = 7;
    CMessPunktSubset all(a);
    all.selectAll();
    s->pointInversionCoarse(&all, 20);
    EXPECT_EQ(a.items[0].uv[0], 0.5);
    // A mode-2 point keeps its parameters and gets 1e10 as dist2.
    EXPECT_EQ(a.items[0].dist2, 1e10);
    EXPECT_EQ(a.items[0].boundaryCode, 0);  // written for every point
    EXPECT_NEAR(a.items[1].uv[0], 0.4, 1e-4);
    EXPECT_NEAR(a.items[1].uv[1], 0.6, 1e-4);
    EXPECT_EQ(a.items[1].side, 7);

    // Vanishing derivatives end the iteration at once, for mode-2 points too.
    const knots k = makeKnots({0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3);
    // All control points at the origin, so every derivative is zero.
    NurbsSurf flat(&k, &k);
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) flat.setControlPointWeighted(i, j, Vector(0, 0, 0), 1.0);
    CMessPunktArray b;
    b.append(MessPunkt(Vector(0, 0, 1), Vector(0.3, 0.7)));
    b.items[0].paramMode = 2;
    CMessPunktSubset one(b);
    one.selectAll();
    flat.pointInversionCoarse(&one, 10);
    // 1 is the squared distance from (0, 0, 1) to the origin; uv stays at the start.
    EXPECT_EQ(b.items[0].dist2, 1.0);
    EXPECT_EQ(b.items[0].uv[0], 0.3);
}

TEST(NewtonInversion, StatusCodesAndMessages) {
    auto s = own(equatorialSpherePatch(2.0));
    const Vector foot = s->evalPoint(0.3, 0.6);
    Vector P(foot);
    const Vector n = unitNormal(*s, 0.3, 0.6);
    for (int k = 0; k < 3; ++k) P[k] += 0.5 * n[k];
    int limit = 20, status = 0;
    double dist = 0.0;
    // limit is in/out; started at the exact foot, it comes back as 0 with status 1 and u
    // unchanged.
    Vector uv = newtonInversion(s.get(), P, Vector(0.3, 0.6), limit, &dist, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(limit, 0);
    EXPECT_NEAR(dist, 0.5, 1e-12);
    EXPECT_EQ(uv[0], 0.3);

    limit = 30;
    // From a start away from the foot it converges, with passes left over.
    uv = newtonInversion(s.get(), P, Vector(0.5, 0.4), limit, &dist, &status);
    EXPECT_NEAR(uv[0], 0.3, 1e-6);
    EXPECT_NEAR(uv[1], 0.6, 1e-6);
    EXPECT_GT(limit, 0);
    EXPECT_TRUE(status >= 1 && status <= 5) << status;

    // Held at the pass limit after an accepted step (the counter is raised by its
    // last, failing comparison too).
    limit = 1;
    // One pass allowed: status 5, and limit is returned as 2.
    newtonInversion(s.get(), P, Vector(0.9, 0.1), limit, &dist, &status);
    EXPECT_EQ(status, 5);
    EXPECT_EQ(limit, 2);

    // On the u = start edge of a cylinder, the point beyond it: only the v cosine vanishes.
    auto cylinder = own(cylinderPatch(3.0));
    limit = 10;
    // x = 3.2 lies outside radius 3 and y = -0.5 beyond the u = 0 edge, so u stays on that edge.
    uv = newtonInversion(cylinder.get(), Vector(3.2, -0.5, 1.0), Vector(0.0, 1.0), limit, &dist, &status);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(limit, 0);
    EXPECT_EQ(uv[0], 0.0);

    auto c = own(
        makeCurve({0, 0, 0, 0, 1, 1, 1, 1}, 3, {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 1, 0), Vector(3, 0, 0)}));
    Vector Q = c->evalPoint(0.5, 0);
    Q[1] += 0.2;  // the normal at the middle is +y
    limit = 10;
    // The offset lies along the normal at the start, so the foot is already reached: status 2.
    newtonInversion(c.get(), Q, Vector(0.5, 0.0), limit, &dist, &status);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(limit, 0);

    // A degree-1 line has no second derivative.
    auto line = own(makeCurve({0, 0, 1, 1}, 1, {Vector(0, 0, 0), Vector(2, 0, 0)}));
    limit = 10;
    status = -5;
    testing::internal::CaptureStdout();
    // The message is printed; uv, limit and status are left as they were.
    uv = newtonInversion(line.get(), Vector(0.5, 1.0, 0.0), Vector(0.7, 0.0), limit, &dist, &status);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "no second derivative at:[0.7,0]\n");
    EXPECT_EQ(uv[0], 0.7);
    // At t = 0.7 the line point is (1.4, 0, 0), so dist = sqrt(0.9² + 1²).
    EXPECT_NEAR(dist, std::sqrt(0.81 + 1.0), 1e-12);
    EXPECT_EQ(status, -5);
    EXPECT_EQ(limit, 10);

    // All three control points coincide, so the curve is a single point.
    auto point = own(makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(1, 1, 1), Vector(1, 1, 1), Vector(1, 1, 1)}));
    testing::internal::CaptureStdout();
    newtonInversion(point.get(), Vector(0.0, 1.0, 1.0), Vector(0.25, 0.0), limit, &dist, &status);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Singularit\"at at:[0.25,0]\n");
    // Distance from (0, 1, 1) to (1, 1, 1).
    EXPECT_NEAR(dist, 1.0, 1e-15);
}

TEST(ClampNewtonStep, Cases) {
    auto s = own(bicubicPlanePatch());
    // The plane patch has u and v in [0, 1].
    Vector uv(1.0, 0.5), d(0.3, 0.0);
    s->clampNewtonStep(uv, d);
    EXPECT_EQ(d[0], 0.0);  // at the end, pointing out
    uv = Vector(0.8, 0.5);
    // The u step 0.4 is twice the distance 0.2 to the end; it is scaled down to 0.1, and v is
    // scaled by the same 0.25, which keeps the direction.
    d = Vector(0.4, -1.0);
    s->clampNewtonStep(uv, d);
    EXPECT_DOUBLE_EQ(d[0], 0.1);  // twice the distance to the end becomes half of it
    EXPECT_DOUBLE_EQ(d[1], -0.25);
    uv = Vector(0.2, 0.0);
    // A NaN component zeroes both components.
    d = Vector(NAN, -0.5);
    s->clampNewtonStep(uv, d);
    EXPECT_EQ(d[0], 0.0);
    EXPECT_EQ(d[1], 0.0);

    // A cyclic direction wraps a target beyond the period.
    auto c = own(cyclicCurve());
    const double T = kCyclicPeriod;
    // The target 1.3 lies past the period: the start moves to the seam at 0 and the step becomes
    // 1.3 − T.
    uv = Vector(1.0, 0.0);
    d = Vector(0.3, 0.0);
    c->clampNewtonStep(uv, d);
    EXPECT_EQ(uv[0], 0.0);
    EXPECT_NEAR(d[0], 1.3 - T, 1e-15);
    // The target -0.2 lies before the start: the start moves to T and the step becomes -0.2,
    // ending at T − 0.2.
    uv = Vector(0.1, 0.0);
    d = Vector(-0.3, 0.0);
    c->clampNewtonStep(uv, d);
    EXPECT_EQ(uv[0], T);
    EXPECT_NEAR(d[0], -0.2, 1e-15);
    // The target 0.4 lies inside the period, so nothing changes.
    uv = Vector(0.1, 0.0);
    d = Vector(0.3, 0.0);
    c->clampNewtonStep(uv, d);
    EXPECT_EQ(uv[0], 0.1);
    EXPECT_EQ(d[0], 0.3);
}

TEST(WrapCyclicParameters, Windows) {
    auto c = own(cyclicCurve());
    const double T = kCyclicPeriod;
    // Just below T, u is shifted back one period to -0.005.
    Vector uv(T - 0.005, 0.25);
    c->wrapCyclicParameters(&uv);
    EXPECT_NEAR(uv[0], -0.005, 1e-15);
    EXPECT_EQ(uv[1], 0.25);  // a curve leaves v alone
    uv = Vector(-0.005, -3.0);
    c->wrapCyclicParameters(&uv);
    EXPECT_NEAR(uv[0], -0.005, 1e-15);
    EXPECT_EQ(uv[1], -3.0);
    // Two periods too far, a single call removes only one.
    uv = Vector(0.5 + 2 * T, 0.0);
    c->wrapCyclicParameters(&uv);
    EXPECT_NEAR(uv[0], 0.5 + T, 1e-15);  // one period per call

    // The tube is cyclic in v only.
    auto tube = own(cyclicTube());
    uv = Vector(0.3, -0.005);
    tube->wrapCyclicParameters(&uv);
    EXPECT_EQ(uv[0], 0.3);  // u is clamped, not cyclic
    EXPECT_NEAR(uv[1], T - 0.005, 1e-15);
    uv = Vector(0.3, T - 0.005);
    tube->wrapCyclicParameters(&uv);
    EXPECT_NEAR(uv[1], T - 0.005, 1e-15);  // v has no margin
}

TEST(InversionRecords, DefaultsAndGrowth) {
    CInversionRecord r;
    // Defaults: t = 1e10, extra of size 2, A empty.
    EXPECT_EQ(r.t, 1e10);
    EXPECT_EQ(r.extra.n, 2);
    EXPECT_EQ(r.A.n, 0);
    ZQ::Array<CInversionRecord> records;
    records.append(r);
    records.items[0].t = 0.5;
    // Growth keeps item 0 and fills new slots with defaults, e.g. item 5 has t = 1e10.
    reserveInversionRecords(records, 7);
    EXPECT_GE(records.capacity, 7);
    EXPECT_EQ(records.items[0].t, 0.5);
    EXPECT_EQ(records.items[5].t, 1e10);
    deleteInversionRecords(records);
    EXPECT_EQ(records.count, 0);
}

// --- start parameters ---------------------------------------------------------------------

TEST(EstimateUV, NearestDataPointsGetSampleParameters) {
    auto s = own(bicubicPlanePatch());
    CMessPunktArray a;
    CMessPunktSubset points(a), reached(a);
    reached.append(0);
    // With an empty point set, reached keeps its one entry.
    EstimateUV(s.get(), &points, &reached, 0, 0);  // empty: nothing happens
    EXPECT_EQ(reached.size(), 1);

    // Two data points: one exactly at a sample (the basis maximum (0, 0)), one away.
    a.append(MessPunkt(Vector(0, 0, 0.001), Vector(0.9, 0.9)));
    a.append(MessPunkt(Vector(1.0, 0.55, 0.0), Vector(0.9, 0.9)));
    points.selectAll();
    EstimateUV(s.get(), &points, &reached, 1, 1);
    ASSERT_GE(reached.size(), 1);
    EXPECT_EQ(a.items[0].uv[0], 0.0);
    EXPECT_EQ(a.items[0].uv[1], 0.0);
    EXPECT_NEAR(a.items[0].dist2, 1e-6, 1e-15);
    for (int k = 0; k < reached.size(); ++k)
        EXPECT_TRUE(reached.indices.items[k] == 0 || reached.indices.items[k] == 1);

    // Crowded cells set up the second grid.
    CMessPunktArray crowd;
    for (int i = 0; i < 40; ++i)
        crowd.append(MessPunkt(Vector(0.001 * (i % 2), 0.001 * (i / 2 % 2), 0), Vector(0.5, 0.5)));
    crowd.append(MessPunkt(Vector(2, 1, 0), Vector(0.5, 0.5)));
    CMessPunktSubset many(crowd), got(crowd);
    many.selectAll();
    testing::internal::CaptureStdout();
    EstimateUV(s.get(), &many, &got, 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "EstimateUV: setting up second hash on 41 points\n");
}

TEST(EstimateUVByCellCentres, CellsShareTheirSample) {
    auto s = own(bicubicPlanePatch());
    CMessPunktArray a;
    // Eleven points along the diagonal from (0, 0) to (2, 1), where x = 2u.
    for (int i = 0; i <= 10; ++i) a.append(MessPunkt(Vector(0.2 * i, 0.1 * i, 0.0), Vector(-1.0, -1.0)));
    CMessPunktSubset points(a), reached(a);
    points.selectAll();
    // Index 3 is cleared out: reached ends up empty.
    reached.append(3);
    testing::internal::CaptureStdout();
    EstimateUVByCellCentres(s.get(), &points, &reached, 2, 2);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("examing "), 0u);
    EXPECT_NE(out.find(" cell centers , and 100 points.\n"), std::string::npos);
    EXPECT_EQ(reached.size(), 0);
    for (int k = 0; k < a.count; ++k) {
        EXPECT_GE(a.items[k].uv[0], 0.0);
        // Each point gets a u within 0.075 of x / 2, the cell sample it shares.
        EXPECT_NEAR(a.items[k].uv[0] * 2, a.items[k].Point[0], 0.15) << k;
    }
}

TEST(BilinearStartPatches, NearestPatchWins) {
    auto s = own(smoothBicubic(4));
    CMessPunktArray a;
    // Three surface points on v = 0.4 with zero starts.
    for (double u : {0.2, 0.5, 0.85}) a.append(MessPunkt(s->evalPoint(u, 0.4), Vector(0.0, 0.0)));
    CMessPunktSubset all(a);
    all.selectAll();
    testing::internal::CaptureStdout();
    s->bilinearStartPatches(&all);
    const std::string out = testing::internal::GetCapturedStdout();
    // The log names patches from 0 0 up to 6 6.
    EXPECT_EQ(out.find("Processing Patch:0 0\n"), 0u);
    EXPECT_NE(out.find("Processing Patch:6 6\n"), std::string::npos);
    for (int k = 0; k < a.count; ++k) {
        // Bilinear starts are only rough: dist2 below 0.05, and the surface point within 1 of the
        // data point.
        EXPECT_LT(a.items[k].dist2, 0.05) << k;
        EXPECT_LT(distance(s->evalPoint(a.items[k].uv[0], a.items[k].uv[1]), a.items[k].Point), 1.0) << k;
    }
}
