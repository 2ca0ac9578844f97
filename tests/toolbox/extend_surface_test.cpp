/*
 * Tests extendSurface and extendCubicEnd, which lengthen a NURBS curve or surface past one
 * boundary by a fraction of the last span's length. The helper lastPieceAt is the reference: it
 * evaluates the last span's rational polynomial beyond the span's end, so any point of the
 * extension can be compared with that analytic continuation. Other checks show that points inside
 * the old range are unchanged, that continuity is clamped, that continuity 0 gives straight
 * control rows, and that the piece-only mode yields one Bezier strip. Further cases return null,
 * or a plain copy when there is nothing to extend. A given end point replaces only the last
 * control point.
 */
#include "toolbox/extend_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "containers/vector.h"
#include "nurbs/constraint.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_edit_support.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"

using edit_test::knotValues;
using nurbs_test::dist;

using nurbs_test::makeCurve;

namespace {

// The polynomial (rational) piece of the curve's last span, evaluated at u, also beyond the
// span's end: the span in Bezier form, then de Casteljau on the homogeneous points.
Vector lastPieceAt(NurbsSurf *curve, double u)
{
    // Works on a copy, so the knot insertion below leaves the caller's curve as it was.
    NurbsSurf c(*curve);
    // value(N) and value(N + 1) are read as the start and end of the last span.
    const int N = c.uKnots->n, p = c.uKnots->p;
    const double tn = c.uKnots->value(N), tE = c.uKnots->value(N + 1);
    // Raising the multiplicity of the span start to p makes the last p + 1 control points the
    // span's Bezier points.
    const int missing = p - c.uKnots->multiplicityAt(N);
    if (missing > 0)
        c.insertKnot(tn, missing, 0);
    const int n = c.uKnots->n;
    std::vector<Vector> Q;
    for (int k = n - p; k <= n; ++k)
        Q.push_back(c.controlPointAt(k, 0));
    // Local span parameter; it goes past 1 outside the span. For the span [0.5, 1] and u = 1.25, s
    // = 1.5.
    const double s = (u - tn) / (tE - tn);
    // De Casteljau is run on all four coordinates, so the weights are blended together with the
    // points.
    for (int r = 1; r <= p; ++r)
        for (int i = 0; i <= p - r; ++i)
            for (int d = 0; d < 4; ++d)
                Q[i][d] = (1 - s) * Q[i][d] + s * Q[i + 1][d];
    // Divides the first three homogeneous coordinates by the fourth to get back to a Cartesian
    // point.
    return Vector(Q[0][0] / Q[0][3], Q[0][1] / Q[0][3], Q[0][2] / Q[0][3]);
}

int multiplicityOf(NurbsSurf *c, double t) { return c->uKnots->multiplicityOf(t); }

// The random rational bicubic with weights near 1, whose continuations keep positive weights.
NurbsSurf *mildBicubic(unsigned seed)
{
    // The last two arguments bound the random weights. Keeping them close to 1 stops the
    // continuation from driving a weight through zero.
    return nurbs_test::makeRandomSurface(edit_test::kBicubicU, 3, edit_test::kBicubicV, 3, seed, 0.9, 1.1);
}

}  // namespace

TEST(ExtendSurface, FullContinuityContinuesTheLastSpan)
{
    struct Case {
        const char *name;
        int side;
        bool removeKnots, fullRemoval;
    };
    const Case cases[] = {
        {"u end", uvEast, false, false},
        {"u end, knots removed", uvEast, true, true},
        {"v end", uvNorth, false, false},
        {"v end, knots removed", uvNorth, true, true},
    };
    // The copy in before is used at the end to show that extendSurface leaves its input unchanged.
    NurbsSurf *s = mildBicubic(21);  // u on [0, 1], v on [0, 2], last spans 0.5 and 1.3
    NurbsSurf *before = new NurbsSurf(*s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool alongU = c.side == uvEast;
        // The arguments are continuity 3, fraction 0.5, the side, the piece-only flag off, and
        // then the two knot-removal flags from the case.
        NurbsSurf *e = extendSurface(s, 3, 0.5, c.side, false, c.removeKnots, c.fullRemoval);
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->rational);
        // The new end is the old end plus half of the last span: u goes 1 + 0.5·0.5 = 1.25, and v
        // goes 2 + 0.5·1.3 = 2.65.
        const double oldEnd = alongU ? 1.0 : 2.0, newEnd = alongU ? 1.25 : 2.65;
        EXPECT_NEAR(alongU ? e->endU() : e->endV(), newEnd, 1e-14);
        if (c.removeKnots) {  // the old end knot went again: one polynomial piece across it
            EXPECT_EQ((alongU ? e->uKnots : e->vKnots)->multiplicityOf(oldEnd), 0);
        }
        for (int a = 0; a <= 8; ++a) {
            // Nine iso-lines are sampled across the other direction, whose range is [0, 2] for u
            // and [0, 1] for v.
            const double across = alongU ? 2.0 * a / 8 : a / 8.0;
            NurbsSurf *iso = isoCurve(s, across, alongU ? 3 : 2);
            for (int k = 0; k <= 20; ++k) {
                // Points past the old end must follow the continued last span.
                const double t = oldEnd + (newEnd - oldEnd) * k / 20;
                const Vector P = alongU ? e->evalPoint(t, across) : e->evalPoint(across, t);
                EXPECT_LT(dist(P, lastPieceAt(iso, t)), 1e-9) << across << " " << t;
                // Points inside the old range must match the original surface.
                const double inside = oldEnd * k / 20;
                const Vector Q = alongU ? e->evalPoint(inside, across) : e->evalPoint(across, inside);
                EXPECT_LT(dist(Q, iso->evalPoint(inside, 0)), 1e-9) << across << " " << inside;
            }
            delete iso;
        }
        delete e;
    }
    // The input is untouched.
    for (int j = 0; j < s->nvCtrlPts(); ++j)
        for (int i = 0; i < s->nuCtrlPts(); ++i)
            EXPECT_EQ(squaredNorm(vectorDifference(s->controlPointAt(i, j), before->controlPointAt(i, j))), 0.0);
    EXPECT_EQ(knotValues(*s->uKnots), knotValues(*before->uKnots));
    delete s;
    delete before;
}

TEST(ExtendSurface, ContinuityZeroGivesStraightRows)
{
    NurbsSurf *s = mildBicubic(2);
    const double fraction = 0.4;
    for (int continuity : {0, -3}) {
        SCOPED_TRACE(continuity);
        NurbsSurf *e = extendSurface(s, continuity, fraction, uvEast, false, false, false);
        ASSERT_NE(e, nullptr);
        // p + k_ins more control points: 3 new ones and 2 from the insertion at 0.5.
        ASSERT_EQ(e->nuCtrlPts(), s->nuCtrlPts() + 5);
        const int n = e->nuCtrlPts() - 4;  // index of the old boundary point
        for (int j = 0; j < s->nvCtrlPts(); ++j) {
            double w = 0;
            // Pn is the last control point of row j in the original surface.
            const Vector Pn = s->pointAndWeight(s->nuCtrlPts() - 1, j, w);
            const Vector Pm = e->pointAndWeight(n - 1, j, w);  // the last leg after the insertion
            Vector o = vectorDifference(Pn, Pm);
            o.scaleBy(fraction);
            for (int k = 0; k <= 3; ++k) {
                Vector expected = o;
                expected.scaleBy(k);
                expected.addInPlace(Pn);
                EXPECT_LT(dist(e->pointAndWeight(n + k, j, w), expected), 1e-12) << j << " " << k;
                // Only the added points are required to carry weight 1. The boundary point k = 0
                // keeps its own weight.
                if (k > 0) {
                    EXPECT_EQ(w, 1.0);
                }
            }
        }
        delete e;
    }
    delete s;
}

TEST(ExtendSurface, PieceOnlyIsOneBezierStripFromTheBoundary)
{
    NurbsSurf *s = mildBicubic(6);
    struct Case {
        int side;
        bool alongU;
    };
    for (const Case c : {Case{uvEast, true}, Case{uvNorth, false}}) {
        SCOPED_TRACE(c.side);
        // Piece-only mode returns just the new strip, not the whole extended surface.
        NurbsSurf *strip = extendSurface(s, 1, 0.3, c.side, true, true, true);
        ASSERT_NE(strip, nullptr);
        knots *K = c.alongU ? strip->uKnots : strip->vKnots;
        // The strip is a single cubic span reparametrised to [0, 1].
        EXPECT_EQ(knotValues(*K), std::vector<double>({0, 0, 0, 0, 1, 1, 1, 1}));
        const int rows = c.alongU ? s->nvCtrlPts() : s->nuCtrlPts();
        // The strip's first control row must coincide with the original boundary row.
        for (int r = 0; r < rows; ++r) {
            const Vector &first = c.alongU ? strip->controlPointAt(0, r) : strip->controlPointAt(r, 0);
            const Vector &boundary = c.alongU ? s->controlPointAt(s->nuCtrlPts() - 1, r) : s->controlPointAt(r, s->nvCtrlPts() - 1);
            EXPECT_LT(dist(first, boundary), 1e-13) << r;
        }
        delete strip;
    }
    delete s;
}

TEST(ExtendSurface, ContinuityIsClamped)
{
    NurbsSurf *s = mildBicubic(8);
    struct Pair {
        int given, same;
    };
    // A continuity above the degree acts as the degree (7 as 3), and a negative one acts as 0.
    for (const Pair p : {Pair{7, 3}, Pair{-1, 0}}) {
        NurbsSurf *a = extendSurface(s, p.given, 0.5, uvEast, false, true, false);
        NurbsSurf *b = extendSurface(s, p.same, 0.5, uvEast, false, true, false);
        ASSERT_EQ(a->nuCtrlPts(), b->nuCtrlPts());
        for (int j = 0; j < a->nvCtrlPts(); ++j)
            for (int i = 0; i < a->nuCtrlPts(); ++i)
                EXPECT_TRUE(nearlyEqual(a->controlPointAt(i, j), b->controlPointAt(i, j))) << p.given;
        delete a;
        delete b;
    }
    delete s;
}

TEST(ExtendSurface, NoExtension)
{
    NurbsSurf *s = mildBicubic(8);
    // A fraction of zero or less gives no surface, and so does a cyclic curve.
    EXPECT_EQ(extendSurface(s, 1, 0.0, uvEast, false, false, false), nullptr);
    EXPECT_EQ(extendSurface(s, 1, -0.5, uvEast, false, false, false), nullptr);
    NurbsSurf *ring = edit_test::cyclicCurve();
    EXPECT_EQ(extendSurface(ring, 1, 0.5, uvEast, false, false, false), nullptr);
    // A tiny fraction still makes a span of 1e-7.
    NurbsSurf *e = extendSurface(s, 1, 1e-12, uvEast, false, false, false);
    ASSERT_NE(e, nullptr);
    // 1e-12 times the last span of 0.5 is raised to a minimum span length of 1e-7.
    EXPECT_NEAR(e->endU(), 1.0 + 1e-7, 1e-15);
    delete e;
    delete ring;
    delete s;
    // A weight that would pass zero on the new span: no surface.
    NurbsSurf *heavy = makeCurve({0, 0, 0, 0, 1, 1, 1, 1}, 3, {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 1, 0), Vector(3, 0, 0)},
                                 {1, 1, 4, 1});
    testing::internal::CaptureStdout();
    // With a middle weight of 4, the continued weights would cross zero over half a span. The call
    // then prints a message containing "weight" and returns null, while a fraction of 0.2 still
    // succeeds.
    EXPECT_EQ(extendSurface(heavy, 1, 0.5, uvEast, false, false, false), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("weight"), std::string::npos);
    NurbsSurf *mild = extendSurface(heavy, 1, 0.2, uvEast, false, false, false);
    EXPECT_NE(mild, nullptr);
    delete mild;
    delete heavy;
}

TEST(ExtendSurface, CurveStartComesBackInItsDirection)
{
    NurbsSurf *c = makeCurve({0, 0, 0, 0, 0.4, 1, 1, 1, 1}, 3,
                             {Vector(0, 0, 0), Vector(1, 2, 0), Vector(2, -1, 1), Vector(3, 1, 0), Vector(4, 0, 0)},
                             {1, 0.7, 1.5, 1, 1});
    for (int side : {uvWest, uvSouth}) {
        SCOPED_TRACE(side);
        // West and south both extend a curve at its start; the end stays where it was.
        NurbsSurf *e = extendSurface(c, 3, 0.5, side, false, true, true);
        ASSERT_NE(e, nullptr);
        EXPECT_LT(dist(e->endPoint(), c->endPoint()), 1e-12);
        // The new start continues the first span backwards by 0.2.
        NurbsSurf reversed(*c);
        reversed.reverse(0);
        // The first span is 0.4 long, so half of it adds 0.2 before the start and the length
        // becomes 1.2. The reference is the reversed curve continued past its end by 0.2.
        EXPECT_LT(dist(e->startPoint(), lastPieceAt(&reversed, reversed.endU() + 0.2)), 1e-9);
        EXPECT_NEAR(e->endU() - e->startU(), 1.2, 1e-14);
        delete e;
    }
    // The strip of a curve's end.
    NurbsSurf *strip = extendSurface(c, 3, 0.5, uvEast, true, false, false);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->nuCtrlPts(), 4);
    EXPECT_LT(dist(strip->startPoint(), c->endPoint()), 1e-12);
    EXPECT_LT(dist(strip->endPoint(), lastPieceAt(c, 1.3)), 1e-9);
    delete strip;
    delete c;
}

TEST(ExtendCubicEnd, ContinuesTheLastPiece)
{
    NurbsSurf *c = makeCurve({0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1}, 3,
                             {Vector(0, 0, 0), Vector(1, 2, 0), Vector(2, -1, 1), Vector(3, 1, 0), Vector(4, 0, 1),
                              Vector(5, 1, 0)},
                             {1, 0.7, 1.5, 1, 1.2, 1});
    testing::internal::CaptureStdout();
    // The last span [0.6, 1] is extended by 0.5·0.4, so the curve now ends at 1.2.
    NurbsSurf *e = extendCubicEnd(c, 0.5, nullptr, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(e, nullptr);
    EXPECT_NEAR(e->endU(), 1.2, 1e-15);
    // Without full removal, the old end knot remains once and 0.6 keeps multiplicity 1.
    EXPECT_EQ(multiplicityOf(e, 0.6), 1);
    EXPECT_EQ(multiplicityOf(e, 1.0), 1);
    for (int k = 0; k <= 50; ++k) {
        const double u = k / 50.0;
        EXPECT_LT(dist(e->evalPoint(u, 0), c->evalPoint(u, 0)), 1e-12) << u;
        const double beyond = 1.0 + 0.2 * k / 50;
        EXPECT_LT(dist(e->evalPoint(beyond, 0), lastPieceAt(c, beyond)), 1e-9) << beyond;
    }
    delete e;

    // Removing three copies takes the old end out entirely and says so.
    testing::internal::CaptureStdout();
    // Full removal takes out the third copy as well and prints a note that it removed more copies
    // than the two expected.
    e = extendCubicEnd(c, 0.5, nullptr, true);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said.rfind("removed u1=1 only 3 times (expected 2)", 0), 0u) << said;
    EXPECT_EQ(multiplicityOf(e, 1.0), 0);
    delete e;

    // A given end point replaces only the last point: the join stays twice differentiable, so
    // two copies go as usual and a third cannot.
    for (bool removeAll : {false, true}) {
        Vector end(9, 9, 9);
        testing::internal::CaptureStdout();
        // The given end vector is changed in place: it is grown to four components with weight 1.
        e = extendCubicEnd(c, 0.5, &end, removeAll);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(end.n, 4);
        EXPECT_EQ(end[3], 1.0);
        EXPECT_EQ(multiplicityOf(e, 1.0), 1);
        EXPECT_LT(dist(e->endPoint(), Vector(9, 9, 9)), 1e-12);
        for (int k = 0; k <= 20; ++k)
            EXPECT_LT(dist(e->evalPoint(k / 20.0, 0), c->evalPoint(k / 20.0, 0)), 1e-12);
        delete e;
    }
    delete c;
}

// In each of these cases a new curve comes back with the same knots and control count as the
// input: degree 2, a cyclic curve, or a fraction of zero or less.
TEST(ExtendCubicEnd, CopiesWhatItCannotExtend)
{
    NurbsSurf *quadratic = makeCurve({0, 0, 0, 0.5, 1, 1, 1}, 2, {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 0), Vector(3, 1, 0)});
    NurbsSurf *cubic = makeCurve({0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3,
                                 {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 0), Vector(3, 1, 0), Vector(4, 0, 0)});
    NurbsSurf *ring = edit_test::cyclicCurve();
    struct Case {
        NurbsSurf *curve;
        double fraction;
    };
    for (const Case c : {Case{quadratic, 0.5}, Case{ring, 0.5}, Case{cubic, 0.0}, Case{cubic, -1.0}}) {
        NurbsSurf *copy = extendCubicEnd(c.curve, c.fraction, nullptr, false);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, c.curve);
        EXPECT_EQ(knotValues(*copy->uKnots), knotValues(*c.curve->uKnots));
        EXPECT_EQ(copy->nuCtrlPts(), c.curve->nuCtrlPts());
        delete copy;
    }
    delete quadratic;
    delete cubic;
    delete ring;
}

TEST(ExtendCubicEnd, SurfaceRows)
{
    NurbsSurf *s = mildBicubic(13);
    // Each u row of the surface is extended at the u end, giving 1 + 0.5·0.5 = 1.25. The v
    // direction and the old region are left as they were.
    NurbsSurf *e = extendCubicEnd(s, 0.5, nullptr, false);
    ASSERT_NE(e, nullptr);
    EXPECT_NEAR(e->endU(), 1.25, 1e-15);
    EXPECT_EQ(e->nvCtrlPts(), s->nvCtrlPts());
    for (int a = 0; a <= 10; ++a)
        for (int b = 0; b <= 10; ++b)
            EXPECT_LT(dist(e->evalPoint(a / 10.0, 0.2 * b), s->evalPoint(a / 10.0, 0.2 * b)), 1e-11);
    delete e;
    delete s;
}
