// Sub-curves and sub-surfaces, splits, control rows as curves, the exchanged
// copy and the segmenting of a surface into its spans.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs_edit_support.h"

using namespace edit_test;
using nurbs_test::makeCurve;
using nurbs_test::textOf;

namespace {

// Largest relative deviation of piece(t) from source(t) over the piece's u domain
// (and its whole v domain); the source parameter is wrapped on cyclic vectors.
double pieceDeviation(NurbsSurf &piece, NurbsSurf &source) {
    // The callback adjusts only the u handed to the source, so a piece whose domain runs past the
    // period, such as [0.9 T, 1.1 T], is compared with the source at the wrapped parameter. v goes
    // through unchanged.
    return maxRelativeDeviation(piece, source, [&](double &u, double &) { source.uKnots->wrapParameter(u); });
}

// A clamped cubic with 11 knots, so 11 - 3 - 1 = 7 control points and four spans split at 0.2,
// 0.45 and 0.6. The weights cycle through 0.7, 0.9 and 1.1, so the curve is rational, and pieces
// of it must stay rational too.
NurbsSurf *plainCurve() {
    std::vector<Vector> pts;
    std::vector<double> w;
    for (int i = 0; i < 7; ++i) {
        // y follows (7 i) mod 3 - 1, giving -1, 0, 1, -1, ... for i = 0, 1, 2, 3. z grows as 0.3
        // i², so the control polygon is neither planar nor symmetric.
        pts.push_back(Vector(i, (i * 7) % 3 - 1.0, 0.3 * i * i));
        w.push_back(0.7 + 0.2 * (i % 3));
    }
    return makeCurve({0, 0, 0, 0, 0.2, 0.45, 0.6, 1, 1, 1, 1}, 3, pts, w);
}

}  // namespace

TEST(SubSurface, PiecesOfACurveAndASurface) {
    auto c = own(plainCurve());
    auto piece = own(subSurface(c.get(), 0.3, 0.75));
    ASSERT_TRUE(piece);
    EXPECT_DOUBLE_EQ(piece->startU(), 0.3);
    EXPECT_DOUBLE_EQ(piece->endU(), 0.75);
    // The piece is clamped even though 0.3 and 0.75 lie inside spans, so its ends are interpolated
    // rather than left open.
    EXPECT_EQ(piece->uKnots->endCondition, knots::ClampedEnd);
    EXPECT_TRUE(piece->rational);
    // A bound of 1e-12 requires the piece to reproduce the source exactly (knot insertion), not
    // approximately.
    EXPECT_LT(pieceDeviation(*piece, *c), 1e-12);
    // The same piece with the ends exchanged.
    auto swapped = own(subSurface(c.get(), 0.75, 0.3));
    ASSERT_TRUE(swapped);
    // A distance of exactly zero shows that subSurface orders the two ends itself. It does not
    // build a piece that runs backwards.
    EXPECT_EQ(netDistance(*swapped, *piece), 0.0);
    // The whole domain is an unchanged copy; a piece reaching beyond is clamped.
    auto whole = own(subSurface(c.get(), 0.0, 1.0));
    ASSERT_TRUE(whole);
    EXPECT_EQ(knotValues(*whole->uKnots), knotValues(*c->uKnots));
    EXPECT_EQ(netDistance(*whole, *c), 0.0);
    // 3.0 lies past the end of the domain at 1.0, so the end is cut back to 1.0, while the start
    // 0.45 is an existing knot.
    auto beyond = own(subSurface(c.get(), 0.45, 3.0));
    ASSERT_TRUE(beyond);
    EXPECT_DOUBLE_EQ(beyond->endU(), 1.0);
    // A piece of a surface keeps its v direction whole.
    auto s = own(randomBicubic());
    auto sp = own(subSurface(s.get(), 0.1, 0.47));
    ASSERT_TRUE(sp);
    // subSurface cuts only in u, so the v control count of the surface passes to the piece
    // unchanged.
    EXPECT_EQ(sp->nvCtrlPts(), s->nvCtrlPts());
    EXPECT_LT(pieceDeviation(*sp, *s), 1e-12);
}

TEST(SubSurface, ReversedCurveKeepsTheCallersDirection) {
    auto c = own(plainCurve());
    c->reverseU();
    auto piece = own(subSurface(c.get(), 0.2, 0.7));
    ASSERT_TRUE(piece);
    for (int k = 0; k <= 20; ++k) {
        const double f = k / 20.0;
        const Vector expected = c->pointAt(0.2 + 0.5 * f, 0.0);
        // The piece's domain is not asserted. Mapping the fraction f linearly onto it checks that
        // the piece runs in the reversed curve's direction, from 0.2 towards 0.7 of c as it is
        // now.
        const Vector got = piece->evalPoint(piece->startU() + f * (piece->endU() - piece->startU()), 0.0);
        EXPECT_LT(distance(expected, got), 1e-12) << f;
    }
}

TEST(SubSurface, CyclicPiecesOverAndUpToTheSeam) {
    auto c = own(cyclicCurve());
    const double T = kCyclicPeriod;
    // With the end smaller than the start the piece goes over the seam. Its parameters continue
    // past the period to 1.1 T instead of wrapping to 0.1 T.
    auto over = own(subSurface(c.get(), 0.9 * T, 0.1 * T));
    ASSERT_TRUE(over);
    EXPECT_EQ(over->uKnots->endCondition, knots::ClampedEnd);
    EXPECT_NEAR(over->startU(), 0.9 * T, 1e-12);
    EXPECT_NEAR(over->endU(), 1.1 * T, 1e-12);
    EXPECT_LT(pieceDeviation(*over, *c), 1e-12);
    // Over the seam from a knot and into a knot.
    auto knotToKnot = own(subSurface(c.get(), 0.8, 0.15));
    ASSERT_TRUE(knotToKnot);
    EXPECT_NEAR(knotToKnot->startU(), 0.8, 1e-12);
    EXPECT_NEAR(knotToKnot->endU(), T + 0.15, 1e-12);
    EXPECT_LT(pieceDeviation(*knotToKnot, *c), 1e-12);
    // Ending at the end of the period does not wrap to its start.
    auto toEnd = own(subSurface(c.get(), 0.5, c->endU()));
    ASSERT_TRUE(toEnd);
    EXPECT_NEAR(toEnd->endU(), T, 1e-12);
    EXPECT_LT(pieceDeviation(*toEnd, *c), 1e-12);
    auto inside = own(subSurface(c.get(), 0.2, 0.7));
    ASSERT_TRUE(inside);
    EXPECT_LT(pieceDeviation(*inside, *c), 1e-12);
    // A cyclic surface direction, over its seam.
    auto tube = own(cyclicTube());
    // subSurface cuts in u, so the swap decides which direction of the tube the band is taken
    // from. The start 1.0 lying above the end 0.2 asks for the piece over the seam.
    tube->swapUV();
    auto band = own(subSurface(tube.get(), 1.0, 0.2));
    ASSERT_TRUE(band);
    EXPECT_LT(pieceDeviation(*band, *tube), 1e-12);
}

TEST(SubSurface, DegenerateRanges) {
    auto c = own(plainCurve());
    testing::internal::CaptureStdout();
    // A range of 5e-9 inside the span [0.2, 0.45] gives null without printing anything.
    EXPECT_EQ(getTrivialSubCurve(c.get(), 0.3, 0.3 + 5e-9), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    // A range of 1.2e-8 that straddles the knot 0.45 also gives null, but this time it prints the
    // message checked below.
    EXPECT_EQ(getTrivialSubCurve(c.get(), 0.45 - 6e-9, 0.45 + 6e-9), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "getTrivialSubCurve: degenerate Span, returning NULL\n");
    auto cyc = own(cyclicCurve());
    EXPECT_EQ(subCurveAcrossSeam(cyc.get(), 0.2, 0.5), nullptr);  // not over the seam
    EXPECT_EQ(subCurveAcrossSeam(c.get(), 0.5, 0.2), nullptr);    // not cyclic
}

TEST(SubCurveAcrossSeam, StartsAtTheSpanOfT0) {
    auto c = own(cyclicCurve());
    auto r = own(subCurveAcrossSeam(c.get(), 0.95, 0.2));
    ASSERT_TRUE(r);
    // Unlike subSurface, this result keeps an open end condition. Its domain starts at the knot of
    // the span that holds 0.95, not at 0.95, and ends at T + 0.2 past the seam.
    EXPECT_EQ(r->uKnots->endCondition, knots::OpenEnd);
    EXPECT_NEAR(r->startU(), 0.9, 1e-12);  // the knot before 0.95
    EXPECT_NEAR(r->endU(), kCyclicPeriod + 0.2, 1e-12);
    EXPECT_LT(pieceDeviation(*r, *c), 1e-12);
}

TEST(Split, SurfaceInUAndV) {
    auto s = own(randomBicubic());
    NurbsSurf *left = nullptr, *right = nullptr;
    EXPECT_TRUE(splitSurfaceInU(s.get(), 0.33, &left, &right));
    auto l = own(left), r = own(right);
    ASSERT_TRUE(l && r);
    EXPECT_DOUBLE_EQ(l->endU(), 0.33);
    EXPECT_DOUBLE_EQ(r->startU(), 0.33);
    EXPECT_LT(pieceDeviation(*l, *s), 1e-12);
    EXPECT_LT(pieceDeviation(*r, *s), 1e-12);

    // The text record is taken before the v split, so the check below can show that splitting in v
    // leaves s untouched.
    const std::string before = textOf(*s);
    EXPECT_TRUE(splitSurfaceInV(s.get(), 1.2, &left, &right));
    auto lv = own(left), rv = own(right);
    ASSERT_TRUE(lv && rv);
    EXPECT_EQ(textOf(*s), before);
    EXPECT_DOUBLE_EQ(lv->endV(), 1.2);
    EXPECT_DOUBLE_EQ(rv->startV(), 1.2);
    // No wrapping callback is needed here, because v pieces are compared point for point with the
    // source.
    EXPECT_LT(maxRelativeDeviation(*lv, *s), 1e-12);
    EXPECT_LT(maxRelativeDeviation(*rv, *s), 1e-12);

    // At an end one piece cannot be made: false, the other piece still comes back.
    EXPECT_FALSE(splitSurfaceInU(s.get(), 0.0, &left, &right));
    EXPECT_EQ(left, nullptr);
    auto whole = own(right);
    ASSERT_TRUE(whole);
    EXPECT_EQ(netDistance(*whole, *s), 0.0);
    // The mirror case at the v end: only the lower piece comes back, and the call returns false.
    EXPECT_FALSE(splitSurfaceInV(s.get(), 2.0, &left, &right));
    auto lower = own(left);
    EXPECT_TRUE(lower);
    EXPECT_EQ(right, nullptr);
}

TEST(Split, CurveAt) {
    auto c = own(plainCurve());
    NurbsSurf *left = nullptr, *right = nullptr;
    // -1.0 lies before the start, so the whole curve comes back as right. At 1.0 below, the whole
    // curve comes back as left.
    splitCurveAt(c.get(), -1.0, &left, &right);
    EXPECT_EQ(left, nullptr);
    auto r0 = own(right);
    ASSERT_TRUE(r0);
    EXPECT_EQ(netDistance(*r0, *c), 0.0);
    splitCurveAt(c.get(), 1.0, &left, &right);
    auto l1 = own(left);
    EXPECT_TRUE(l1);
    EXPECT_EQ(right, nullptr);

    // splitCurveAt inserts knots into c itself, so the unchanged copy serves as the reference for
    // the pieces. 0.3 is a new knot, while 0.45 already has multiplicity 1 and is raised to 3.
    auto original = own(new NurbsSurf(*c));
    for (double t : {0.3, 0.45}) {
        splitCurveAt(c.get(), t, &left, &right);
        auto l = own(left), r = own(right);
        ASSERT_TRUE(l && r);
        EXPECT_EQ(c->uKnots->multiplicityOf(t), 3);  // c itself took the knot
        EXPECT_DOUBLE_EQ(l->endU(), t);
        EXPECT_DOUBLE_EQ(r->startU(), t);
        EXPECT_EQ(l->uKnots->endCondition, knots::ClampedEnd);
        EXPECT_LT(pieceDeviation(*l, *original), 1e-12);
        EXPECT_LT(pieceDeviation(*r, *original), 1e-12);
    }
}

TEST(ControlPolygonCurve, RowsAndColumns) {
    auto s = own(randomBicubic());
    // With the second argument 0 the points come from the row of v index 2, at u indices 1 to 5.
    // The curve is of degree 1 and its domain ends at 4, one less than its 5 points.
    auto row = own(controlPolygonCurve(s.get(), 2, 0, 5, 1));  // exchanged to 1 .. 5
    ASSERT_TRUE(row);
    EXPECT_EQ(row->uKnots->p, 1);
    ASSERT_EQ(row->nuCtrlPts(), 5);
    EXPECT_DOUBLE_EQ(row->endU(), 4.0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(distance(row->controlNet[i], s->controlPointAt(i + 1, 2)), 0.0);
    // The second argument 1 together with the range -1, -1 takes the whole column of u index 3,
    // one point for each v index.
    auto column = own(controlPolygonCurve(s.get(), 3, 1, -1, -1));
    ASSERT_TRUE(column);
    ASSERT_EQ(column->nuCtrlPts(), s->nvCtrlPts());
    for (int j = 0; j < s->nvCtrlPts(); ++j) EXPECT_EQ(distance(column->controlNet[j], s->controlPointAt(3, j)), 0.0);
    // A second argument of 4, or a first argument of 99 past the net, yields null.
    EXPECT_EQ(controlPolygonCurve(s.get(), 0, 4, 0, -1), nullptr);
    EXPECT_EQ(controlPolygonCurve(s.get(), 99, 0, 0, -1), nullptr);
    auto c = own(plainCurve());
    // On a curve the second argument 2 yields null, while 3 yields the whole u row with every
    // control point.
    EXPECT_EQ(controlPolygonCurve(c.get(), 0, 2, 0, -1), nullptr);
    auto cc = own(controlPolygonCurve(c.get(), 0, 3, 0, -1));
    ASSERT_TRUE(cc);
    EXPECT_EQ(cc->nuCtrlPts(), c->nuCtrlPts());
}

TEST(SwapUVCopy, ExchangesTheDirections) {
    auto s = own(randomBicubic());
    testing::internal::CaptureStdout();
    // swapUVCopy prints the same line on every call, including the copy of a copy below. The exact
    // text is checked each time.
    auto t = own(swapUVCopy(s.get()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "possible memory leak in swap uv jul 2000\n");
    ASSERT_EQ(t->nuCtrlPts(), s->nvCtrlPts());
    // The callback exchanges the two parameters before s is evaluated, so t(v, u) is compared with
    // s(u, v).
    EXPECT_LT(maxRelativeDeviation(*t, *s, [](double &u, double &v) { std::swap(u, v); }), 1e-12);
    testing::internal::CaptureStdout();
    auto again = own(swapUVCopy(t.get()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "possible memory leak in swap uv jul 2000\n");
}

namespace {

// A bicubic of 2 spans in u and 3 in v.
NurbsSurf *twoByThree() {
    // nu = 9 - 4 = 5 and nv = 10 - 4 = 6. The u breakpoints 0, 0.4, 1 and the v breakpoints 0,
    // 0.5, 1.2, 2 give 2 × 3 spans.
    return nurbs_test::makeRandomSurface({0, 0, 0, 0, 0.4, 1, 1, 1, 1}, 3, {0, 0, 0, 0, 0.5, 1.2, 2, 2, 2, 2}, 3, 11);
}

struct Orientation {
    bool exchanged;
    double u0, u1, v0, v1;  // the source's range covered by the patch
};

Orientation orientationOf(NurbsSurf &patch, NurbsSurf &source) {
    // A patch that covers source range [a, b] x [c, d] either in its own (u, v) or with u and v exchanged.
    const double pu = 0.5 * (patch.startU() + patch.endU()), pv = 0.5 * (patch.startV() + patch.endV());
    // The patch must agree with the source at two points, its mid-parameter and its start corner,
    // to count as unexchanged. Otherwise its own u range is read as the source's v range.
    const bool same = distance(patch.evalPoint(pu, pv), source.evalPoint(pu, pv)) < 1e-12 &&
                      distance(patch.evalPoint(patch.startU(), patch.startV()),
                               source.evalPoint(patch.startU(), patch.startV())) < 1e-12;
    if (same) return {false, patch.startU(), patch.endU(), patch.startV(), patch.endV()};
    return {true, patch.startV(), patch.endV(), patch.startU(), patch.endU()};
}

}  // namespace

TEST(SegmentSurface, SixSpansInOrderAndOrientation) {
    auto s = own(twoByThree());
    const double U[] = {0, 0.4, 1}, V[] = {0, 0.5, 1.2, 2};
    for (int mode = 0; mode < 4; ++mode) {
        // The four modes run through both flags. For example, mode 2 gives b false and d true.
        const bool b = mode & 1, d = mode & 2;
        SCOPED_TRACE(testing::Message() << "b=" << b << " d=" << d);
        ZQ::List<NurbsSurf *> list;
        // The patches come in u-major order: items[3 k + l] is u span k and v span l.
        EXPECT_EQ(segmentSurface(s.get(), list, 0, b, 0, d), 3);
        ASSERT_EQ(list.count, 6);
        for (int k = 0; k < 2; ++k) {
            for (int l = 0; l < 3; ++l) {
                NurbsSurf *patch = list.items[3 * k + l];
                const Orientation o = orientationOf(*patch, *s);
                const bool odd = (k + l) % 2 == 1;
                // b false with d false exchanges every patch, and b true with d false exchanges
                // none. With d true the patches form a checkerboard: for b false, k = 0, l = 1 is
                // odd, so d && odd is true and the patch stays unexchanged.
                const bool expectExchanged = b ? (d && odd) : !(d && odd);
                EXPECT_EQ(o.exchanged, expectExchanged) << k << " " << l;
                EXPECT_DOUBLE_EQ(o.u0, U[k]);
                EXPECT_DOUBLE_EQ(o.u1, U[k + 1]);
                EXPECT_DOUBLE_EQ(o.v0, V[l]);
                EXPECT_DOUBLE_EQ(o.v1, V[l + 1]);
                EXPECT_TRUE(patch->isSingleSpan());
                if (o.exchanged)
                    EXPECT_LT(maxRelativeDeviation(*patch, *s, [](double &u, double &v) { std::swap(u, v); }), 1e-12);
                else
                    EXPECT_LT(maxRelativeDeviation(*patch, *s), 1e-12);
            }
        }
        // The list hands its patches to the caller, so each one is deleted before the next mode.
        for (int e = 0; e < list.count; ++e) delete list.items[e];
    }
}

TEST(SegmentSurface, RefinedSampledAndThinnedCuts) {
    auto s = own(twoByThree());
    ZQ::List<NurbsSurf *> list;
    // With the third argument 1 every span is cut into 4 patches: 6 spans give 24 patches.
    EXPECT_EQ(segmentSurface(s.get(), list, 1, true, 0, false), 5);
    EXPECT_EQ(list.count, 4 * 6);
    for (int e = 0; e < list.count; ++e) delete list.items[e];
    // Entries were deleted above, and segmentSurface appends to the list (see the last test), so
    // the list is emptied before it is reused.
    list.truncate(0);

    // With -1 no cut is made, and the one entry is an exact copy of s.
    EXPECT_EQ(segmentSurface(s.get(), list, -1, true, 0, false), 2);
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(netDistance(*list.items[0], *s), 0.0);
    delete list.items[0];
    list.truncate(0);

    // c = p + 2: every second breakpoint and the last one.
    auto dense =
        own(nurbs_test::makeRandomSurface({0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4}, 3, {0, 0, 0, 0, 1, 1, 1, 1}, 3, 2));
    // The curve-like surface has four u spans, from 0 to 4. With 5 as the fifth argument the cuts
    // fall at breakpoint 2 and the end 4, giving two pieces.
    EXPECT_EQ(segmentSurface(dense.get(), list, 0, true, 5, false), 3);
    ASSERT_EQ(list.count, 2);
    EXPECT_DOUBLE_EQ(list.items[0]->endU(), 2.0);
    EXPECT_DOUBLE_EQ(list.items[1]->endU(), 4.0);
    for (int e = 0; e < list.count; ++e) delete list.items[e];
}

TEST(SegmentSurface, CurvePiecesFollowTheListsEntries) {
    auto c = own(plainCurve());
    ZQ::List<NurbsSurf *> list;
    NurbsSurf *earlier = new NurbsSurf(*c);
    list.append(earlier);
    EXPECT_EQ(segmentSurface(c.get(), list, 0, false, 0, false), 5);
    ASSERT_EQ(list.count, 1 + 4);
    // The earlier entry stays at index 0, and the four span pieces of the curve follow it.
    EXPECT_EQ(list.items[0], earlier);
    const double U[] = {0, 0.2, 0.45, 0.6, 1};
    for (int k = 0; k < 4; ++k) {
        EXPECT_DOUBLE_EQ(list.items[k + 1]->startU(), U[k]);
        EXPECT_DOUBLE_EQ(list.items[k + 1]->endU(), U[k + 1]);
        EXPECT_LT(pieceDeviation(*list.items[k + 1], *c), 1e-12);
    }
    for (int e = 0; e < list.count; ++e) delete list.items[e];
}
