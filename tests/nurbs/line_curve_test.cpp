/*
 * Tests the builders for a straight segment, for polylines through data points and for cubic
 * Hermite curves. Each factory returns a heap NurbsSurf that the test deletes. Each test then
 * checks the knot vector, the control-point count and evaluated points. Polyline inputs are
 * wrapped as MessPunkt records by pointArray. The Hermite cases come from a table that is checked
 * in one loop.
 */
#include "nurbs/line_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "containers/vector.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_edit_support.h"

using edit_test::distance;
using edit_test::knotValues;

namespace {

// Only the positions matter here, so every record gets the zero 2D vector as its second value.
CMessPunktArray pointArray(const std::vector<Vector> &points)
{
    CMessPunktArray array;
    for (const Vector &p : points)
        array.append(MessPunkt(p, Vector(0.0, 0.0)));
    return array;
}

}  // namespace

TEST(LineCurve, DegreeOneSegmentOnTheUnitInterval)
{
    // A degree-1 segment has n = 1, so it has two control points on the clamped knots {0, 0, 1,
    // 1}.
    NurbsSurf *line = makeLineCurve(Vector(0.0, 0.0, 0.0), Vector(2.0, 0.0, 0.0));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->uKnots->p, 1);
    EXPECT_EQ(line->uKnots->n, 1);
    EXPECT_EQ(line->nuCtrlPts(), 2);
    const double expected[4] = {0.0, 0.0, 1.0, 1.0};
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(line->uKnots->value(i), expected[i]) << i;
    // On these knots the point is (1 - u) P0 + u P1, so u = 0.5 gives x = 1 and u = 1 gives the
    // end x = 2 exactly.
    const Vector mid = line->evalPoint(0.5, 0.0);
    EXPECT_DOUBLE_EQ(mid[0], 1.0);
    EXPECT_DOUBLE_EQ(mid[1], 0.0);
    const Vector end = line->evalPoint(1.0, 0.0);
    EXPECT_DOUBLE_EQ(end[0], 2.0);
    delete line;

    // The float form converts its points and builds the same segment.
    NurbsSurf *f = makeLineCurveF(CVector<float, 3>(0.0f, 1.0f, 0.0f), CVector<float, 3>(0.5f, 1.0f, 2.0f));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(knotValues(*f->uKnots), std::vector<double>({0, 0, 1, 1}));
    // Exact equality holds because 0.5, 1 and 2 are exact in float, so the conversion to double
    // changes nothing.
    EXPECT_EQ(distance(f->evalPoint(1.0, 0.0), Vector(0.5, 1.0, 2.0)), 0.0);
    delete f;
}

TEST(Polyline, OpenAndClosedThroughDataPoints)
{
    // Open: uniform parameters, not chord lengths.
    CMessPunktArray open = pointArray({Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 5, 0)});
    // The flag 0 asks for an open curve. Chord lengths 1 and 5 would put the inner knot at 1/6,
    // but the expected 0.5 shows the three points sit at 0, 0.5 and 1.
    NurbsSurf *c = polylineThroughArray(open, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->uKnots->endCondition, knots::ClampedEnd);
    EXPECT_EQ(knotValues(*c->uKnots), std::vector<double>({0, 0, 0.5, 1, 1}));
    EXPECT_EQ(distance(c->evalPoint(0.5, 0), Vector(1, 0, 0)), 0.0);
    EXPECT_EQ(distance(c->evalPoint(1.0, 0), Vector(1, 5, 0)), 0.0);
    delete c;

    // Closed: four points, the last repeating the first, give three control points on a ring
    // over [0, 1] that passes every point.
    CMessPunktArray ring = pointArray({Vector(0, 0, 0), Vector(2, 0, 0), Vector(0, 3, 0), Vector(0, 0, 0)});
    // The flag 1 asks for a ring. The repeated last point gives no control point of its own, so
    // four records become three control points, with data point i at u = i/3.
    NurbsSurf *r = polylineThroughArray(ring, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->uKnots->endCondition, knots::CyclicEnd);
    EXPECT_EQ(r->nuCtrlPts(), 3);
    EXPECT_NEAR(r->startU(), 0.0, 1e-15);
    EXPECT_NEAR(r->endU(), 1.0, 1e-15);
    for (int i = 0; i < 4; ++i)
        EXPECT_LT(distance(r->evalPoint(i / 3.0, 0), ring.items[i].Point), 1e-12) << i;
    // u = 1/6 is halfway between the first two data points, so (0,0,0) and (2,0,0) give (1,0,0).
    // This shows the ring is linear between them.
    EXPECT_LT(distance(r->evalPoint(1.0 / 6.0, 0), Vector(1, 0, 0)), 1e-12);
    delete r;

    // A subset in its own order.
    CMessPunktSubset subset(open);
    subset.append(2);
    subset.append(0);
    NurbsSurf *s = polylineThroughSubset(subset, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(distance(s->evalPoint(0.0, 0), Vector(1, 5, 0)), 0.0);
    delete s;
}

TEST(Polyline, TooFewPointsGiveNoCurve)
{
    CMessPunktArray one = pointArray({Vector(1, 2, 3)});
    // Fewer than two records give null in both modes.
    EXPECT_EQ(polylineThroughArray(one, 0), nullptr);
    EXPECT_EQ(polylineThroughArray(one, 1), nullptr);
    CMessPunktArray none;
    EXPECT_EQ(polylineThroughArray(none, 0), nullptr);
    // A closed subset of two points is a single point, no ring.
    CMessPunktArray two = pointArray({Vector(1, 2, 3), Vector(1, 2, 3)});
    // When the repeat is dropped, only one point is left, so no ring is made. The open form still
    // makes a zero-length segment, which the caller must delete.
    EXPECT_EQ(polylineThroughArray(two, 1), nullptr);
    NurbsSurf *segment = polylineThroughArray(two, 0);
    EXPECT_NE(segment, nullptr);
    delete segment;
}

TEST(HermiteCurve, Cases)
{
    struct Case {
        const char *name;
        Vector p0, t0, p1, t1;
        int n;
        double s0, s1;
        std::vector<Vector> control;  // expected control points (empty: not checked)
        std::vector<double> knots;    // expected knot values (empty: not checked)
    };
    const Vector x(1, 0, 0), o(0, 0, 0);
    // In the first two rows the inner control points come out at p0 + s0·|p1 - p0|·t0 and p1 -
    // s1·|p1 - p0|·t1. With chord 3 and factor 1/3 that gives x = 1 and 2. In row two s0 = 2 gives
    // 1/3, not 2, because the factor is capped at a third, while s1 = 0.25 is kept and gives 0.75.
    const std::vector<Case> cases = {
        {"third factors kept", o, x, Vector(3, 0, 0), x, 3, 1.0 / 3, 1.0 / 3,
         {o, Vector(1, 0, 0), Vector(2, 0, 0), Vector(3, 0, 0)}, {0, 0, 0, 0, 1, 1, 1, 1}},
        {"factor limited to a third", o, x, Vector(1, 0, 0), x, 3, 2.0, 0.25,
         {o, Vector(1.0 / 3, 0, 0), Vector(0.75, 0, 0), Vector(1, 0, 0)}, {}},
        {"n = 2 counts as 3", o, x, Vector(1, 0, 0), x, 2, 2.0, 2.0,
         {o, Vector(1.0 / 3, 0, 0), Vector(2.0 / 3, 0, 0), Vector(1, 0, 0)}, {}},
        {"unlimited above 3", o, x, Vector(3, 0, 0), x, 6, 1.0 / 3, 1.0 / 3, {},
         {0, 0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1, 1}},
        {"equal ends collapse", Vector(1, 1, 1), x, Vector(1, 1, 1), Vector(0, 1, 0), 3, 1, 1,
         {Vector(1, 1, 1), Vector(1, 1, 1), Vector(1, 1, 1), Vector(1, 1, 1)}, {}},
        {"zero tangent", o, o, Vector(3, 0, 0), Vector(0, 2, 0), 3, 0.5, 0.5,
         {o, o, Vector(3, 0, 0), Vector(3, 0, 0)}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NurbsSurf *h = hermiteCurve(c.p0, c.t0, c.p1, c.t1, c.n, c.s0, c.s1);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->uKnots->p, 3);
        // The degree is always 3 and there are max(n, 3) + 1 control points. So n = 2 gives 4, and
        // n = 6 gives 7, on the three uniform inner knots 0.25, 0.5 and 0.75.
        EXPECT_EQ(h->nuCtrlPts(), std::max(c.n, 3) + 1);
        for (size_t i = 0; i < c.control.size(); ++i)
            EXPECT_LT(distance(h->cartesianControlPointValue(int(i), 0), c.control[i]), 1e-15) << i;
        if (!c.knots.empty()) {
            const std::vector<double> k = knotValues(*h->uKnots);
            ASSERT_EQ(k.size(), c.knots.size());
            for (size_t i = 0; i < k.size(); ++i)
                EXPECT_NEAR(k[i], c.knots[i], 1e-15) << i;
        }
        delete h;
    }
}

TEST(HermiteCurve, InsertedKnotsKeepTheShape)
{
    const Vector p0(0, 0, 0), t0(1, 2, 0), p1(3, 1, 1), t1(1, 1, 0);
    NurbsSurf *bezier = hermiteCurve(p0, t0, p1, t1, 3, 0.3, 0.4);
    // The n = 6 curve must trace the same cubic as n = 3, as if knots had only been inserted. It
    // is compared at 101 parameters.
    NurbsSurf *fine = hermiteCurve(p0, t0, p1, t1, 6, 0.3, 0.4);
    // The shape of n = 6 is the n = 3 shape with the factors as given (the limit is only applied
    // for n = 3, and does not bind here).
    for (int k = 0; k <= 100; ++k) {
        const double t = k / 100.0;
        EXPECT_LT(distance(bezier->evalPoint(t, 0), fine->evalPoint(t, 0)), 1e-12) << t;
    }
    delete bezier;
    delete fine;
}
