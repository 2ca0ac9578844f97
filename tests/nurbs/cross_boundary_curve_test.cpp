/*
 * Checks the routines that build curves in a surface's parameter plane when the surface is cyclic.
 * The routines covered are point thinning, period numbering, curve fitting through uv points on a
 * plane and on a u-periodic tube, turning a closed 3D curve into a parameter curve, cutting uv
 * position lists at period boundaries, fitting through the longest piece, and offsetting a curve
 * along the tube. The anonymous-namespace helpers build the shared inputs: an octagon tube, uv
 * point arrays whose 3D part is the origin, and float position lists. Expected values are end
 * points, degrees, control counts and whether u keeps increasing along the result.
 */
#include "nurbs/cross_boundary_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "containers/messpunkt.h"
#include "containers/vector.h"
#include "nurbs/curve_fixtures.h"
#include "nurbs/curve_interpolation.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/pcurve_conversion.h"
#include "nurbs/surface_offsets.h"
#include "nurbs/curve_on_surface.h"
#include "support/capture_output.h"

namespace {

// A tube about the z axis, cyclic in u over [0, 1] (periodic quadratic on a regular
// octagon of radius 1), straight in v from z = 0 to z = 1.
NurbsSurf *octagonTube() {
    // The 13 knots run from -0.25 to 1.25 in steps of 0.125. For example, i = 0 gives -0.25, i = 2
    // gives 0 and i = 10 gives 1, so eight spans cover the period [0, 1].
    double values[13];
    for (int i = 0; i < 13; ++i)
        values[i] = (i - 2) / 8.0;
    const knots around(values, 13, 2, true);  // period [0, 1]
    // A linear knot vector with two control rows: row j = 0 sits at z = 0 and row j = 1 at z = 1,
    // so z equals v on the tube.
    const knots along = nurbs_test::makeKnots({0, 0, 1, 1}, 1);
    NurbsSurf *s = new NurbsSurf(&around, &along);
    const int count = around.numCtrlPts();
    // Control point i sits on the unit circle at angle 2 pi i / count; for an octagon (count 8), i
    // = 2 lands at (0, 1, j).
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < 2; ++j)
            s->setControlPoint(i, j, Vector(std::cos(2 * M_PI * i / count), std::sin(2 * M_PI * i / count), j));
    return s;
}

// Each point carries (u, v) in its second vector and the origin as its 3D point, so only the
// parameter values feed the fit; v must be at least as long as u.
CMessPunktArray uvPoints(const std::vector<double> &u, const std::vector<double> &v) {
    CMessPunktArray points(int(u.size()));
    for (size_t i = 0; i < u.size(); ++i)
        points.append(MessPunkt(Vector(0.0, 0.0, 0.0), Vector(u[i], v[i])));
    return points;
}

// Reads the control count of a curve from its u knot vector, which these tests treat as the
// curve's direction.
int controlCount(NurbsSurf *c) { return c->uKnots->numCtrlPts(); }

}  // namespace

TEST(ReducePointSubset, KeptPositions) {
    CMessPunktArray points(6);
    const double y[6] = {0, 0, 1, 1, 1, 0};  // a step: corners at 1 and 2, 4 and 5
    for (int i = 0; i < 6; ++i)
        points.append(MessPunkt(Vector(double(i), y[i], 0.0), Vector(0.0, 0.0)));
    CMessPunktSubset all(points);
    all.selectAll();
    IntArray out;
    // Seeding 42 shows that the call replaces the list, since the first entry must become 0.
    out.append(42);

    // The return value equals the number of kept positions; the ends 0 and 5 are always among
    // them, in increasing order.
    ASSERT_EQ(reducePointSubset(all, 0.01, out, false), out.count);
    ASSERT_GE(out.count, 2);
    EXPECT_EQ(out.items[0], 0);
    EXPECT_EQ(out.items[out.count - 1], 5);
    for (int k = 1; k < out.count; ++k)
        EXPECT_LT(out.items[k - 1], out.items[k]);

    // A tolerance the reduction refuses keeps the two ends only.
    EXPECT_EQ(reducePointSubset(all, 0.0, out, false), 2);
    // With tolerance 0 the second and last kept entry is position 5, the last point.
    EXPECT_EQ(out.items[1], 5);

    // Positions count within the subset, not the array.
    CMessPunktSubset tail(points);
    // The subset holds array indices 2 to 5, so its last position is reported as 3, not 5.
    for (int i = 2; i < 6; ++i)
        tail.append(i);
    reducePointSubset(tail, 0.01, out, false);
    EXPECT_EQ(out.items[out.count - 1], 3);

    CMessPunktSubset one(points);
    one.append(3);
    // A single point yields zero positions and leaves the output list empty.
    EXPECT_EQ(reducePointSubset(one, 0.01, out, false), 0);
    EXPECT_EQ(out.count, 0);
}

TEST(PeriodIndex, FloorOfTheQuotientAndDegenerateInput) {
    struct Case {
        double lo, period, x;
        int index;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Worked cases: (3.26 - 2) / 0.5 = 2.52 floors to 2. x = 1.0 gives 1, so a period's end opens
    // the next period. -0.1 floors to -1 rather than truncating to 0. A zero or negative period,
    // an infinite or NaN x, and the quotient 1e600, which overflows, all give 0.
    for (const Case &c : {Case{0, 1, 0.5, 0}, Case{0, 1, 1.0, 1}, Case{0, 1, -0.1, -1}, Case{2, 0.5, 3.26, 2},
                          Case{0, 0, 0.5, 0}, Case{0, -1, 0.5, 0}, Case{0, 1, inf, 0},
                          Case{0, 1, std::nan(""), 0}, Case{0, 1e-300, 1e300, 0}}) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(periodIndex(c.lo, c.period, c.x), c.index);
    }
}

// Without a cyclic direction the thinned points are interpolated in order with the asked
// degree, closed as asked.
TEST(CrossBoundaryCurve, NonCyclicSurfaceInterpolatesInOrder) {
    std::unique_ptr<NurbsSurf> plane(curve_fixtures::plane());
    // Five uv points on the plane fixture, which has no cyclic direction, so no seam handling
    // applies.
    CMessPunktArray points = uvPoints({0.1, 0.4, 0.7, 0.5, 0.2}, {0.1, 0.3, 0.2, 0.7, 0.6});
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed);
        std::unique_ptr<NurbsSurf> c(crossBoundaryCurve(plane.get(), closed, points, true, 1e-5, 3));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->uKnots->p, 3);
        EXPECT_EQ(c->uKnots->endCondition == knots::CyclicEnd, closed);
        // The start point is checked only for the open curve, where it must be the first fit point
        // (0.1, 0.1) with an exact zero third coordinate.
        if (!closed) {
            const Vector s = c->pointAt(c->startU(), 0.0);
            EXPECT_NEAR(s[0], 0.1, 1e-6);
            EXPECT_NEAR(s[1], 0.1, 1e-6);
            EXPECT_EQ(s[2], 0.0);
        }
    }
    EXPECT_EQ(points[0].Point[0], 0.0);  // the fit points are only read
}

// The u-cyclic tube: a sequence jumping across the seam is reordered by increasing u.
TEST(CrossBoundaryCurve, CyclicSurfaceCases) {
    std::unique_ptr<NurbsSurf> tube(octagonTube());
    const std::vector<double> u = {0.7, 0.95, 0.05, 0.3, 0.6}, v = {0.2, 0.4, 0.5, 0.3, 0.8};
    // m is the v where the seam-crossing step from (0.95, 0.4) to (1.05, 0.5) meets u = 1,
    // halfway: 0.45.
    const double m = 0.5 * 0.4 + 0.5 * 0.5;
    struct Case {
        const char *name;
        std::vector<double> u, v;
        bool closed;
        int degree;
        double u0, v0, u1, v1;
        int controls;  // -1: not checked
    };
    // The reversed list, the list shifted by one or two periods, and the list with a point near u
    // = 0 all give a closed curve from (0, m) to (1, m). The open case starts at the first point
    // after the seam (0.05, 0.5) and ends at (0.95, 0.4).
    const std::vector<Case> cases = {
        {"closed", u, v, true, 3, 0.0, m, 1.0, m, 7},
        {"reversed", {0.6, 0.3, 0.05, 0.95, 0.7}, {0.8, 0.3, 0.5, 0.4, 0.2}, true, 3, 0.0, m, 1.0, m, 7},
        {"open", u, v, false, 3, 0.05, 0.5, 0.95, 0.4, 5},
        {"unwrapped input", {1.7, 1.95, 2.05, 2.3, 2.6}, v, true, 3, 0.0, m, 1.0, m, 7},
        {"first listed on the seam", {0.7, 0.95, 5e-7, 0.3, 0.6}, v, true, 3, 0.0, m, 1.0, m, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CMessPunktArray points = uvPoints(c.u, c.v);
        std::unique_ptr<NurbsSurf> curve(crossBoundaryCurve(tube.get(), c.closed, points, true, 1e-9, c.degree));
        ASSERT_NE(curve, nullptr);
        // Degree 3 is asked, but a curve through the seam comes back as degree 2 with a non-cyclic
        // end, even when closed: it runs from seam to seam.
        EXPECT_EQ(curve->uKnots->p, 2);
        EXPECT_NE(curve->uKnots->endCondition, knots::CyclicEnd);
        EXPECT_EQ(controlCount(curve.get()), c.controls);
        const Vector a = curve->pointAt(curve->startU(), 0.0), b = curve->pointAt(curve->endU(), 0.0);
        EXPECT_NEAR(a[0], c.u0, 1e-9);
        EXPECT_NEAR(a[1], c.v0, 1e-9);
        EXPECT_NEAR(b[0], c.u1, 1e-9);
        EXPECT_NEAR(b[1], c.v1, 1e-9);
        // The interpolated uv points run by increasing u: no jump back across the seam.
        double last = -1.0;
        for (int k = 0; k <= 100; ++k) {
            const double s = curve->startU() + (curve->endU() - curve->startU()) * k / 100.0;
            const double x = curve->pointAt(s, 0.0)[0];
            // A slack of 0.05 allows small dips in u between samples while still catching a jump
            // back across the seam, which would drop u by nearly 1.
            EXPECT_GT(x, last - 0.05) << s;
            last = x;
        }
    }
}

// No jump of more than 0.8 of a period: degree 2 whatever was asked, closed as asked; without
// the seam handling the asked degree holds.
TEST(CrossBoundaryCurve, CyclicSurfaceWithoutJump) {
    std::unique_ptr<NurbsSurf> tube(octagonTube());
    CMessPunktArray points = uvPoints({0.1, 0.3, 0.5, 0.6, 0.4}, {0.2, 0.6, 0.3, 0.5, 0.9});
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed);
        std::unique_ptr<NurbsSurf> c(crossBoundaryCurve(tube.get(), closed, points, true, 1e-9, 3));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->uKnots->p, 2);
        EXPECT_EQ(c->uKnots->endCondition == knots::CyclicEnd, closed);
        // With seam handling switched off the same points keep the asked degree 3.
        std::unique_ptr<NurbsSurf> plain(crossBoundaryCurve(tube.get(), closed, points, false, 1e-9, 3));
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(plain->uKnots->p, 3);
    }
}

TEST(CrossBoundaryCurve, TooFewPointsGiveNull) {
    std::unique_ptr<NurbsSurf> tube(octagonTube());
    CMessPunktArray one = uvPoints({0.5}, {0.5});
    EXPECT_EQ(crossBoundaryCurve(tube.get(), false, one, true, 1e-5, 2), nullptr);
    // Both one fit point and a null surface give null.
    EXPECT_EQ(crossBoundaryCurve(nullptr, false, one, true, 1e-5, 2), nullptr);
}

// A closed 3D curve running once round the tube: its parameter curve starts on the seam
// u = 0 and runs up to u = 1 without jumping back, and its image stays on the 3D curve.
TEST(CrossBoundaryCurve, PcurveConversionAcrossTheSeam) {
    std::unique_ptr<NurbsSurf> tube(octagonTube());
    CMessPunktArray samples(40);
    for (int k = 0; k < 40; ++k) {
        double u = 0.3 + k / 40.0;
        // The samples start at u = 0.3 and wrap at k = 28, where 0.3 + 28 / 40 = 1.0 becomes 0, so
        // the 3D loop crosses the seam once.
        if (u >= 1.0)
            u -= 1.0;
        const double v = 0.5 + 0.2 * std::sin(2 * M_PI * k / 40.0);
        samples.append(MessPunkt(tube->evalPoint(u, v), Vector(0.0, 0.0)));
    }
    std::unique_ptr<NurbsSurf> loop(interpolateCurve(samples, 2, 3, true, true));
    ASSERT_NE(loop, nullptr);
    std::unique_ptr<NurbsSurf> pcurve(ConsToPCurve(loop.get(), tube.get(), false, 3, 1e-4));
    ASSERT_NE(pcurve, nullptr);
    const Vector a = pcurve->pointAt(pcurve->startU(), 0.0), b = pcurve->pointAt(pcurve->endU(), 0.0);
    // The parameter curve must start exactly on the seam at u = 0, end at u = 1 and have equal v
    // at both ends, so the two ends meet on the tube.
    EXPECT_NEAR(a[0], 0.0, 1e-6);
    EXPECT_NEAR(b[0], 1.0, 1e-6);
    EXPECT_NEAR(a[1], b[1], 1e-6);
    double last = -1.0;
    for (int k = 0; k <= 200; ++k) {
        const double s = pcurve->startU() + (pcurve->endU() - pcurve->startU()) * k / 200.0;
        const Vector uv = pcurve->pointAt(s, 0.0);
        EXPECT_GT(uv[0], last - 0.02) << s;
        last = uv[0];
    }
}

namespace {

// The values are stored as floats, so comparisons in expectPiece allow 1e-6.
ZQ::List<MatchG1::CParPos> parPositions(const std::vector<double> &u, const std::vector<double> &v) {
    ZQ::List<MatchG1::CParPos> list;
    for (size_t i = 0; i < u.size(); ++i)
        list.append(MatchG1::CParPos(float(u[i]), float(v[i])));
    return list;
}

void expectPiece(const ZQ::List<MatchG1::CParPos> &piece, const std::vector<double> &u,
                 const std::vector<double> &v) {
    // The size is asserted first, so the loop never indexes past the end of a piece.
    ASSERT_EQ(piece.size(), int(u.size()));
    for (size_t i = 0; i < u.size(); ++i) {
        EXPECT_NEAR(piece[int(i)].u, u[i], 1e-6) << i;
        EXPECT_NEAR(piece[int(i)].v, v[i], 1e-6) << i;
    }
}

}  // namespace

// Cuts of uv position lists at the seam of a u period [0, 1].
TEST(SplitParPosAtPeriods, PiecesInTheBasePeriod) {
    // A clamped quadratic knot vector on [0, 1] supplies the period.
    const knots period = nurbs_test::makeKnots({0, 0, 0, 1, 1, 1}, 2);
    struct Case {
        const char *name;
        std::vector<double> u, v;
        bool closed;
        std::vector<std::vector<double>> pieceU, pieceV;
        const char *message;
    };
    // In the unwrapped case the step from 0.95 to 1.05 crosses u = 1 at v = 0.2, and later points
    // drop by one period. In the closed case the closing step from (1.1, 0.6) back to (0.5, 0.0)
    // crosses u = 1 at v = 0.5, giving a third piece. In the last case the step from 0.5 to 2.5
    // crosses two boundaries and prints a message; the result is cut at 2.0 (v 0.75), and what
    // lies in [1, 2] appears in no piece.
    const std::vector<Case> cases = {
        {"no boundary crossed", {0.2, 0.9, 0.3}, {0.1, 0.2, 0.3}, false, {{0.2, 0.9, 0.3}}, {{0.1, 0.2, 0.3}}, ""},
        {"unwrapped across the seam",
         {0.8, 0.95, 1.05, 1.2},
         {0.0, 0.1, 0.3, 0.4},
         false,
         {{0.8, 0.95, 1.0}, {0.0, 0.05, 0.2}},
         {{0.0, 0.1, 0.2}, {0.2, 0.3, 0.4}},
         ""},
        {"closed: the closing segment crosses back",
         {0.5, 0.9, 1.1},
         {0.0, 0.4, 0.6},
         true,
         {{0.5, 0.9, 1.0}, {0.0, 0.1, 0.0}, {1.0, 0.5}},
         {{0.0, 0.4, 0.5}, {0.5, 0.6, 0.5}, {0.5, 0.0}},
         ""},
        {"ending on the boundary", {0.5, 1.0, 1.0, 1.5}, {0.0, 0.2, 0.4, 0.6}, false,
         {{0.5, 1.0}, {0.0, 0.0, 0.0, 0.5}}, {{0.0, 0.2}, {0.2, 0.2, 0.4, 0.6}}, ""},
        {"two periods in one segment", {0.5, 2.5}, {0.0, 1.0}, false, {{0.5, 2.0}, {0.0, 0.5}},
         {{0.0, 0.75}, {0.75, 1.0}}, "multiple spans !\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ZQ::List<MatchG1::CParPos> positions = parPositions(c.u, c.v);
        ZQ::List<ZQ::List<MatchG1::CParPos>> pieces;
        int count = -1;
        // Output on standard output is captured so that the multiple-span message can be compared
        // exactly; every other case must print nothing.
        const std::string out = testsupport::captureStdout(
            [&] { count = splitParPosAtPeriods(period, positions, pieces, 0, c.closed); });
        EXPECT_EQ(out, c.message);
        ASSERT_EQ(count, int(c.pieceU.size()));
        for (int k = 0; k < count; ++k) {
            SCOPED_TRACE(k);
            expectPiece(pieces[k], c.pieceU[k], c.pieceV[k]);
        }
    }
}

TEST(SplitParPosAtPeriods, PeriodNumbersFarApartAreReported) {
    // Period numbers near both ends of the int range: their difference is no int.
    const knots period = nurbs_test::makeKnots({0, 0, 0, 1, 1, 1}, 2);
    // The period numbers 2e9 and -2e9 differ by 4e9, beyond the int range. The split still reports
    // multiple spans and returns two pieces.
    const ZQ::List<MatchG1::CParPos> positions = parPositions({2.0e9, -2.0e9}, {0.0, 1.0});
    ZQ::List<ZQ::List<MatchG1::CParPos>> pieces;
    int count = -1;
    const std::string out =
        testsupport::captureStdout([&] { count = splitParPosAtPeriods(period, positions, pieces, 0, false); });
    EXPECT_EQ(out, "multiple spans !\n");
    EXPECT_EQ(count, 2);
}

// The same split along v, and the uv curve through the longest piece.
TEST(UvCurveFromParPos, LongestPieceOnACyclicSurface) {
    const knots period = nurbs_test::makeKnots({0, 0, 0, 1, 1, 1}, 2);
    ZQ::List<ZQ::List<MatchG1::CParPos>> pieces;
    // Direction 1 splits on v: the step from v 0.9 to 1.1 crosses 1 at u 0.15.
    EXPECT_EQ(splitParPosAtPeriods(period, parPositions({0.1, 0.2}, {0.9, 1.1}), pieces, 1, false), 2);
    expectPiece(pieces[0], {0.1, 0.15}, {0.9, 1.0});
    expectPiece(pieces[1], {0.15, 0.2}, {0.0, 0.1});

    std::unique_ptr<NurbsSurf> tube(octagonTube());
    // Two positions before the seam, four after: the curve runs through the four.
    ZQ::List<MatchG1::CParPos> positions = parPositions({0.8, 0.9, 1.1, 1.2, 1.3, 1.4}, {0.5, 0.5, 0.5, 0.6, 0.7, 0.8});
    // The cut between (0.9, 0.5) and (1.1, 0.5) adds the seam point (1.0, 0.5) to both pieces. The
    // later piece has five entries against three, so it is chosen, and u drops by one period.
    std::unique_ptr<NurbsSurf> c(uvCurveFromParPos(positions, tube->uKnots, tube->vKnots, false, 1e-9, 2));
    ASSERT_NE(c, nullptr);
    // The position list is replaced in place by the chosen piece: the seam point plus the four
    // later positions.
    EXPECT_EQ(positions.size(), 5);
    const Vector a = c->pointAt(c->startU(), 0.0), b = c->pointAt(c->endU(), 0.0);
    EXPECT_NEAR(a[0], 0.0, 1e-6);
    EXPECT_NEAR(a[1], 0.5, 1e-6);
    EXPECT_NEAR(b[0], 0.4, 1e-6);
    EXPECT_NEAR(b[1], 0.8, 1e-6);

    // Non-cyclic or missing knot vectors leave the positions as they are.
    std::unique_ptr<NurbsSurf> plane(curve_fixtures::plane());
    ZQ::List<MatchG1::CParPos> straight = parPositions({0.1, 0.5, 0.9}, {0.2, 0.2, 0.2});
    // The plane's knot vector is not cyclic and the v knot vector is null, so the three positions
    // are kept and the line ends at u 0.9.
    std::unique_ptr<NurbsSurf> line(uvCurveFromParPos(straight, plane->uKnots, nullptr, false, 1e-9, 2));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(straight.size(), 3);
    EXPECT_NEAR(line->pointAt(line->endU(), 0.0)[0], 0.9, 1e-6);

    ZQ::List<MatchG1::CParPos> single = parPositions({0.5}, {0.5});
    // A single position gives null.
    EXPECT_EQ(uvCurveFromParPos(single, tube->uKnots, nullptr, false, 1e-9, 2), nullptr);
}

// A curve on the tube offset along the surface: the uv curve through the offset points
// makes a curve on the tube beside the given one.
TEST(CrossBoundaryCurve, OffsetConsOnTheCyclicTube) {
    std::unique_ptr<NurbsSurf> tube(octagonTube());
    const knots unit = nurbs_test::makeKnots({0, 0, 1, 1}, 1);
    // A uv line along v = 0.4 from u 0.2 to 0.6; the second knot vector is null, so this surface
    // object acts as a curve.
    NurbsSurf uv(&unit, nullptr);
    uv.setControlPoint(0, 0, Vector(0.2, 0.4, 0.0));
    uv.setControlPoint(1, 0, Vector(0.6, 0.4, 0.0));
    CCONS cons(&uv, tube.get());
    CCONS *result = nullptr;
    // Output from the offset is captured to keep the test log quiet; the returned curve is owned
    // by the test through the unique_ptr.
    testsupport::captureStdout([&] { result = offsetCons(&cons, 0.05, true); });
    std::unique_ptr<CCONS> owned(result);
    ASSERT_NE(result, nullptr);
    for (int k = 0; k <= 10; ++k) {
        const double s = result->startU() + (result->endU() - result->startU()) * k / 10.0;
        // On the tube z equals v, so a 0.05 offset along the surface moves z to about 0.35 or
        // 0.45; the sign of the side is not checked.
        const Vector p = result->pointAt(s, 0.0);
        EXPECT_NEAR(std::fabs(p[2] - 0.4), 0.05, 5e-3) << s;
    }
}
