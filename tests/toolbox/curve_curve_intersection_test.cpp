/*
 * Checks the curve–curve corrector, curveCurveDistance and intersectCurves on small fixtures:
 * segments, circles, a clamped cubic wave and a cyclic cubic ring. The corrector tests cover its
 * default and switched offset, its convergence threshold and its gradient against central
 * differences. The distance tests cover closest parameters, the offset early exit and cyclic
 * curves that may leave their domain. The intersection results are lists of parameter-interval
 * pairs sorted by the first curve's parameter. A crossing is a point piece 8.8e-16 wide, a shared
 * stretch is a wider piece, and the opposite flag reports whether the tangents run against each
 * other.
 */
#include "toolbox/curve_curve_intersection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "nurbs/nurbs_test_support.h"
#include "tests/nurbs/intersection_fixtures.h"
#include "nurbs/nurbs_edit.h"

using intersection_test::makeCircleAt;
using intersection_test::makeSegment;
using nurbs_test::dist;

namespace {

// One intersection piece: the parameter interval on the first curve, then the matching interval on
// the second.
typedef c_pair<Interval, Interval> Piece;

// A cubic through the plane with a turn, on [0, 1].
NurbsSurf *makeWave() {
    // Ten knots for a clamped cubic give six control points, with the interior knots at 0.3 and
    // 0.6.
    return nurbs_test::makeCurve({0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1}, 3,
                                 {Vector(0.0, 0.0, 0.0), Vector(1.0, 1.0, 0.0), Vector(2.0, -1.0, 0.5),
                                  Vector(3.0, 1.0, 0.0), Vector(4.0, 0.5, -0.5), Vector(5.0, 0.0, 0.0)});
}

// A cyclic cubic ring of radius about 1 around the z axis.
NurbsSurf *makeRing() {
    // The control points lie evenly on the unit circle, so the smoothed cubic runs slightly inside
    // it, hence "about 1".
    const knots u(10, 3, 0.0, 1.0, knots::CyclicEnd, knots::Uniform);
    NurbsSurf *ring = new NurbsSurf(&u, nullptr);
    for (int i = 0; i < ring->nuCtrlPts(); ++i) {
        const double a = 2.0 * M_PI * i / ring->nuCtrlPts();
        ring->setControlPoint(i, 0, Vector(std::cos(a), std::sin(a), 0.0));
    }
    return ring;
}

// A point piece is an interval 8.8e-16 wide, so lo + 4.4e-16 is its midpoint; on both curves that
// midpoint must lie within 1e-7 of the expected point.
void expectPointPiece(CParametricGeometry *c1, CParametricGeometry *c2, const Piece &p, const Vector &at) {
    EXPECT_NEAR(p.first.hi - p.first.lo, 8.8e-16, 1e-17);
    EXPECT_NEAR(p.second.hi - p.second.lo, 8.8e-16, 1e-17);
    EXPECT_LT(dist(c1->pointAt(p.first.lo + 4.4e-16, 0.0), at), 1e-7);
    EXPECT_LT(dist(c2->pointAt(p.second.lo + 4.4e-16, 0.0), at), 1e-7);
}

}  // namespace

// Parallel segments gap apart: 6.6e-7 still counts as converged and 1e-6 does not, which places
// the threshold between them. The flag switches on for offsets between 1e-6 and 1.1e-6, and
// offsetSquared is stored as d*d. The bounds come from the segments' [0, 1] domains.
TEST(CurveCurveCorrector, OffsetSwitchAndConvergenceTest) {
    std::unique_ptr<NurbsSurf> a(makeSegment(Vector(0.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0)));
    const struct {
        double gap;
        bool converged;
    } cases[] = {{0.0, true}, {6.6e-7, true}, {1e-6, false}};
    for (const auto &c : cases) {
        std::unique_ptr<NurbsSurf> b(makeSegment(Vector(0.0, c.gap, 0.0), Vector(1.0, c.gap, 0.0)));
        CCurveCurveCorrector corrector(a.get(), b.get());
        EXPECT_EQ(corrector.offset, 1e-8);
        EXPECT_FALSE(corrector.offsetFlag);
        EXPECT_EQ(corrector.isConverged(Vector(0.4, 0.4)), c.converged) << c.gap;
    }
    CCurveCurveCorrector corrector(a.get(), a.get());
    const struct {
        double d;
        bool flag;
    } offsets[] = {{1e-6, false}, {1.1e-6, true}, {0.5, true}};
    for (const auto &o : offsets) {
        corrector.setOffset(o.d);
        EXPECT_EQ(corrector.offsetFlag, o.flag);
        EXPECT_EQ(corrector.offsetSquared, o.d * o.d);
    }
    EXPECT_EQ((*corrector.m_lower)[0], 0.0);
    EXPECT_EQ((*corrector.m_upper)[1], 1.0);
}

// evaluate(1, ...) fills g with the gradient at x. evaluate(0, ...) returns the value at x + h*e,
// so the difference of h = ±1e-7 over 2e-7 is a central difference per coordinate. It is checked
// with the default offset 1e-8 and with 0.3, which lies above the switch point.
TEST(CurveCurveCorrector, GradientMatchesDifferencesWithAndWithoutOffset) {
    std::unique_ptr<NurbsSurf> wave(makeWave());
    std::unique_ptr<NurbsSurf> circle(makeCircleAt(1.5, Vector(2.0, 0.0, 0.0)));
    CCurveCurveCorrector corrector(wave.get(), circle.get());
    const double offsets[] = {1e-8, 0.3};
    for (double d : offsets) {
        corrector.setOffset(d);
        Vector x(0.35, 0.6), g(2), probe(2), zero(2);
        corrector.evaluate(1, g, x, 0.0, zero);
        const Vector exact = g;
        for (int i = 0; i < 2; ++i) {
            Vector e(2);
            e[i] = 1.0;
            const double fd = (corrector.evaluate(0, probe, x, 1e-7, e) - corrector.evaluate(0, probe, x, -1e-7, e)) / 2e-7;
            EXPECT_NEAR(exact[i], fd, 1e-5 * (1.0 + std::fabs(fd))) << d << " " << i;
        }
    }
    // The tangents are those of the last evaluation.
    Vector x(0.2, 0.7), g(2), zero(2);
    corrector.evaluate(0, g, x, 0.0, zero);
    // derivatives(1, t, 0)[1][0] is the first u-derivative, the tangent the corrector must have
    // cached.
    EXPECT_LT(dist(corrector.firstTangent, wave->derivatives(1, 0.2, 0.0)[1][0]), 1e-14);
    EXPECT_LT(dist(corrector.secondTangent, circle->derivatives(1, 0.7, 0.0)[1][0]), 1e-14);
}

// Segment a runs along x and b along y at z = 1; both reach the origin's column at parameter 0.5,
// one unit apart.
TEST(CurveCurveDistance, ClosestPointsAndOffsetAndCyclicCurves) {
    // Skew lines one unit apart: x axis and the line (t', 0.5 + ..., 1).
    std::unique_ptr<NurbsSurf> a(makeSegment(Vector(-1.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0)));
    std::unique_ptr<NurbsSurf> b(makeSegment(Vector(0.0, -1.0, 1.0), Vector(0.0, 1.0, 1.0)));
    double t1 = 0.2, t2 = 0.9;
    EXPECT_NEAR(curveCurveDistance(a.get(), b.get(), t1, t2, 0.0), 1.0, 1e-9);
    EXPECT_NEAR(t1, 0.5, 1e-8);
    EXPECT_NEAR(t2, 0.5, 1e-8);

    // Crossing lines with an offset: any pair closer than d will do, and d is reported.
    std::unique_ptr<NurbsSurf> c(makeSegment(Vector(0.0, -1.0, 0.0), Vector(0.0, 1.0, 0.0)));
    t1 = 0.1;
    t2 = 0.95;
    // The lines cross, so the search may stop at any pair within the offset; the return value is
    // then exactly 0.1.
    EXPECT_EQ(curveCurveDistance(a.get(), c.get(), t1, t2, 0.1), 0.1);
    EXPECT_LE(dist(a->evalPoint(t1, 0.0), c->evalPoint(t2, 0.0)), 0.1);

    // A cyclic curve is not held in its domain; a radial line crossing the ring just
    // after its seam, searched from just before the end, ends beyond the end.
    std::unique_ptr<NurbsSurf> ring(makeRing());
    // Q sits 0.02 past the ring's seam and the radial segment passes through it at t = 0.5.
    // Starting at u1 - 0.01, the search converges forward to u1 + 0.02, the same point one period
    // on, rather than wrapping to u0 + 0.02.
    const double u0 = ring->startU(), u1 = ring->endU();
    const Vector Q = ring->evalPoint(u0 + 0.02, 0.0);
    std::unique_ptr<NurbsSurf> radial(makeSegment(Vector(0.5 * Q[0], 0.5 * Q[1], 0.0), Vector(1.5 * Q[0], 1.5 * Q[1], 0.0)));
    t1 = u1 - 0.01;
    t2 = 0.5;
    EXPECT_LT(curveCurveDistance(ring.get(), radial.get(), t1, t2, 0.0), 1e-7);
    EXPECT_NEAR(t1, u1 + 0.02, 1e-6);
    // The line, not cyclic, stays in [0, 1] even from a start outside it.
    t1 = u0 + 0.02;
    t2 = 7.0;
    // The starting t2 = 7 is outside the line's domain; only the clamp is checked, not the
    // distance.
    curveCurveDistance(ring.get(), radial.get(), t1, t2, 0.0);
    EXPECT_LE(t2, 1.0);
}

// Expected points per case follow the order of the pieces. For l1 and l2, l2 reaches y = 0 at t =
// 0.25, where x = 0.2 + 0.4 * 0.25 = 0.3.
TEST(IntersectCurves, CrossingCirclesAndLinesGiveSortedPointPieces) {
    std::unique_ptr<NurbsSurf> c1(makeCircleAt(1.0, Vector(0.0, 0.0, 0.0)));
    std::unique_ptr<NurbsSurf> c2(makeCircleAt(1.0, Vector(1.0, 0.0, 0.0)));
    std::unique_ptr<NurbsSurf> l1(makeSegment(Vector(-1.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0)));
    std::unique_ptr<NurbsSurf> l2(makeSegment(Vector(0.2, 1.0, 0.0), Vector(0.6, -3.0, 0.0)));
    std::unique_ptr<NurbsSurf> l3(makeSegment(Vector(-2.0, 0.5, 0.0), Vector(2.0, 0.5, 0.0)));
    const double y = std::sqrt(3.0) / 2.0;
    const struct {
        NurbsSurf *a, *b;
        std::vector<Vector> at;  // in the order of the pieces
    } cases[] = {
        {c1.get(), c2.get(), {Vector(0.5, y, 0.0), Vector(0.5, -y, 0.0)}},
        {l1.get(), l2.get(), {Vector(0.3, 0.0, 0.0)}},
        {c1.get(), l3.get(), {Vector(y, 0.5, 0.0), Vector(-y, 0.5, 0.0)}},
    };
    for (bool pointsOnly : {false, true}) {
        for (const auto &c : cases) {
            ZQ::List<Piece> result;
            // Set to the wrong answer first so the test shows intersectCurves overwrites it.
            bool opposite = true;
            ASSERT_TRUE(intersectCurves(c.a, c.b, result, &opposite, 1e-6, pointsOnly, 2500));
            ASSERT_EQ(result.count, int(c.at.size())) << pointsOnly;
            for (int i = 0; i < result.count; ++i) {
                expectPointPiece(c.a, c.b, result[i], c.at[i]);
                if (i > 0) {
                    EXPECT_LT(result[i - 1].first.lo, result[i].first.lo);
                }
            }
            const double t1 = result[0].first.lo + 4.4e-16, t2 = result[0].second.lo + 4.4e-16;
            const double dot = dotProduct(c.a->derivatives(1, t1, 0.0)[1][0], c.b->derivatives(1, t2, 0.0)[1][0]);
            // Near-tangent crossings would make the sign of the dot product, and so the opposite
            // flag, unreliable.
            ASSERT_GT(std::fabs(dot), 0.1);  // the sign is meaningful
            EXPECT_EQ(opposite, dot < 0.0);
        }
    }
}

TEST(IntersectCurves, SharedStretchIsOneIntervalPieceInEitherDirection) {
    std::unique_ptr<NurbsSurf> wave(makeWave());
    for (bool reversed : {false, true}) {
        // The part repeats wave's [0.3, 0.7]; reversing it flips its parameter direction, which
        // must show up only in the opposite flag and in how the interval ends pair up.
        std::unique_ptr<NurbsSurf> part(subSurface(wave.get(), 0.3, 0.7));
        ASSERT_NE(part, nullptr);
        if (reversed)
            part->reverse(0);
        const double p0 = part->startU(), p1 = part->endU();
        ZQ::List<Piece> result;
        bool opposite = !reversed;
        ASSERT_TRUE(intersectCurves(wave.get(), part.get(), result, &opposite, 1e-6, false, 2500));
        ASSERT_EQ(result.count, 1) << reversed;
        EXPECT_EQ(opposite, reversed);
        const Piece &p = result[0];
        // 2 / 2500 = 8e-4, the slack allowed on each end of the stretch.
        const double step = 1.0 / 2500.0 * 2.0;  // a few walking steps in parameter
        EXPECT_NEAR(p.first.lo, 0.3, step);
        EXPECT_NEAR(p.first.hi, 0.7, step);
        EXPECT_NEAR(p.second.lo, p0, step);
        EXPECT_NEAR(p.second.hi, p1, step);
        // Both ends of the piece pair up the same points.
        const Vector a = wave->evalPoint(p.first.lo, 0.0), b = wave->evalPoint(p.first.hi, 0.0);
        // When reversed, the second interval's hi end lies against the first interval's lo end.
        const Vector c = part->evalPoint(reversed ? p.second.hi : p.second.lo, 0.0);
        const Vector e = part->evalPoint(reversed ? p.second.lo : p.second.hi, 0.0);
        EXPECT_LT(dist(a, c), 1e-3);
        EXPECT_LT(dist(b, e), 1e-3);

        // With pointsOnly the stretch collapses to one point piece.
        ZQ::List<Piece> points;
        ASSERT_TRUE(intersectCurves(wave.get(), part.get(), points, &opposite, 1e-6, true, 2500));
        ASSERT_EQ(points.count, 1);
        EXPECT_NEAR(points[0].first.hi - points[0].first.lo, 8.8e-16, 1e-17);
        const double t1 = points[0].first.lo + 4.4e-16, t2 = points[0].second.lo + 4.4e-16;
        EXPECT_GT(t1, 0.3 - step);
        EXPECT_LT(t1, 0.7 + step);
        EXPECT_LT(dist(wave->evalPoint(t1, 0.0), part->evalPoint(t2, 0.0)), 1e-6);
    }
}

// Circles in parallel planes 0.5 apart never come within 1e-3; the result stays empty and opposite
// is reset to false.
TEST(IntersectCurves, DisjointCurvesLeaveTheListAlone) {
    std::unique_ptr<NurbsSurf> c1(makeCircleAt(1.0, Vector(0.0, 0.0, 0.0)));
    std::unique_ptr<NurbsSurf> c2(makeCircleAt(1.0, Vector(0.0, 0.0, 0.5)));
    ZQ::List<Piece> result;
    bool opposite = true;
    EXPECT_FALSE(intersectCurves(c1.get(), c2.get(), result, &opposite, 1e-3, false, 2500));
    EXPECT_EQ(result.count, 0);
    EXPECT_FALSE(opposite);
}

TEST(IntersectCurves, HugeSamplingCellsStillFindTheCrossing) {
    // Samples 2.4e5 apart: the hash cells exceed 1e5 and the lookup marks no nearest record.
    std::unique_ptr<NurbsSurf> a(makeSegment(Vector(-5e6, 0.0, 0.0), Vector(5e6, 0.0, 0.0)));
    std::unique_ptr<NurbsSurf> b(makeSegment(Vector(1.1e5, -5e6, 0.0), Vector(1.1e5, 5e6, 0.0)));
    ZQ::List<Piece> result;
    bool opposite = true;
    ASSERT_TRUE(intersectCurves(a.get(), b.get(), result, &opposite, 1e-3, true, 2500));
    ASSERT_EQ(result.count, 1);
    // a crosses x = 1.1e5 at (1.1e5 + 5e6) / 1e7 = 0.511, and b crosses y = 0 at its midpoint 0.5.
    EXPECT_NEAR(result[0].first.lo + 4.4e-16, 0.511, 1e-9);
    EXPECT_NEAR(result[0].second.lo + 4.4e-16, 0.5, 1e-9);
}

TEST(IntersectCurves, OffsetGrowsShallowCrossingsAndPointsOnlyDropsDuplicates) {
    std::unique_ptr<NurbsSurf> circle(makeCircleAt(1.0, Vector(0.0, 0.0, 0.0)));
    // Crosses at (1, 0, 0), the circle's seam (t = 0 and t = 1), and at (0.6, -0.8, 0).
    std::unique_ptr<NurbsSurf> line(makeSegment(Vector(0.5, -1.0, 0.0), Vector(1.5, 1.0, 0.0)));
    ZQ::List<Piece> all, points;
    bool opposite = false;
    ASSERT_TRUE(intersectCurves(circle.get(), line.get(), all, &opposite, 1e-3, false, 2500));
    ASSERT_TRUE(intersectCurves(circle.get(), line.get(), points, &opposite, 1e-3, true, 2500));
    // Within 1e-3 the curves count as touching: each crossing grows into a stretch of
    // a few thousandths that is too long to be refined to a point.
    ASSERT_EQ(all.count, 3);
    // The line is (0.5 + t, -1 + 2t). It meets (1, 0) at t = 0.5, twice on the circle, at the seam
    // parameters 0 and 1, and meets (0.6, -0.8) at t = 0.1.
    const double crossings[3][2] = {{0.0, 0.5}, {-1.0, 0.1}, {1.0, 0.5}};  // (t1, t2); -1: not at a knot
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(all[i].first.hi - all[i].first.lo, 1e-4) << i;
        EXPECT_GT(all[i].second.hi - all[i].second.lo, 1e-4) << i;
        if (crossings[i][0] >= 0.0) {
            EXPECT_LE(all[i].first.lo, crossings[i][0] + 1e-15);
            EXPECT_GE(all[i].first.hi, crossings[i][0] - 1e-15);
        }
        // The 1e-12 margin allows for rounding at the interval ends when testing the line
        // parameter.
        EXPECT_TRUE(Interval(all[i].second.lo - 1e-12, all[i].second.hi + 1e-12).contains(crossings[i][1])) << i;
    }
    // As points, the seam's second crossing is the same point as the first and is dropped.
    ASSERT_EQ(points.count, 2);
    expectPointPiece(circle.get(), line.get(), points[0], Vector(1.0, 0.0, 0.0));
    expectPointPiece(circle.get(), line.get(), points[1], Vector(0.6, -0.8, 0.0));
}
