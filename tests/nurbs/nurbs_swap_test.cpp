// Exchanging and reversing the parameter directions of NurbsSurf.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "nurbs/nurbs_surf.h"
#include "nurbs_test_support.h"

using namespace nurbs_test;

namespace {

const std::vector<double> kSwapU = {0, 0, 0, 0, 0.3, 1, 1, 1, 1};   // 5 points, cubic
const std::vector<double> kSwapV = {0, 0, 0, 0.6, 2, 2, 2};         // 4 points, quadratic

// Each stored item is dereferenced to its int, and the sides are kept in list order, so the
// comparisons below also check that order.
std::vector<int> positions(const NurbsSurf &s) {
    std::vector<int> out;
    for (int k = 0; k < s.degenerateBoundaries.count; ++k) out.push_back(*s.degenerateBoundaries.items[k]);
    return out;
}

}  // namespace

TEST(NurbsSwap, SwapTransposesAndTwiceIsIdentity) {
    std::unique_ptr<NurbsSurf> s(makeRandomSurface({0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3, {0, 0, 0, 1, 1, 1}, 2, 8));
    ASSERT_EQ(s->nuCtrlPts(), 5);
    ASSERT_EQ(s->nvCtrlPts(), 3);
    // The copy is taken before any side is marked, so it serves only as the geometric reference.
    std::unique_ptr<NurbsSurf> original(new NurbsSurf(*s));
    s->degenerateBoundaries.insert(uvSouth);
    s->degenerateBoundaries.insert(uvEast);
    s->degenerateBoundaries.insert(uvSouthEast);
    s->replaceConstraint(new CFixWeightsConstraint(weightsConstraint, fixCornerWeights));
    // The text is recorded after the sides and the constraint are added, so the second swap must
    // restore these too.
    const std::string before = textOf(*s);
    const Vector p32 = s->controlPointAt(3, 2);

    testing::internal::CaptureStdout();
    s->swapUV();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(s->nuCtrlPts(), 3);
    EXPECT_EQ(s->nvCtrlPts(), 5);
    EXPECT_TRUE(nearlyEqual(s->controlPointAt(2, 3), p32));
    // With u and v exchanged, south is stored as north and east as west, while southEast stays as
    // it is.
    EXPECT_EQ(positions(*s), (std::vector<int>{uvNorth, uvWest, uvSouthEast}));
    for (double u : {0.0, 0.3, 0.8})
        for (double v : {0.1, 0.5, 1.0}) EXPECT_LT(dist(s->evalPoint(v, u), original->evalPoint(u, v)), 1e-14);
    EXPECT_EQ(static_cast<CFixWeightsConstraint *>(s->constraints[0])->kind, fixCornerWeights);

    s->swapUV();
    EXPECT_EQ(textOf(*s), before);
    EXPECT_EQ(positions(*s), (std::vector<int>{uvSouth, uvEast, uvSouthEast}));
}

TEST(NurbsSwap, DomainCheck) {
    const double a[2] = {0.0, 1.0};
    // With 0 as tolerance, ends 1e-15 apart still match but ends 4e-9 apart do not. With 5e-9,
    // 4e-9 matches and 6e-9 does not.
    const double same[2] = {1e-15, 1.0}, close[2] = {4e-9, 1.0 - 4e-9}, far[2] = {6e-9, 1.0};
    EXPECT_TRUE(intervalEndsMatch(a, a, 0.0));
    EXPECT_TRUE(intervalEndsMatch(a, same, 0.0));
    EXPECT_FALSE(intervalEndsMatch(a, close, 0.0));
    EXPECT_TRUE(intervalEndsMatch(a, close, 5e-9));
    EXPECT_FALSE(intervalEndsMatch(a, far, 5e-9));
}

TEST(NurbsReverse, ClampedAndCyclicCurves) {
    std::vector<Vector> pts;
    for (int i = 0; i < 5; ++i) pts.push_back(Vector(i, i * i, 0));
    std::unique_ptr<NurbsSurf> c(makeCurve(kSwapU, 3, pts));
    std::unique_ptr<NurbsSurf> original(new NurbsSurf(*c));
    c->reverse(0);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(nearlyEqual(c->cartesianControlPointValue(i, 0), pts[4 - i]));
    // The domain is [0, 1], so the reversed curve at 1 - t matches the original at t. The interior
    // knot 0.3 becomes 0.7.
    for (double t : {0.0, 0.2, 0.3, 0.77, 1.0}) EXPECT_LT(dist(c->evalPoint(1.0 - t, 0.0), original->evalPoint(t, 0.0)), 1e-12);
    // Reversing a second time brings back the original order of the points.
    c->reverse(1);  // a curve is always reversed in u
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(nearlyEqual(c->cartesianControlPointValue(i, 0), pts[i]));

    // A single span with an even number of points checks a reversal that has no middle point.
    std::unique_ptr<NurbsSurf> four(makeCurve({0, 0, 0, 0, 1, 1, 1, 1}, 3, {pts[0], pts[1], pts[2], pts[3]}));
    four->reverse(0);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(nearlyEqual(four->cartesianControlPointValue(i, 0), pts[3 - i]));

    const knots cyc(4, 3, 0.0, 5.0, knots::CyclicEnd, knots::Uniform);
    ASSERT_EQ(cyc.numCtrlPts(), 5);
    NurbsSurf ring(&cyc, nullptr);
    for (int i = 0; i < 5; ++i) ring.setControlPoint(i, 0, pts[i]);
    std::unique_ptr<NurbsSurf> ringBefore(new NurbsSurf(ring));
    ring.reverse(0);
    // On a cyclic curve the reversal also shifts the start: position i holds pts[(2 - i) mod 5],
    // not pts[4 - i].
    const int order[5] = {2, 1, 0, 4, 3};
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(nearlyEqual(ring.cartesianControlPointValue(i, 0), pts[order[i]])) << i;
    // The closed curve passes through the same points in the opposite order.
    const double a = ring.startU(), b = ring.endU();
    for (double f : {0.0, 0.26, 0.5, 0.82}) {
        double best = 1e9;
        const Vector p = ringBefore->evalPoint(ringBefore->startU() + f * (ringBefore->endU() - ringBefore->startU()), 0.0);
        // The new parameter of each point is not asserted. Instead, the nearest of 4001 samples of
        // the reversed ring must come within 0.01 of the original point.
        for (int k = 0; k <= 4000; ++k) best = std::fmin(best, dist(ring.evalPoint(a + (b - a) * k / 4000.0, 0.0), p));
        EXPECT_LT(best, 0.01);
    }
    ring.reverse(0);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(nearlyEqual(ring.cartesianControlPointValue(i, 0), pts[i]));
}

TEST(NurbsReverse, SurfaceDirectionsAndCollapsedSides) {
    std::unique_ptr<NurbsSurf> s(makeRandomSurface(kSwapU, 3, kSwapV, 2, 12));
    std::unique_ptr<NurbsSurf> original(new NurbsSurf(*s));
    s->degenerateBoundaries.insert(uvSouth);
    s->degenerateBoundaries.insert(uvWest);
    // Reversing u exchanges west and east and leaves south in place.
    s->reverse(0);
    EXPECT_EQ(positions(*s), (std::vector<int>{uvSouth, uvEast}));
    for (double u : {0.0, 0.3, 0.9})
        for (double v : {0.0, 0.7, 2.0}) EXPECT_LT(dist(s->evalPoint(1.0 - u, v), original->evalPoint(u, v)), 1e-12);
    s->reverse(1);
    EXPECT_EQ(positions(*s), (std::vector<int>{uvNorth, uvEast}));
    for (double u : {0.0, 0.3, 0.9})
        for (double v : {0.0, 0.7, 2.0}) EXPECT_LT(dist(s->evalPoint(1.0 - u, 2.0 - v), original->evalPoint(u, v)), 1e-12);

    // A 3 x 2 net: v exchanges the rows, u the first and last point of each row.
    const knots u3 = makeKnots({0, 0, 0, 1, 1, 1}, 2), v2 = makeKnots({0, 0, 1, 1}, 1);
    NurbsSurf small(&u3, &v2);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) small.setControlPoint(i, j, Vector(i, j, 0));
    // After reverse(1) the point (i, j) holds (i, 1 - j). After reverse(0) it holds (2 - i, 1 -
    // j), so the middle column stays in place.
    small.reverse(1);
    EXPECT_TRUE(nearlyEqual(small.cartesianControlPointValue(0, 0), Vector(0, 1, 0)));
    EXPECT_TRUE(nearlyEqual(small.cartesianControlPointValue(2, 1), Vector(2, 0, 0)));
    small.reverse(0);
    EXPECT_TRUE(nearlyEqual(small.cartesianControlPointValue(0, 0), Vector(2, 1, 0)));
    EXPECT_TRUE(nearlyEqual(small.cartesianControlPointValue(1, 0), Vector(1, 1, 0)));
}

TEST(NurbsReverse, ReversedCollapsedRowStillFoundByTheRepair) {
    // The v = start row collapses; after reversing v it is the v = end row and the
    // derivative table replaces the u derivative there.
    const knots u = makeKnots({0, 0, 0, 0, 1, 1, 1, 1}, 3), v = makeKnots({0, 0, 0, 1, 1, 1}, 2);
    NurbsSurf s(&u, &v);
    for (int i = 0; i < 4; ++i) {
        const double a = 0.9 * i;
        // All four points of the v = 0 row are (0, 0, 1), so the plain u derivative along that row
        // is zero. A length above 0.1 at (0, 1) below therefore shows the replacement.
        s.setControlPoint(i, 0, Vector(0, 0, 1));
        s.setControlPoint(i, 1, Vector(std::cos(a), std::sin(a), 1.0));
        s.setControlPoint(i, 2, Vector(2 * std::cos(a), 2 * std::sin(a), 0.0));
    }
    s.degenerateBoundaries.insert(uvSouth);
    s.reverse(1);
    ASSERT_EQ(positions(s), (std::vector<int>{uvNorth}));
    Vector **T = s.derivatives(1, 0.0, 1.0);
    EXPECT_GT(len(T[1][0]), 0.1);
}

TEST(NurbsMirror, ReflectsAndKeepsOrientation) {
    std::unique_ptr<NurbsSurf> s(makeRandomSurface(kSwapU, 3, kSwapV, 2, 5));
    // The check of z against 2 - p[2] below shows a reflection in the plane z = 1.
    const Vector plane[2] = {Vector(0, 0, 1), Vector(0, 0, 1)};
    std::unique_ptr<NurbsSurf> m(mirrorSurface(s.get(), plane));
    for (double u : {0.0, 0.4, 1.0})
        for (double v : {0.0, 1.0}) {
            // The mirrored surface runs in u the other way, so m at 1 - u matches the reflection
            // of s at u, which keeps the surface's orientation.
            const Vector p = s->evalPoint(u, v), q = m->evalPoint(1.0 - u, v);
            EXPECT_NEAR(q[0], p[0], 1e-12);
            EXPECT_NEAR(q[1], p[1], 1e-12);
            EXPECT_NEAR(q[2], 2.0 - p[2], 1e-12);
        }
    EXPECT_TRUE(m->rational);
}
